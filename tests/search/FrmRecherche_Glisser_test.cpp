// The hand-over of a listed title: arming by a press or a key, completion at a cart in each of
// its states, cancel points, the double click, and the node drag of the data tree.
#include "RechercheFixture.h"

class GlisserTest : public RechercheTest {
public:
    void SetUp() override
    {
        RechercheTest::SetUp();
        rech()->resize(1158, 480);
        rech()->show();
        for (const char* code : {"00000001", "00000003"}) {
            const QString c = QString::fromLatin1(code);
            ajouterRangee(liste(), {QString(), c, QString(), QString(), c});
        }
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        rech()->hide();
        RechercheTest::TearDown();
    }

    static ListeTitres* liste() { return rech()->ListViewMainTitres[0]; }

    // A press of the button on row i of list 0.
    static void appuyer(int i, int16_t bouton = 1)
    {
        const QPoint p = liste()->RectRangee(i).center();
        rech()->ListViewMainTitres_MouseDown(0, bouton, 0, static_cast<float>(p.x()),
                                             static_cast<float>(p.y()));
    }

    static QString code() { return Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].Caption(); }
    static bool pointeurGlisser(QWidget* w) { return w->cursor().shape() == Qt::BitmapCursor; }

    static void relacherSurCartouche(int c)
    {
        Frm_Main::instance()->LabelCartoucheTitre_MouseUp(static_cast<int16_t>(c), 1, 0, 0, 0);
        moteur::pomper();
    }
};

TEST_F(GlisserTest, ClickOnARow_ArmsAndCancelsAtOnce)
{
    appuyer(1);
    EXPECT_TRUE(DragDropTitre);
    EXPECT_EQ(code(), QStringLiteral("00000003"));
    EXPECT_TRUE(pointeurGlisser(rech()));
    EXPECT_TRUE(pointeurGlisser(Frm_Main::instance()));
    rech()->ListViewMainTitres_MouseUp(0, 1, 0, 0, 0);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_FALSE(pointeurGlisser(rech()));
    EXPECT_FALSE(pointeurGlisser(Frm_Main::instance()));
    EXPECT_EQ(liste()->currentIndex().row(), 1);
    EXPECT_EQ(liste()->RangeeChoisie(), 1);
    // A right press, a press with two buttons or a press beside the rows arms nothing.
    appuyer(0, 2);
    appuyer(0, 3);
    rech()->ListViewMainTitres_MouseDown(0, 1, 0, 5, 400);
    EXPECT_FALSE(DragDropTitre);
}

TEST_F(GlisserTest, ReleaseOverACart_InEachState)
{
    BoxScript boites;
    // Empty cart: the title is loaded with the current base and station.
    appuyer(0);
    relacherSurCartouche(2);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_FALSE(pointeurGlisser(rech()));
    EXPECT_EQ(Cartouches[2].SongId, QStringLiteral("00000001"));
    ASSERT_EQ(moteur::statut(2), QStringLiteral("1"));
    // Loaded cart: No keeps it and leaves nothing armed; Yes empties it and loads the title.
    appuyer(1);
    boites.answer(Vb::vbNo);
    relacherSurCartouche(2);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(Cartouches[2].SongId, QStringLiteral("00000001"));
    appuyer(1);
    boites.answer(Vb::vbYes);
    relacherSurCartouche(2);
    EXPECT_EQ(Cartouches[2].SongId, QStringLiteral("00000003"));
    ASSERT_EQ(boites.requests().size(), 2u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    // Playing cart: neither asked nor loaded.
    jouer(2);
    boites.clear();
    appuyer(0);
    relacherSurCartouche(2);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(Cartouches[2].SongId, QStringLiteral("00000003"));
}

TEST_F(GlisserTest, KeysArmWithoutPointer_CancelPoints)
{
    // A key in an empty list arms nothing.
    rech()->ListViewMainTitres_KeyUp(1, 40, 0);
    EXPECT_FALSE(DragDropTitre);
    liste()->ChoisirRangee(1);
    rech()->ListViewMainTitres_KeyUp(0, 40, 0);
    EXPECT_TRUE(DragDropTitre);
    EXPECT_FALSE(pointeurGlisser(rech()));
    relacherSurCartouche(4);
    EXPECT_EQ(Cartouches[4].SongId, QStringLiteral("00000003"));
    // The check-trees' release and a press on the data tree cancel an armed hand-over.
    appuyer(0);
    rech()->TreeViewRecherche_MouseUp(1, 1, 0, 0, 0);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_FALSE(pointeurGlisser(Frm_Main::instance()));
    appuyer(0);
    rech()->TreeViewDonnees_MouseDown(0, 2, 0, 5000, 5000);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_FALSE(pointeurGlisser(rech()));
}

TEST_F(GlisserTest, DoubleClick_LoadsTheFirstEmptyCart)
{
    charger(0, fiche(QStringLiteral("a.wav"), 1000));
    liste()->ChoisirRangee(0);
    rech()->ListViewMainTitres_DblClick(0);
    moteur::pomper();
    EXPECT_EQ(Cartouches[1].SongId, QStringLiteral("00000001"));
    EXPECT_FALSE(DragDropTitre);
    // No empty cart: nothing at all.
    for (int c = 0; c < 24; ++c)
        moteur::hote()->LabelCartStatus[static_cast<size_t>(c)]->setCaption(QStringLiteral("1"));
    BoxScript boites;
    rech()->ListViewMainTitres_DblClick(0);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_FALSE(pointeurGlisser(rech()));
}

TEST_F(GlisserTest, NodeDrag_OnlyChangesThePointer)
{
    ArbreNoeuds* a = rech()->TreeViewDonnees[0];
    a->setCurrentItem(a->NoeudCle(QStringLiteral("SonDur0000000030")));
    // A duration load does not end the drag state: a move with the button held starts one.
    AppuiTreeViewDonnees[0] = true;
    rech()->TreeViewDonnees_MouseMove(0, 1, 0, 10, 10);
    EXPECT_TRUE(DragDropNoeud);
    EXPECT_TRUE(pointeurGlisser(rech()));
    rech()->TreeViewDonnees_MouseUp(0, 1, 0, 10, 10);
    EXPECT_FALSE(DragDropNoeud);
    EXPECT_FALSE(AppuiTreeViewDonnees[0]);
    // A root does not qualify; a move without button lowers the flag.
    AppuiTreeViewDonnees[0] = true;
    a->setCurrentItem(a->NoeudCle(QStringLiteral("SonDur")));
    rech()->TreeViewDonnees_MouseMove(0, 1, 0, 10, 10);
    EXPECT_FALSE(DragDropNoeud);
    // On the music log tab a press on the tree only says why it does nothing.
    BoxScript boites;
    boites.answer(Vb::vbNo);
    rech()->SftTabsLV->setCurrentIndex(5);
    rech()->TreeViewDonnees_MouseDown(0, 1, 0, 10, 10);
    ASSERT_EQ(boites.requests().size(), 2u);
    EXPECT_EQ(boites.requests()[1].prompt,
              QStringLiteral(
                  "Vous ne pouvez pas sélectionner des titres quand vous êtes sur l'onglet conducteur."));
}
