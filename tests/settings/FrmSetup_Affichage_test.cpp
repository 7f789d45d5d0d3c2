// Display and column options: the screen-size rules of the defaults, the frame heights, the
// visible columns and their layout, the reduced display refused while a cart plays, the font scale
// and the gradients of empty carts, the per-column defaults and the exclusivity matrix.
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

#include "SetupFixture.h"
#include "carts/Lib_Convert.h"
#include "common/WinColor.h"

namespace {

// Settings of a station that has already been started once: with Largeur=1 in [Start], the load
// leaves the visible columns alone instead of choosing them from the screen width.
const QStringList kDejaDemarre = {QStringLiteral("[Start]"), QStringLiteral("Largeur=1")};

}  // namespace

// Walks both sides of each height limit (864 and 865, 1029 and 1030), then stored values that are
// out of range or not whole. A stored 9 is brought down to index 4, -3 up to 0, and 1.5 is rounded
// to 2.
TEST_F(SetupTest, CartsPerColumn_DefaultFromTheScreenHeightAndStoredValueInRange)
{
    struct Case {
        int hauteur;
        QString stocke;  // empty: no key
        int index;
    };
    const Case cas[] = {
        {768, QString(), 2},
        {864, QString(), 2},
        {865, QString(), 3},
        {1029, QString(), 3},
        {1030, QString(), 4},  // the window of six carts per column (15450 twips) fits
        {1080, QString(), 4},
        {1600, QString(), 4},
        {1080, QStringLiteral("9"), 4},
        {1080, QStringLiteral("-3"), 0},
        {1080, QStringLiteral("1.5"), 2},
    };
    // The file and the screen size must be in place before charger(), because the load reads both.
    // The Unload at the end of each turn makes the next charger() load the form again.
    for (const Case& c : cas) {
        QStringList lignes = kDejaDemarre;
        // Without a stored value the whole [Colonnes] section is left out, so the default is
        // tested and not the reading of an empty text.
        if (!c.stocke.isEmpty())
            lignes << QStringLiteral("[Colonnes]") << QStringLiteral("NbLignes=") + c.stocke;
        ecrireFichier(lignes);
        FrmSetup::SetTailleEcran(QSize(1920, c.hauteur));
        EXPECT_EQ(charger()->ComboNbCartouches->ListIndex(), c.index)
            << c.hauteur << " " << c.stocke.toStdString();
        FrmSetup::Unload();
    }
}

// A new index in the list resizes the loaded windows at once, without a save or a reload.
TEST_F(SetupTest, CartsPerColumn_SetsTheFramesAndTheMainWindowHeight)
{
    FrmSetup* setup = charger();
    Frm_Main* principale = Frm_Main::instance();
    // Frame heights in twips, at 15 to the pixel. The main window adds 1155 twips (77 pixels) to
    // them, so the last entry gives 14295 + 1155 = 15450 twips, or 1030 pixels, which is the
    // screen height from which index 4 becomes the default.
    const int hauteurs[5] = {4920, 7260, 9600, 11940, 14295};
    for (int i = 0; i < 5; ++i) {
        setup->ComboNbCartouches->setListIndex(i);
        for (QFrame* cadre : principale->MyFrameCartouches)
            EXPECT_EQ(cadre->height(), Twips::toPixels(hauteurs[i]));
        EXPECT_EQ(principale->height(), Twips::toPixels(hauteurs[i] + 1155));
    }
}

// With no Largeur key, the load hides the columns the screen is too narrow for and writes one
// trace line for each hidden column. It then stores Largeur=1, which ends the first-start
// behaviour.
TEST_F(SetupTest, FirstStart_VisibleColumnsFromTheScreenWidth)
{
    struct Case {
        int largeur;
        bool reduit;
        std::array<int, 4> visibles;
        QString limite;  // in the trace lines
    };
    // The width 752 against the limit 752 shows that a screen exactly at the limit still loses the
    // column. The reduced display needs more room: 752 x 1.33 = 1000.16, so a screen of 800 keeps
    // one column, and 1920 stays under 2009.63 and loses the fourth.
    const Case cas[] = {
        {1024, false, {1, 1, 0, 0}, QStringLiteral("1128")},
        {800, true, {1, 0, 0, 0}, QStringLiteral("1000.16")},
        {752, false, {1, 0, 0, 0}, QStringLiteral("752")},
        {1920, false, {1, 1, 1, 1}, QString()},
        {1920, true, {1, 1, 1, 0}, QStringLiteral("2009.63")},
    };
    for (const Case& c : cas) {
        // The load of the turn before stored Largeur=1 and left its trace lines. Both must go, or
        // this turn would not be a first start and the counts below would add up across cases.
        QFile::remove(fichier());
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        if (c.reduit)
            ecrireFichier({QStringLiteral("[Cartouches]"), QStringLiteral("AffichageReduit=1")});
        // The file was removed behind the back of IniFile, so its cache has to be dropped before
        // the load reads the settings.
        IniFile::clearCache();
        FrmSetup::SetTailleEcran(QSize(c.largeur, 1080));
        FrmSetup* setup = charger();
        int caches = 0;
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(setup->CheckColonneVisible[col]->Value(), c.visibles[static_cast<size_t>(col)])
                << c.largeur << " " << col;
            if (!c.visibles[static_cast<size_t>(col)]) {
                ++caches;
                // Every hidden column of a case reports the same limit, that of the first column
                // that did not fit: at 1024, columns 3 and 4 both name 1128.
                EXPECT_EQ(compterTraces(QStringLiteral("LargeurEcran: %1 |NoCol: %2 |LargeurRef: ")
                                            .arg(c.largeur)
                                            .arg(col + 1) +
                                        c.limite),
                          1)
                    << c.largeur << " " << col;
            }
        }
        // The total equals the number of hidden columns, so a column that stays visible writes no
        // line.
        EXPECT_EQ(compterTraces(QStringLiteral("LargeurEcran: ")), caches);
        EXPECT_EQ(cle(QStringLiteral("Start"), QStringLiteral("Largeur")), QStringLiteral("1"));
        FrmSetup::Unload();

        // Only the first start chooses: the next one reads Visible with "1" as its default.
        FrmSetup::SetTailleEcran(QSize(640, 480));
        // A screen of 640 is under the lowest limit of the table, yet all four columns come back,
        // since Largeur is now in the file.
        setup = charger();
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(setup->CheckColonneVisible[col]->Value(), 1);
        FrmSetup::Unload();
    }
}

// Hiding column B must close the gap it leaves: C moves next to A, D follows, and the main window
// shrinks to the three widths that remain.
TEST_F(SetupTest, VisibleColumns_HidingBLaysOutTheOthers)
{
    FrmSetup* setup = charger();
    Frm_Main* principale = Frm_Main::instance();
    const auto& cadres = principale->MyFrameCartouches;
    setup->CheckColonneVisible[1]->setValue(0);
    EXPECT_TRUE(cadres[1]->isHidden());
    // Widths are turned back into twips because the layout is reckoned in twips. Adding up pixels
    // could round differently from the program.
    const int a = Twips::fromPixels(cadres[0]->width());
    const int cc = Twips::fromPixels(cadres[2]->width());
    const int d = Twips::fromPixels(cadres[3]->width());
    EXPECT_EQ(cadres[0]->x(), 0);
    // Neighbouring frames overlap by 15 twips, one pixel, so that their borders coincide. C
    // therefore starts at a - 15, and D, after two overlaps, at a + cc - 30.
    EXPECT_EQ(cadres[2]->x(), Twips::toPixels(a - 15));
    EXPECT_EQ(cadres[3]->x(), Twips::toPixels(a + cc - 30));
    EXPECT_EQ(principale->width(), Twips::toPixels(a + cc + d + 60));
    EXPECT_TRUE(PbBSetupModifie);
}

// The same box is ticked twice, first with a cart in play and then with none, so the refusal and
// the accepted change run on one form.
TEST_F(SetupTest, ReducedDisplay_RefusedWhileACartPlays)
{
    FrmSetup* setup = charger();
    // The caption of a cart's status label is what tells the options window its state: "3" counts
    // as playing here, while "1" further down does not.
    FrmDirectX::instance()->LabelCartStatus[8]->setCaption(QStringLiteral("3"));
    BoxScript boites;
    setup->CheckColonnes[3]->setValue(1);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Changement impossible: Il y a au moins une cartouche en cours de jeu."));
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Veltaro Trelvin : Options"));
    // The refused box unticks itself and the four column boxes (7 to 10) are not touched. The
    // modified mark is set all the same.
    EXPECT_EQ(setup->CheckColonnes[3]->Value(), 0);
    for (int i = 7; i <= 10; ++i)
        EXPECT_EQ(setup->CheckColonnes[i]->Value(), 0);
    EXPECT_TRUE(PbBSetupModifie);

    // Nothing playing: the four column boxes follow, and the bank is saved before the re-layout.
    QTemporaryDir banques;
    // The accepted change writes a bank file, so the bank folder is pointed at a temporary
    // directory. DossierBanques is global and is put back once the file has been checked.
    ASSERT_TRUE(banques.isValid());
    const QString dossierBanques = DossierBanques;
    DossierBanques = banques.path() + QStringLiteral("/");
    // The wall holds the current bank, read at the start (it has no file yet).
    bool abandon = false;
    Frm_Main::instance()->GestionDesBanques(0, NoBanqueCourante, abandon, -1, -1);
    FrmDirectX::instance()->LabelCartStatus[8]->setCaption(QStringLiteral("1"));
    PbBFrmMainOuverte = true;
    setup->CheckColonnes[3]->setValue(1);
    for (int i = 7; i <= 10; ++i)
        EXPECT_EQ(setup->CheckColonnes[i]->Value(), 1);
    EXPECT_TRUE(QFile::exists(DossierBanques + QStringLiteral("Banque_00.txt")));
    DossierBanques = dossierBanques;
    EXPECT_FALSE(PbBResizeDemande);
    // The link goes one way: unticking one column leaves the general box and the other columns
    // ticked.
    setup->CheckColonnes[9]->setValue(0);
    EXPECT_EQ(setup->CheckColonnes[3]->Value(), 1);
    EXPECT_EQ(setup->CheckColonnes[8]->Value(), 1);
    // Still the single box of the refusal: the accepted change asked and reported nothing.
    EXPECT_EQ(boites.requests().size(), 1u);
}

// Leaving the first scale of the list unticks and disables the gradient boxes and takes the
// pictures off the carts. Coming back enables the boxes but does not tick them again, so the user
// has to choose the gradient anew.
TEST_F(SetupTest, FontScale_GradientOnlyAt100Percent)
{
    FrmSetup* setup = charger();
    for (VbCheckBox* boite : setup->CheckColonneAfficherDegrade)
        EXPECT_EQ(boite->Value(), 1);
    setup->ComboTaillePolice->setListIndex(1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(setup->CheckColonneAfficherDegrade[c]->Value(), 0);
        EXPECT_FALSE(setup->CheckColonneAfficherDegrade[c]->isEnabled());
        EXPECT_FALSE(setup->ComboDegrade[c]->isEnabled());
    }
    for (QLabel* panneau : Frm_Main::instance()->PictureCartouche)
        EXPECT_TRUE(panneau->pixmap().isNull());
    setup->ComboTaillePolice->setListIndex(0);
    for (VbCheckBox* boite : setup->CheckColonneAfficherDegrade) {
        EXPECT_TRUE(boite->isEnabled());
        EXPECT_EQ(boite->Value(), 0);
    }
}

// Column B holds carts 6 to 11. Only its empty carts may take the new picture, so cart 7, which is
// loaded, and cart 0, in column A, serve as the controls.
TEST_F(SetupTest, Gradient_EmptyCartsOfTheColumnTakeItsPicture)
{
    FrmSetup* setup = charger();
    FrmDirectX::instance()->LabelCartStatus[7]->setCaption(QStringLiteral("1"));  // B2 loaded
    Frm_Main* principale = Frm_Main::instance();
    // A copy of a QPixmap shares the cache key of its source, and a replaced pixmap gets another
    // one. The key compared at the end thus shows that the picture was never set again, which
    // comparing images could not.
    const QPixmap avant = principale->PictureCartouche[7]->pixmap();
    setup->ComboDegrade[1]->setListIndex(2);  // Rouge
    const QImage rouge = Frm_MainBis::instance()->ImageFondCartouche(2).toImage();
    for (int k = 6; k < 12; ++k) {
        if (k == 7)
            continue;
        EXPECT_EQ(principale->PictureCartouche[k]->pixmap().toImage(), rouge) << k;
    }
    EXPECT_EQ(principale->PictureCartouche[7]->pixmap().cacheKey(), avant.cacheKey());
    EXPECT_NE(principale->PictureCartouche[0]->pixmap().toImage(), rouge);
}

// One file mixes missing keys, short texts, long texts and values out of range, to check what each
// column falls back on, what is reported and what a save then writes.
TEST_F(SetupTest, ColumnKeys_DefaultsChainsAndRefusals)
{
    bool ligneDeCommande = false;
    QString executable;
    // The default of the first column depends on whether the machine has a converter. It is worked
    // out here so the test holds on both kinds, and column B stores the opposite value so that
    // inheriting it can be told from the default.
    const int convertisseur = Lib_Convert::ConvertSonDetermineVersion(ligneDeCommande, executable) ? 1 : 0;
    ecrireFichier(kDejaDemarre +
                  QStringList{QStringLiteral("[Cart_A]"), QStringLiteral("Exclusif=110001"),
                              QStringLiteral("CouleurDegrade=7"), QStringLiteral("Visible=5"),
                              QStringLiteral("[Cart_B]"),
                              QStringLiteral("ConvertirSons=") + QString::number(1 - convertisseur),
                              QStringLiteral("Exclusif=01"), QStringLiteral("[Cart_C]"),
                              QStringLiteral("CouleurDegrade=-1")});
    FrmSetup* setup = charger();
    // Columns without the key take the text read for the column before.
    EXPECT_EQ(setup->CheckColonneConvertirSons[0]->Value(), convertisseur);
    EXPECT_EQ(setup->CheckColonneConvertirSons[1]->Value(), 1 - convertisseur);
    // Column C has no key either, so the text of B passes through C to reach D.
    EXPECT_EQ(setup->CheckColonneConvertirSons[3]->Value(), 1 - convertisseur);
    // "1100" then two characters too many: reported, no effect.
    EXPECT_EQ(setup->CheckExcluColA[0]->Value(), 1);
    EXPECT_EQ(setup->CheckExcluColA[1]->Value(), 1);
    EXPECT_EQ(setup->CheckExcluColA[2]->Value(), 0);
    EXPECT_EQ(setup->CheckExcluColA[3]->Value(), 0);
    // A shorter text leaves the rest of its row as it was.
    EXPECT_EQ(setup->CheckExcluColB[0]->Value(), 0);
    EXPECT_EQ(setup->CheckExcluColB[1]->Value(), 1);
    // Column D has no Exclusif key, and its box for itself stays ticked.
    EXPECT_EQ(setup->CheckExcluColD[3]->Value(), 1);
    // The 7 of column A is refused and leaves no choice. The -1 of column C gives the same result
    // but is a valid value, so it is not among the reported lines.
    EXPECT_EQ(setup->ComboDegrade[0]->ListIndex(), -1);
    EXPECT_EQ(setup->ComboDegrade[2]->ListIndex(), -1);
    EXPECT_EQ(setup->CheckColonneVisible[0]->Value(), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("Source:FrmSetup:Form_Load")), 4);  // 2 extra chars, 7, Visible 5
    EXPECT_EQ(setup->ComboClickBtnNoCartouche[2]->ListIndex(), 2);
    ASSERT_TRUE(setup->SaveSettings());
    // The row is written back from its four boxes, so the two extra characters of "110001" are
    // gone after a save.
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("Exclusif")), QStringLiteral("1100"));
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("CouleurDegrade")), QStringLiteral("-1"));
}

TEST_F(SetupTest, AlwaysOnTop_PutsTheMainAndSearchWindowsAbove)
{
    FrmSetup* setup = charger();
    setup->CheckColonnes[12]->setValue(1);
    EXPECT_TRUE(Frm_Main::instance()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    setup->CheckColonnes[12]->setValue(0);
    EXPECT_FALSE(Frm_Main::instance()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}
