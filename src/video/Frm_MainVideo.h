// The video players window: players A (0) and B (1) of its control Amp3djVideo side by side, with
// their transport, progress picture, chrono, captions and VU meters, the crossfade between them
// onto the video screen FrmVideoMixer, and the video bank file that reloads both videos at the
// next run.
//
// Life cycle:
//   not loaded  --Ouvrir()/instance()-->  loaded and shown (Form_Load sets PbBFrmMainVideoOuverte)
//   loaded: the close box and "Fermer" only hide it with the video screen; the players go on
//   Decharger(1) (the program's end) --> Form_QueryUnload writes Status, stops both players,
//   Form_Unload destroys the mixer, saves the bank, unloads the screen, clears the flag.
// Everything runs on the user-interface thread; the control posts its events there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

class Amp3djVideo;
class PictureBox;
class QAction;
class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class FrmVideoMixer;

class Frm_MainVideo : public QWidget {
    Q_OBJECT
public:
    // The window, loaded (and shown by its load step) on first use.
    static Frm_MainVideo* instance();
    static bool existe();
    // Routes both video players to an output device, or neither (the options window's output);
    // nothing to route, 0, while the window is not loaded.
    static int32_t RouterLecteurs(int16_t nDevice);
    // What the players menu and the start-up do: shows a loaded window and its screen again, or
    // loads it.
    static void Ouvrir();
    // Unloads the window as the program's end does (UnloadMode 1).
    static void Decharger(int16_t UnloadMode = 1);

    // A VU-meter bar (range 0..32767, the loaded-cart colours) over the place of Picture inside
    // Frame: its identifier for player::GraphicBars::SetValue. The web radio window makes its
    // bars with it too.
    static int32_t CreateVuMeter(QWidget* Frame, const QWidget* Picture);
    // Shrinks the caption's font step by step (artist 16 then 14, 12, 11, 10, 9, 8; title 24 then
    // 22, 20, 18, 16, 14, 12, 11, 10, 9, 8) until the label fits from its left edge to the right
    // edge of Panel; an empty caption gets the default size back. No event loop runs inside.
    static void AjusterPoliceLabel(QLabel* Label, const QWidget* Panel, bool bTitre);
    // Artist and title from a file's base name (" - ", else "-" or "_" after the first character).
    static void ArtisteTitreDepuisFichier(const QString& sChemin, QString& sArtiste, QString& sTitre);
    // The chrono text for s seconds.
    static QString TexteChrono(int32_t s);

    // The window's player control, routed by the options window while the window is loaded.
    Amp3djVideo* Amp3djVideo_ = nullptr;
    int32_t PbLVideoMixerUniqueId = 0;
    std::array<QString, 2> FichierVideo;
    std::array<int32_t, 2> DureeVideo{};
    std::array<int32_t, 2> ProgressPixelVideo{};
    std::array<int32_t, 2> VuMeterLeft{};
    std::array<int32_t, 2> VuMeterRight{};
    std::vector<uint8_t> EnergieVideo;

    // Controls, by their design names.
    std::array<QFrame*, 2> MyFrameCartoucheVideo{};
    std::array<PictureBox*, 2> PictureBMPCartouche{};
    std::array<QLabel*, 2> LabelCartoucheChrono{};
    std::array<QWidget*, 2> PictureVideoPosition{};
    std::array<QWidget*, 2> PictureVuMeterLeft{};
    std::array<QWidget*, 2> PictureVuMeterRight{};
    std::array<QLabel*, 2> LabelCartoucheArtiste{};
    std::array<QLabel*, 2> LabelCartoucheTitre{};
    std::array<QSlider*, 2> SliderLevel{};
    std::array<QWidget*, 2> PictureBoutons{};
    std::array<QToolButton*, 2> SftButtonStop{};
    std::array<QToolButton*, 2> SftButtonPlay{};
    std::array<QToolButton*, 2> SftButtonPause{};
    std::array<QToolButton*, 2> SftButtonLink{};
    std::array<QToolButton*, 2> SftButtonLevel{};
    std::array<QToolButton*, 2> SftButtonEject{};
    std::array<QString, 2> SftButtonPlayTag;
    std::array<QPushButton*, 2> PushButtonMenu{};
    QFrame* MyFrameMixageVidep = nullptr;
    std::array<QSlider*, 2> SliderMixage{};
    std::array<QPushButton*, 2> CommandMixage{};
    QTimer* TimerPosition = nullptr;
    QMenuBar* MenuBar = nullptr;
    QAction* MnuOSD = nullptr;
    QAction* MnuKeepProportions = nullptr;
    QAction* MnuFermer = nullptr;

    // ---- Procedures and handlers, by their design names ---------------------------------------
    void AfficherSpectre(int16_t p);
    void AfficherChrono(int16_t p, int32_t s);
    void GestionBanques(int16_t nMode);
    void LoadInPlayer(int16_t p);
    void Amp3djVideo_SoundSyncLoaded(int16_t p, int32_t r);
    void Amp3djVideo_SoundDone(int16_t p);
    void Amp3djVideo_SoundStopped(int16_t p);
    void Amp3djVideo_OutputLost(int16_t p);
    void Amp3djVideo_OutputBack(int16_t p);
    void Amp3djVideo_VUMeterValueChange(int16_t p, int16_t nLeft, int16_t nRight);

    void SftButtonPlay_Click(int16_t i);
    void SftButtonPlay_MouseDown(int16_t i);
    void SftButtonPause_Click(int16_t i);
    void SftButtonStop_Click(int16_t i);
    void SftButtonEject_Click(int16_t i);
    void SftButtonLevel_Click(int16_t i);
    void SliderLevel_Scroll(int16_t i);
    void PushButtonMenu_Click(int16_t i);
    void PictureVideoPosition_OLEDragDrop(int16_t i, const QList<QUrl>& urls);
    // The release of a title dragged from the music search window over the preview.
    void PictureVideoPosition_MouseUp(int16_t i, int16_t Button, int16_t Shift, float X, float Y);
    void MnuFermer_Click();
    void MnuOSD_Click() {}
    void MnuKeepProportions_Click();
    void TimerPosition_Timer();
    void SliderMixage_Scroll(int16_t k);
    void CommandMixage_Click(int16_t j);

    void Form_Load();
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload(int& Cancel);
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);

    FrmVideoMixer* EcranVideo() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    Frm_MainVideo();
    ~Frm_MainVideo() override;
    // The players hold the video bank read from its file (or it has none): only then does a save
    // replace that file. The window's load reads it last, after its stages that let events run, so
    // an unload before then (the quit during the start) or after a failed read keeps the file.
    bool banqueLue_ = false;
    void creerControles();
    void creerPlayer(int16_t i);
    // Playing (true) or resting look of player i.
    void Aspect(int16_t i, bool bEnLecture);
    void ChargerVideo(int16_t i, const QString& sChemin, const QString& sTag);
    void MessageChargement(const QString& sChemin);
    // False, with a notice that holds nothing, for a file whose name the video bank file cannot
    // hold: it would come back from it as "?" and be lost at the next start.
    bool NomEnregistrable(const QString& sChemin);
    void AfficherLibelles(int16_t i, const QString& sArtiste, const QString& sTitre);

    std::array<bool, 2> MixageEnCours{};
    bool MixageDepuisCommande = false;

    // A video's file is opened beside the interface thread (ChargerVideo); its player shows it
    // loaded at SoundSyncLoaded. Meanwhile a Play ordered for the player (its button, the
    // crossfade) is kept and acted once the video is loaded; a Stop, an eject or another load
    // withdraws it, and a load that fails says so; the trace tells each.
    std::array<QString, 2> enChargement_;
    std::array<bool, 2> depuisBase_{};
    std::array<bool, 2> jeuGarde_{};
    void RetirerJeuGarde(int16_t i, const QString& sRaison);
    // The video bank's players load one after the other, in the file's order, so that the one it
    // names last is in front: the player loading for the bank (-1 none) and those still to load.
    int16_t joueurBanque_ = -1;
    std::vector<int16_t> banqueEnsuite_;
    void ChargerSuiteBanque();
};

// True while the video players window is loaded.
extern bool PbBFrmMainVideoOuverte;
// The video about to load is a title of the music database (its captions come from its record).
extern bool PbBVideoDepuisBase;
