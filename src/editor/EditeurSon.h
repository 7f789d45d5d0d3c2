// The editor window's view of the sound-editor layer: the members and events of the component
// ActiveSoundEditor1 and of its waveform view, under the names the window calls. It forwards to
// the layer (or to the layer's test double) and re-raises the layer's events as its own signals,
// which the layer queues on the UI thread. Result codes are the layer's: 0 success, negative
// failure.
#pragma once

#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>

class QPainter;
class QWidget;

class EditeurSonVue;

class EditeurSon : public QObject {
    Q_OBJECT
public:
    explicit EditeurSon(QObject* parent = nullptr);
    ~EditeurSon() override;

    EditeurSonVue* WaveformAnalyzer() const { return vue_.get(); }

    int32_t InitEditor(QWidget* fenetre);
    int32_t OutputDeviceSet(int16_t nIndex);
    int16_t GetOutputDevicesCount();
    QString GetOutputDeviceDesc(int16_t nIndex);
    int16_t GetOutputDevice();
    int32_t EnableSoundPreloadForPlayback(int32_t nActif);
    int32_t SetStoreMode(int32_t nMode);
    int32_t GetStoreMode();
    QString GetTempFilePathname();
    double GetTempFileSize();
    double GetMemorySize();
    int32_t GetLoadingMode();

    int32_t LoadSound(const QString& sChemin);
    int32_t CloseSound();
    int32_t SoundDuration();
    int32_t LastErrorCode();
    int32_t DeleteRange(int32_t nDebut, int32_t nFin);

    int32_t PlaySound();
    int32_t PlaySoundRange(int32_t nDebut, int32_t nFin);
    int32_t PauseSound();
    int32_t ResumeSound();
    int32_t StopSound();
    int32_t SeekSound(int32_t nPosition, int32_t nOrigine);
    int32_t GetPlayerStatus();
    int32_t PlaybackPosition();

    // The time text of a position ("hh:mm:ss.mmm").
    QString FromMsToFormattedTime(int32_t nPosition, int32_t nOption1, int32_t nOption2);

    // The layer's version, as "4.01" reads.
    float Version();

signals:
    void SoundLoadingStarted();
    void SoundLoadingPerc(int16_t nPourcentage);
    void SoundLoadingDone(int32_t nResultat);
    void AppendAutomationStarted();
    void AppendAutomationTotalPerc(int16_t nPourcentage);
    void AppendAutomationDone(int32_t nValeur);
    void ConvertSoundFileStarted(int32_t nValeur);
    void ConvertSoundFileDone(int32_t nValeur1, int32_t nValeur2);
    void SoundsJoinStarted();
    void SoundsJoinDone(int32_t nValeur);
    void SoundUploadStarted();
    void SoundUploadDone(int32_t nValeur);
    void SoundEditStarted(int32_t nCommande);
    void SoundEditPerc(int32_t nValeur, int16_t nPourcentage);
    void SoundEditDone(int32_t nValeur, int32_t nResultat);
    void WaveAnalysisStart();
    void WaveAnalysisDone();
    void WaveAnalyzerDisplayRangeChange(int32_t nDebut, int32_t nFin);
    void SoundPlaybackPlaying();
    void SoundPlaybackPaused();
    void SoundPlaybackDone();
    void SoundPlaybackStopped();
    void StripStopEvent();
    void WaveAnalyzerMouseNotification(int32_t nAction,
                                       int32_t nTouches,
                                       int32_t nValeur1,
                                       int32_t nValeur2,
                                       int32_t nValeur3,
                                       int32_t nPosition);
    void WaveAnalyzerLineMoveBegin(int16_t nLigne, int32_t nPosition);
    void WaveAnalyzerLineMoving(int16_t nLigne, int32_t nPosition, int32_t nEtat);
    void WaveAnalyzerLineMoveEnd(int16_t nLigne, int32_t nPosition);
    void WaveAnalyzerSelectionChange(int32_t nExiste, int32_t nDebut, int32_t nFin);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::unique_ptr<EditeurSonVue> vue_;
    friend class EditeurSonVue;
};

// The waveform view of the component.
class EditeurSonVue {
public:
    explicit EditeurSonVue(EditeurSon* composant) : composant_(composant) {}

    int32_t Create(QWidget* fenetre, int32_t x, int32_t y, int32_t largeur, int32_t hauteur);
    int32_t Move(int32_t x, int32_t y, int32_t largeur, int32_t hauteur);
    int32_t EnableScrollbarsDuringPlayback(int32_t nActif);
    int32_t AnalyzeFullSound();
    int32_t GetSelection(int32_t& nExiste, int32_t& nDebut, int32_t& nFin);
    int32_t SetSelection(int32_t nDrapeau, int32_t nDebut, int32_t nFin);
    int32_t GetDisplayRange(int32_t& nDebut, int32_t& nFin);
    int32_t SetDisplayRange(int32_t nDebut, int32_t nFin);
    int32_t BitmapViewDrawToHdc(QPainter& peintre,
                                int32_t x,
                                int32_t y,
                                int32_t largeur,
                                int32_t hauteur,
                                int32_t n1,
                                int32_t n2,
                                int32_t n3,
                                int32_t& nDebut,
                                int32_t& nFin);
    int32_t VerticalLineAdd(int16_t nLigne,
                            const QString& sLibelle,
                            int32_t nPosition,
                            int32_t nCouleur,
                            int32_t nStyle,
                            int16_t nDernier);
    int32_t VerticalLineRemove(int16_t nLigne);
    int32_t VerticalLineSetPosition(int16_t nLigne, int32_t nPosition);
    // The line's position in ms, negative when there is no such line.
    int32_t VerticalLineGetPosition(int16_t nLigne);
    int32_t ZoomIn();
    int32_t ZoomOut();
    // The widget the view draws in (the user's mouse lands there).
    QWidget* Widget();

private:
    EditeurSon* composant_;
};
