// Shared by the tests of the editor's edit commands: the window opened on the layer's test double,
// and a stand-in for the layer's worker that answers every accepted edit request with its events,
// as the layer posts them: started and done with the next result queued by the test (1 when none
// is left), or, for an undo the test chooses so, the loading events; and every analysis the reload
// starts with its start and done events.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "EditeurFixture.h"
#include "carts/FrmMsg.h"

class EditionTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        w_ = ouvrir();
        w_->show();
        // The edit members accept their requests unless a test says otherwise.
        for (const char* membre : {"Undo", "InsertSilence", "RemoveSilence", "ReduceToRange"})
            f().forceResult(QLatin1String(membre), 0);
        f().forceResult(QStringLiteral("UndoAvailable"), 1);
    }

    // Starts the stand-in (once per window).
    void repondre()
    {
        vus_ = f().calls().size();
        auto* t = new QTimer(w_);
        QObject::connect(t, &QTimer::timeout, [this] {
            // The done events of the last tick's requests come a tick after their started events.
            for (const auto& fin : std::exchange(finsEnAttente_, {}))
                fin();
            const QStringList appels = f().calls();
            for (; vus_ < appels.size(); ++vus_) {
                const QString appel = appels[vus_];
                if (appel == QStringLiteral("WaveformAnalyzer.AnalyzeFullSound")) {
                    f().raiseWaveAnalysisStart();
                    f().raiseWaveAnalysisDone();
                    continue;
                }
                const QString membre = appel.section(QLatin1Char('('), 0, 0);
                if (!estEdition(membre) || f().forced(membre).value_or(0) != 0)
                    continue;
                const int32_t resultat = resultats_.isEmpty() ? 1 : resultats_.takeFirst();
                if (surEdition_)
                    surEdition_(appel);
                if (membre == QStringLiteral("Undo") && undoParChargement_) {
                    f().raiseSoundLoadingStarted();
                    finsEnAttente_.push_back([this, resultat] { f().raiseSoundLoadingDone(resultat); });
                } else {
                    f().raiseSoundEditStarted(1);
                    finsEnAttente_.push_back([this, resultat] { f().raiseSoundEditDone(1, resultat); });
                }
            }
        });
        t->start(5);
    }

    static bool estEdition(const QString& membre)
    {
        return membre == QStringLiteral("Undo") || membre == QStringLiteral("DeleteRange") ||
               membre == QStringLiteral("InsertSilence") || membre == QStringLiteral("RemoveSilence") ||
               membre == QStringLiteral("ReduceToRange") ||
               (membre.startsWith(QStringLiteral("Effects.")) && membre.endsWith(QStringLiteral("Apply")));
    }

    // Waits until every request the stand-in took has ended, reload included.
    bool attendreRepos()
    {
        const bool ok = attendre([this] {
            return finsEnAttente_.empty() && vus_ == f().calls().size() && !PbBEditeurEditionEnCours &&
                   !w_->TimerReload->isActive() && !PbBEditeurAnalyseEnCours;
        });
        editeur::pomper();
        return ok;
    }

    // Forgets the recorded calls (the stand-in starts over with them).
    void effacerAppels()
    {
        f().clearCalls();
        vus_ = 0;
    }

    static bool verrouille(Frm_Main_Editor* w) { return !w->mnuEdit->menuAction()->isEnabled(); }

    // Lets the menu timer set the items' states from the double's answers.
    void etatsMenus()
    {
        w_->TimerMenuEnabler_Timer();
        editeur::pomper();
    }

    Frm_Main_Editor* w_ = nullptr;
    QList<int32_t> resultats_;
    bool undoParChargement_ = false;
    // Runs when the stand-in takes an edit request, before its events are posted.
    std::function<void(const QString& appel)> surEdition_;

private:
    qsizetype vus_ = 0;
    std::vector<std::function<void()>> finsEnAttente_;
};
