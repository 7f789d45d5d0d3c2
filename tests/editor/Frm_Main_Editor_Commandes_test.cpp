// The editor's commands through the keyboard and the mouse: the key table with its 250 ms guard,
// the position display while playing, the zoom memory, select all, the vertical zoom, the
// scrolling strip's seek and scrub, the menu states and the toolbar's new-file image.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QTimer>

#include "EditeurFixture.h"

using editeur::compterTraces;
using editeur::pomper;

// Drives the sound editor's window with keys, mouse clicks, menu triggers and simulated events of
// the sound control, then reads the calls the fake control recorded, the window's labels and
// menus, and the message boxes. Most tests run in the same order: force what the fake will report,
// clear its calls, act, let pomper() run the pending events, then check. The playback and editing
// flags (PbBEditeur...) are globals shared with the window, so a test sets them directly instead
// of bringing the state about.
class CommandesTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        preparer([](FakeSoundEditor& f) {
            f.forceResult(QStringLiteral("WaveformAnalyzer.ZoomToSelection"), 0);
            f.forceResult(QStringLiteral("WaveformAnalyzer.ZoomToFullSound"), 0);
        });
        // Time now moves only when a test adds to horloge_, so gaps between keys are exact and
        // need no real waiting.
        Lib_Systeme::SetClockSource([this] { return horloge_; });
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        w_->show();
        w_->activateWindow();
        // Drops the calls made while the window opened, so that later counts hold only what the
        // test caused.
        f().clearCalls();
    }

    // The clock moves before the key is sent, so apresMs is the gap since the previous clock
    // value. The default of 300 lies beyond the 250 ms guard; a smaller value tests the guard
    // itself.
    void touche(Qt::Key k, int apresMs = 300, QWidget* cible = nullptr)
    {
        horloge_ += apresMs;
        // A key of the keyboard goes to the control that has the focus.
        if (cible == nullptr)
            cible = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w_;
        QTest::keyClick(cible, k);
        pomper();
    }

    // In milliseconds. The first key sent with the default gap arrives at 1300.
    int64_t horloge_ = 1000;
    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(CommandesTest, KeyTableChoosesByThePlaybackState)
{
    struct Cas {
        Qt::Key touche;
        bool lecture, pause;
        // Passed to forceSelection as its first argument: 0 means no selection, 1 means the range
        // 1000 to 2000.
        int32_t selection;
        const char* appel;
    };
    // Space and F5 share their behaviour: idle they play, limited to the selection when there is
    // one, and while playing they stop. With both flags set, a paused sound, Space plays again
    // instead of stopping.
    const Cas cas[] = {
        {Qt::Key_Space, false, false, 0, "PlaySound"},
        {Qt::Key_Space, false, false, 1, "PlaySoundRange(1000,2000)"},
        {Qt::Key_F5, false, false, 1, "PlaySoundRange(1000,2000)"},
        {Qt::Key_Space, true, false, 0, "StopSound"},
        {Qt::Key_F5, true, false, 0, "StopSound"},
        {Qt::Key_Space, true, true, 0, "PlaySound"},
        {Qt::Key_F11, false, false, 0, "PauseSound"},
        {Qt::Key_F4, true, false, 0, "StopSound"},
    };
    // The reported player status stays the same for all rows, so only the two flags, the selection
    // and the key can make the outcome differ.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    for (const Cas& c : cas) {
        // Releases any transport button an earlier row left checked, so the rows do not depend on
        // their order.
        for (auto* b : w_->SftButtonMagneto)
            b->setChecked(false);
        PbBEditeurLectureEnCours = c.lecture;
        PbBEditeurPause = c.pause;
        f().forceSelection(c.selection, 1000, 2000);
        // Several rows expect the same call, so a call left from the row before could satisfy the
        // next one.
        f().clearCalls();
        touche(c.touche);
        EXPECT_TRUE(f().called(QLatin1String(c.appel)))
            << c.appel << " " << f().calls().join(' ').toStdString();
    }
}

TEST_F(CommandesTest, KeyGuardSwallowsKeysWithin250MsOfTheLastAccepted)
{
    // On the test's clock this Space comes at 1300 and is accepted. The next comes at 1500, 200 ms
    // later, and is dropped; the third comes at 1800, 500 ms after the accepted one, and acts.
    touche(Qt::Key_Space);
    EXPECT_EQ(f().countCalls(QStringLiteral("PlaySound")), 1);
    // 200 ms later: swallowed. 300 ms after that: acts (a stop, the sound being under way).
    PbBEditeurLectureEnCours = true;
    // Flag and status are both set by hand to stand for a sound under way, so that the next
    // accepted Space means stop.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    touche(Qt::Key_Space, 200);
    EXPECT_EQ(f().countCalls(QStringLiteral("StopSound")), 0);
    touche(Qt::Key_Space, 300);
    EXPECT_EQ(f().countCalls(QStringLiteral("StopSound")), 1);
    // A letter restarts the guard: F4 right after it does nothing.
    f().clearCalls();
    // A has no command of its own here, yet it counts as an accepted key: it comes at 2100, and F4
    // at 2200 falls within its 250 ms.
    touche(Qt::Key_A, 300);
    touche(Qt::Key_F4, 100);
    EXPECT_EQ(f().countCalls(QStringLiteral("StopSound")), 0);
}

TEST_F(CommandesTest, SpaceNeverAlsoPressesTheFocusedButtonAndTextBoxesStillType)
{
    // Qt buttons press themselves on Space when they have the focus. The window must take the key
    // first: it starts playback, and this button, which would pause, stays unchecked.
    w_->SftButtonMagneto[2]->setFocus();
    touche(Qt::Key_Space, 300, w_->SftButtonMagneto[2]);
    EXPECT_TRUE(f().called(QStringLiteral("PlaySound")));
    EXPECT_FALSE(f().called(QStringLiteral("PauseSound")));
    EXPECT_FALSE(w_->SftButtonMagneto[2]->isChecked());

    w_->TexteLngSilence->setFocus();
    w_->TexteLngSilence->clear();
    horloge_ += 300;
    // The three digits are typed at one and the same clock value. If the guard applied to text
    // boxes, only the 2 would get through.
    QTest::keyClicks(w_->TexteLngSilence, QStringLiteral("250"));
    EXPECT_EQ(w_->TexteLngSilence->text(), QStringLiteral("250"));
}

TEST_F(CommandesTest, PositionTimerShowsProgressToTheSelectionsEnd)
{
    f().raiseSoundPlaybackPlaying();
    pomper();
    ASSERT_TRUE(w_->TimerPlaybackPos->isActive());
    EXPECT_EQ(w_->Panel(4), QStringLiteral("En cours de jeu"));
    // The track's width, which stands for 100 % when the bar's width is checked below.
    const int pleine = w_->ShapeProgression[0]->width();
    struct Cas {
        int32_t existe, debut, fin, position;
        double pourcent;
    };
    // The percentage is the position over the selection's end, not the share of the selection
    // played: 15000 / 20000 gives 75, where counting from 10000 would give 50. A position past the
    // end is held at 100. In the last row 32625 is half of a sound of 65250 ms.
    const Cas cas[] = {
        {1, 10000, 20000, 15000, 75.0},
        {1, 10000, 20000, 25000, 100.0},
        // An empty selection: the sound's end is the full bar.
        {1, 5000, 5000, 32625, 50.0},
    };
    for (const Cas& c : cas) {
        f().forceSelection(c.existe, c.debut, c.fin);
        f().forceResult(QStringLiteral("PlaybackPosition"), c.position);
        // The timer copies the position in its own time, so the test waits for the new value
        // before it looks at the bar and the label.
        ASSERT_TRUE(attendre([&] { return w_->PvLPositionLecture == c.position; }));
        ASSERT_TRUE(attendre([&] {
            return w_->ShapeProgression[1]->width() ==
                   static_cast<int>(std::nearbyint(pleine * c.pourcent / 100.0));
        })) << c.position
            << " " << w_->ShapeProgression[1]->width();
        EXPECT_EQ(w_->LabelPosition->text(), Lib_Public::Tps2MinSecCen(c.position, 3, QString()));
    }
    // Stopped with the cursor at 12 s: the play head goes back there.
    w_->PvLPositionCurseur = 12000;
    f().raiseSoundPlaybackStopped();
    pomper();
    EXPECT_FALSE(w_->TimerPlaybackPos->isActive());
    EXPECT_TRUE(f().called(QStringLiteral("SeekSound(12000,0)")));
    EXPECT_EQ(w_->LabelPosition->text(), QStringLiteral("  0:12:00"));
    EXPECT_EQ(w_->Panel(4), QStringLiteral("Repos"));
}

TEST_F(CommandesTest, ZoomMemoryAndSelectionCommands)
{
    // The command has to come before the range event: it is what makes the window store 10000 to
    // 20000 in both the display and the zoom memories. The second event below has no command
    // before it.
    w_->mnuZoomIn->trigger();
    f().raiseWaveAnalyzerDisplayRangeChange(10000, 20000);
    pomper();
    EXPECT_EQ(w_->PvLAffichageDebut, 10000);
    EXPECT_EQ(w_->PvLAffichageFin, 20000);
    EXPECT_EQ(w_->PvLZoomDebut, 10000);
    EXPECT_EQ(w_->PvLZoomFin, 20000);
    // A range from the start: neither memory moves (no zoom command asked for it).
    f().raiseWaveAnalyzerDisplayRangeChange(0, 30000);
    pomper();
    EXPECT_EQ(w_->PvLZoomDebut, 10000);
    EXPECT_EQ(w_->PvLAffichageFin, 20000);
    // Zoom to the selection with a cursor only does nothing.
    f().forceSelection(1, 4000, 4000);
    // Qt ignores trigger() on a disabled action. Without this the count of 0 would hold even if
    // the command never ran.
    w_->mnuZoomToSelection->setEnabled(true);
    w_->mnuZoomToSelection->trigger();
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.ZoomToSelection")), 0);

    PbBEditeurEditionEnCours = true;
    w_->mnuEditSelectAll->setEnabled(true);
    w_->mnuEditSelectAll->trigger();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.SetSelection")), 0);
    PbBEditeurEditionEnCours = false;
    PbBCtrl = true;
    w_->mnuEditSelectAll->trigger();
    // Select all passes 0 and -1 as bounds instead of reading the duration, and the command also
    // resets PbBCtrl.
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,0,-1)")));
    EXPECT_FALSE(PbBCtrl);
}

TEST_F(CommandesTest, VerticalZoomReadsTheSliderUpsideDown)
{
    // The key preview keeps the keys from the slider: it is moved with the mouse's actions.
    const std::pair<QAbstractSlider::SliderAction, int16_t> cas[] = {{QAbstractSlider::SliderToMinimum, 500},
                                                                     {QAbstractSlider::SliderToMaximum, 50}};
    for (const auto& [action, pourcent] : cas) {
        f().clearCalls();
        w_->Slider1->triggerAction(action);
        pomper();
        EXPECT_EQ(w_->PvIZoomVertical, pourcent);
        EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetGraphicalSettings2")));
    }
}

TEST_F(CommandesTest, StripSeeksUnderTheRightButtonAndScrubsWithTheLeft)
{
    QWidget* bande = w_->PictureWaveformScroll;
    // The fixed width makes the time per pixel known, whatever size the layout gave the strip.
    bande->resize(400, bande->height());
    f().forceResult(QStringLiteral("GetPlayerStatus"), 2);
    struct Cas {
        int32_t tete;
        int x;
        const char* appel;
    };
    // 10 s over 400 pixels: 25 ms a pixel.
    const Cas cas[] = {{25000, 100, "SeekSound(22500,0)"}, {2000, 100, "SeekSound(0,0)"}};
    for (const Cas& c : cas) {
        f().forceResult(QStringLiteral("PlaybackPosition"), c.tete);
        // Redraws the strip around the forced position first, since the click's time is worked out
        // from it.
        w_->DrawScrollingWaveform();
        f().clearCalls();
        QTest::mouseClick(bande, Qt::RightButton, {}, QPoint(c.x, 10));
        pomper();
        EXPECT_TRUE(f().called(QLatin1String(c.appel))) << c.appel;
    }
    // Paused at 22.5 s, a drag of 8 pixels to the left moves the play head 200 ms later.
    f().forceResult(QStringLiteral("PlaybackPosition"), 22500);
    w_->DrawScrollingWaveform();
    f().clearCalls();
    QTest::mousePress(bande, Qt::LeftButton, {}, QPoint(200, 10));
    // In a Qt move event the first button argument is empty and the held buttons come in the
    // second; that is how a drag differs from a plain move. Going from 200 to 192 is 8 pixels of
    // 25 ms, so 22500 becomes 22700.
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(192, 10), bande->mapToGlobal(QPointF(192, 10)),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bande, &deplacement);
    QTest::mouseRelease(bande, Qt::LeftButton, {}, QPoint(192, 10));
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("SeekSound(22700,0)")));
    // Playing at the press: paused, then resumed at the release.
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    f().clearCalls();
    QTest::mouseClick(bande, Qt::LeftButton, {}, QPoint(50, 10));
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("PauseSound")));
    EXPECT_TRUE(f().called(QStringLiteral("ResumeSound")));
    // The middle button does nothing.
    f().clearCalls();
    QTest::mouseClick(bande, Qt::MiddleButton, {}, QPoint(50, 10));
    EXPECT_FALSE(f().called(QStringLiteral("PauseSound")));
}

TEST_F(CommandesTest, MenuStatesFollowTheClipboardTheSelectionAndTheSound)
{
    // Calls the timer's handler directly, so each update of the menus happens exactly where the
    // test wants it.
    auto tic = [&] {
        w_->TimerMenuEnabler_Timer();
        pomper();
    };
    f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 1);
    tic();
    EXPECT_TRUE(w_->mnuEditPaste->isEnabled());
    EXPECT_EQ(w_->mnuEditPaste->text(), QStringLiteral("Ajouter à la fin"));
    EXPECT_TRUE(w_->mnuEditPasteInsert->isVisible());
    // With an empty sound there is nothing to append to or mix with: the item reads as a plain
    // paste, the mix variant is hidden and the export is disabled.
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    tic();
    EXPECT_EQ(w_->mnuEditPaste->text(), QStringLiteral("Coller"));
    EXPECT_FALSE(w_->mnuEditPasteMix->isVisible());
    EXPECT_FALSE(w_->mnuFileExport[1]->isEnabled());
    f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 0);
    f().forceResult(QStringLiteral("SoundDuration"), 65250);
    f().forceSelection(1, 100, 900);
    tic();
    EXPECT_FALSE(w_->mnuEditPaste->isEnabled());
    EXPECT_TRUE(w_->mnuEditCut->isEnabled());
    EXPECT_TRUE(w_->mnuZoomToSelection->isEnabled());
    EXPECT_TRUE(w_->mnuFileExport[1]->isEnabled());
    // The sound-card input reminder comes once; -100 leaves the items as they were.
    f().forceResult(QStringLiteral("WaveformAnalyzer.GetSelection"), -52);
    tic();
    // A second pass with the same result must not open a second box.
    tic();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("N'oubliez pas de paramétrer l'entrée de la carte son dans les options"));
    f().forceResult(QStringLiteral("WaveformAnalyzer.GetSelection"), -100);
    // A duration of 0 would normally change the menus, so the items still being enabled shows that
    // -100 stops the update.
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    tic();
    EXPECT_TRUE(w_->mnuEditCut->isEnabled());
    EXPECT_TRUE(w_->mnuEditSelectAll->isEnabled());
    // No sound at all: nothing selected, nothing reported.
    editeur::effacerTraces();
    f().forceResult(QStringLiteral("WaveformAnalyzer.GetSelection"), -20);
    tic();
    tic();
    EXPECT_FALSE(w_->mnuEditCut->isEnabled());
    EXPECT_FALSE(w_->mnuEditDeleteSel->isEnabled());
    EXPECT_FALSE(w_->mnuEditSelectAll->isEnabled());
    EXPECT_EQ(editeur::compterRapports(QStringLiteral("GetSelection")), 0);
}

TEST_F(CommandesTest, NewFileImageAsksThenClosesTheSound)
{
    w_->SetPanel(1, QStringLiteral("/a.wav"));
    w_->SetPanel(5, QStringLiteral("*"));
    // The answer is queued before the click because the question is asked, and must be answered,
    // while the click is being handled.
    boites_.answer(Vb::vbNo);
    QTest::mouseClick(w_->ImageMenu[0], Qt::LeftButton);
    pomper();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Voulez-vous décharger le morceau en cours ?"));
    EXPECT_FALSE(f().called(QStringLiteral("CloseSound")));
    boites_.answer(Vb::vbYes);
    QTest::mouseClick(w_->ImageMenu[0], Qt::LeftButton);
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("CloseSound")));
    EXPECT_EQ(w_->Panel(1), QString());
    EXPECT_EQ(w_->Panel(5), QString());
    // During an edit every image only shows the wait.
    PbBEditeurEditionEnCours = true;
    // Forgets the two earlier questions, so the single request expected below can only come from
    // this click.
    boites_.clear();
    QTest::mouseClick(w_->ImageMenu[8], Qt::LeftButton);
    pomper();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
    EXPECT_FALSE(f().called(QStringLiteral("WaveformAnalyzer.ZoomIn")));
    PbBEditeurEditionEnCours = false;
}

TEST_F(CommandesTest, EditEffectAndExportItemsAreInPlaceWithTheirShortcuts)
{
    const QList<QAction*> effets = w_->mnuEffects->actions();
    // Ends the test here if the menu is empty, as effets[0] would then read outside the list.
    ASSERT_FALSE(effets.isEmpty());
    EXPECT_EQ(effets[0]->text(), QStringLiteral("Amplifer..."));
    EXPECT_EQ(w_->mnuEffectsCustomDSPs->actions().size(), 5);
    EXPECT_EQ(w_->mnuEditPasteInsert->text(), QStringLiteral("Coller en mode insertion"));
    EXPECT_EQ(w_->mnuEditPasteInsert->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(w_->mnuFileExport[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
}

TEST_F(CommandesTest, AClickOnAMarkerRowSelectsItsStoredRangeToTheMillisecond)
{
    QListWidget* visible = w_->ListeMarqueurs[0];
    QListWidget* donnees = w_->ListeMarqueurs[1];
    visible->addItem(QStringLiteral("00:01.00 00:02.00"));
    // The hidden list runs parallel to the visible one, row for row. Its text is two numbers of
    // ten digits, start then end in milliseconds: 0000001001 and 0000002003 give 1001 and 2003,
    // which the visible hundredths cannot express.
    donnees->addItem(QStringLiteral("00000010010000002003"));
    visible->addItem(QStringLiteral("00:03.00 00:04.00"));
    donnees->addItem(QStringLiteral("00000030070000004009"));
    auto cliquerLigne = [&](int ligne) {
        // Item rectangles are in the viewport's coordinates, so the click is sent to the viewport
        // and not to the list itself.
        QTest::mouseClick(visible->viewport(), Qt::LeftButton, {},
                          visible->visualItemRect(visible->item(ligne)).center());
        pomper();
    };
    cliquerLigne(1);
    EXPECT_EQ(w_->PvIMarqueurSelectionne, 1);
    // The bounds come from the hidden row; the visible text would have given 3000 and 4000.
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,3007,4009)")));
    // While an edit runs: the wait, and neither the chosen marker nor the selection changes.
    PbBEditeurEditionEnCours = true;
    f().clearCalls();
    cliquerLigne(0);
    EXPECT_EQ(w_->PvIMarqueurSelectionne, 1);
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.SetSelection")), 0);
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
    PbBEditeurEditionEnCours = false;
    // A click in a list without rows chooses nothing and selects nothing.
    visible->clear();
    donnees->clear();
    f().clearCalls();
    QTest::mouseClick(visible->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    pomper();
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.SetSelection")), 0);
}
