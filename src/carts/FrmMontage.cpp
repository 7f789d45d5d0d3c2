#include "carts/FrmMontage.h"

#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/WinColor.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/SoundDecoder.h"
#include "platform/waveform/WaveformRenderer.h"

bool PbBFrmMontageOuverte = false;

namespace {

FrmMontage* g_instance = nullptr;

const QString kTag = QStringLiteral("FrmMontage");

}  // namespace

FrmMontage* FrmMontage::instance()
{
    if (!g_instance)
        g_instance = new FrmMontage();
    return g_instance;
}

void FrmMontage::Unload()
{
    if (!g_instance)
        return;
    // A handler run inside a load's wait must not pull the window from under that load.
    if (g_instance->attentes_ > 0)
        return;
    delete g_instance;
}

FrmMontage::FrmMontage()
{
    setObjectName(QStringLiteral("FrmMontage"));
    ActiveSoundEditorMix = new waveform::WaveformRenderer(this);
    TimerDoAction = new QTimer(this);
    TimerDoAction->setInterval(100);
    connect(TimerDoAction, &QTimer::timeout, this, &FrmMontage::TimerDoAction_Timer);
    connect(ActiveSoundEditorMix, &waveform::WaveformRenderer::soundLoadingDone, this,
            &FrmMontage::ActiveSoundEditorMix_SoundLoadingDone);
    connect(ActiveSoundEditorMix, &waveform::WaveformRenderer::waveAnalysisDone, this,
            &FrmMontage::ActiveSoundEditorMix_WaveAnalysisDone);
    Form_Load();
}

FrmMontage::~FrmMontage()
{
    PbBFrmMontageOuverte = false;
    g_instance = nullptr;
}

void FrmMontage::Form_Load()
{
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":Form_Load"));
    err.Pas(10, [&] {
        TimerDoAction->stop();
        PbBFrmMontageOuverte = true;
        InitGeneral();
    });
}

void FrmMontage::InitGeneral()
{
    // The renderer needs no editor set-up, storage mode, analyser window or output device: it
    // reads the sound itself and plays nothing. What stays is a clean state for one rendering.
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":InitGeneral"));
    err.Pas(10, [&] {
        occupe_ = false;
        actionEnAttente_.clear();
        ActiveSoundEditorMix->setColours(WinColor::toQColor(kCouleurDefaut).rgb(), qRgb(0, 0, 0));
    });
}

void FrmMontage::InitSettingEditeurMix(int32_t& lCouleur)
{
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":InitSettingEditeurMix"));
    err.Pas(10, [&] {
        const int32_t couleur = lCouleur == -1 ? kCouleurDefaut : lCouleur;
        // The analyser's background is black, as its picture box was.
        ActiveSoundEditorMix->setColours(WinColor::toQColor(couleur).rgb(), qRgb(0, 0, 0));
    });
}

bool FrmMontage::ChargerFichierSon(QString sFichier)
{
    const QString tag = kTag + QStringLiteral(":ChargerFichierSon");
    Lib_Public::GestionErreur err(tag);
    bool resultat = false;
    if (attentes_ > 0) {
        // One renderer serves one load at a time: a load asked during another's wait would take
        // its sound away. It is refused; its caller then makes no picture.
        Lib_DirectX::AfficherErreurVODeveve(waveform::kErrBusy, -1, -1, QStringLiteral("LoadSound"), tag,
                                            true);
        return false;
    }
    ++attentes_;
    err.Pas(10, [&] {
        occupe_ = true;
        resultat = true;
        // The file is opened beside the interface thread, which serves its events meanwhile; the
        // quit gives no picture.
        auto ouvert = std::make_shared<std::unique_ptr<player::SoundDecoder>>();
        if (!Lib_DirectX::AttendreACoteBrut(
                [ouvert, sFichier] { *ouvert = waveform::WaveformRenderer::openSound(sFichier); })) {
            occupe_ = false;
            resultat = false;
            return;
        }
        const int32_t code = ActiveSoundEditorMix->loadOpened(std::move(*ouvert));
        if (code != 0) {
            occupe_ = false;
            resultat = false;
            Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("LoadSound"), tag, true);
            return;
        }
        err.Etape(20);
        const int64_t t0 = Lib_Systeme::CompteurMilliSec();
        while (occupe_) {
            if (std::llabs(Lib_Systeme::CompteurMilliSec() - t0) > kAttenteAnalyseMs ||
                PbBQuitterApplication) {
                occupe_ = false;
                resultat = false;
                // The analysis is abandoned: its worker stops at its next piece.
                ActiveSoundEditorMix->cancel();
                TimerDoAction->stop();
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (occupe_)
                QThread::msleep(1);  // a short pause between passes, never a spinning core
        }
    });
    --attentes_;
    return resultat;
}

bool FrmMontage::ExporterFichierBMP(QString sFichier, int32_t lLargeur, int32_t lHauteur)
{
    const QString tag = kTag + QStringLiteral(":ExporterFichierBMP");
    Lib_Public::GestionErreur err(tag);
    bool resultat = false;
    err.Pas(10, [&] {
        const int largeur = Twips::toPixels(lLargeur);
        const int hauteur = Twips::toPixels(lHauteur);
        err.Etape(20);
        // Drawn and written beside the interface thread.
        const int32_t code =
            Lib_DirectX::AttendreACote<int32_t>(ActiveSoundEditorMix->exportJob(sFichier, largeur, hauteur))
                .value_or(waveform::kErrWrite);
        if (code != 0) {
            Lib_DirectX::AfficherErreurVODeveve(code, -1, -1, QStringLiteral("ExportToBitmap: ") + sFichier,
                                                tag, true);
            return;
        }
        resultat = true;
    });
    return resultat;
}

void FrmMontage::ActiveSoundEditorMix_SoundLoadingDone(bool bSucces)
{
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":ActiveSoundEditorMix_SoundLoadingDone"));
    err.Pas(10, [&] {
        if (bSucces) {
            actionEnAttente_ = QStringLiteral("AnalyzeMixed");
            TimerDoAction->start();
            return;
        }
        // The waiting load then ends by its time limit.
        Lib_DirectX::AfficherErreurVODeveve(waveform::kErrInvalidFile, -1, -1,
                                            QStringLiteral("SoundLoadingDone"),
                                            err.Tag() + QStringLiteral(":Track:Mixe"), true);
    });
}

void FrmMontage::ActiveSoundEditorMix_WaveAnalysisDone()
{
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":ActiveSoundEditorMix_WaveAnalysisDone"));
    err.Pas(10, [&] {
        occupe_ = false;
        actionEnAttente_ = QStringLiteral("DisplayWaveformMixed");
        TimerDoAction->start();
    });
}

void FrmMontage::TimerDoAction_Timer()
{
    Lib_Public::GestionErreur err(kTag + QStringLiteral(":TimerDoAction_Timer"));
    err.Pas(10, [&] {
        TimerDoAction->stop();
        if (actionEnAttente_ == QLatin1String("AnalyzeMixed")) {
            // Only while a load waits for it: an analysis nobody waits for would be wasted.
            if (occupe_)
                ActiveSoundEditorMix->analyze();
        }
        // "DisplayWaveformMixed": the picture always covers the whole sound, so there is no
        // display range to set.
    });
}
