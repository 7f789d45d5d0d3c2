// The events of the layer's long operations: loading, append automation, conversion, joining,
// upload, edits, and the waveform analysis and playback events the reload and the transport use.
#include <cmath>

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "editor/Editeur_Interne.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "editor/Lib_Marqueurs.h"
#include "engine/Lib_DirectX.h"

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

// The last percentage drawn, as a whole number (halves to even).
int32_t Arrondi(float valeur)
{
    return static_cast<int32_t>(std::nearbyint(valeur));
}

}  // namespace

// ---- Loading ---------------------------------------------------------------------------------------------

void Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingStarted()
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundLoadingStarted");
    Lib_Public::GestionErreur err(sTag);
    const int termines = PvIChargementsTermines;
    err.Pas(10, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    Trace(QStringLiteral("Editor: SoundLoadingStarted"));
    // A short load (a small paste) may have ended while the please-wait window came up: locking
    // now would leave the window locked with no done event to come.
    if (PvIChargementsTermines != termines)
        return;
    PbBEditeurChargementEnCours = true;
    LockEdition(!PbBEditeurChargementEnCours);
    GestionProgressBar(-2);
    GestionProgressBar(0);
    SetPanel(4, QStringLiteral("Chargement... 0%"));
}

void Frm_Main_Editor::AfficherProgression(int16_t nPourcentage, const QString& sEtat)
{
    // A repeat of the whole percentage already drawn changes nothing.
    if (nPourcentage == Arrondi(PvSgPourcentageProgression))
        return;
    GestionProgressBar(-2);
    GestionProgressBar(nPourcentage);
    SetPanel(4, sEtat + QString::number(nPourcentage) + QStringLiteral("%"));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingPerc(int16_t nPourcentage)
{
    AfficherProgression(nPourcentage, QStringLiteral("Chargement... "));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundLoadingDone(int32_t nResultat)
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundLoadingDone");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    Trace(nResultat == 0 ? QStringLiteral("Editor: SoundLoadingDone: Status: Err")
                         : QStringLiteral("Editor: SoundLoadingDone: Status: Ok"));
    for (int16_t i = 1; i <= PbINbMarqueurs; ++i) {
        err.Pas(20, [&] {
            const int32_t code = c->WaveformAnalyzer.VerticalLineRemove(i);
            if (code != -113)
                Signaler(code, QStringLiteral("VerticalLineRemove"), sTag);
        });
    }
    PbINbMarqueurs = 0;
    PbINumeroMarqueur = 0;
    err.Pas(30, [&] {
        ListeMarqueurs[0]->clear();
        ListeMarqueurs[1]->clear();
    });
    SetPanel(4, QStringLiteral("Repos"));
    GestionProgressBar(-1);
    PbBEditeurLectureEnCours = false;
    PbBEditeurPause = false;
    PvLResultatChargement = nResultat;
    // A load in modes 1 to 4 changed the sound in place (or, failed, left it as it was).
    bool combine = false;
    err.Pas(50, [&] { combine = c->GetLoadingMode() != 0 && c->SoundDuration() > 0; });
    if (nResultat == 1 && combine)
        SetPanel(5, QStringLiteral("*"));
    if (nResultat != 1) {
        int32_t code = 0;
        err.Pas(60, [&] { code = c->LastErrorCode(); });
        if (code == -2) {
            Vb::MsgBox(
                QStringLiteral("Mémoire insuffisante pour charger ce son") + QStringLiteral("\r\n\r\n") +
                    QStringLiteral("Vérifiez dans Options / Général / Le mode de stockage du son (mémoire "
                                   "ou fichier)"),
                Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Caption());
        } else {
            Signaler(code, QStringLiteral("SoundLoadingDone"), sTag);
        }
        if (!combine) {
            err.Pas(64, [&] { Signaler(c->CloseSound(), QStringLiteral("CloseSound"), sTag); });
            err.Pas(65, [&] { DrawScrollingWaveform(); });
        }
    }
    err.Pas(70, [&] {
        FrmEditorSetup* s = FrmEditorSetup::instance();
        if (s->OptionMemoryBuffer->isChecked())
            s->CheckMemory(0);
        else if (s->OptionTempFile->isChecked())
            s->CheckMemory(1);
    });
    if (nResultat == 1) {
        Trace(QStringLiteral("Editor: TimerReloadEnabled = True: ") + sTag);
        if (!PbBQuitterApplication)
            TimerReload->start();
    } else {
        err.Pas(85, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
    }
    // An edit the layer ended through the loading events (an undo) is over: no edit done follows,
    // and after a failure no reload either, so the waits on the cut and undo flags end here.
    if (PbBEditeurEditionEnCours) {
        PbBEditeurEditionEnCours = false;
        PvLResultatDerniereEdition = nResultat;
        ++PvIEditionsTerminees;
    }
    if (nResultat != 1 || PbBQuitterApplication) {
        PbBEditeurCoupeEnCours = false;
        PbBEditeurUndoEnCours = false;
    }
    PbBEditeurChargementEnCours = false;
    ++PvIChargementsTermines;
    LockEdition(!PbBEditeurChargementEnCours);
}

// ---- Append automation, conversion, joining, upload -------------------------------------------------------

void Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationStarted()
{
    const QString sTag = Tag("ActiveSoundEditor1_AppendAutomationStarted");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] { Lib_Public::AfficherFrmMsg(-1, sTag); });
    Trace(QStringLiteral("Editor: AppendAutomationStarted: Start"));
    PbBEditeurAnalyseEnCours = true;
    LockEdition(!PbBEditeurAnalyseEnCours);
    GestionProgressBar(0);
    GestionProgressBar(-2);
    SetPanel(4, QStringLiteral("Ajoût..."));
    Trace(QStringLiteral("Editor: AppendAutomationStarted: End"));
}

void Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationTotalPerc(int16_t nPourcentage)
{
    AfficherProgression(nPourcentage, QStringLiteral("AppendAutomation... "));
}

void Frm_Main_Editor::ActiveSoundEditor1_AppendAutomationDone(int32_t)
{
    const QString sTag = Tag("ActiveSoundEditor1_AppendAutomationDone");
    Lib_Public::GestionErreur err(sTag);
    Trace(QStringLiteral("Editor: AppendAutomationDone: Start"));
    err.Pas(20, [&] {
        Signaler(ActiveSoundEditor1->WaveformAnalyzer.SetDisplayRange(0, -1),
                 QStringLiteral("SetDisplayRange"), sTag);
    });
    if (!AttendreTantQue([n = 0]() mutable { return n++ == 0; }))
        return;
    GestionProgressBar(-1);
    SetPanel(4, QStringLiteral("Repos"));
    for (auto* b : SftButtonMagneto)
        b->setEnabled(true);
    if (!PbBQuitterApplication)
        TimerHighRes->start();
    if (!AttendreTantQue([n = 0]() mutable { return n++ == 0; }))
        return;
    err.Pas(80, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
    Trace(QStringLiteral("Editor: AppendAutomationDone: End"));
}

void Frm_Main_Editor::ActiveSoundEditor1_ConvertSoundFileStarted(int32_t)
{
    Trace(QStringLiteral("Editor: ConvertSoundFileStarted"));
    PbBEditeurConversionEnCours = true;
}

void Frm_Main_Editor::ActiveSoundEditor1_ConvertSoundFileDone(int32_t, int32_t)
{
    Trace(QStringLiteral("Editor: ConvertSoundFileDone"));
    PbBEditeurConversionEnCours = false;
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundsJoinStarted()
{
    Trace(QStringLiteral("Editor: SoundJoinStarted"));
    PbBEditeurJonctionEnCours = true;
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundsJoinDone(int32_t)
{
    Trace(QStringLiteral("Editor: SoundJoinDone"));
    PbBEditeurJonctionEnCours = false;
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundUploadStarted()
{
    Trace(QStringLiteral("Editor: SoundUploadStarted"));
    PbBEditeurUploadEnCours = true;
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundUploadDone(int32_t)
{
    Trace(QStringLiteral("Editor: SoundUploadDone"));
    PbBEditeurUploadEnCours = false;
}

// ---- Edits
// ---------------------------------------------------------------------------------------------------

void Frm_Main_Editor::ActiveSoundEditor1_SoundEditStarted(int32_t nCommande)
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundEditStarted");
    Lib_Public::GestionErreur err(sTag);
    int32_t duree = 0;
    err.Pas(10, [&] { duree = ActiveSoundEditor1->SoundDuration(); });
    if (duree <= 0)
        return;
    Trace(QStringLiteral("Editor: SoundEdit: Started: ") + LibellesCommandesEdition(nCommande));
    PbBEditeurEditionEnCours = true;
    LockEdition(!PbBEditeurEditionEnCours);
    if (GetSelectionRange(sTag)) {
        PvLSelectionEditionExiste = PvLSelectionExiste;
        PvLSelectionEditionDebut = PvLSelectionDebut;
        PvLSelectionEditionFin = PvLSelectionFin;
    }
    GetDisplayRange(sTag);
    GestionProgressBar(0);
    GestionProgressBar(-2);
    SetPanel(4, QStringLiteral("Edition... 0%"));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundEditPerc(int32_t, int16_t nPourcentage)
{
    Lib_Public::GestionErreur err(Tag("ActiveSoundEditor1_SoundEditPerc"));
    int32_t duree = 0;
    err.Pas(10, [&] { duree = ActiveSoundEditor1->SoundDuration(); });
    if (duree <= 0)
        return;
    AfficherProgression(nPourcentage, QStringLiteral("Edition... "));
}

void Frm_Main_Editor::ActiveSoundEditor1_SoundEditDone(int32_t nCommande, int32_t nResultat)
{
    const QString sTag = Tag("ActiveSoundEditor1_SoundEditDone");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = ActiveSoundEditor1;
    int32_t duree = 0;
    err.Pas(10, [&] { duree = c->SoundDuration(); });
    // An edit that left the sound empty still releases what its start set: no reload follows it
    // (there is nothing to analyse), so the waits on the cut and undo flags end here.
    const bool sonVide = duree <= 0;
    // A plug-in refused says why in its own line (below): "an unknown error" would tell less, twice.
    const bool refusVst =
        nResultat == 0 && nCommande == soundeditor::CmdVst && !c->Effects.VstApplyRefusal().second.isEmpty();
    if (nResultat == 0) {
        Trace(QStringLiteral("Editor: SoundEdit: Done: Status: Err"));
        if (!refusVst)
            err.Pas(20, [&] { Signaler(c->LastErrorCode(), QStringLiteral("SoundEditDone"), sTag); });
    } else {
        Trace(QStringLiteral("Editor: SoundEdit: Done: Status: Ok"));
    }
    SetPanel(4, QStringLiteral("Repos"));
    GestionProgressBar(-1);
    PbBEditeurLectureEnCours = false;
    PbBEditeurPause = false;
    if (nResultat == 1) {
        SetPanel(5, QStringLiteral("*"));
        if (!sonVide) {
            Trace(QStringLiteral("Editor: TimerReloadEnabled = True: ") + sTag);
            if (!PbBQuitterApplication)
                TimerReload->start();
            else
                TimerReload->stop();
        }
    } else if (nResultat != 0) {
        // A failure reported above is reported once.
        err.Pas(60, [&] { Signaler(c->LastErrorCode(), QStringLiteral("SoundEditDone"), sTag); });
    }
    if (nResultat != 1 || sonVide) {
        PbBEditeurCoupeEnCours = false;
        PbBEditeurUndoEnCours = false;
    }
    // A delete that failed leaves no silence to insert after it.
    if (nResultat != 1)
        PvBInsertionSilenceEnAttente = false;
    PvLResultatDerniereEdition = nResultat;
    ++PvIEditionsTerminees;
    if (sonVide)
        err.Pas(65, [&] { DrawScrollingWaveform(); });
    PbBEditeurEditionEnCours = false;
    LockEdition(!PbBEditeurEditionEnCours);
    // A plug-in refused on its result, or whose render process ended or hung, says why: the sound
    // is as it was. A notice, not a box that waits: the wall shares this thread and acts meanwhile.
    if (nResultat == 0 && nCommande == soundeditor::CmdVst)
        err.Pas(70, [&] {
            const auto [sNom, sRaison] = c->Effects.VstApplyRefusal();
            if (sRaison.isEmpty())
                return;
            Trace(QStringLiteral("Editor: VST: '") + sNom + QStringLiteral("' not applied: ") + sRaison);
            Vb::Notice(
                QStringLiteral("L'effet '") + sNom + QStringLiteral("' n'a pas été appliqué: ") + sRaison,
                Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground, Caption());
        });
    err.Pas(80, [&] { Lib_Public::AfficherFrmMsg(0, sTag); });
}

// ---- Analysis, reload and playback events
// ------------------------------------------------------------------

void Frm_Main_Editor::TimerHighRes_Timer()
{
    if (PbBQuitterApplication) {
        TimerHighRes->stop();
        return;
    }
    DrawScrollingWaveform();
}

void Frm_Main_Editor::ActiveSoundEditor1_StripStopEvent()
{
    TimerHighRes->stop();
}
