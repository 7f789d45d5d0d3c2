// The number buttons: the gesture table chosen in the options (edit, eject, arm), the guards (Tag
// "1", disabled button, middle button), and the armed twin (click opens the editor, right button
// disarms with the category colours back for a cart at rest only).
#include "editor/Frm_Main_Editor.h"
#include "MurFixture.h"

namespace {

constexpr int kGauche = 1, kDroit = 2, kMilieu = 4;

void gestes(int edition, int ejection, int armement)
{
    auto& combos = FrmSetup::instance()->ComboClickBtnNoCartouche;
    combos[0]->setListIndex(edition);
    combos[1]->setListIndex(ejection);
    combos[2]->setListIndex(armement);
}

}  // namespace

class NoCartoucheTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        gestes(0, 1, 2);
        PbBCtrl = false;
        mur()->SftButtonNoCartouche[8]->setEnabled(true);
        Frm_Main::setTag(mur()->SftButtonNoCartouche[8], QString());
    }
    void TearDown() override
    {
        gestes(0, 1, 2);
        PbBCtrl = false;
        MurTest::TearDown();
    }

    // 1 when the sound editor opened on cart c (captioned for it); the editor is closed again.
    static int editeur(int c)
    {
        if (!Frm_Main_Editor::existe())
            return 0;
        const bool ouvert = Frm_Main_Editor::instance()->windowTitle().startsWith(
            QStringLiteral("Cartouche %1%2 : ").arg(QChar(u'A' + c / 6)).arg(c % 6 + 1));
        Frm_Main_Editor::Decharger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ouvert ? 1 : 0;
    }
};

TEST_F(NoCartoucheTest, Gestures_RunTheFirstActionTheOptionsGiveThem)
{
    struct Cas {
        const char* nom;
        int edition, ejection, armement;  // gesture of each action: 0 left, 1 right, 2 Ctrl + left
        int bouton;
        bool ctrl;
        int attendu;  // -1 nothing, 0 editor, 1 eject question, 2 armed
    };
    const Cas cas[] = {
        {"defaults, left", 0, 1, 2, kGauche, false, 0},
        {"defaults, right", 0, 1, 2, kDroit, false, 1},
        {"defaults, Ctrl + left", 0, 1, 2, kGauche, true, 2},
        {"defaults, middle", 0, 1, 2, kMilieu, false, -1},
        {"eject and arm on the right: eject wins", 0, 1, 1, kDroit, false, 1},
        {"eject and arm on the right: nothing arms on Ctrl", 0, 1, 1, kGauche, true, -1},
        {"nothing on the left click", 1, 2, 1, kGauche, false, -1},
        {"all three on the left: the editor wins", 0, 0, 0, kGauche, false, 0},
    };
    ASSERT_TRUE(chargerMur(8, 5000));
    Cartouches[8].ArtistLib = QStringLiteral("Artiste");
    Cartouches[8].SongLib = QStringLiteral("Titre");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        BoxScript boites;
        boites.answer(Vb::vbNo);
        effacerTraces();
        mur()->SftButtonNoCartoucheRed[8]->hide();
        Frm_Main::setTag(mur()->SftButtonNoCartoucheRed[8], QString());
        mur()->SftButtonNoCartouche[8]->show();
        gestes(c.edition, c.ejection, c.armement);
        PbBCtrl = c.ctrl;
        mur()->SftButtonNoCartouche_MouseDown(8, static_cast<int16_t>(c.bouton), 0, 0, 0);
        if (c.attendu == 0) {
            EXPECT_EQ(Frm_Main_Editor::instance()->windowTitle(), QStringLiteral("Cartouche B3 : Artiste - Titre"));
        }
        EXPECT_EQ(editeur(8), c.attendu == 0 ? 1 : 0);
        EXPECT_EQ(boites.requests().size(), c.attendu == 1 ? 1u : 0u);
        if (c.attendu == 1) {
            EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous éjecter la cartouche ?"));
        }
        EXPECT_EQ(armee(8), c.attendu == 2);
        // The No answer to the eject question leaves the cart loaded.
        EXPECT_EQ(statut(8), QStringLiteral("1"));
    }
}

TEST_F(NoCartoucheTest, MousePresses_ReachTheGesturesOnlyOnAnEnabledButtonWhoseTagIsNotOne)
{
    ASSERT_TRUE(chargerMur(8, 5000));
    QToolButton* numero = mur()->SftButtonNoCartouche[8];
    const QPointF centre(5, 5);

    // Ctrl held (as the last key event recorded it) and a left press: armed.
    PbBCtrl = true;
    souris(numero, QEvent::MouseButtonPress, centre);
    souris(numero, QEvent::MouseButtonRelease, centre);
    EXPECT_TRUE(armee(8));
    EXPECT_FALSE(numero->isChecked());

    // The look being reset: no gesture.
    mur()->SftButtonNoCartoucheRed[8]->hide();
    numero->show();
    Frm_Main::setTag(numero, QStringLiteral("1"));
    souris(numero, QEvent::MouseButtonPress, centre);
    EXPECT_FALSE(armee(8));
    Frm_Main::setTag(numero, QString());

    // An empty cart's button is disabled: none of the gestures does anything.
    BoxScript boites;
    numero->setEnabled(false);
    PbBCtrl = false;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        souris(numero, QEvent::MouseButtonPress, centre, b);
        souris(numero, QEvent::MouseButtonRelease, centre, b);
    }
    PbBCtrl = true;
    souris(numero, QEvent::MouseButtonPress, centre);
    EXPECT_FALSE(armee(8));
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(editeur(8), 0);
}

TEST_F(NoCartoucheTest, ArmedTwin_ClickOpensTheEditorAndKeepsTheCartArmed)
{
    ASSERT_TRUE(chargerMur(8, 5000));
    mur()->Btn_No_Cart_Arm_Cart(8);
    ASSERT_TRUE(armee(8));
    QToolButton* rouge = mur()->SftButtonNoCartoucheRed[8];
    souris(rouge, QEvent::MouseButtonPress, QPointF(5, 5));
    souris(rouge, QEvent::MouseButtonRelease, QPointF(5, 5));
    EXPECT_EQ(editeur(8), 1);
    EXPECT_TRUE(armee(8));

    // While the plain button's look is reset, a click opens nothing.
    Frm_Main::setTag(mur()->SftButtonNoCartouche[8], QStringLiteral("1"));
    mur()->SftButtonNoCartoucheRed_Click(8);
    EXPECT_EQ(editeur(8), 0);
    Frm_Main::setTag(mur()->SftButtonNoCartouche[8], QString());
}

TEST_F(NoCartoucheTest, ArmedTwin_RightButtonDisarmsAndGivesColoursBackToACartAtRestOnly)
{
    ASSERT_TRUE(chargerMur(8, 5000, QStringLiteral("JIN00001")));
    ASSERT_TRUE(chargerMur(9, 5000));
    Frm_Main* m = mur();

    // At rest: the jingle colours (slot 26) come back.
    m->Btn_No_Cart_Arm_Cart(8);
    ASSERT_EQ(Frm_Main::BackColor(m->PictureCartouche[8]), fond(25));
    m->SftButtonNoCartoucheRed_MouseDown(8, kMilieu, 0, 0, 0);
    EXPECT_TRUE(armee(8));
    souris(m->SftButtonNoCartoucheRed[8], QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton);
    souris(m->SftButtonNoCartoucheRed[8], QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton);
    EXPECT_FALSE(armee(8));
    EXPECT_FALSE(m->SftButtonNoCartouche[8]->isHidden());
    EXPECT_TRUE(Frm_Main::Tag(m->SftButtonNoCartoucheRed[8]).isEmpty());
    EXPECT_EQ(Frm_Main::BackColor(m->PictureCartouche[8]), fond(26));
    EXPECT_EQ(Frm_Main::BackColor(m->SftButtonNoCartouche[8]), fond(26));
    EXPECT_EQ(Frm_Main::ForeColor(m->LabelCartoucheTitre[8]), texte(26));
    // The right button opens no editor, and the cart at rest is not stopped nor changed.
    EXPECT_EQ(editeur(8), 0);
    EXPECT_EQ(statut(8), QStringLiteral("1"));

    // Playing: the twin goes, the playing colours stay, the cart plays on.
    m->Btn_No_Cart_Arm_Cart(9);
    demarrer(9);
    ASSERT_EQ(statut(9), QStringLiteral("3"));
    const int32_t enJeu = Frm_Main::BackColor(m->PictureCartouche[9]);
    m->SftButtonNoCartoucheRed_MouseDown(9, kDroit, 0, 0, 0);
    EXPECT_FALSE(armee(9));
    EXPECT_EQ(Frm_Main::BackColor(m->PictureCartouche[9]), enJeu);
    EXPECT_EQ(statut(9), QStringLiteral("3"));
    arreter(9);
}
