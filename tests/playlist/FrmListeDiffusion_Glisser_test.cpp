// Slots dragged onto slots (swap), over the tab strip (another tab), onto a cart of the wall (the
// wall copies the record), and the number button that opens a slot in the sound editor.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include "editor/EtatEditeur.h"
#include "editor/Frm_Main_Editor.h"
#include "ListeFixture.h"
#include "support/TexteDessine.h"

TEST_F(ListeTest, Swap_AcrossTabsMovesTheTitleAndClearsTheOrigin)
{
    FrmListeDiffusion::Load();
    remplir(2, QStringLiteral("a.wav"), 1000, QStringLiteral("Deux"));
    ASSERT_EQ(statutLD(2), QStringLiteral("1"));
    // Slot 2 of tab A dragged over the strip until tab D shows, dropped on slot 20.
    PbSDragSource = QStringLiteral("L:2");
    liste()->SftTabsLD_DragOver(5000);
    EXPECT_EQ(liste()->CurrentTab(), 3);
    EXPECT_FALSE(liste()->PictureCartouche[20]->isHidden());
    EXPECT_TRUE(liste()->PictureCartouche[2]->isHidden());
    liste()->LabelCartoucheTitre_DragDrop(20);
    moteur::pomper();
    EXPECT_TRUE(PbSDragSource.isEmpty());
    EXPECT_EQ(statutLD(20), QStringLiteral("1"));
    EXPECT_TRUE(TexteDessine::montre(liste()->PictureCartouche[20], liste()->LabelCartoucheTitre[20],
                                     QStringLiteral("Deux")));
    EXPECT_EQ(statutLD(2), QStringLiteral("0"));
    EXPECT_TRUE(CartouchesLD[2].File.Sound.isEmpty());
}

TEST_F(ListeTest, Swap_NothingForAnOriginThatIsNoOtherSlot)
{
    FrmListeDiffusion::Load();
    remplir(2, QStringLiteral("a.wav"), 1000, QStringLiteral("Deux"));
    remplir(3, QStringLiteral("b.wav"), 1000, QStringLiteral("Trois"));
    for (const char* source : {"L:3", "C:2", "L:2.5", "L:x", "L:24", "L:-1", "L:", ""}) {
        SCOPED_TRACE(source);
        PbSDragSource = QString::fromLatin1(source);
        liste()->PictureCartouche_DragDrop(3);
        moteur::pomper();
        EXPECT_TRUE(PbSDragSource.isEmpty());
        EXPECT_EQ(CartouchesLD[2].SongLib, QStringLiteral("Deux"));
        EXPECT_EQ(CartouchesLD[3].SongLib, QStringLiteral("Trois"));
        EXPECT_EQ(statutLD(3), QStringLiteral("1"));
    }
}

// Four tabs on a strip 5 655 twips wide are 1 414 wide; an X on an edge selects none.
TEST_F(ListeTest, TabStrip_FollowsASlotDragOnly)
{
    struct Cas {
        const char* source;
        float x;
        int attendu;
    };
    const Cas cas[] = {{"L:0", 1000, 0}, {"L:0", 1500, 1}, {"L:0", 1414, 3}, {"L:0", 5000, 3},
                       {"C:1", 1000, 3}, {"", 1000, 3},    {"L:0", 0, 3}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.x));
        liste()->setCurrentTab(3);
        PbSDragSource = QString::fromLatin1(c.source);
        liste()->SftTabsLD_DragOver(c.x);
        EXPECT_EQ(liste()->CurrentTab(), c.attendu);
    }
    PbSDragSource.clear();
    // The strip is drawn as it counts: four equal tabs across its width.
    QTabBar* onglets = liste()->OngletsLD;
    EXPECT_EQ(onglets->width(), 377);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(onglets->tabRect(i).left(), i * 377 / 4.0, 2) << i;
}

// Drags in the private format that do not come from this program, and files from the file
// manager, are not taken by a slot.
TEST_F(ListeTest, ForeignDragsAndFilesAreNotTaken)
{
    FrmListeDiffusion::Load();
    remplir(1, QStringLiteral("a.wav"), 1000);
    QMimeData etranger;
    etranger.setData(Frm_Main::FormatGlisserCartouche(), "L:1");
    QMimeData fichiers;
    fichiers.setUrls({QUrl::fromLocalFile(son(QStringLiteral("f.wav"), 500))});
    for (QMimeData* donnees : {&etranger, &fichiers}) {
        QDragEnterEvent entree(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction, donnees, Qt::LeftButton,
                               Qt::NoModifier);
        QApplication::sendEvent(liste()->PictureCartouche[0], &entree);
        EXPECT_FALSE(entree.isAccepted());
        QDropEvent depot(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction, donnees, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(liste()->PictureCartouche[0], &depot);
    }
    moteur::pomper();
    EXPECT_TRUE(PbSDragSource.isEmpty());
    EXPECT_EQ(statutLD(0), QStringLiteral("0"));
    EXPECT_EQ(statutLD(1), QStringLiteral("1"));
}

TEST_F(ListeTest, NumberButton_HandsTheSlotToTheEditorWithItsPlaceInTheCaption)
{
    FrmListeDiffusion::Load();
    QStringList legendes;
    for (int n : {9, 23}) {
        TypeCartouche r = fiche(QStringLiteral("e%1.wav").arg(n), 1000, QStringLiteral("Titre"));
        r.ArtistLib = QStringLiteral("Artiste");
        CartouchesLD[static_cast<size_t>(n)] = r;
        liste()->ChargerLD(static_cast<int16_t>(n));
        liste()->setCurrentTab(n / 6);
        QToolButton* bouton = liste()->SftButtonNoCartouche[static_cast<size_t>(n)];
        ASSERT_TRUE(bouton->isEnabled());
        bouton->click();
        EXPECT_FALSE(bouton->isChecked());
        ASSERT_TRUE(Frm_Main_Editor::existe());
        legendes << Frm_Main_Editor::instance()->windowTitle();
        EXPECT_EQ(PbTOrigineCartoucheEditeur, QStringLiteral("L"));
        EXPECT_EQ(PbINoCartEditeur, n);
    }
    EXPECT_EQ(legendes, QStringList({QStringLiteral("Liste de Diffusion B4 : Artiste - Titre"),
                                     QStringLiteral("Liste de Diffusion D6 : Artiste - Titre")}));
    Frm_Main_Editor::Decharger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window's own reset of a button opens nothing.
    liste()->InitAffichageButtonNoLD(9);
    EXPECT_FALSE(Frm_Main_Editor::existe());
}
