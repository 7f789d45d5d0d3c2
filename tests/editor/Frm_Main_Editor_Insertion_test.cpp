// The commands that bring a sound file into the edited sound, over the layer's double: the
// position or range each one sets from the selection, the loading mode, the trace and the
// modified mark; a cancelled dialog or a refusal leaves nothing behind but one incident line;
// and the loading done of a combining load marks the sound and never closes it.
#include <chrono>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTimer>

#include "editor/FrmEditorChooseBackgroundFile.h"

#include "EditeurFixture.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

namespace {

// The path holds a space, and the tests expect it unchanged in the LoadSound call, in the trace
// line and in the report of a refused load.
const QString kFichier = QStringLiteral("/sons/fond sonore.wav");

}  // namespace

class InsertionTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        // A result of 0 means the layer accepts the request. The refusal test puts -111 in its
        // place, one member at a time.
        f().forceResult(QStringLiteral("SetLoadingMode"), 0);
        f().forceResult(QStringLiteral("LoadSound"), 0);
        f().forceOpenFileDialog(kFichier);
        preparerEtat();
    }

    // Puts back the state a command starts from: no recorded calls or traces, an empty panel 5 and
    // marker 2 selected. The selection, results and dialog answer forced on the double stay in
    // force, so a test can force them first and call this just before the command.
    void preparerEtat()
    {
        f().clearCalls();
        editeur::effacerTraces();
        w_->SetPanel(5, QString());
        // Any value but -1 would do: an accepted load resets it to -1, while a cancel or a refusal
        // must leave the 2 in place.
        w_->PvIMarqueurSelectionne = 2;
    }

    // The layer calls of the command, the selection reads and the dialog left out.
    QStringList appels() const
    {
        QStringList out;
        // The order of the calls is kept, so comparing the list with an expected one checks the
        // sequence as well as the absence of extra requests. The first two names are matched by
        // their beginning because arguments follow them.
        for (const QString& c : f().calls())
            if (!c.startsWith(QLatin1String("WaveformAnalyzer.GetSelection")) &&
                !c.startsWith(QLatin1String("ShowOpenFileDialog")) && c != QLatin1String("SoundDuration"))
                out << c;
        return out;
    }

    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(InsertionTest, EachCommandSetsItsPlaceFromTheSelectionThenLoadsInItsMode)
{
    const QString charge = QStringLiteral("LoadSound(") + kFichier + QStringLiteral(")");
    const struct {
        const char* nom;
        QAction* article;
        // Whether a selection exists, then its start and end. With equal ends it is a cursor, and
        // mixing from {1, 4000, 4000} gives (4000,-1) where {1, 2000, 3000} gives (2000,3000).
        // When the first value is 0 the positions must be ignored: {0, 7000, 7000} inserts at 0,
        // not at 7000.
        std::array<int32_t, 3> selection;
        QStringList attendus;
    } cas[] = {
        {"append", w_->mnuZodidAppendSound, {1, 2000, 3000}, {"SetLoadingMode(1)", charge}},
        {"insert at the selection",
         w_->mnuZodidInsertSound,
         {1, 2000, 3000},
         {"SetInsertPos(2000)", "SetLoadingMode(3)", charge}},
        {"insert at a cursor",
         w_->mnuZodidInsertSound,
         {1, 4000, 4000},
         {"SetInsertPos(4000)", "SetLoadingMode(3)", charge}},
        {"insert without a selection: the start",
         w_->mnuZodidInsertSound,
         {0, 7000, 7000},
         {"SetInsertPos(0)", "SetLoadingMode(3)", charge}},
        {"mix over the selection",
         w_->mnuZodidMixSound,
         {1, 2000, 3000},
         {"SetMixingPos(2000,3000)", "SetLoadingMode(2)", charge}},
        {"mix from a cursor",
         w_->mnuZodidMixSound,
         {1, 4000, 4000},
         {"SetMixingPos(4000,-1)", "SetLoadingMode(2)", charge}},
        {"mix without a selection",
         w_->mnuZodidMixSound,
         {0, 0, 0},
         {"SetMixingPos(0,-1)", "SetLoadingMode(2)", charge}},
        {"overwrite the selection",
         w_->mnuZodidOverwriteSound,
         {1, 2000, 3000},
         {"SetOverwriteRange(2000,3000)", "SetLoadingMode(4)", charge}},
        {"overwrite without a selection",
         w_->mnuZodidOverwriteSound,
         {0, 0, 0},
         {"SetOverwriteRange(0,-1)", "SetLoadingMode(4)", charge}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        f().forceSelection(c.selection[0], c.selection[1], c.selection[2]);
        // The case before left "*" in panel 5 and -1 as the marker; without this reset the checks
        // below would pass on those leftovers.
        preparerEtat();
        c.article->trigger();
        EXPECT_EQ(appels(), c.attendus);
        // Checked apart, since appels() filters the dialog out.
        EXPECT_TRUE(f().called(QStringLiteral("ShowOpenFileDialog(Chargement)")));
        EXPECT_EQ(compterTraces(QStringLiteral("Editor: LoadSound: ") + kFichier + QStringLiteral(" |Sub: ")),
                  1);
        EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
        EXPECT_EQ(w_->PvIMarqueurSelectionne, -1);
    }
}

TEST_F(InsertionTest, CancelOrRefusalLeavesNoMarkAndAtMostOneIncident)
{
    // Cancelled dialog: nothing at all.
    f().forceOpenFileDialog(QString());
    for (QAction* a : {w_->mnuZodidAppendSound, w_->mnuZodidInsertSound, w_->mnuZodidMixSound,
                       w_->mnuZodidOverwriteSound}) {
        preparerEtat();
        a->trigger();
        EXPECT_TRUE(appels().isEmpty());
        EXPECT_TRUE(editeur::traces().isEmpty());
        EXPECT_EQ(w_->Panel(5), QString());
        EXPECT_EQ(w_->PvIMarqueurSelectionne, 2);
    }
    // The same rule without the dialog: an empty path stops the background command before its
    // first request, though the loop and volume given are usable.
    w_->AppliquerFondSonore(QString(), true, 100);
    EXPECT_TRUE(appels().isEmpty());

    f().forceOpenFileDialog(kFichier);
    struct Cas {
        const char* membre;
        QString rapport;
    };
    // The report of a refused load carries the path; that of a refused mode has only the member's
    // name.
    const Cas cas[] = {{"SetLoadingMode", QStringLiteral("SetLoadingMode")},
                       {"LoadSound", QStringLiteral("LoadSound: ") + kFichier}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.membre);
        f().forceResult(QLatin1String(c.membre), -111);
        preparerEtat();
        w_->mnuZodidAppendSound->trigger();
        EXPECT_EQ(compterRapports(c.rapport), 1);
        // Counts the error lines of whatever kind, so a refusal that went on to cause a second
        // error would show here even though its own report is right.
        EXPECT_EQ(compterTraces(QStringLiteral("Err: ")), 1);
        EXPECT_EQ(w_->Panel(5), QString());
        EXPECT_EQ(w_->PvIMarqueurSelectionne, 2);
        // Accepted again, or a SetLoadingMode still refusing would spoil the LoadSound case that
        // follows.
        f().forceResult(QLatin1String(c.membre), 0);
    }
    EXPECT_TRUE(boites_.requests().empty());
}

// The place follows the same rule as the plain mix command. In SetMixingOptions the second value
// is the loop, -1 when on and 0 when off, and the fourth is the volume: a loop at 35 gives
// (0,-1,100,35,0). The options must be sent before the loading mode and the load.
TEST_F(InsertionTest, BackgroundMixesUnderTheSelectionWithItsLoopAndVolume)
{
    const QString charge = QStringLiteral("LoadSound(") + kFichier + QStringLiteral(")");
    struct Cas {
        std::array<int32_t, 3> selection;
        bool boucle;
        // Passed to the layer as it is; 0 is a real volume and must not be replaced by a default.
        int16_t volume;
        QStringList attendus;
    };
    const Cas cas[] = {
        {{0, 0, 0},
         true,
         100,
         {"SetMixingPos(0,-1)", "SetMixingOptions(0,-1,100,100,0)", "SetLoadingMode(2)", charge}},
        {{1, 3000, 3000},
         false,
         0,
         {"SetMixingPos(3000,-1)", "SetMixingOptions(0,0,100,0,0)", "SetLoadingMode(2)", charge}},
        {{1, 1000, 9000},
         true,
         35,
         {"SetMixingPos(1000,9000)", "SetMixingOptions(0,-1,100,35,0)", "SetLoadingMode(2)", charge}},
    };
    for (const Cas& c : cas) {
        f().forceSelection(c.selection[0], c.selection[1], c.selection[2]);
        preparerEtat();
        w_->AppliquerFondSonore(kFichier, c.boucle, c.volume);
        EXPECT_EQ(appels(), c.attendus);
        EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
    }

    // From the menu: what the dialog hands back reaches the layer; its cancel changes nothing.
    f().forceSelection(0, 0, 0);
    preparerEtat();
    // The function given here acts on the dialog in the user's place. The one it replaces is kept,
    // to be put back at the end of the test.
    auto ancien = DialogueEditeur::SetReponseTest([](DialogueEditeur& r) {
        // A cast to a reference throws if some other dialog comes up, so the wrong dialog cannot
        // pass unnoticed.
        auto& d = dynamic_cast<FrmEditorChooseBackgroundFile&>(r);
        d.TextPathname->setText(kFichier);
        d.CheckLoop->setChecked(false);
        d.SliderVolume->setValue(40);
        d.CommandOK_Click();
    });
    // A disabled QAction ignores trigger(), and the command would then seem to do nothing.
    w_->mnuZodidApplyBackground->setEnabled(true);
    w_->mnuZodidApplyBackground->trigger();
    EXPECT_EQ(appels(), (QStringList{"SetMixingPos(0,-1)", "SetMixingOptions(0,0,100,40,0)",
                                     "SetLoadingMode(2)", charge}));
    preparerEtat();
    // The returned function is dropped on purpose: ancien already holds the one from before the
    // test.
    DialogueEditeur::SetReponseTest(
        [](DialogueEditeur& r) { dynamic_cast<FrmEditorChooseBackgroundFile&>(r).CommandCancel_Click(); });
    w_->mnuZodidApplyBackground->trigger();
    EXPECT_TRUE(appels().isEmpty());
    EXPECT_EQ(w_->Panel(5), QString());
    DialogueEditeur::SetReponseTest(ancien);
}

TEST_F(InsertionTest, LoadingDoneOfACombiningLoadMarksTheSoundAndNeverClosesIt)
{
    struct Cas {
        int32_t mode;
        int32_t resultat;
        const char* marque;
        int fermetures;
    };
    // A result of 1 is a success. With a combining mode (1, 2 or 4 here) it marks the sound, and a
    // failure such as {2, 0} neither marks nor closes it, since the sound being edited is still
    // there. With mode 0 a success leaves no mark and a failure closes the sound once.
    const Cas cas[] = {{1, 1, "*", 0}, {4, 1, "*", 0}, {2, 0, "", 0}, {0, 1, "", 0}, {0, 0, "", 1}};
    f().forceResult(QStringLiteral("LastErrorCode"), -6);
    // Only the reload's arming is looked at: its tick has its own tests, and on a loaded machine
    // the pumping below can outlast its interval.
    w_->TimerReload->setInterval(std::chrono::hours(1));
    for (const Cas& c : cas) {
        SCOPED_TRACE(QString("mode %1, result %2").arg(c.mode).arg(c.resultat).toStdString());
        f().forceResult(QStringLiteral("GetLoadingMode"), c.mode);
        preparerEtat();
        f().raiseSoundLoadingStarted();
        f().raiseSoundLoadingDone(c.resultat);
        pomper();
        EXPECT_EQ(w_->Panel(5), QLatin1String(c.marque));
        EXPECT_EQ(f().countCalls(QStringLiteral("CloseSound")), c.fermetures);
        // The reload is armed by the result alone, whatever the mode: {1, 1}, {4, 1} and {0, 1}
        // start it, {2, 0} and {0, 0} do not.
        EXPECT_EQ(w_->TimerReload->isActive(), c.resultat == 1);
        // The flag must fall after a failed load too, not just after a success.
        EXPECT_FALSE(PbBEditeurChargementEnCours);
        // With an interval of an hour, the timer armed by {4, 1} would still be active in {2, 0},
        // where it must be found stopped.
        w_->TimerReload->stop();
    }
}
