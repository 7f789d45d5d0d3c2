// The reload after a load or an edit: the target-duration text, the empty sound, the analysis
// with its progress traces and its time-out, the view put back after a range delete, the pending
// silence insertion, and the tick at shutdown.
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "EditeurFixture.h"

using editeur::compterTraces;
using editeur::pomper;

// Drives the editor window's reload tick against a fake sound editor that records its calls and
// answers with forced results. Tests set those results or the window's pending state, raise the
// fake's load or analysis events, then check the recorded calls, the traces and what the window
// shows. The window, the fake and the program-wide editing flags are shared state, so recorded
// calls are cleared before the step under test, and flags raised by hand must be down again at the
// end.
class RechargementTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        preparer([](FakeSoundEditor& f) {
            f.forceResult(QStringLiteral("InsertSilence"), 0);
            f.forceResult(QStringLiteral("WaveformAnalyzer.GraphicItemAdd"), 3);
        });
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        f().clearCalls();
    }

    // The load's done event arms the reload. The double's analysis sends no event: on a clock
    // that runs 50 ms at every reading, the tick gives it up at once and runs to its end.
    void recharger()
    {
        // Needed at each call: the wait below wants exactly one End trace, and one left by an
        // earlier reload would satisfy it before this tick had run.
        editeur::effacerTraces();
        Lib_Systeme::SetClockSource([this] { return horloge_ += 50; });
        f().raiseSoundLoadingDone(1);
        ASSERT_TRUE(
            attendre([&] { return compterTraces(QStringLiteral("Editor: TimerReload_Timer: End")) == 1; }));
        pomper();
        // The clock source captures this fixture, so it must not stay installed once the test is
        // over.
        Lib_Systeme::SetClockSource(nullptr);
    }

    // Kept across calls, so time keeps rising when one test reloads several times.
    int64_t horloge_ = 1000;
    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(RechargementTest, TargetDurationRoundsHalvesToEvenAndAnEmptySoundIsClosed)
{
    // Milliseconds shown as whole seconds: 1500 is 1.5 and 2500 is 2.5, both giving the even 2,
    // while 2501 is past the half and gives 3.
    const std::pair<int32_t, const char*> cas[] = {{1500, "2"}, {2500, "2"}, {2501, "3"}, {65250, "65"}};
    for (const auto& [duree, texte] : cas) {
        f().forceResult(QStringLiteral("SoundDuration"), duree);
        f().clearCalls();
        recharger();
        EXPECT_EQ(w_->TexteTargetDuration->text(), QLatin1String(texte)) << duree;
        EXPECT_FALSE(w_->TimerReload->isActive());
    }
    f().forceResult(QStringLiteral("SoundDuration"), 0);
    f().clearCalls();
    recharger();
    EXPECT_EQ(w_->TexteTargetDuration->text(), QStringLiteral("0"));
    EXPECT_TRUE(f().called(QStringLiteral("CloseSound")));
    EXPECT_FALSE(f().called(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound")));
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: TimerReload_Timer: CloseSound")), 1);
}

TEST_F(RechargementTest, AnAnalysisWithoutProgressIsGivenUpAfterASecond)
{
    // The start event comes first so that there is a busy state to leave; without it the idle
    // checks below could pass with nothing undone.
    f().raiseWaveAnalysisStart();
    recharger();
    EXPECT_EQ(compterTraces(QStringLiteral("Err: Analysis phase too long duration")), 1);
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
    EXPECT_EQ(w_->Panel(4), QStringLiteral("Repos"));
    EXPECT_TRUE(w_->mnuFile->menuAction()->isEnabled());
    EXPECT_TRUE(w_->TimerHighRes->isActive());
}

TEST_F(RechargementTest, ProgressIsShownEachTimeAndTracedEveryTenPoints)
{
    f().raiseWaveAnalysisStart();
    pomper();
    EXPECT_EQ(w_->Panel(4), QStringLiteral("Analyse..."));
    EXPECT_FALSE(w_->mnuEdit->menuAction()->isEnabled());
    // A trace needs more than ten points since the last one: 12 is traced, 22 is exactly ten
    // further and is not, 23 is. At 0 the panel carries no percentage.
    const std::pair<int16_t, const char*> pas[] = {{0, "Analyse..."},      {5, "Analyse... 5%"},
                                                   {9, "Analyse... 9%"},   {12, "Analyse... 12%"},
                                                   {22, "Analyse... 22%"}, {23, "Analyse... 23%"}};
    for (const auto& [p, panneau] : pas) {
        f().raiseWaveAnalysisPerc(p);
        pomper();
        EXPECT_EQ(w_->Panel(4), QString::fromUtf8(panneau)) << p;
    }
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: WaveAnalysisPerc: ")), 2);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: WaveAnalysisPerc: 12%")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: WaveAnalysisPerc: 23%")), 1);
    f().raiseWaveAnalysisDone();
    pomper();
    EXPECT_TRUE(w_->mnuEdit->menuAction()->isEnabled());
    EXPECT_TRUE(w_->ShapeProgression[1]->isHidden());
}

TEST_F(RechargementTest, ARangeDeleteGetsItsViewAndCursorBack)
{
    f().forceResult(QStringLiteral("SoundDuration"), 60000);
    struct Cas {
        int32_t affDebut, affFin, selDebut;
        QStringList attendus;
    };
    const Cas cas[] = {
        // The display ran past the new end: it ends at the new duration; the cursor where the
        // range began.
        {10000,
         70000,
         20000,
         {"WaveformAnalyzer.SetSelection(0,10000,60000)", "WaveformAnalyzer.SetDisplayRange(10000,60000)",
          "WaveformAnalyzer.SetSelection(1,20000,20000)"}},
        // A cursor at or past the new end is not placed.
        {10000,
         50000,
         60000,
         {"WaveformAnalyzer.SetSelection(0,10000,50000)", "WaveformAnalyzer.SetDisplayRange(10000,50000)"}},
        // A display from the very start: nothing restored.
        {0, 50000, 20000, {}},
    };
    for (const Cas& c : cas) {
        // The state a range delete leaves for the tick, set by hand: the displayed range, the
        // start of the selection and the cut flag.
        w_->PvLAffichageDebut = c.affDebut;
        w_->PvLAffichageFin = c.affFin;
        w_->PvLSelectionDebut = c.selDebut;
        PbBEditeurCoupeEnCours = true;
        f().clearCalls();
        recharger();
        QStringList apres;
        const QStringList appels = f().calls();
        // The reload resets the selection with (0,0,0), and only the setter calls after the last
        // reset are the restoring. Were there no reset, the index would be -1 and the scan would
        // cover every call.
        const int fin =
            static_cast<int>(appels.lastIndexOf(QStringLiteral("WaveformAnalyzer.SetSelection(0,0,0)")));
        for (int i = fin + 1; i < appels.size(); ++i)
            if (appels[i].startsWith(QStringLiteral("WaveformAnalyzer.Set")))
                apres << appels[i];
        EXPECT_EQ(apres, c.attendus) << c.affDebut << " " << c.affFin << " " << c.selDebut;
        EXPECT_FALSE(PbBEditeurCoupeEnCours);
        EXPECT_EQ(compterTraces(QStringLiteral("Editor: Cut: TimerReload_Timer: End")), 1);
    }
}

TEST_F(RechargementTest, ThePendingSilenceIsInsertedAfterTheAnalysis)
{
    w_->PvBInsertionSilenceEnAttente = true;
    w_->PvLInsertionSilenceDebut = 1000;
    w_->PvLInsertionSilenceFin = 3000;
    f().raiseWaveAnalysisDone();
    pomper();
    // The arguments are start and length, not start and end: 3000 - 1000 = 2000.
    EXPECT_TRUE(f().called(QStringLiteral("InsertSilence(1000,2000)")));
    EXPECT_FALSE(w_->PvBInsertionSilenceEnAttente);
    // A second done event must insert nothing, since the pending flag went down with the first.
    f().clearCalls();
    f().raiseWaveAnalysisDone();
    pomper();
    EXPECT_EQ(f().countCalls(QStringLiteral("InsertSilence")), 0);
}

TEST_F(RechargementTest, AtShutdownTheTickOnlyDisarms)
{
    w_->TimerReload->start();
    // Raised before any event is processed, so the timer cannot fire without seeing it.
    PbBQuitterApplication = true;
    ASSERT_TRUE(attendre([&] { return !w_->TimerReload->isActive(); }));
    pomper();
    PbBQuitterApplication = false;
    EXPECT_FALSE(f().called(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound")));
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: TimerReload_Timer: Start")), 0);
}
