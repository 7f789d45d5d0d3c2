// The sound editor window: a thin window over the sound-editor layer (ActiveSoundEditor1), whose
// waveform view draws the sound over the rectangle of PictureTravailSpectre. The window holds the
// edit lock and the busy flags through which the layer's long operations tell the rest of the
// editor what runs, the progress bar, the transport, the ranges that every edit command uses, the
// scrolling strip under the waveform, the waveform's mouse actions and the markers.
//
// Busy flags (all false at start; each long operation sets its flag at its started event and
// clears it at its done event, and the window locks its menus and toolbar with the negation):
//
//   PbBEditeurChargementEnCours  SoundLoadingStarted .......... SoundLoadingDone
//   PbBEditeurAnalyseEnCours     WaveAnalysisStart, AppendAutomationStarted, the reload ... WaveAnalysisDone
//   PbBEditeurEditionEnCours     SoundEditStarted ............. SoundEditDone (also on an empty sound),
//                                                               a loading done, the unload
//   PbBEditeurCoupeEnCours       a range delete accepted ...... the reload; SoundEditDone or a loading
//                                                               done when no reload follows
//   PbBEditeurUndoEnCours        the undo command ............. the same as the delete's flag
//   PbBEditeurConversionEnCours, PbBEditeurJonctionEnCours, PbBEditeurUploadEnCours: their
//                                started and done events
//   PbBEditeurLectureEnCours, PbBEditeurPause: the playback events, the transport and the done
//                                events
//
// The commands that wait for their edit (undo, delete, the quick operations' second zone) wait
// with the window's events running and a short sleep between passes, and give up when the window
// is asked to unload or the program quits.
//
// The layer raises its events queued on the UI thread; everything here runs on the UI thread.
// The window is one instance, reached through instance(); PbBFrmMainEditorOuverte follows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/soundeditor/ActiveSoundEditor.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

// ---- Shared state of the editor -----------------------------------------------------------------
extern bool PbBFrmMainEditorOuverte;
extern bool PbBEditeurChargementEnCours;
extern bool PbBEditeurAnalyseEnCours;
extern bool PbBEditeurConversionEnCours;
extern bool PbBEditeurJonctionEnCours;
extern bool PbBEditeurUploadEnCours;
extern bool PbBEditeurEditionEnCours;
extern bool PbBEditeurExportEnCours;
extern bool PbBEditeurCoupeEnCours;
extern bool PbBEditeurUndoEnCours;
extern bool PbBEditeurLectureEnCours;
extern bool PbBEditeurPause;
extern bool PbBEditeurDialogueOuvert;
// Kept for the layer's open-file dialog for the whole run; the program never reads it.
extern int16_t PbSDernierDossierEditeur;

// The label of an edit command number in the trace ("Unknow command: n" outside 0..21).
QString LibellesCommandesEdition(int32_t nCommande);

// One export format of the editor: its label and patterns in the save dialog's filter, the
// format code given to the layer, the file extension (point included), and whether the rate
// and channels come from the options (false: 0 and 0, the sound's own).
struct TypeFormatExportEditeur {
    const char* Nom;
    int32_t CodeFormat;
    const char* Extension;
    const char* Motifs;
    bool TauxDesOptions;
};
// The eight formats, in the order of the save dialog's filter (index 1..8) and of the options'
// format list (0..7).
extern const std::array<TypeFormatExportEditeur, 8> FormatsExportEditeur;
// The save dialog's filter: "wav|*.wav;*.wave|mp3|*.mp3|...".
QString FiltreFormatsExportEditeur();

// The scrolling strip: a picture box with a persistent image that DrawScrollingWaveform renders
// into; its mouse goes to the window's strip handlers.
class PictureBoxDefilement : public QWidget {
    Q_OBJECT
public:
    explicit PictureBoxDefilement(QWidget* parent = nullptr);
    QImage& Image() { return image_; }
    // Clears the persistent image to the black background and repaints.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage image_;
};

class Frm_Main_Editor : public QWidget {
    Q_OBJECT
public:
    // Loads the window (Form_Load) on first use; nullptr when its initialisation failed.
    static Frm_Main_Editor* instance();
    static bool existe();
    // Unloads the window (Form_Unload) unless a wait of the window runs; then the unload happens
    // when that wait ends.
    static void Decharger();

    // ---- Frame services --------------------------------------------------------------------------
    bool InitGeneral();
    void LockEdition(bool enabled);
    void RAZAffichage();
    void GestionProgressBar(float value);

    // ---- Transport -------------------------------------------------------------------------------
    void BtnEcouteClick(int16_t NoBtn);
    // The same for the program's own calls (the end of playback, the stop before a new load):
    // the repeat guard is for the user's presses and lets these through.
    void BtnEcouteClickProgramme(int16_t NoBtn);

    // ---- Ranges and strip ------------------------------------------------------------------------
    void GetSelectedRange(int32_t& begin, int32_t& end);
    bool GetSelectionRange(const QString& sTag);
    bool GetDisplayRange(const QString& sTag);
    void DrawScrollingWaveform();

    // ---- Markers ---------------------------------------------------------------------------------
    void DetermineMinMaxMoveMarqueur(int16_t nIdLigne, int32_t nPosition);

    // ---- Controls (design names) -----------------------------------------------------------------
    ActiveSoundEditor* ActiveSoundEditor1 = nullptr;  // owned by the window (its QObject parent)
    QMenuBar* BarreMenus = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* MnuEcouteMain = nullptr;
    QMenu* mnuZodid = nullptr;
    QMenu* mnuEffects = nullptr;
    QMenu* mnuZoom = nullptr;
    QMenu* MnuMarqueurs = nullptr;
    std::array<QAction*, 3> MnuFileImport{};
    std::array<QAction*, 2> mnuFileExport{};
    QAction* mnuFileExit = nullptr;
    QAction* mnuZodidWaveformOptions = nullptr;
    QAction* mnuEditUndo = nullptr;
    QAction* mnuEditCut = nullptr;
    QAction* mnuEditCopy = nullptr;
    QAction* mnuEditPaste = nullptr;
    QAction* mnuEditPasteInsert = nullptr;
    QAction* mnuEditPasteMix = nullptr;
    QAction* mnuEditDeleteSel = nullptr;
    QAction* mnuEditReduceToSel = nullptr;
    QAction* mnuEditSelectAll = nullptr;
    QAction* mnuEditRemoveSel = nullptr;
    std::array<QAction*, 4> MnuEcoute{};
    QAction* mnuZodidInsertSilence = nullptr;
    QAction* mnuZodidRemoveSilence = nullptr;
    QAction* mnuZodidApplyBackground = nullptr;
    QAction* mnuZodidAppendSound = nullptr;
    QAction* mnuZodidInsertSound = nullptr;
    QAction* mnuZodidMixSound = nullptr;
    QAction* mnuZodidOverwriteSound = nullptr;
    QMenu* mnuEffectsCustomDSPs = nullptr;
    QMenu* mnuEffectsVST = nullptr;
    QAction* mnuZoomToSelection = nullptr;
    QAction* mnuZoomToFullWaveform = nullptr;
    QAction* mnuZoomIn = nullptr;
    QAction* mnuZoomOut = nullptr;
    QAction* MnuMarqueursAdd = nullptr;
    QAction* MnuMarqueursDel = nullptr;
    std::array<QAction*, 1> MnuMarqueursDelSon{};

    QWidget* PictureTravailSpectre = nullptr;
    PictureBoxDefilement* PictureWaveformScroll = nullptr;
    QSlider* Slider1 = nullptr;
    std::array<QFrame*, 2> ShapeProgression{};
    QWidget* StatusBarMain = nullptr;
    std::array<QLabel*, 6> StatusBarPanels{};  // panels 1..5 (index 0 unused)
    QLabel* LabelDuration = nullptr;
    QLabel* LabelPosition = nullptr;
    QGroupBox* MyFramePositions = nullptr;
    QLabel* LabelSelectionBegin = nullptr;
    QLabel* LabelSelectionEnd = nullptr;
    QLabel* LabelSelectionDuration = nullptr;
    QLabel* LabelRangeBegin = nullptr;
    QLabel* LabelRangeEnd = nullptr;
    QLabel* LabelRangeDuration = nullptr;
    QGroupBox* MyFrameMarqueurs = nullptr;
    std::array<QListWidget*, 2> ListeMarqueurs{};
    std::array<QToolButton*, 4> PushButtonMenu{};
    std::array<QFrame*, 4> Line{};
    QWidget* PicturePointeursZodidBar = nullptr;
    std::array<QToolButton*, 4> SftButtonMagneto{};
    std::array<QToolButton*, 12> ImageMenu{};
    std::array<QToolButton*, 6> ImageOperation{};
    QLineEdit* TexteLngSilence = nullptr;
    QComboBox* ComboTrim = nullptr;
    QLineEdit* TexteTargetDuration = nullptr;
    QTimer* TimerHighRes = nullptr;
    QTimer* TimerPlaybackPos = nullptr;
    QTimer* TimerMenuEnabler = nullptr;
    QTimer* TimerReload = nullptr;

    // The state panel text (panel n, 1..5).
    void SetPanel(int n, const QString& texte);
    QString Panel(int n) const;
    // The window's caption, title of its message boxes.
    QString Caption() const { return windowTitle(); }

    // ---- Public variables --------------------------------------------------------------------------
    int32_t PbLdDspReverbInternal = 0;
    int32_t PbLdDspBalanceInternal = 0;
    int32_t PbLdDspReverbExternal = 0;
    int32_t PbLdDspBalanceExternal = 0;
    int32_t PbLdDspBassBoostExternal = 0;
    int32_t PbLdVstKarmaFxEq = 0;
    int32_t PbLdVstFromFile = 0;

    // ---- DSPs and plug-ins (menus "DSPs" and "VST") ------------------------------------------------
    void mnuEffectsApplyReverbInternal_Click();
    void mnuEffectsApplyReverbExternal_Click();
    void mnuEffectsApplyBalanceInternal_Click();
    void mnuEffectsApplyBalanceExternal_Click();
    void mnuEffectsApplyBassBoostExternal_Click();
    void mnuEffectsApplyKarmaFxEq_Click();
    void mnuEffectsApplyVstFromDisk_Click();
    // The parameter records handed to the outside balance and bass boost (shared with the layer).
    std::shared_ptr<soundeditor::DspBalanceParameters> PvIDspBalanceExternalPercentage =
        std::make_shared<soundeditor::DspBalanceParameters>();
    std::shared_ptr<soundeditor::DspBassBoostParameters> PvTDspBassBoostParameters =
        std::make_shared<soundeditor::DspBassBoostParameters>();
    // The choice among the installed plug-ins ("Charger un effet VST"): the plug-in's URI, "" when
    // cancelled. Tests answer it with a hook (an empty function shows the dialog again).
    using ChoixPlugInHook = std::function<QString(const std::vector<std::pair<QString, QString>>& plugIns)>;
    static void SetChoixPlugInHook(ChoixPlugInHook hook);
    QString ChoisirPlugInVst(const QString& sTitre);

    // ---- Window-level variables ----------------------------------------------------------------------
    int32_t PvLSelectionExiste = 0;
    int32_t PvLSelectionDebut = 0;
    int32_t PvLSelectionFin = 0;
    int32_t PvLSelectionEditionExiste = 0;
    int32_t PvLSelectionEditionDebut = 0;
    int32_t PvLSelectionEditionFin = 0;
    int32_t PvLAffichageDebut = 0;
    int32_t PvLAffichageFin = 0;
    int32_t PvLZoomDebut = 0;
    int32_t PvLZoomFin = 0;
    int16_t PvIZoomVertical = 100;
    int32_t PvLPositionCurseur = 0;
    int32_t PvLPositionLecture = 0;
    int32_t PvLDureeDefilement = 10000;
    int32_t PvLScrollDebut = 0;
    int32_t PvLScrollFin = 0;
    int32_t PvLScrollSourisX = 0;
    bool PvBPauseParScroll = false;
    int16_t PvIMarqueurSelectionne = -1;
    int16_t PvIidLigneMarqueur = -1;
    int16_t PvINoMarqueurDeplace = -1;
    bool PvBDebutMarqueurDeplace = false;
    bool PvBEditionMarqueur = false;
    float PvSgPourcentageProgression = 0.0f;

    // ---- Event handlers ------------------------------------------------------------------------------
    void Form_Load();
    void Form_Resize();
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload();
    void SftButtonMagneto_Click(int16_t Index);
    void MnuEcoute_Click(int16_t Index);
    void MnuMarqueursAdd_Click();
    void MnuMarqueursDel_Click();
    void MnuMarqueursDelSon_Click(int16_t Index);
    void ListeMarqueurs_Click(int16_t Index);
    void ImageMenu_Click(int16_t Index);
    void TimerHighRes_Timer();
    void TimerReload_Timer();
    void TimerPlaybackPos_Timer();

    void ActiveSoundEditor1_SoundLoadingStarted();
    void ActiveSoundEditor1_SoundLoadingPerc(int16_t nPourcentage);
    void ActiveSoundEditor1_SoundLoadingDone(int32_t nResultat);
    void ActiveSoundEditor1_AppendAutomationStarted();
    void ActiveSoundEditor1_AppendAutomationTotalPerc(int16_t nPourcentage);
    void ActiveSoundEditor1_AppendAutomationDone(int32_t nInutilise);
    void ActiveSoundEditor1_ConvertSoundFileStarted(int32_t nInutilise);
    void ActiveSoundEditor1_ConvertSoundFileDone(int32_t nInutilise1, int32_t nInutilise2);
    void ActiveSoundEditor1_SoundsJoinStarted();
    void ActiveSoundEditor1_SoundsJoinDone(int32_t nInutilise);
    void ActiveSoundEditor1_SoundUploadStarted();
    void ActiveSoundEditor1_SoundUploadDone(int32_t nInutilise);
    void ActiveSoundEditor1_SoundEditStarted(int32_t nCommande);
    void ActiveSoundEditor1_SoundEditPerc(int32_t nInutilise, int16_t nPourcentage);
    void ActiveSoundEditor1_SoundEditDone(int32_t nCommande, int32_t nResultat);
    void ActiveSoundEditor1_WaveAnalysisStart();
    void ActiveSoundEditor1_WaveAnalysisDone(int32_t nValeur1,
                                             int32_t nValeur2,
                                             int32_t nValeur3,
                                             int32_t nValeur4);
    void ActiveSoundEditor1_WaveAnalyzerDisplayRangeChange(int32_t nDebut, int32_t nFin);
    void ActiveSoundEditor1_SoundPlaybackPlaying();
    void ActiveSoundEditor1_SoundPlaybackPaused();
    void ActiveSoundEditor1_SoundPlaybackDone();
    void ActiveSoundEditor1_SoundPlaybackStopped();
    void ActiveSoundEditor1_StripStopEvent();
    void ActiveSoundEditor1_WaveAnalyzerMouseNotification(int32_t nAction,
                                                          int32_t nTouches,
                                                          int32_t nValeur1,
                                                          int32_t nValeur2,
                                                          int32_t nValeur3,
                                                          int32_t nPosition);
    void ActiveSoundEditor1_WaveAnalyzerLineMoveBegin(int16_t nLigne, int32_t nPosition);
    void ActiveSoundEditor1_WaveAnalyzerLineMoving(int16_t nLigne, int32_t nPosition, int32_t nEtat);
    void ActiveSoundEditor1_WaveAnalyzerLineMoveEnd(int16_t nLigne, int32_t nPosition);
    void ActiveSoundEditor1_WaveAnalyzerSelectionChange(int32_t nExiste, int32_t nDebut, int32_t nFin);

    // Waits, with the window's events running, until the condition no longer holds; ends early at
    // shutdown and when the window is asked to unload (false then). The window is not destroyed
    // while a wait runs.
    template <class F>
    bool AttendreTantQue(F&& condition);
    // True while the layer edits or analyses the sound, or while the reload that analyses it again
    // after a load or an edit is armed (TimerReload): the sound is not ready to play or edit yet,
    // though the edit's flag and the lock may already be cleared.
    bool EditeurOccupe() const;
    // True once an edit done after the count nAvant (PvIEditionsTerminees) has come and its
    // reload has run: what a command that waits for its edit waits for (AttendreFinEdition).
    bool EditionTerminee(int nAvant) const;

    // The control's time text of a position (the selection labels).
    QString TexteTemps(int32_t nPosition) const;

    // ---- Export and quit (Frm_Main_Editor_Export.cpp) -------------------------------------------------
    // Exports the whole sound (0) or the selection (1) to a file the user chooses; returns once
    // the export has ended or been given up. PvBExportReussi tells whether the file was written.
    void mnuFileExport_Click(int16_t Index);
    void mnuFileExit_Click();
    void ActiveSoundEditor1_SoundExportStarted();
    void ActiveSoundEditor1_SoundExportPerc(int32_t nPercentage);
    void ActiveSoundEditor1_SoundExportDone(int32_t nResult);
    // The ACM codec and format list indexes (the codec dialog writes them).
    int16_t PbIACMCodec = 0;
    int16_t PbIACMCodecFormat = 0;
    // The export wait gives up after this long without a progress event.
    static constexpr int64_t kAttenteExportMs = 20000;
    bool PvBExportReussi = false;
    // The done event of the running export came, with its result.
    bool PvBExportTermine = false;
    int32_t PvLResultatExport = 0;
    // Clock time of the export's start or last progress event.
    int64_t PvCyProgresExport = 0;

    // ---- Opening a record, cue points, keys, view, menus and layout (their own files) -----------------
    // The opening of a cart ("C") or a playlist slot ("L") by its caller: the window loaded, shown
    // modeless in front of the main window, captioned, then the record's sound loaded.
    static void OuvrirEnregistrement(const QString& sOrigine, int16_t nCartouche, const QString& sLegende);
    void ChargerSonDansEditeur(const QString& OrigineCartouche, int16_t NoCart);
    void MnuFileImport_Click(int16_t Index);
    void PushButtonMenu_Click(int16_t Index);
    void PushButtonMenu_DropDown(int16_t Index);
    void Form_KeyDown(int16_t& KeyCode, int16_t& Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t& Shift);
    void ActiveSoundEditor1_WaveAnalysisPerc(int16_t nPourcentage);
    void mnuZoomIn_Click();
    void mnuZoomOut_Click();
    void mnuZoomToFullWaveform_Click();
    void mnuZoomToSelection_Click();
    void mnuEditSelectAll_Click();
    void mnuEditRemoveSel_Click();
    void Slider1_Scroll();
    void PictureWaveformScroll_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void PictureWaveformScroll_MouseMove(int16_t Button, int16_t Shift, float X, float Y);
    void PictureWaveformScroll_MouseUp(int16_t Button, int16_t Shift, float X, float Y);
    void TimerMenuEnabler_Timer();
    void mnuZodidWaveformOptions_Click();

    // ---- Clipboard and sound-file insertion (their own files) ------------------------------------------
    void EditorSoundCopy();
    void EditorSoundCut();
    void EditorSoundPaste();
    // InsertPosition -1: the selection's begin.
    void EditorSoundPasteInsert(int32_t InsertPosition);
    void mnuEditCopy_Click();
    void mnuEditCut_Click();
    void mnuEditPaste_Click();
    void mnuEditPasteInsert_Click();
    void mnuEditPasteMix_Click();
    void mnuZodidAppendSound_Click();
    void mnuZodidInsertSound_Click();
    void mnuZodidMixSound_Click();
    void mnuZodidOverwriteSound_Click();
    void mnuZodidApplyBackground_Click();
    // The background command once its dialog has closed: the file (empty: cancelled), whether it
    // repeats over the range, its volume in percent.
    void AppliquerFondSonore(const QString& sFichier, bool bBoucle, int16_t iVolume);
    // Result of the last loading done (1 loaded, 0 failed; -1 before it came).
    int32_t PvLResultatChargement = -1;
    // Loads ended so far (a load may end before its start is handled, as an analysis may).
    int PvIChargementsTermines = 0;

    // ---- Edits, silences, quick operations and effects ------------------------------------------------
    // Each command with a dialog is its menu handler (shows the dialog, reads its answer) and the
    // function beside it that takes the dialog's values and asks the layer for the edit.
    void mnuEditUndo_Click();
    void mnuEditDeleteSel_Click();
    void mnuEditReduceToSel_Click();
    void mnuZodidInsertSilence_Click();
    void InsererSilence(int32_t nLongueur);
    void mnuZodidRemoveSilence_Click();
    // dSeuilDb 0 or below; the three portions "Début", "Milieu", "Fin".
    void RetirerSilences(double dSeuilDb, int32_t nLongueurMin, bool bDebut, bool bMilieu, bool bFin);
    void ImageOperation_Click(int16_t Index);

    void mnuEffectsApplyFlatVolume_Click();
    void AppliquerAmplification(int32_t nCanaux, float fNiveau);
    void mnuEffectsApplySlidingVolume_Click();
    void AppliquerFondu(int32_t nCanaux, float fInitial, float fFinal);
    void mnuEffectsApplyWaveReverb_Click();
    void AppliquerReverbDirectX(float fInGain, float fReverbMix, float fReverbTime, float fHighFreqRTRatio);
    void mnuEffectsApplyEqualizer_Click();
    void AppliquerEqualiseur();
    void mnuEffectsApplyTempoChange_Click();
    void AppliquerTempo(float fPourcentage);
    void mnuEffectsApplyRateChange_Click();
    void AppliquerVitesse(float fPourcentage);
    void mnuEffectsApplyPitchChange_Click();
    void AppliquerPitch(float fDemiTons);
    void mnuEffectsApplyReverse_Click();
    void mnuEffectsApplyLowPass_Click();
    void mnuEffectsApplyHighPass_Click();
    void mnuEffectsApplyBandPass_Click();
    void mnuEffectsApplyStopBand_Click();
    void ApplyFilter(int32_t nTypeFiltre);
    // The dialog's texts as typed: a text that is not a number applies nothing.
    void AppliquerFiltre(int32_t nNom,
                         int32_t nType,
                         const QString& sFrequence1,
                         const QString& sFrequence2,
                         const QString& sGain,
                         const QString& sLargeur);
    void mnuEffectsApplyNormalizationToHighestPeak_Click();
    void mnuEffectsApplyNormalizationToTargetLevel_Click();
    void AppliquerNormalisationNiveau(const QString& sCible,
                                      const QString& sDessous,
                                      const QString& sDessus,
                                      int32_t bRetirerDC);
    void mnuEffectsApplyDCOffsetRemoval_Click();
    void mnuEffectsApplyDeClick_Click();
    void AppliquerDeClick(int32_t nSensibilite, int32_t nSensibiliteGroupe, int32_t nRestaurerPitch);
    void mnuEffectsApplyDelHiss_Click();
    void AppliquerDeHiss(int32_t nFenetre,
                         int32_t nTaille,
                         int32_t nGainBruit,
                         int32_t nLissage,
                         float fAttaque);
    void mnuEffectsApplyVocalRemoval_Click();
    void AppliquerSuppressionVoix(int16_t nAttenuation, int16_t nGain, int32_t nCoupure);

    // The effect items of the menu "Effet&s" (design names).
    QAction* mnuEffectsApplyFlatVolume = nullptr;
    QAction* mnuEffectsApplySlidingVolume = nullptr;
    QAction* mnuEffectsApplyWaveReverb = nullptr;
    QAction* mnuEffectsApplyEqualizer = nullptr;
    QAction* mnuEffectsApplyTempoChange = nullptr;
    QAction* mnuEffectsApplyRateChange = nullptr;
    QAction* mnuEffectsApplyPitchChange = nullptr;
    QAction* mnuEffectsApplyReverse = nullptr;
    QAction* mnuEffectsApplyLowPass = nullptr;
    QAction* mnuEffectsApplyHighPass = nullptr;
    QAction* mnuEffectsApplyBandPass = nullptr;
    QAction* mnuEffectsApplyStopBand = nullptr;
    QAction* mnuEffectsApplyNormalizationToHighestPeak = nullptr;
    QAction* mnuEffectsApplyNormalizationToTargetLevel = nullptr;
    QAction* mnuEffectsApplyDCOffsetRemoval = nullptr;
    QAction* mnuEffectsApplyDeClick = nullptr;
    QAction* mnuEffectsApplyDelHiss = nullptr;
    QAction* mnuEffectsApplyVocalRemoval = nullptr;

    // Result of the last edit done (1 success, 0 failure; -1 before any), and the count of edits
    // done: a command that waits for its edit learns from them how it ended.
    int32_t PvLResultatDerniereEdition = -1;
    int PvIEditionsTerminees = 0;
    int32_t PvLSelectionUndoExiste = 0;
    int32_t PvLSelectionUndoDebut = 0;
    int32_t PvLSelectionUndoFin = 0;

    // The caption of the record whose sound the window shows ("Editeur" before the first).
    QString PvSLegendeSon = QStringLiteral("Editeur");
    int64_t PvCyDernierProgresAnalyse = 0;
    int16_t PvIDernierPourcentageTrace = 0;
    bool PvBZoomDemande = false;
    bool PvBInsertionSilenceEnAttente = false;
    int32_t PvLInsertionSilenceDebut = 0;
    int32_t PvLInsertionSilenceFin = 0;
    // The sound-card input reminder has been shown (once a run).
    bool PvBRappelEntreeAffiche = false;
    // Time of the last key that passed the key guard.
    int64_t TempsDerniereTouche = 0;
    // Analyses ended so far: the please-wait window shown by an analysis start lets the layer's
    // next events run, and that analysis may end before its start is handled.
    int PvIAnalysesTerminees = 0;
    // The window's first layout is made (the view is made over the area after it).
    bool PvBControlesDisposes = false;
    // The key event a text box was given, until the event loop runs again.
    const QEvent* PvToucheVue = nullptr;
    int PvTypeToucheVue = 0;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    explicit Frm_Main_Editor(QWidget* parent = nullptr);
    ~Frm_Main_Editor() override;
    void ConstruireControles();
    void ConstruireMenus();
    // Connects the cue-point buttons, the key preview, the view's commands and the menu timer.
    void ConstruireCommandes();
    // The effect commands' items of the menu "Effet&s".
    void ConstruireEffets();
    // The export and quit items and the layer's export events.
    void ConstruireExport();
    // Writes the layer's encoder settings for row nLigne (0..7) of FormatsExportEditeur; the
    // rate and channels become 0 for the formats that keep the sound's own.
    void ReglagesExport(size_t nLigne, int32_t& lTaux, int32_t& lCanaux);
    // True when the path names the loaded sound's file or a file of a cart, a playlist slot or
    // a video cart (the same file, whatever the path that names it).
    bool FichierProtege(const QString& sChemin) const;
    // Connects the items of the menus "DSPs" and "VST" to their commands.
    void ConstruireEffetsPlugIns();
    // The clipboard's and the file insertion's menu items.
    void ConstruirePressePapiers();
    void ConstruireInsertion();
    // The open-file dialog of the insertion commands ("" when cancelled).
    QString ChoisirFichierSon();
    // Sets the loading mode and loads the file in it; "*" once the layer took it.
    void ChargerFichierCombine(int32_t nMode, const QString& sFichier, const QString& sTag);
    // The toolbar's new-file image: the sound closed, the display and the panels reset.
    void NouveauFichier();
    // Connects the edit, silence and quick-operation commands.
    void ConstruireEdition();
    // Waits until an edit done after the count nAvant has come and its reload has run; false when
    // the wait was given up (unload, shutdown).
    bool AttendreFinEdition(int nAvant);
    // The silence cut of the zones at the start and at the end of the sound, the end zone taken
    // from the sound the first cut left; false when a request was refused (reported) or the wait
    // was given up.
    bool RetirerSilencesAuxBords(bool bDebut,
                                 bool bFin,
                                 int16_t nAmplitude,
                                 int32_t nLongueurMin,
                                 const QString& sTag);
    void ConnecterComposant();
    void DisposerControles();
    bool AttenteUnPas();
    // A progress event: the bar and the state panel, unless the whole percentage is already drawn.
    void AfficherProgression(int16_t nPourcentage, const QString& sEtat);
    void Detruire();

    // Time at which the last transport call that passed the repeat guard ended.
    int64_t PvCyDernierAppelTransport = 0;
    bool PvBTransportAppele = false;  // no call has passed the guard yet: the first always passes
    // Transport calls made by the program itself (end of playback, a new load) pass the guard.
    bool PvBAppelTransportProgramme = false;
    int PvIAttentesEnCours = 0;
    bool PvBDechargementDemande = false;
};

template <class F>
bool Frm_Main_Editor::AttendreTantQue(F&& condition)
{
    ++PvIAttentesEnCours;
    bool fini = true;
    while (condition()) {
        if (!AttenteUnPas()) {
            fini = false;
            break;
        }
    }
    --PvIAttentesEnCours;
    if (PvIAttentesEnCours == 0 && PvBDechargementDemande)
        Detruire();
    return fini;
}
