// The editor's clipboard commands over the layer's double: what each asks of the layer, the
// refusal while an edit runs, the empty-clipboard message, the modified mark, and the insert
// paste's wait, which ends with its flags cleared however the load ends.
#include <QAction>
#include <QMenu>
#include <QTimer>

#include "EditeurFixture.h"

using editeur::compterRapports;
using editeur::pomper;

namespace {

const QString kPasDeSon = QStringLiteral("Il n'y a pas de son copié dans l'éditeur");

}  // namespace

class PressePapiersTest : public EditeurTest {
protected:
    void SetUp() override
    {
        EditeurTest::SetUp();
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        f().forceResult(QStringLiteral("CopyRangeToClipboard"), 0);
        f().forceResult(QStringLiteral("LoadSoundFromClipboard"), 0);
        f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 1);
        f().forceResult(QStringLiteral("SetLoadingMode"), 0);
        f().forceResult(QStringLiteral("GetLoadingMode"), 3);
        f().clearCalls();
        editeur::effacerTraces();
    }

    // The menu states follow the selection within a tick of their timer.
    void attendreMenus(bool selection)
    {
        ASSERT_TRUE(attendre([&] { return w_->mnuEditCut->isEnabled() == selection; }));
    }

    QStringList appelsVersLaCouche() const
    {
        QStringList out;
        for (const QString& c : f().calls())
            if (!c.startsWith(QLatin1String("WaveformAnalyzer.")) && c != QLatin1String("SoundDuration"))
                out << c;
        return out;
    }

    // The reload the successful load arms: its analysis sends no event, and on a clock that runs
    // 50 ms at each reading the tick gives it up at once.
    void horlogeRapide()
    {
        Lib_Systeme::SetClockSource([this] { return horloge_ += 50; });
    }

    int64_t horloge_ = 1000;
    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(PressePapiersTest, CopyAndCutTakeTheSelectionFromTheToolbar)
{
    f().forceSelection(1, 1000, 2000);
    attendreMenus(true);
    PbBCtrl = true;
    cliquer(w_->ImageMenu[3]);
    EXPECT_EQ(appelsVersLaCouche(), QStringList{"CopyRangeToClipboard(1000,2000)"});
    EXPECT_FALSE(PbBCtrl);

    // The cut copies, then runs the delete (refused here by the layer, so that it waits for
    // nothing).
    f().forceResult(QStringLiteral("DeleteRange"), -3);
    f().clearCalls();
    cliquer(w_->ImageMenu[4]);
    EXPECT_EQ(appelsVersLaCouche(),
              (QStringList{"CopyRangeToClipboard(1000,2000)", "DeleteRange(1000,2000)"}));

    // A cursor alone copies nothing; the cut still hands it to the delete, which tells the user.
    f().forceSelection(1, 1500, 1500);
    f().clearCalls();
    cliquer(w_->ImageMenu[3]);
    EXPECT_TRUE(appelsVersLaCouche().isEmpty());
    EXPECT_TRUE(boites_.requests().empty());
    cliquer(w_->ImageMenu[4]);
    EXPECT_TRUE(appelsVersLaCouche().isEmpty());
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("Vous devez faire une sélection de son pour pouvoir la supprimer"));
    boites_.clear();

    // A clipboard that refuses is reported once, never tried again.
    f().forceSelection(1, 1000, 2000);
    f().forceResult(QStringLiteral("CopyRangeToClipboard"), -2);
    f().clearCalls();
    cliquer(w_->ImageMenu[3]);
    EXPECT_EQ(f().countCalls(QStringLiteral("CopyRangeToClipboard")), 1);
    EXPECT_EQ(compterRapports(QStringLiteral("CopyRangeToClipboard")), 1);
    EXPECT_TRUE(boites_.requests().empty());
}

TEST_F(PressePapiersTest, EveryCommandIsRefusedWhileAnEditRuns)
{
    PbBEditeurEditionEnCours = true;
    const std::function<void()> commandes[] = {
        [] { e()->EditorSoundCopy(); },       [] { e()->EditorSoundCut(); },
        [] { e()->EditorSoundPaste(); },      [] { e()->EditorSoundPasteInsert(-1); },
        [] { e()->mnuEditPasteMix_Click(); },
    };
    for (const auto& commande : commandes) {
        boites_.clear();
        f().clearCalls();
        commande();
        ASSERT_EQ(boites_.requests().size(), 1u);
        EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
        EXPECT_TRUE(appelsVersLaCouche().isEmpty());
    }
}

TEST_F(PressePapiersTest, PasteAppendsToASoundAndMakesTheSoundOfAnEmptyEditor)
{
    struct Cas {
        int32_t duree;
        int32_t modeChargement;
        const char* mode;
        const char* marque;
    };
    const Cas cas[] = {{65250, 1, "SetLoadingMode(1)", "*"}, {0, 0, "SetLoadingMode(0)", ""}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        w_->SetPanel(5, QString());
        f().forceResult(QStringLiteral("SoundDuration"), c.duree);
        f().forceResult(QStringLiteral("GetLoadingMode"), c.modeChargement);
        f().clearCalls();
        w_->mnuEditPaste->setEnabled(true);
        w_->mnuEditPaste->trigger();
        EXPECT_EQ(appelsVersLaCouche(), (QStringList{c.mode, "LoadSoundFromClipboard"}));
        EXPECT_EQ(w_->PvIMarqueurSelectionne, -1);
        // The command leaves the mark alone; the load's done event sets it when the sound in
        // place changed.
        EXPECT_EQ(w_->Panel(5), QString());
        f().raiseSoundLoadingDone(1);
        pomper();
        EXPECT_EQ(w_->Panel(5), QLatin1String(c.marque));
        w_->TimerReload->stop();
    }
    // An empty clipboard: the message, after the mode was set.
    f().forceResult(QStringLiteral("SoundDuration"), 65250);
    f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 0);
    f().clearCalls();
    e()->EditorSoundPaste();
    EXPECT_EQ(appelsVersLaCouche(), QStringList{"SetLoadingMode(1)"});
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, kPasDeSon);
}

TEST_F(PressePapiersTest, InsertPasteWaitsForTheLoadAndTheAnalysisThenPlacesTheCursor)
{
    f().forceSelection(1, 2000, 5000);
    attendreMenus(true);
    w_->mnuEditPasteInsert->setEnabled(true);
    horlogeRapide();
    // The layer's events, run from inside the command's wait.
    f().raiseSoundLoadingStarted();
    f().raiseSoundLoadingDone(1);
    cliquer(w_->ImageMenu[5]);
    EXPECT_EQ(appelsVersLaCouche().mid(0, 3),
              (QStringList{"SetInsertPos(2000)", "SetLoadingMode(3)", "LoadSoundFromClipboard"}));
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,2000,2000)")));
    EXPECT_FALSE(PbBEditeurChargementEnCours);
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
    EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
    EXPECT_EQ(f().countCalls(QStringLiteral("CloseSound")), 0);
}

TEST_F(PressePapiersTest, FailedInsertPasteClearsBothFlagsAndLeavesTheSound)
{
    f().forceSelection(0, 0, 0);
    w_->SetPanel(5, QString());
    // Refused at once: one report, no wait, no mark.
    f().forceResult(QStringLiteral("LoadSoundFromClipboard"), -6);
    e()->EditorSoundPasteInsert(-1);
    EXPECT_TRUE(f().called(QStringLiteral("SetInsertPos(0)")));
    EXPECT_EQ(compterRapports(QStringLiteral("LoadSoundFromClipboard")), 1);
    EXPECT_FALSE(PbBEditeurChargementEnCours);
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
    EXPECT_EQ(w_->Panel(5), QString());

    // Accepted, then failed: the wait ends, the flags are clear, the sound stays loaded.
    f().forceResult(QStringLiteral("LoadSoundFromClipboard"), 0);
    f().forceResult(QStringLiteral("LastErrorCode"), -6);
    f().clearCalls();
    f().raiseSoundLoadingStarted();
    f().raiseSoundLoadingDone(0);
    e()->EditorSoundPasteInsert(-1);
    EXPECT_FALSE(PbBEditeurChargementEnCours);
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
    EXPECT_FALSE(w_->TimerReload->isActive());
    EXPECT_EQ(w_->Panel(5), QString());
    EXPECT_EQ(f().countCalls(QStringLiteral("CloseSound")), 0);
    EXPECT_FALSE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,0,0)")));

    // Into an empty editor the layer's -111 to the mode is no incident.
    f().clearForced(QStringLiteral("SetLoadingMode"));
    f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 0);
    editeur::effacerTraces();
    e()->EditorSoundPasteInsert(-1);
    EXPECT_TRUE(f().called(QStringLiteral("SetLoadingMode(3)")));
    EXPECT_EQ(compterRapports(QStringLiteral("SetLoadingMode")), 0);
}

TEST_F(PressePapiersTest, InsertPasteWaitEndsAtShutdown)
{
    f().forceSelection(0, 0, 0);
    QTimer::singleShot(50, [] { PbBQuitterApplication = true; });
    e()->EditorSoundPasteInsert(-1);
    EXPECT_TRUE(f().called(QStringLiteral("LoadSoundFromClipboard")));
    EXPECT_FALSE(PbBEditeurChargementEnCours);
    EXPECT_FALSE(PbBEditeurAnalyseEnCours);
}

TEST_F(PressePapiersTest, MixPasteMixesOverTheSelectionAndMarksTheSound)
{
    struct Cas {
        std::array<int32_t, 3> selection;
        const char* plage;
    };
    const Cas cas[] = {{{1, 1000, 3000}, "SetMixingPos(1000,3000)"},
                       {{1, 1000, 1000}, "SetMixingPos(1000,-1)"},
                       {{0, 0, 0}, "SetMixingPos(0,-1)"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.plage);
        w_->SetPanel(5, QString());
        f().forceSelection(c.selection[0], c.selection[1], c.selection[2]);
        f().clearCalls();
        w_->mnuEditPasteMix->setEnabled(true);
        w_->mnuEditPasteMix->trigger();
        EXPECT_EQ(appelsVersLaCouche(),
                  (QStringList{c.plage, "SetLoadingMode(2)", "LoadSoundFromClipboard"}));
        EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
    }
    f().forceResult(QStringLiteral("ClipboardSoundAvailable"), 0);
    w_->SetPanel(5, QString());
    e()->mnuEditPasteMix_Click();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, kPasDeSon);
    EXPECT_EQ(w_->Panel(5), QString());
}
