// The reload cycle: after every successful load or edit the one-shot TimerReload re-analyses the
// whole waveform, waits for the analysis (giving up after a second without progress), puts the
// view back as the user had it after a range delete or an undo, and the analysis events lock,
// show progress, restore the selection and draw the record's cue points again.
//
//   load / edit done (result 1) --arms--> TimerReload --tick--> AnalyzeFullSound
//       WaveAnalysisStart -> WaveAnalysisPerc ... -> WaveAnalysisDone (or the tick's time-out)
//       -> the cut's or the undo's view restored -> the strip focused
#include <cmath>
#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "editor/Editeur_Interne.h"
#include "editor/EtatEditeur.h"
#include "editor/FrmMenu.h"
#include "editor/Frm_Main_Editor.h"

using editeur_interne::Signaler;

namespace {

QString Tag(const char* procedure)
{
    return QStringLiteral("Frm_Main_Editor:") + QLatin1String(procedure);
}

void Trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, -1, texte);
}

// An analysis that shows no new percentage for longer than this is given up.
constexpr int64_t kAnalyseSansProgresMs = 1000;

}  // namespace

// Runs as one pass with waits inside it: refresh the duration, analyse, then put back the view of
// a pending cut or undo. Each wait can report that the window is going away, and the pass then
// ends through abandonner. Both the cut and undo blocks come after the analysis because
// ActiveSoundEditor1_WaveAnalysisDone resets the display range and would overwrite a view restored
// earlier.
void Frm_Main_Editor::TimerReload_Timer()
{
    const QString sTag = Tag("TimerReload_Timer");
    Lib_Public::GestionErreur err(sTag);
    if (PbBQuitterApplication) {
        TimerReload->stop();
        return;
    }
    Trace(QStringLiteral("Editor: TimerReload_Timer: Start"));
    // Stopped before the first wait, so the timer cannot fire again on its own while this pass is
    // still waiting.
    TimerReload->stop();
    ActiveSoundEditor* c = ActiveSoundEditor1;
    // Waits for a single turn: the predicate answers true on its first call (n is 0) and false on
    // its second. A false result means the wait was cut short, not that the turn is over.
    auto unPas = [this] { return AttendreTantQue([n = 0]() mutable { return n++ == 0; }); };
    // A tick given up (the window unloads, the program quits) finishes no delete or undo: their
    // flags must not outlive it, or a cancelled quit would leave the window refusing to close.
    auto abandonner = [] {
        PbBEditeurCoupeEnCours = false;
        PbBEditeurUndoEnCours = false;
    };
    // Waits for the running analysis; a second without a new percentage ends it as done.
    auto attendreAnalyse = [&] {
        return AttendreTantQue([&] {
            // The age is measured from the last new percentage, not from the start of the
            // analysis, so a long analysis that keeps advancing is not cut off. With the last
            // progress at 5000, a reading of 6000 still waits and 6001 gives up. The absolute
            // value also covers a counter that reads lower than the stored time.
            if (PbBEditeurAnalyseEnCours && std::llabs(Lib_Systeme::CompteurMilliSec() -
                                                       PvCyDernierProgresAnalyse) > kAnalyseSansProgresMs) {
                Trace(QStringLiteral("Err: Analysis phase too long duration"));
                // Calling the handler directly runs the same ending as the real event: selections,
                // flag, unlocking. Clearing PbBEditeurAnalyseEnCours there is what lets this wait
                // finish.
                ActiveSoundEditor1_WaveAnalysisDone(0, 0, 0, 0);
            }
            return PbBEditeurAnalyseEnCours;
        });
    };

    int32_t duree = 0;
    err.Pas(30, [&] {
        duree = c->SoundDuration();
        // nearbyint follows the current rounding mode; in the default one a half goes to the even
        // number, so 2500 shows 2 and 3500 shows 4.
        TexteTargetDuration->setText(QString::number(std::nearbyint(duree / 1000.0), 'f', 0));
    });
    // Nothing is left to analyse, so the sound is closed instead, and the display is cleared only
    // if the close succeeded. The cut and undo blocks below are still reached and drop their
    // flags.
    if (duree == 0) {
        err.Pas(40, [&] {
            Trace(QStringLiteral("Editor: TimerReload_Timer: CloseSound"));
            const int32_t code = c->CloseSound();
            if (code != 0) {
                Signaler(code, QStringLiteral("CloseSound"), sTag);
            } else {
                DrawScrollingWaveform();
                RAZAffichage();
            }
        });
    } else {
        err.Pas(50, [&] {
            LabelDuration->setText(Lib_Public::Tps2MinSecCen(duree, 3, QString()));
            LabelDuration->repaint();
        });
        if (!unPas())
            return abandonner();
        Trace(QStringLiteral("Editor: TimerReload_Timer: AnalyzeFullSound"));
        // These three are set before the analysis is launched. An old progress time would trip the
        // time-out at once, and without the flag attendreAnalyse could return before the start
        // event had raised it.
        PvCyDernierProgresAnalyse = Lib_Systeme::CompteurMilliSec();
        PvIDernierPourcentageTrace = 0;
        PbBEditeurAnalyseEnCours = true;
        err.Pas(60, [&] { c->WaveformAnalyzer.AnalyzeFullSound(); });
        if (!unPas() || !attendreAnalyse())
            return abandonner();
        Trace(QStringLiteral("Editor: TimerReload_Timer: SetSelection"));
        err.Pas(70, [&] { c->WaveformAnalyzer.SetSelection(0, 0, 0); });
    }

    // A return inside the step leaves only the lambda, so the cut flag is dropped even when the
    // view could not be restored.
    if (PbBEditeurCoupeEnCours) {
        Trace(QStringLiteral("Editor: Cut: TimerReload_Timer: Start"));
        if (!attendreAnalyse())
            return abandonner();
        err.Pas(80, [&] {
            if (PvLAffichageDebut <= 0 || PvLAffichageFin <= 0)
                return;
            Trace(QStringLiteral("Editor: Cut: Before: SetSelection"));
            // The sound is shorter after the cut, so the end of the saved view is brought back to
            // the new duration: a view of 4000 to 10000 on a sound now 9000 long becomes 4000 to
            // 9000. The same duration decides on the cursor below: if the deleted range ran to the
            // end, its start equals the duration and no cursor is placed.
            const int32_t n = c->SoundDuration();
            if (PvLAffichageFin > n)
                PvLAffichageFin = n;
            int32_t code = c->WaveformAnalyzer.SetSelection(0, PvLAffichageDebut, PvLAffichageFin);
            if (code != 0) {
                Signaler(code, QStringLiteral("SetSelection"), sTag);
                return;
            }
            Trace(QStringLiteral("Editor: Cut: Before: SetDisplayRange"));
            code = c->WaveformAnalyzer.SetDisplayRange(PvLAffichageDebut, PvLAffichageFin);
            if (code != 0) {
                Signaler(code, QStringLiteral("SetDisplayRange"), sTag);
                return;
            }
            // The cursor where the deleted range began.
            if (PvLSelectionDebut < n)
                Signaler(c->WaveformAnalyzer.SetSelection(1, PvLSelectionDebut, PvLSelectionDebut),
                         QStringLiteral("SetSelection"), sTag);
        });
        Trace(QStringLiteral("Editor: Cut: TimerReload_Timer: End"));
        PbBEditeurCoupeEnCours = false;
    }

    if (PbBEditeurUndoEnCours) {
        Trace(QStringLiteral("Editor: Undo: TimerReload_Timer: Start"));
        if (!attendreAnalyse())
            return abandonner();
        err.Pas(90, [&] {
            if (PvLAffichageDebut <= 0 || PvLAffichageFin <= 0)
                return;
            Trace(QStringLiteral("Editor: Undo: Before: SetSelection"));
            Trace(QStringLiteral("Editor: Undo: Before: SetDisplayRange"));
            Signaler(c->WaveformAnalyzer.SetDisplayRange(PvLAffichageDebut, PvLAffichageFin),
                     QStringLiteral("SetDisplayRange"), sTag);
        });
        Trace(QStringLiteral("Editor: Undo: TimerReload_Timer: End"));
        PbBEditeurUndoEnCours = false;
    }

    Lib_Public::GestionErreur::Silencieux([&] {
        if (isVisible() && PictureWaveformScroll->isVisible())
            PictureWaveformScroll->setFocus();
    });
    Trace(QStringLiteral("Editor: TimerReload_Timer: End"));
    err.Pas(100, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
    unPas();
}

// Locks the window for the analysis and shows its progress; ActiveSoundEditor1_WaveAnalysisDone
// undoes both.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisStart()
{
    const QString sTag = Tag("ActiveSoundEditor1_WaveAnalysisStart");
    Lib_Public::GestionErreur err(sTag);
    // Remembered before the message window is shown, because the end event may run during that
    // call. Locking after it would leave the window locked, with no further end event to release
    // it.
    const int terminees = PvIAnalysesTerminees;
    err.Pas(10, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    Trace(QStringLiteral("Editor: WaveAnalysisStart: Start"));
    if (PvIAnalysesTerminees != terminees) {
        // The analysis already ended while the please-wait window came up: nothing to lock.
        Trace(QStringLiteral("Editor: WaveAnalysisStart: End"));
        return;
    }
    PbBEditeurAnalyseEnCours = true;
    LockEdition(false);
    GestionProgressBar(0);
    GestionProgressBar(-2);
    SetPanel(4, QStringLiteral("Analyse..."));
    Trace(QStringLiteral("Editor: WaveAnalysisStart: End"));
}

// A repeated percentage returns before the progress time is renewed, so an analysis stuck on one
// value still reaches the time-out in TimerReload_Timer.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisPerc(int16_t nPourcentage)
{
    Lib_Public::GestionErreur err(Tag("ActiveSoundEditor1_WaveAnalysisPerc"));
    if (nPourcentage == static_cast<int32_t>(std::nearbyint(PvSgPourcentageProgression)))
        return;
    GestionProgressBar(-2);
    GestionProgressBar(nPourcentage);
    SetPanel(4, QStringLiteral("Analyse... ") + QString::number(nPourcentage) + QStringLiteral("%"));
    PvCyDernierProgresAnalyse = Lib_Systeme::CompteurMilliSec();
    // Keeps the log short by tracing only moves of more than 10 points: starting from 0, 10 is not
    // traced but 11 is, and the next is 22 at the earliest.
    if (std::abs(nPourcentage - PvIDernierPourcentageTrace) > 10) {
        PvIDernierPourcentageTrace = nPourcentage;
        Trace(QStringLiteral("Editor: WaveAnalysisPerc: ") + QString::number(nPourcentage) +
              QStringLiteral("%"));
    }
}

// Ends an analysis, whether called by the event or by the reload's time-out; the arguments are
// ignored, so the time-out can pass zeros. The analysis flag stays set until the selections and
// any pending silence have been dealt with, which holds back the waiting reload until then.
void Frm_Main_Editor::ActiveSoundEditor1_WaveAnalysisDone(int32_t, int32_t, int32_t, int32_t)
{
    const QString sTag = Tag("ActiveSoundEditor1_WaveAnalysisDone");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    auto unPas = [this] { return AttendreTantQue([n = 0]() mutable { return n++ == 0; }); };
    err.Pas(10, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    Trace(QStringLiteral("Editor: WaveAnalysisDone: Start"));
    err.Pas(20, [&] {
        Signaler(c->WaveformAnalyzer.SetDisplayRange(0, -1), QStringLiteral("SetDisplayRange"), sTag);
    });
    if (!unPas())
        return;
    GestionProgressBar(-1);
    SetPanel(4, QStringLiteral("Repos"));
    for (auto* b : SftButtonMagneto)
        b->setEnabled(true);
    if (!PbBQuitterApplication)
        TimerHighRes->start();
    if (!unPas())
        return;
    err.Pas(50, [&] {
        // Equal bounds mean there is no zoom range to select again.
        if (PvLZoomDebut != PvLZoomFin)
            Signaler(c->WaveformAnalyzer.SetSelection(1, PvLZoomDebut, PvLZoomFin),
                     QStringLiteral("SetSelection"), sTag);
    });
    err.Pas(60, [&] {
        if (!PvBInsertionSilenceEnAttente)
            return;
        // Cleared before the insertion, so that a later analysis cannot insert the same silence
        // again. The second argument is a length, not an end: 2000 to 3500 inserts 1500.
        PvBInsertionSilenceEnAttente = false;
        if (PvLInsertionSilenceFin > PvLInsertionSilenceDebut)
            Signaler(
                c->InsertSilence(PvLInsertionSilenceDebut, PvLInsertionSilenceFin - PvLInsertionSilenceDebut),
                QStringLiteral("InsertSilence"), sTag);
    });
    err.Pas(70, [&] {
        if (PvLSelectionEditionExiste != 1)
            return;
        // Used once, then forgotten. Coming after the zoom range, this selection replaces it when
        // both are present.
        PvLSelectionEditionExiste = 0;
        Signaler(c->WaveformAnalyzer.SetSelection(1, PvLSelectionEditionDebut, PvLSelectionEditionFin),
                 QStringLiteral("SetSelection"), sTag);
    });
    PvIDernierPourcentageTrace = 0;
    PbBEditeurAnalyseEnCours = false;
    // Tells a start handler still showing its message window that the analysis it announced is
    // already over.
    ++PvIAnalysesTerminees;
    LockEdition(true);
    err.Pas(90, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
    Trace(QStringLiteral("Editor: WaveAnalysisDone: End"));
    err.Pas(100, [&] {
        FrmMenu* menu = FrmMenu::instance();
        // For each of these cue points a position of 0 or less counts as not set and draws
        // nothing.
        if (PbLStartNextPosition > 0)
            menu->AfficherStartNext(PbLStartNextPosition);
        // The fade is passed as a start and a length, so 8000 to 12000 gives 4000. The subtraction
        // is done in 64 bits so that it cannot overflow before Borne32 receives it.
        if (PbLFadeOutPosition > 0)
            menu->AfficherFadeOut(PbLFadeOutPosition,
                                  EtatEditeur::Borne32(int64_t{PbLFadeOutFin} - PbLFadeOutPosition));
        if (PbLLoopStartPosition > 0)
            menu->AfficherLoop(PbLLoopStartPosition, PbLLoopEndPosition);
        if (PbLHookStartPosition > 0)
            menu->AfficherHook(PbLHookStartPosition, PbLHookEndPosition);
    });
}
