// The cart transport: the entry points, the start-mode table, pause and resume (also by a press on
// Play), the stop that reloads the cart and arms the next one, the played-last colours, reduced
// display, arming, the console lamps, the shutdown, and the mended faults: a refused start neither
// shows the cart on air nor announces it, the lamp update never re-enters Play, and the press mark
// of Play never outlives the press.
#include "MurFixture.h"

namespace {

// Every trace line of the run so far that holds the text.
int compterLignes(const QString& morceau)
{
    // The filter is a case-sensitive substring match on whole lines: a line that holds the text
    // twice counts once. The lines of the setup form are added when that form is loaded, so the
    // total covers both lists.
    QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
    if (FrmSetup::Charge())
        lignes += FrmSetup::instance()->ListeLog.lignes();
    return static_cast<int>(lignes.filter(morceau).size());
}

// Counts the presses that got past the disabled-button check of Play. The Start trace comes after
// that check but before the shutdown check: a disabled button gives 0, while a press during the
// shutdown still gives 1.
int compterStartPlay()
{
    return compterLignes(QStringLiteral("Frm_Main:SftButtonPlay_Click: Start"));
}

}  // namespace

// ---- Entry points ------------------------------------------------------------------------------

TEST_F(MurTest, EntryPoints_DisabledButtonsDoNothingButTheStopTrace)
{
    // The cart is really loaded and at rest, so the disabled buttons alone hold the three calls
    // back.
    ASSERT_TRUE(chargerMur(3, 2000));
    mur()->SftButtonPlay[3]->setEnabled(false);
    mur()->SftButtonStop[3]->setEnabled(false);
    mur()->SftButtonPause[3]->setEnabled(false);
    demarrer(3);
    mur()->Btn_Pause_Click(3);
    // The second argument names the caller. The trace below shows it with the method's own name
    // added behind it, as caller>Frm_Main:Btn_Stop_Click.
    mur()->Btn_Stop_Click(3, QStringLiteral("Lib_Test:Appelant:X"));
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    EXPECT_FALSE(mur()->SftButtonPause[3]->isChecked());
    EXPECT_EQ(compterStartPlay(), 0);
    // Comparing whole lists also proves that the refusal is written exactly once.
    EXPECT_EQ(
        tracesAvec(QStringLiteral("Appel: SftButtonStop_Click")),
        QStringList{QStringLiteral("Appel: SftButtonStop_Click: SftButtonStop Disabled: No Action |Sub: "
                                   "Lib_Test:Appelant:X>Frm_Main:Btn_Stop_Click")});
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main:SftButtonStop_Click: Start")), 0);
}

// ---- Start modes -------------------------------------------------------------------------------

TEST_F(MurTest, StartModes_FirstMatchWins)
{
    // Each row leaves the lower-ranked switches on, so it proves an order and not just a mode. The
    // five start points (0, 1000, 2000, 500, 1500) all differ, so the position alone tells which
    // mode won: with loop, hook and intro all set, 500 means loop.
    struct Cas {
        const char* nom;
        bool clic, boucle, hook, intro;
        int32_t position;   // where the player starts
        bool annonce;       // "<Do:Play><Cart:A2>" on the output line
        bool avertir;       // the now-playing notice is considered
        bool boucleActive;  // Loop stays enabled while it plays
    };
    const Cas cas[] = {
        {"whole sound", false, false, false, false, 0, true, true, false},
        {"intro", false, false, false, true, 1000, true, true, false},
        {"hook before intro", false, false, true, true, 2000, true, false, false},
        {"loop before hook", false, true, true, true, 500, true, false, true},
        {"clicked point before all", true, true, true, true, 1500, false, false, true},
    };
    activerSortie();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The load comes first and the marks are set on the loaded cart afterwards; the start
        // reads them from Cartouches[1].
        ASSERT_TRUE(chargerMur(1, 4000));
        TypeCartouche& k = Cartouches[1];
        k.IntroPosition = 1000;
        k.HookStartPosition = 2000;
        k.HookEndPosition = 2500;
        k.LoopStartPosition = 500;
        k.LoopEndPosition = 800;
        k.ClickStartPending = c.clic;
        k.ClickStartPosition = 1500;
        // Loop is enabled by hand before the start, so finding it disabled afterwards is the work
        // of the start and not a leftover of the previous row.
        mur()->SftButtonLoop[1]->setEnabled(true);
        mur()->SftButtonLoop[1]->setChecked(c.boucle);
        mur()->CheckHook[1]->setValue(c.hook ? 1 : 0);
        mur()->CheckIntro[1]->setValue(c.intro ? 1 : 0);
        // Cleared after the preparation, so the counts below belong to this one start.
        effacerTraces();
        demarrer(1);
        EXPECT_EQ(statut(1), QStringLiteral("3"));
        // No time is advanced between the start and this reading, so the position is exactly the
        // start point.
        EXPECT_EQ(position(1), c.position);
        // Presence is compared here, not a number of lines; the now-playing notice on the next
        // line is held to exactly one.
        EXPECT_EQ(compterTraces(QStringLiteral("<Do:Play><Cart:A2>")) > 0, c.annonce);
        EXPECT_EQ(compterTraces(QStringLiteral("AvertirCorvaneONAIR: True")), c.avertir ? 1 : 0);
        // A start uses up the clicked point. If it stayed pending, the next start would begin at
        // 1500 again, whatever the other switches say.
        EXPECT_FALSE(k.ClickStartPending);
        EXPECT_TRUE(k.AvertirCorvaneONAIR);  // the engine sets it back after each start
        EXPECT_EQ(mur()->SftButtonLoop[1]->isEnabled(), c.boucleActive);
        EXPECT_FALSE(mur()->SftButtonEject[1]->isEnabled());
        // While playing, the panel and the Hook box take background slot 1, but the time counter
        // takes its text colour from slot 4.
        EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[1]), fond(1));
        EXPECT_EQ(Frm_Main::BackColor(mur()->CheckHook[1]), fond(1));
        EXPECT_EQ(Frm_Main::ForeColor(mur()->LabelCartoucheChrono[1]), texte(4));
        arreter(1);
        // Released here because the next row loads the cart before it sets its own switches; the
        // load must not find Loop still down.
        mur()->SftButtonLoop[1]->setChecked(false);
    }
}

TEST_F(MurTest, StartModes_LoopRepeatsUntilReleased)
{
    // The start goes to 1000 and the range is 500 long. After 800 the sound would stand at 1800
    // without the repeat; with one turn back it stands near 1300, inside the range.
    ASSERT_TRUE(chargerMur(2, 4000));
    Cartouches[2].LoopStartPosition = 1000;
    Cartouches[2].LoopEndPosition = 1500;
    mur()->SftButtonLoop[2]->setChecked(true);
    demarrer(2);
    avancer(800);
    EXPECT_GE(position(2), 1000);
    EXPECT_LT(position(2), 1500);
    // Loop released while the loop plays: the sound plays on past the range, Loop greyed.
    mur()->SftButtonLoop[2]->setChecked(false);
    // setChecked emits no clicked signal in Qt, so the handler that a user's click would run is
    // called by hand.
    mur()->SftButtonLoop_Click(2);
    EXPECT_FALSE(mur()->SftButtonLoop[2]->isEnabled());
    // From about 1300, 900 more leads to about 2200: past the end of the range at 1500 and still
    // well before the end of the sound at 4000.
    avancer(900);
    EXPECT_GT(position(2), 1500);
    arreter(2);
    // The grey state lasts for the current play; the stop makes Loop available again.
    EXPECT_TRUE(mur()->SftButtonLoop[2]->isEnabled());
}

// ---- Pause and resume ------------------------------------------------------------------------------

TEST_F(MurTest, Pause_PressOnPlayPausesThenResumesWithoutRestarting)
{
    ASSERT_TRUE(chargerMur(0, 5000));
    demarrer(0);
    avancer(1000);
    QToolButton* play = mur()->SftButtonPlay[0];
    const QPointF dedans(2, 2);
    // The size is fixed so that the point (2, 2) is surely on the button. Qt emits a click when
    // the left button is released inside, so the place of the release decides whether a click
    // follows the press.
    play->resize(20, 20);
    // Press and release on the button: the press pauses, the click keeps Play down.
    souris(play, QEvent::MouseButtonPress, dedans);
    souris(play, QEvent::MouseButtonRelease, dedans);
    pomper();
    // Play is already down when it is clicked, and a checkable button goes up on such a click. The
    // handler has to put it down again, because a paused cart still counts as on air.
    EXPECT_TRUE(play->isChecked());
    EXPECT_TRUE(mur()->SftButtonPause[0]->isChecked());
    // The Tag carries the mark of a press that has already acted. The click that follows must
    // clear it, or a later Play would be taken for the tail of this press.
    EXPECT_TRUE(Frm_Main::Tag(play).isEmpty());
    const int32_t arret = position(0);
    // Time runs on while the cart is paused; an equal position shows that the sound itself is held
    // and not just the button.
    avancer(500);
    EXPECT_EQ(position(0), arret);
    // The status stays at 3 during a pause, so it cannot tell a paused cart from a playing one;
    // the Pause button does.
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    souris(play, QEvent::MouseButtonPress, dedans);
    souris(play, QEvent::MouseButtonRelease, dedans);
    avancer(500);
    EXPECT_TRUE(play->isChecked());
    EXPECT_FALSE(mur()->SftButtonPause[0]->isChecked());
    EXPECT_GT(position(0), arret);
    // One pause and one resume for two full clicks: neither the press nor its click acts twice,
    // and the second press does not start the sound anew.
    EXPECT_EQ(compterTraces(QStringLiteral("PauseSound |Sub: Frm_Main:SftButtonPause_Click")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("ResumeSound |Sub: Frm_Main:SftButtonPause_Click")), 1);
}

TEST_F(MurTest, Pause_PressWithoutAClickDoesNotSwallowTheNextPlay)
{
    // Presses after which no click comes: released outside the button, or of the right button.
    struct Cas {
        Qt::MouseButton bouton;
        QPointF relache;
    };
    // Qt buttons answer the left button alone, so the right and middle presses end without a click
    // even though they are released inside. The left press loses its click by its release at (200,
    // 200), far outside the 20 by 20 button.
    for (const Cas& c : {Cas{Qt::LeftButton, QPointF(200, 200)}, Cas{Qt::RightButton, QPointF(2, 2)},
                         Cas{Qt::MiddleButton, QPointF(2, 2)}}) {
        ASSERT_TRUE(chargerMur(0, 5000));
        demarrer(0);
        QToolButton* play = mur()->SftButtonPlay[0];
        play->resize(20, 20);
        souris(play, QEvent::MouseButtonPress, QPointF(2, 2), c.bouton);
        souris(play, QEvent::MouseButtonRelease, c.relache, c.bouton);
        pomper();
        // The pause belongs to the press, so it happens here although no click follows.
        EXPECT_TRUE(mur()->SftButtonPause[0]->isChecked()) << c.bouton;
        EXPECT_TRUE(Frm_Main::Tag(play).isEmpty()) << c.bouton;
        // The stop shows the cart at rest (Play up) and a later start starts it.
        arreter(0);
        EXPECT_FALSE(play->isChecked()) << c.bouton;
        EXPECT_TRUE(mur()->SftButtonEject[0]->isEnabled()) << c.bouton;
        EXPECT_EQ(statut(0), QStringLiteral("1")) << c.bouton;
        // This start is the real check: with a mark left from the press, it would be swallowed and
        // the status would stay at 1.
        demarrer(0);
        EXPECT_EQ(statut(0), QStringLiteral("3")) << c.bouton;
        EXPECT_FALSE(mur()->SftButtonEject[0]->isEnabled()) << c.bouton;
        arreter(0);
    }
}

// Qt delivers the second press of a double click as a MouseButtonDblClick event, so the order is
// press, release, double click, release. The double click must count as a press: the first one
// pauses and the second resumes. Otherwise the cart would stay paused.
TEST_F(MurTest, Pause_DoubleClickOnPlayPausesAndResumesAndKeepsTheCartOnAir)
{
    ASSERT_TRUE(chargerMur(0, 5000));
    demarrer(0);
    QToolButton* play = mur()->SftButtonPlay[0];
    play->resize(20, 20);
    const QPointF dedans(2, 2);
    souris(play, QEvent::MouseButtonPress, dedans);
    souris(play, QEvent::MouseButtonRelease, dedans);
    souris(play, QEvent::MouseButtonDblClick, dedans);
    souris(play, QEvent::MouseButtonRelease, dedans);
    pomper();
    EXPECT_TRUE(play->isChecked());
    EXPECT_FALSE(mur()->SftButtonPause[0]->isChecked());
    EXPECT_FALSE(mur()->SftButtonEject[0]->isEnabled());
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_TRUE(Frm_Main::Tag(play).isEmpty());
}

TEST_F(MurTest, Pause_OnlyForAPlayingCartAndNothingDuringShutdown)
{
    ASSERT_TRUE(chargerMur(4, 2000));
    // On a cart at rest the handler runs and the button goes down, but no pause reaches the
    // player: one Start trace and no PauseSound.
    mur()->Btn_Pause_Click(4);
    EXPECT_TRUE(mur()->SftButtonPause[4]->isChecked());
    EXPECT_EQ(compterTraces(QStringLiteral("PauseSound")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main:SftButtonPause_Click: Start")), 1);
    // The first press left a Start trace of the pause handler, which would spoil the count of zero
    // below.
    effacerTraces();
    PbBQuitterApplication = true;
    mur()->Btn_Pause_Click(4);
    demarrer(4);
    // During the shutdown, Pause leaves before its first trace, whereas Play still writes its
    // Start and End.
    EXPECT_EQ(compterTraces(QStringLiteral("SftButtonPause_Click")), 0);
    // Play writes its two traces and changes nothing.
    EXPECT_EQ(compterStartPlay(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main:SftButtonPlay_Click: End")), 1);
    EXPECT_EQ(statut(4), QStringLiteral("1"));
    EXPECT_TRUE(mur()->SftButtonEject[4]->isEnabled());
}

TEST_F(MurTest, Stop_OfAPausedCartSilencesResumesFadesAndReloads)
{
    ASSERT_TRUE(chargerMur(5, 5000));
    demarrer(5);
    avancer(1000);
    mur()->Btn_Pause_Click(5);
    ASSERT_TRUE(mur()->SftButtonPause[5]->isChecked());
    // Drops the traces of the start and the pause, so the single resume counted below comes from
    // the stop.
    effacerTraces();
    arreter(5);
    EXPECT_FALSE(mur()->SftButtonPause[5]->isChecked());
    EXPECT_FALSE(mur()->SftButtonPlay[5]->isChecked());
    EXPECT_FALSE(mur()->SftButtonStop[5]->isChecked());
    // The stop itself resumes the paused sound, once. The text ends at "Sub:" because the caller
    // does not matter here, unlike in the pause test, where it is SftButtonPause_Click.
    EXPECT_EQ(compterTraces(QStringLiteral("ResumeSound |Sub:")), 1);
    EXPECT_EQ(statut(5), QStringLiteral("1"));
    EXPECT_EQ(position(5), 0);  // reloaded at its start
    // A new start proves that the reload left a playable sound and that no pause was carried over.
    demarrer(5);
    EXPECT_EQ(statut(5), QStringLiteral("3"));
}

// ---- Stop, reload and arm next -----------------------------------------------------------------

TEST_F(MurTest, Stop_ReloadsAndArmsTheNextLoadedCartOfTheColumn)
{
    // A column is six carts, here 0 to 5. The search goes down from the stopped cart and then
    // starts again from the top: with 0 and 5 loaded, 3 and 4 are passed over and 5 is armed; with
    // 0 alone, the search comes round to 0. With no other cart loaded, cart 2 is armed again after
    // its reload.
    struct Cas {
        const char* nom;
        std::vector<int> charges;  // besides cart 2
        bool arme;                 // cart 2 armed before its stop
        int attendu;               // the armed cart afterwards, -1 for none
    };
    const Cas cas[] = {
        {"below first", {0, 5}, true, 5},
        {"then from the top", {0}, true, 0},
        {"none other", {}, true, 2},
        {"not armed", {5}, false, -1},
    };
    // The option is on for all rows, so the last row ends with nothing armed because cart 2 was
    // not armed, not because the option was off.
    option(4, 1);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Puts the whole column back to unarmed and empty, since the previous row left an armed
        // cart and loaded statuses behind. Twin, Tag and plain button are reset together, as they
        // describe one state.
        for (int k = 0; k < 6; ++k) {
            mur()->SftButtonNoCartoucheRed[static_cast<size_t>(k)]->hide();
            Frm_Main::setTag(mur()->SftButtonNoCartoucheRed[static_cast<size_t>(k)], QString());
            mur()->SftButtonNoCartouche[static_cast<size_t>(k)]->show();
            hote()->LabelCartStatus[static_cast<size_t>(k)]->setCaption(QStringLiteral("0"));
        }
        ASSERT_TRUE(chargerMur(2, 3000));
        // Just the status is set: it is enough to make a cart a candidate for arming. These carts
        // have no sound loaded here and are not started.
        for (int k : c.charges)
            hote()->LabelCartStatus[static_cast<size_t>(k)]->setCaption(QStringLiteral("1"));
        if (c.arme)
            mur()->Btn_No_Cart_Arm_Cart(2);
        demarrer(2);
        avancer(500);
        arreter(2);
        EXPECT_EQ(statut(2), QStringLiteral("1"));
        EXPECT_EQ(position(2), 0);
        // Checking all six also proves that the stopped cart gave up its own arming when another
        // one took it.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(armee(k), k == c.attendu) << k;
    }
}

TEST_F(MurTest, Stop_TheEndOfTheSoundStopsAndReloadsAsAStop)
{
    ASSERT_TRUE(chargerMur(8, 1000));
    demarrer(8);
    // The sound is 1000 long, so its end falls inside this step and nobody presses Stop.
    avancer(1500);
    EXPECT_EQ(statut(8), QStringLiteral("1"));
    EXPECT_FALSE(mur()->SftButtonPlay[8]->isChecked());
    EXPECT_TRUE(mur()->SftButtonEject[8]->isEnabled());
    demarrer(8);
    EXPECT_EQ(statut(8), QStringLiteral("3"));
}

// ---- Colours of the played-last cart and reduced display -----------------------------------------

TEST_F(MurTest, LastOnAir_TheLastStoppedCartTakesSlot24)
{
    option(5, 1);
    // This cart has a category of its own so that its resting colour, slot 26, can be told from
    // the played-last slot 24.
    ASSERT_TRUE(chargerMur(0, 3000, QStringLiteral("JIN00001")));
    ASSERT_TRUE(chargerMur(6, 3000));
    demarrer(0);
    arreter(0);
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[0]), fond(24));
    EXPECT_EQ(Frm_Main::ForeColor(mur()->LabelCartoucheTitre[0]), texte(24));
    EXPECT_EQ(PbINoDerniereCartoucheJouee, 0);
    demarrer(6);
    arreter(6);
    // The played-last mark moves: cart 6 takes it, and cart 0 goes back to its category colours.
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[0]), fond(26));
    EXPECT_EQ(Frm_Main::BackColor(mur()->CheckHook[0]), fond(24));  // its boxes keep their colour
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[6]), fond(24));
    // The played-last cart playing again when another cart stops keeps its on-air colours.
    demarrer(0);
    // This stop makes cart 0 the played-last one again. It is then playing when cart 6 stops, the
    // moment at which its category colours would normally come back; the on-air slot 1 must win.
    arreter(0);
    demarrer(0);
    demarrer(6);
    arreter(6);
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[0]), fond(1));
    EXPECT_EQ(PbINoDerniereCartoucheJouee, 6);
    arreter(0);
}

TEST_F(MurTest, ReducedDisplay_StopShowsWhilePlayingPlayWhileStopped)
{
    option(3, 1);
    ASSERT_TRUE(chargerMur(9, 3000));
    demarrer(9);
    // isHidden reads the button's own hidden state, whereas isVisible would also depend on the
    // windows around it being shown.
    EXPECT_FALSE(mur()->SftButtonStop[9]->isHidden());
    EXPECT_TRUE(mur()->SftButtonPlay[9]->isHidden());
    arreter(9);
    EXPECT_TRUE(mur()->SftButtonStop[9]->isHidden());
    EXPECT_FALSE(mur()->SftButtonPlay[9]->isHidden());
    // The option goes back once the cart is at rest.
    option(3, 0);
}

// ---- Arming --------------------------------------------------------------------------------------

TEST_F(MurTest, Arm_OnePerColumnWithTheArmedColoursOnLoadedCartsOnly)
{
    // Carts 8 and 10 share column B (6 to 11) and cart 0 is in column A. The categories differ so
    // that each panel shows which colours it got: slot 29 for PUB, 28 for INF, and 25 for an armed
    // cart.
    ASSERT_TRUE(chargerMur(8, 3000, QStringLiteral("PUB00001")));
    ASSERT_TRUE(chargerMur(10, 3000, QStringLiteral("INF00001")));
    ASSERT_TRUE(chargerMur(0, 3000));
    mur()->Btn_No_Cart_Arm_Cart(0);
    mur()->Btn_No_Cart_Arm_Cart(10);
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[10]), fond(25));
    EXPECT_EQ(Frm_Main::ForeColor(mur()->LabelCartoucheArtiste[10]), texte(25));
    EXPECT_EQ(Frm_Main::BackColor(mur()->SftButtonNoCartoucheRed[10]), fond(25));
    // Arming cart 8 disarms cart 10 in the same step and gives it its category colours back.
    mur()->Btn_No_Cart_Arm_Cart(8);
    EXPECT_TRUE(armee(8));
    EXPECT_FALSE(armee(10));
    EXPECT_TRUE(armee(0));  // column A is left alone
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[10]), fond(28));
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[8]), fond(25));
    // Arming again keeps it armed; a playing cart keeps its on-air colours, an empty one its own.
    mur()->Btn_No_Cart_Arm_Cart(8);
    EXPECT_TRUE(armee(8));
    demarrer(10);
    mur()->Btn_No_Cart_Arm_Cart(10);
    EXPECT_TRUE(armee(10));
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[10]), fond(1));
    // Cart 8 lost its arming to cart 10 and is at rest, so its own category slot returns, even
    // though the newly armed cart is playing.
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[8]), fond(29));
    // An arbitrary colour that marks the panel of an empty cart: any repaint by the arming would
    // replace it.
    Frm_Main::setBackColor(mur()->PictureCartouche[11], 0x123456);
    mur()->Btn_No_Cart_Arm_Cart(11);
    EXPECT_TRUE(armee(11));
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[11]), 0x123456);
    arreter(10);
}

TEST_F(MurTest, EjectFromNumberButton_AsksAndRefusesWhilePlaying)
{
    BoxScript boites;
    ASSERT_TRUE(chargerMur(12, 3000));
    demarrer(12);
    mur()->Btn_No_Cart_Eject_Cart(12);
    // While the cart plays there is a single box, the refusal; the eject question is not asked at
    // all.
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Ejection de la cartouche impossible"));
    EXPECT_EQ(statut(12), QStringLiteral("3"));
    arreter(12);
    // Forgets the refusal, so that the question is the first and only request in the next check.
    boites.clear();
    boites.answer(Vb::vbNo);
    mur()->Btn_No_Cart_Eject_Cart(12);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Voulez-vous éjecter la cartouche ?"));
    EXPECT_EQ(statut(12), QStringLiteral("1"));
    // The Eject button must not stay down after a No.
    EXPECT_FALSE(mur()->SftButtonEject[12]->isChecked());
}

// ---- Console lamps -------------------------------------------------------------------------------

TEST_F(MurTest, ConsoleLamp_FollowsStartAndStopWithoutReenteringPlay)
{
    activerSortie();
    ConnexionRAMI = true;
    ASSERT_TRUE(chargerMur(7, 3000));
    demarrer(7);
    // Lamps are indexed by column and row: cart 7 gives 7 / 6 = 1 and 7 % 6 = 1, the same cart
    // that the output line calls B2.
    EXPECT_TRUE(EtatLampesRAMI[1][1]);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: SendData: 130.33.33")), 1);
    // One Start and one announcement: had the lamp update pressed Play again, both counts would be
    // 2.
    EXPECT_EQ(compterStartPlay(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Send Data: <Do:Play><Cart:B2>")), 1);
    effacerTraces();
    arreter(7);
    EXPECT_FALSE(EtatLampesRAMI[1][1]);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: SendData: 130.32.33")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Frm_Main:SftButtonStop_Click: Start")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("<Do:Play>")), 0);
}

// ---- A refused start --------------------------------------------------------------------------

TEST_F(MurTest, FailedStart_IsNeitherShownOnAirNorAnnounced)
{
    BoxScript boites;
    activerSortie();
    ConnexionRAMI = true;
    // Cart 13 is in column 2 (13 / 6), row 1. The notices of that column are switched on, so their
    // absence below is due to the refusal and not to the settings.
    FrmSetup::instance()->CheckColonneCorvaneONAIR[2]->setValue(1);
    FrmSetup::instance()->CheckColonneTitrageRDS[2]->setValue(1);
    // The status says loaded but the player holds no sound: the engine refuses the start.
    hote()->LabelCartStatus[13]->setCaption(QStringLiteral("1"));
    Cartouches[13].SoundDuration = 3000;
    // A valid hook range with Hook ticked sends the start down the hook path, which turns the
    // now-playing notice off. A refused start must leave that flag true again, which is checked
    // below.
    Cartouches[13].HookStartPosition = 100;
    Cartouches[13].HookEndPosition = 900;
    mur()->CheckHook[13]->setValue(1);
    // A colour set by hand, so that an unchanged panel can be told from one painted for the air
    // and then painted back.
    Frm_Main::setBackColor(mur()->PictureCartouche[13], 0x0000FF);
    demarrer(13);
    EXPECT_EQ(statut(13), QStringLiteral("1"));
    EXPECT_FALSE(mur()->SftButtonPlay[13]->isChecked());
    EXPECT_TRUE(mur()->SftButtonEject[13]->isEnabled());
    EXPECT_EQ(Frm_Main::BackColor(mur()->PictureCartouche[13]), 0x0000FF);
    EXPECT_FALSE(EtatLampesRAMI[2][1]);
    EXPECT_TRUE(Cartouches[13].AvertirCorvaneONAIR);
    EXPECT_EQ(compterTraces(QStringLiteral("<Do:Play>")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: SendData")), 0);
    EXPECT_EQ(boites.requests().size(), 1u);  // the engine's own report of the refusal
}
