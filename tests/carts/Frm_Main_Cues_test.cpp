// The cue toggles and the click start: the label colour that follows each box, a click on a
// label toggling its box, and the double-click on the waveform that starts the cart from the
// clicked point.
#include "MurFixture.h"

// The test writes only the SongId and then changes the boxes, so the colour has to come from each
// box's own change handling, with no refresh call.
TEST_F(MurTest, CueBoxes_TheLabelFollowsTheBoxInTheOnAirOrTheLoadedColour)
{
    struct Cas {
        const char* id;
        int slotRepos;
    };
    // The expected resting slot follows the song id: 26 for the JIN id, 0 for eight blanks, 32 for
    // the CHR id. Each round leaves the boxes at 0, so the next setValue(1) is a real change again
    // and picks up the new id.
    for (const Cas& c : {Cas{"JIN00001", 26}, Cas{"        ", 0}, Cas{"CHR00004", 32}}) {
        SCOPED_TRACE(c.id);
        Cartouches[3].SongId = QString::fromUtf8(c.id);
        const std::array<std::pair<VbCheckBox*, QLabel*>, 3> boites = {
            std::pair<VbCheckBox*, QLabel*>{mur()->CheckHook[3], mur()->LabelCartoucheHook[3]},
            {mur()->CheckIntro[3], mur()->LabelCartoucheIntro[3]},
            {mur()->CheckPtxOff[3], mur()->LabelCartouchePtxOff[3]}};
        for (const auto& [boite, etiquette] : boites) {
            boite->setValue(1);
            EXPECT_EQ(Frm_Main::ForeColor(etiquette), texte(1));
            boite->setValue(0);
            EXPECT_EQ(Frm_Main::ForeColor(etiquette), texte(c.slotRepos));
        }
    }
}

TEST_F(MurTest, CueLabels_AClickTogglesTheBox)
{
    Cartouches[2].SongId = QStringLiteral("JIN00001");
    QLabel* intro = mur()->LabelCartoucheIntro[2];
    // Gives the label a known area: (3, 3) lies inside it and (300, 3), used below, lies outside.
    intro->resize(40, 12);
    mur()->CheckIntro[2]->setValue(1);
    souris(intro, QEvent::MouseButtonPress, QPointF(3, 3));
    souris(intro, QEvent::MouseButtonRelease, QPointF(3, 3));
    EXPECT_EQ(mur()->CheckIntro[2]->Value(), 0);
    EXPECT_EQ(Frm_Main::ForeColor(intro), texte(26));
    // Calling the handler directly must do the same as the mouse events: the box goes back from 0
    // to 1.
    mur()->LabelCartoucheIntro_Click(2);
    EXPECT_EQ(mur()->CheckIntro[2]->Value(), 1);
    EXPECT_EQ(Frm_Main::ForeColor(intro), texte(1));
    mur()->LabelCartoucheHook_Click(2);
    mur()->LabelCartouchePtxOff_Click(2);
    EXPECT_EQ(mur()->CheckHook[2]->Value(), 1);
    EXPECT_EQ(mur()->CheckPtxOff[2]->Value(), 1);
    // A right button or a release outside the label is no click.
    souris(intro, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::RightButton);
    souris(intro, QEvent::MouseButtonRelease, QPointF(300, 3));
    EXPECT_EQ(mur()->CheckIntro[2]->Value(), 1);
    // A double click is one click: the box toggles once.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        souris(intro, type, QPointF(3, 3));
    // The box stood at 1 and one toggle gives 0. If the second release of the double click counted
    // too, it would be back at 1.
    EXPECT_EQ(mur()->CheckIntro[2]->Value(), 0);
    souris(intro, QEvent::MouseButtonPress, QPointF(3, 3));
    souris(intro, QEvent::MouseButtonRelease, QPointF(3, 3));
    // A plain click afterwards toggles again, so nothing left over from the double click swallows
    // the next release.
    EXPECT_EQ(mur()->CheckIntro[2]->Value(), 1);
}

TEST_F(MurTest, ClickStart_StartsFromTheClickedPointWithoutAnnouncingIt)
{
    activerSortie();
    ASSERT_TRUE(chargerMur(1, 6000));
    PictureBox* forme = mur()->PictureBMPCartouche[1];
    forme->resize(200, 40);  // 3000 twips
    // The left press places the point, a right press does not move it.
    souris(forme, QEvent::MouseButtonPress, QPointF(100.4, 5));
    souris(forme, QEvent::MouseButtonRelease, QPointF(100.4, 5));
    souris(forme, QEvent::MouseButtonPress, QPointF(20, 5), Qt::RightButton);
    // The press at 100.4 is kept as the whole pixel 100. Had the right press counted, this would
    // read 20.
    EXPECT_EQ(mur()->PvLPositionXClic, 100);
    effacerTraces();
    souris(forme, QEvent::MouseButtonDblClick, QPointF(100, 5));
    pomper();
    // 100 x 15 / 3000 x 6000 ms
    EXPECT_EQ(Cartouches[1].ClickStartPosition, 3000);
    // The pending mark is down again once the start has used the position.
    EXPECT_FALSE(Cartouches[1].ClickStartPending);
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_EQ(position(1), 3000);
    EXPECT_TRUE(mur()->SftButtonPlay[1]->isChecked());
    // With the output switched on, a click start sends no play message. The stop call counted
    // below shows that the double click goes through the stop handler first, even on a cart that
    // was at rest.
    EXPECT_EQ(compterTraces(QStringLiteral("<Do:Play>")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("AvertirCorvaneONAIR: False")), 1);
    EXPECT_EQ(
        compterTraces(QStringLiteral("Appel: SftButtonStop_Click: Frm_Main:PictureBMPCartouche_DblClick")),
        1);
    avancer(500);
    EXPECT_GT(position(1), 3000);
    arreter(1);
}

// Cart 18 is armed and playing when it is double-clicked, so the restart has to stop it, start it
// at the new point and move the arming on.
TEST_F(MurTest, ClickStart_OnAPlayingArmedCartRestartsItAndArmsTheNext)
{
    option(4, 1);
    ASSERT_TRUE(chargerMur(18, 4000));
    ASSERT_TRUE(chargerMur(20, 4000));
    mur()->Btn_No_Cart_Arm_Cart(18);
    demarrer(18);
    avancer(1000);
    PictureBox* forme = mur()->PictureBMPCartouche[18];
    forme->resize(100, 40);
    // The picture is 100 pixels wide, or 1500 twips, so x = 25 gives 25 x 15 / 1500 x 4000 ms =
    // 1000 ms.
    mur()->PictureBMPCartouche_MouseDown(18, 1, 0, 25.0f, 3.0f);
    mur()->PictureBMPCartouche_DblClick(18);
    pomper();
    EXPECT_EQ(statut(18), QStringLiteral("3"));
    EXPECT_EQ(position(18), 1000);
    // The arming passes to 20, the other cart this test loads.
    EXPECT_TRUE(armee(20));
    EXPECT_FALSE(armee(18));
    arreter(18);
}

TEST_F(MurTest, ClickStart_OnACartWithoutSoundDoesNothing)
{
    // A click position is already stored, so it is the lack of a sound, not of a click, that keeps
    // the cart from starting.
    mur()->PvLPositionXClic = 10;
    mur()->SftButtonStop[15]->setChecked(false);
    mur()->PictureBMPCartouche_DblClick(15);
    EXPECT_FALSE(Cartouches[15].ClickStartPending);
    EXPECT_FALSE(mur()->SftButtonPlay[15]->isChecked());
    // The handler gives up before its stop step, which would have left a trace.
    EXPECT_EQ(compterTraces(QStringLiteral("SftButtonStop_Click")), 0);
}
