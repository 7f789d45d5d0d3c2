// Window helpers (list search, tooltips, topmost band, hourglass, splash window) and the saved
// window positions.
#include <array>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "carts/FrmMsg.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/WinColor.h"
#include "network/Frm_MainBis.h"

using namespace Lib_Public;

// gtest finds this function through the argument's namespace, so it stands in the global one
// beside QString. Failures then show readable text.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace {
// Error reports end up in the log of the one Frm_MainBis. Tests that count lines clear it first,
// since it is shared by the whole program.
QStringList lignesTemp()
{
    return Frm_MainBis::instance()->ListeLogTemp.lignes();
}
}  // namespace

TEST(Lib_Public_Fenetres, SelectItem_ListAndCombo)
{
    QListWidget liste;
    liste.addItems({QStringLiteral("Paris"), QStringLiteral("Pau")});
    QComboBox combo;
    combo.addItems({QStringLiteral("Paris"), QStringLiteral("Pau")});
    for (QWidget* controle : {static_cast<QWidget*>(&liste), static_cast<QWidget*>(&combo)}) {
        // Reads the selection from whichever control the loop is on, as the two classes name their
        // getter differently.
        auto courant = [&] { return controle == &liste ? liste.currentRow() : combo.currentIndex(); };
        // The last argument asks for the whole text when true and accepts a beginning when false.
        // Case is ignored in both: "pau" finds index 1, while "Pa" as a beginning finds Paris
        // first, at 0.
        EXPECT_EQ(SelectItem(controle, QStringLiteral("pau"), true), 1);
        EXPECT_EQ(courant(), 1);
        EXPECT_EQ(SelectItem(controle, QStringLiteral("Pa"), false), 0);
        EXPECT_EQ(courant(), 0);
        EXPECT_EQ(SelectItem(controle, QStringLiteral("Pa"), true), -1);
        EXPECT_EQ(courant(), 0);  // selection kept
        EXPECT_EQ(SelectItem(controle, QStringLiteral("PAU"), true), 1);
        EXPECT_EQ(SelectItem(controle, QString(), true), 1);  // current index, nothing searched
        EXPECT_EQ(SelectItem(controle, QStringLiteral("Lyon"), false), -1);
        EXPECT_EQ(courant(), 1);
    }

    Frm_MainBis::instance()->ListeLogTemp.Clear();
    QLineEdit texte;
    // A control that is neither a list nor a combo box gives -1 and a report of three lines, whose
    // middle one carries the error number and the source. The log was cleared just before, so the
    // count is this call's own.
    EXPECT_EQ(SelectItem(&texte, QStringLiteral("Pa"), false), -1);
    ASSERT_EQ(lignesTemp().size(), 3);
    EXPECT_TRUE(lignesTemp()[1].contains(QStringLiteral("Err: 5 (")));
    EXPECT_TRUE(lignesTemp()[1].endsWith(QStringLiteral("Source:Lib_Public:SelectItem:10")));
    Frm_MainBis::instance()->ListeLogTemp.Clear();
}

TEST(Lib_Public_Fenetres, SettingsPointer_TouchesTheElementsAsked)
{
    std::array<QLabel*, 10> images{};
    QWidget parent;
    for (auto& image : images)
        image = new QLabel(&parent);
    // The third argument, -1, asks for the hand cursor, and the fourth picks one element. The
    // other nine must keep an empty tooltip and no cursor.
    SettingsPointer(images, QStringLiteral("Couper"), -1, 3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(images[i]->toolTip(), i == 3 ? QStringLiteral("Couper") : QString()) << i;
        EXPECT_EQ(images[i]->testAttribute(Qt::WA_SetCursor), i == 3) << i;
    }
    EXPECT_EQ(images[3]->cursor().shape(), Qt::PointingHandCursor);

    // Now -1 as the index means the whole array, and 0 as the third argument leaves the cursor
    // alone, which image 5 shows.
    SettingsPointer(images, QStringLiteral("Tout"), 0, -1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(images[i]->toolTip(), QStringLiteral("Tout"));
    EXPECT_FALSE(images[5]->testAttribute(Qt::WA_SetCursor));

    const std::array<QLabel*, 0> aucune{};
    SettingsPointer(aucune, QStringLiteral("x"), -1, -1);  // nothing to touch, nothing reported
}

TEST(Lib_Public_Fenetres, AfficherAuDessus_OnlyMinusOneAndZero)
{
    QWidget fenetre;
    // Only -1 raises the window and only 0 lowers it. The value 1 is tried in both states and must
    // change neither.
    AfficherAuDessus(&fenetre, 1);
    EXPECT_FALSE(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so the helper has to show it again, at the same
    // place. The position and the show come first to make that visible.
    fenetre.move(40, 50);
    fenetre.show();
    AfficherAuDessus(&fenetre, -1);
    EXPECT_TRUE(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(fenetre.isVisible());
    EXPECT_EQ(fenetre.pos(), QPoint(40, 50));
    AfficherAuDessus(&fenetre, 1);
    EXPECT_TRUE(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    AfficherAuDessus(&fenetre, 0);
    EXPECT_FALSE(fenetre.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(Lib_Public_Fenetres, Sablier_OneHourglassForTheProgram)
{
    SablierOn(nullptr);
    // Qt stacks override cursors, so two plain calls would need two restores. Here a single
    // SablierOff must bring the normal cursor back, and one more must do no harm.
    SablierOn(nullptr);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SablierOff(nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SablierOff(nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Lib_Public_Fenetres, AfficherFrmMsg_LoadsOnceAndTracesUnderAModalWindow)
{
    AfficherFrmMsg(0, QStringLiteral("T"));  // not open: nothing
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    AfficherFrmMsg(-1, QStringLiteral("Frm_Main:Form_Load"));
    EXPECT_EQ(PbBFrmMsgOuverte, -1);
    // Kept to show that a second opening uses the same window instead of loading another.
    FrmMsg* premiere = FrmMsg::instance();
    EXPECT_TRUE(premiere->isVisible());
    AfficherFrmMsg(-1, QStringLiteral("Frm_Main:Form_Load"));
    EXPECT_EQ(FrmMsg::instance(), premiere);
    AfficherFrmMsg(0, QStringLiteral("T"));
    EXPECT_EQ(PbBFrmMsgOuverte, 0);

    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // Taken before the error, to prove that this trace does not also add an incident to the main
    // window's list.
    const int incidentsAvant = Frm_Main::instance()->ListeIncidents[0]->count();
    QDialog modale;
    // The modality must be set before the show, or Qt would not count the dialog as the active
    // modal window.
    modale.setWindowModality(Qt::ApplicationModal);
    modale.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modale);
    AfficherFrmMsg(-1, QStringLiteral("Frm_Main_Editor:Ouvrir"));
    // The flag says open although the window stays hidden: under a modal window the call only logs
    // error 401. That is why a closing call is still needed at the end to bring the flag back to
    // 0.
    EXPECT_EQ(PbBFrmMsgOuverte, -1);
    EXPECT_FALSE(FrmMsg::instance()->isVisible());
    ASSERT_EQ(lignesTemp().size(), 1);
    EXPECT_TRUE(lignesTemp()[0].endsWith(
        QStringLiteral(":Err: 401: Impossible d'afficher une feuille non modale lorsqu'une feuille modale "
                       "est affichée |Sub: Frm_Main_Editor:Ouvrir:Lib_Public:AfficherFrmMsg")));
    EXPECT_EQ(Frm_Main::instance()->ListeIncidents[0]->count(), incidentsAvant);  // a plain line
    modale.hide();
    AfficherFrmMsg(0, QStringLiteral("T"));
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    Frm_MainBis::instance()->ListeLogTemp.Clear();
}

// ---------------------------------------------------------------------------------------------
// Saved positions.

class PositionsTest : public ::testing::Test {
protected:
    // Points the global settings folder at this test's own, with the trailing slash that
    // FichierPositions() relies on. The KX7_Trelvin subfolder is not made here, so the first write
    // has to create it.
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        DossierSettings = dossier_.path() + QStringLiteral("/");
        ecran_ = QGuiApplication::primaryScreen()->availableGeometry();
    }
    // Runs even after a failed ASSERT, so neither the global folder nor log lines reach the next
    // test.
    void TearDown() override
    {
        DossierSettings.clear();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    // The default "absent" tells a key that was never written from one that holds 0.
    QString lire(const QString& cle) const
    {
        return Lib_Systeme::LectureIni(FichierPositions(), QStringLiteral("FrmPos"), cle,
                                       QStringLiteral("absent"));
    }
    // Stores a value as a former run would have left it, in twips for places and sizes. Keys are
    // the window's object name followed by _Left, _Top and so on.
    void ecrire(const QString& cle, int valeur) const
    {
        Lib_Systeme::EcritureIni(FichierPositions(), QStringLiteral("FrmPos"), cle, QString::number(valeur));
    }

    QTemporaryDir dossier_;
    QRect ecran_;
};

TEST_F(PositionsTest, SizableWindow_SavedAndRestoredInTwips)
{
    EXPECT_EQ(FichierPositions(), DossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin_Positions.ini"));
    {
        QWidget recherche;
        recherche.setObjectName(QStringLiteral("FrmRecherche"));
        recherche.resize(300, 200);
        // Nothing is stored yet, so only the place is set and the size stays as it was.
        PositionFeuille(&recherche);  // first run: top-left corner, designed size
        EXPECT_EQ(recherche.pos(), ecran_.topLeft());
        EXPECT_EQ(recherche.size(), QSize(300, 200));
        recherche.move(200, 150);
        recherche.resize(600, 400);
        PositionFeuilleSauvegarde(&recherche);
    }
    EXPECT_EQ(lire(QStringLiteral("FrmRecherche_WindowState")), QStringLiteral("0"));
    // Positions are stored at 15 twips a pixel: 200 gives 3000, 150 gives 2250, and the size 600
    // by 400 gives 9000 by 6000.
    EXPECT_EQ(lire(QStringLiteral("FrmRecherche_Left")), QStringLiteral("3000"));
    EXPECT_EQ(lire(QStringLiteral("FrmRecherche_Top")), QStringLiteral("2250"));
    EXPECT_EQ(lire(QStringLiteral("FrmRecherche_Width")), QStringLiteral("9000"));
    EXPECT_EQ(lire(QStringLiteral("FrmRecherche_Height")), QStringLiteral("6000"));

    // A different window with the same object name: the stored place is found by name. Its own
    // size, 300 by 200, must give way to the saved one.
    QWidget encore;
    encore.setObjectName(QStringLiteral("FrmRecherche"));
    encore.resize(300, 200);
    PositionFeuille(&encore);
    EXPECT_EQ(encore.pos(), QPoint(200, 150));
    EXPECT_EQ(encore.size(), QSize(600, 400));
}

TEST_F(PositionsTest, FixedWindow_OnlyStateAndPlace)
{
    // Stored sizes of 1000 pixels that a fixed window must ignore when it is placed and leave
    // alone when it is saved. Both kinds of window are plain QWidgets in these tests, so the
    // object name makes the difference.
    ecrire(QStringLiteral("FrmListeDiffusion_Width"), 15000);
    ecrire(QStringLiteral("FrmListeDiffusion_Height"), 15000);
    QWidget liste;
    liste.setObjectName(QStringLiteral("FrmListeDiffusion"));
    liste.resize(300, 200);
    PositionFeuille(&liste);
    EXPECT_EQ(liste.size(), QSize(300, 200));
    liste.move(30, 60);
    PositionFeuilleSauvegarde(&liste);
    EXPECT_EQ(lire(QStringLiteral("FrmListeDiffusion_Left")), QStringLiteral("450"));
    EXPECT_EQ(lire(QStringLiteral("FrmListeDiffusion_Top")), QStringLiteral("900"));
    EXPECT_EQ(lire(QStringLiteral("FrmListeDiffusion_Width")), QStringLiteral("15000"));  // untouched
    EXPECT_EQ(BorderStyle(&liste), 1);
}

TEST_F(PositionsTest, MinimisedWindow_WritesNothing)
{
    QWidget editeur;
    editeur.setObjectName(QStringLiteral("Frm_Main_Editor"));
    editeur.setWindowState(Qt::WindowMinimized);
    // With nothing stored before, a missing key proves that the save wrote no place for the
    // minimised window.
    PositionFeuilleSauvegarde(&editeur);
    EXPECT_EQ(lire(QStringLiteral("Frm_Main_Editor_Left")), QStringLiteral("absent"));
}

TEST_F(PositionsTest, RestoredPlace_KeptOnTheScreen)
{
    // Uses the full screen height, whereas the limits below use the area left free by the desktop.
    const int hauteurEcranTwips = QGuiApplication::primaryScreen()->geometry().height() * 15;
    struct Case {
        int gauche, haut;  // twips saved
        QPoint attendu;    // pixels
    };
    // QRect::bottom() is the last row inside, hence the added 1. On a free area 800 high starting
    // at 0, that is 799 + 1 - 100 = 700.
    const int bas = ecran_.bottom() + 1 - 100;  // lowest top for a window 100 pixels high
    const int droite = ecran_.right() + 1 - 200;
    // With a screen 800 high, or 12000 twips, a top of 32000 is past the limit and gives half the
    // screen, 12000 / 2 / 15 = 400. A top of exactly 12000 is not past it and is only pulled up to
    // 700. A top of -1000 is about -66 pixels and moves to 0, although part of the window would
    // still show.
    const Case cases[] = {
        {1500, 20000 + hauteurEcranTwips, QPoint(100, hauteurEcranTwips / 2 / 15)},  // below: half the screen
        {1500, hauteurEcranTwips, QPoint(100, bas)},  // exactly the height: on screen
        {1500, -5000, QPoint(100, 0)},                // bottom above the screen
        {1500, -1000, QPoint(100, 0)},                // partly above
        {-25000, 300, QPoint(0, 20)},
        {-15000, 300, QPoint(0, 20)},
        {30000 + ecran_.width() * 15, 300, QPoint(droite, 20)},  // beyond the right edge
    };
    for (const Case& c : cases) {
        ecrire(QStringLiteral("FrmCommandesReseau_Left"), c.gauche);
        ecrire(QStringLiteral("FrmCommandesReseau_Top"), c.haut);
        // A new window for each case, so that no earlier place can carry over; the two keys are
        // overwritten each time.
        QWidget fenetre;
        fenetre.setObjectName(QStringLiteral("FrmCommandesReseau"));
        fenetre.resize(200, 100);
        PositionFeuille(&fenetre);
        EXPECT_EQ(fenetre.pos(), c.attendu + ecran_.topLeft()) << c.gauche << " " << c.haut;
    }
}

TEST_F(PositionsTest, StateKey_MaximisedAndInvalid)
{
    // The value 2 stands for maximised, as 0 stood for the normal state above.
    ecrire(QStringLiteral("FrmVideoMixer_WindowState"), 2);
    QWidget mixeur;
    mixeur.setObjectName(QStringLiteral("FrmVideoMixer"));
    PositionFeuille(&mixeur);
    EXPECT_TRUE(mixeur.windowState().testFlag(Qt::WindowMaximized));

    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // 7 is no valid state. It must be reported as error 380 and leave the state alone, without
    // stopping the rest: the stored 1500 twips still move the window to 100 pixels.
    ecrire(QStringLiteral("Frm_MainVideo_WindowState"), 7);
    ecrire(QStringLiteral("Frm_MainVideo_Left"), 1500);
    QWidget video;
    video.setObjectName(QStringLiteral("Frm_MainVideo"));
    video.resize(100, 100);
    PositionFeuille(&video);
    EXPECT_EQ(video.windowState(), Qt::WindowNoState);
    EXPECT_EQ(video.pos().x(), ecran_.left() + 100);  // the other steps still ran
    ASSERT_EQ(lignesTemp().size(), 3);
    EXPECT_TRUE(lignesTemp()[1].contains(QStringLiteral("Err: 380 (")));
    EXPECT_TRUE(lignesTemp()[1].endsWith(QStringLiteral("Source:Lib_Public:PositionFeuille:10")));
}

TEST_F(PositionsTest, UnnamedWindow_ReportedNeitherSavedNorPlaced)
{
    // The key an empty name would lead to. If the window were placed by it, it would land at 100
    // pixels instead of 40.
    ecrire(QStringLiteral("_Left"), 1500);
    QWidget anonyme;
    anonyme.resize(100, 100);
    anonyme.move(ecran_.topLeft() + QPoint(40, 30));
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    PositionFeuille(&anonyme);
    EXPECT_EQ(anonyme.pos(), ecran_.topLeft() + QPoint(40, 30));
    PositionFeuilleSauvegarde(&anonyme);
    // A save under the empty name would have replaced this by 600 for the window's 40 pixels, and
    // created the two keys checked next.
    EXPECT_EQ(lire(QStringLiteral("_Left")), QStringLiteral("1500"));
    EXPECT_EQ(lire(QStringLiteral("_Top")), QStringLiteral("absent"));
    EXPECT_EQ(lire(QStringLiteral("_WindowState")), QStringLiteral("absent"));
    const QStringList traces = lignesTemp();
    // Counts the lines with error 5 instead of all lines, as a report spans several. One must come
    // from the placing and one from the save.
    qsizetype rapports = 0;
    for (const QString& ligne : traces)
        rapports += ligne.contains(QStringLiteral("Err: 5 (")) ? 1 : 0;
    EXPECT_EQ(rapports, 2) << traces.join(QStringLiteral("\n")).toStdString();
}

TEST(Lib_Public_Fenetres, GarderDansLesEcrans)
{
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    // A rectangle that already fits comes back at the same place.
    EXPECT_EQ(GarderDansLesEcrans(QRect(ecran.left() + 10, ecran.top() + 10, 50, 50)).topLeft(),
              ecran.topLeft() + QPoint(10, 10));
    EXPECT_EQ(GarderDansLesEcrans(QRect(-5000, -5000, 50, 50)).topLeft(), ecran.topLeft());
    // Larger than the screen: its top-left corner stays visible.
    EXPECT_EQ(GarderDansLesEcrans(QRect(100, 100, ecran.width() * 2, ecran.height() * 2)).topLeft(),
              ecran.topLeft());
}
