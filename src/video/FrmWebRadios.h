// The web radio window: plays one of the five preset Internet streams of the options window on
// the single player of its own stream control, shows the artist and title the stream announces,
// and gives Play, Pause, Stop and a level slider.
//
// Life: loaded by the players menu, by the start-up when [FrmWebRadios] Status is "1", and by a
// network order (which then calls LancerFlux or StopperFlux). PbBFrmWebRadiosOuverte is set at
// the end of Form_Load and cleared by Form_Unload. A close by the operator writes Status "0";
// any other close (the end of the run) writes "1", so the next start opens the window again.
// Everything runs on the user-interface thread; the stream control posts its events there.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/player/Amp3djStream.h"

class AutoSizeLabel;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class VbSlider;

// True while the web-radio window is loaded.
extern bool PbBFrmWebRadiosOuverte;

class FrmWebRadios : public QWidget {
    Q_OBJECT
public:
    // Loads the window (hidden) when it is not loaded.
    static FrmWebRadios* instance();
    static bool Charge();
    // Loads the window when needed and shows it.
    static FrmWebRadios* Afficher();
    // Routes the window's player to an output device (the options window's sixth output);
    // 0 when the window is not loaded.
    static int32_t RouterLecteur(int16_t nDevice);

    // Plays stream nFlux (0..4) as a click on its button does, but a failure opens no box: it
    // goes to the trace and the incident list (the caller is a network order).
    void LancerFlux(int16_t nFlux);
    void StopperFlux();

    // The stream-title parser's reading of one tag: false when the tag holds no stream title.
    static bool LireStreamTitle(const QString& sTexte, QString& sArtiste, QString& sTitre);

    QFrame* MyFrameCartoucheVideo = nullptr;
    QLabel* Label3_1 = nullptr;
    std::array<QPushButton*, 5> CommandStream{};
    std::array<QRadioButton*, 5> RadioButtonSelected{};
    QWidget* PictureVuMeterLeft = nullptr;
    QWidget* PictureVuMeterRight = nullptr;
    AutoSizeLabel* LabelCartoucheArtiste = nullptr;
    AutoSizeLabel* LabelCartoucheTitre = nullptr;
    VbSlider* SliderLevelWebRadio = nullptr;
    QWidget* PictureBoutons = nullptr;
    QToolButton* SftButtonStop = nullptr;
    QToolButton* SftButtonPlay = nullptr;
    QToolButton* SftButtonPause = nullptr;
    QToolButton* SftButtonLevel = nullptr;
    QPlainTextEdit* TextCurrentURL = nullptr;
    QPlainTextEdit* TextTags = nullptr;
    Amp3djStream Amp3djWebRadios;

    void CommandStream_Click(int16_t Index);
    void SftButtonStop_Click();
    void SftButtonPlay_Click();
    void SftButtonPause_Click();
    void SftButtonLevel_Click();
    void SliderLevelWebRadio_Scroll();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FrmWebRadios();
    ~FrmWebRadios() override;
    void Form_Load();
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload();
    void lancer(int16_t Index, bool bDepuisReseau);
    // The player on the sixth output; false while that output is not among the devices yet (a
    // start whose audio server or device list comes late).
    bool initialiserLecteur();
    // A stream ordered while its output did not exist yet is opened once it does.
    void sortieAttendue();
    // A failure the operator must see; for a network order, a trace and incident line instead.
    void avertir(const QString& sTexte, const QString& sTag);
    // Shows the stream title of an ICY metadata text ("StreamTitle='...';"): true when it held one.
    bool GestionArtisteTitre(const QString& sTexte);
    void afficherArtisteTitre(const QString& sArtiste, const QString& sTitre);
    void arreter();
    void relacherBoutons();

    void Amp3djWebRadios_StreamConnecting(int16_t nPlayer);
    void Amp3djWebRadios_DownloadPercentage(int16_t nPlayer, int16_t nPercent);
    void Amp3djWebRadios_DownloadBuffering(int16_t nPlayer, int16_t nFinished);
    void Amp3djWebRadios_StreamLoadedFromInetPlaylist(int16_t nPlayer, int32_t nResult, const QString& sUrl);
    void Amp3djWebRadios_StreamLoaded(int16_t nPlayer, int32_t nResult);
    void Amp3djWebRadios_MetaTagChanged(int16_t nPlayer);
    void Amp3djWebRadios_DownloadComplete(int16_t nPlayer);
    void Amp3djWebRadios_SoundStopped(int16_t nPlayer);
    void Amp3djWebRadios_VUMeterValueChange(int16_t nPlayer, int32_t nLeft, int32_t nRight);

    int16_t nPlayer_ = 0;
    int32_t VuMeterLeft = -1;
    int32_t VuMeterRight = -1;
    // The stream being opened was ordered by the network: its failure opens no box.
    bool fluxReseau_ = false;
    // The stream ordered before its output existed (-1 none), and the check for that output.
    int16_t fluxEnAttente_ = -1;
    QTimer attenteSortie_;
};
