// FrmMontage: the hidden window that turns one sound file into one waveform picture for a cart.
// A plain object, never shown: it hosts the waveform renderer (ActiveSoundEditorMix) and drives
// its event chain (loaded -> analyse -> analysed) with the 100 ms timer TimerDoAction.
//
// Use, one rendering per load of the window: FrmMontage::instance() (loads it), then
// InitSettingEditeurMix(colour), ChargerFichierSon(path) and, when it answers True,
// ExporterFichierBMP(path, width, height) in twips; then FrmMontage::Unload().
//
// Called on the user-interface thread; the sound is opened and read, and the picture drawn and
// written, beside it while it serves the window events. ChargerFichierSon waits at most
// kAttenteAnalyseMs on the millisecond clock for the analysis.
#pragma once

#include <cstdint>

#include <QObject>
#include <QRect>
#include <QString>

class QTimer;

namespace waveform {
class WaveformRenderer;
}

class FrmMontage : public QObject {
    Q_OBJECT
public:
    // Loads the window (Form_Load) when it is not loaded.
    static FrmMontage* instance();
    // Unloads the window. Asked by a handler run inside a load's wait, it does nothing: the
    // window stays for that load's caller, which unloads it itself.
    static void Unload();

    // How long a load may wait for the analysis of its sound.
    static constexpr int32_t kAttenteAnalyseMs = 20000;
    // The waveform colour used when the caller passes -1: RGB(103, 0, 1).
    static constexpr int32_t kCouleurDefaut = 0x010067;

    QString Caption = QStringLiteral("Montage");
    // The analyser's rectangle, in pixels (16740 x 2415 twips at the window's top-left corner).
    QRect PictureMix{0, 0, 1116, 161};
    waveform::WaveformRenderer* ActiveSoundEditorMix = nullptr;
    QTimer* TimerDoAction = nullptr;

    void Form_Load();
    void InitGeneral();

    // The waveform colour, a Windows colour number (red in the low byte); -1: the default.
    void InitSettingEditeurMix(int32_t& lCouleur);
    // True when the sound was loaded and analysed; False at once for a file that cannot be
    // read, and after kAttenteAnalyseMs for an analysis that does not end.
    bool ChargerFichierSon(QString sFichier);
    // Writes the picture of the whole sound; width and height in twips. True when the picture
    // was written (a failure is also traced).
    bool ExporterFichierBMP(QString sFichier, int32_t lLargeur, int32_t lHauteur);

    // The renderer's events and the timer.
    void ActiveSoundEditorMix_SoundLoadingDone(bool bSucces);
    void ActiveSoundEditorMix_WaveAnalysisDone();
    void TimerDoAction_Timer();

private:
    FrmMontage();
    ~FrmMontage() override;

    bool occupe_ = false;      // from the start of a load until its analysis is done
    QString actionEnAttente_;  // "AnalyzeMixed" or "DisplayWaveformMixed"
    int attentes_ = 0;         // loads waiting now (a second one is refused)
};

// True while FrmMontage is loaded.
extern bool PbBFrmMontageOuverte;
