// The options window: the program's configuration store and its options dialog at once.
//
// It is loaded hidden once, early in the start-up (the first reference loads it), reads the whole
// settings file KX7_Trelvin.ini into its controls stage by stage (Form_Load), and then stays
// loaded and hidden for the whole run: the other subsystems read its controls live as the running
// configuration, and the main window's Options menu item shows and hides it. SaveSettings writes
// the controls back, key by key, in a fixed order. At the end of the run Unload asks whether to
// save changed options, and may cancel the shutdown.
//
// Setting a control from code runs its handler as a change by the user would, so the loading
// itself binds the UDP input lines, arms the GPIO driver start, connects the console, opens the
// serial lines and starts MIDI through the handlers of those controls. A handler that only marks
// the options modified sets PbBSetupModifie; the end of the loading and a successful save clear it.
//
// Everything runs on the user-interface thread. Handlers report their own failures through
// Lib_Public::TraiterErreur under the tag "FrmSetup:<handler>" and go on with their next step.
//
// The procedures of the network and device subsystems that live on this window
// (CommandRAMICartII_Click, InitPortCOM, InitP8R8, CommandMIDI_Click) are defined in those
// subsystems' folders.
#pragma once

#include <array>
#include <cstdint>

#include <QSize>
#include <QTimer>
#include <QWidget>

#include "common/Lib_Public.h"
#include "platform/gpio/CarteGpio.h"
#include "settings/VbControls.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTcpSocket;
class QUdpSocket;

namespace FrmSetupInterne {
class Ecrivain;
}

class FrmSetup : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden), as the rest of the program expects.
    static FrmSetup* instance();
    // True when the window exists (loaded or loading); never loads it.
    static bool Charge();
    // Unloads the window as the end of the run does (save question included). False when the
    // user cancelled the question: the window then stays loaded and PbBAnnulerFermeture is set.
    static bool Unload();

    // The settings file: DossierSettings + "KX7_Trelvin/KX7_Trelvin.ini"; empty while no settings
    // folder is known (nothing is then read nor written).
    static QString FichierSettings();

    // Tests give the screen size (pixels) the defaults are chosen from; an empty size goes back to
    // the primary screen.
    static void SetTailleEcran(const QSize& pixels);

    // Trace lines waiting for the log file while the window is loaded: the trace log's buffer,
    // held by the trace routines and emptied as this window is made and unmade.
    ListeLignes& ListeLog = Lib_Public::TamponLog();

    // ---- Life cycle ------------------------------------------------------------------------
    void Form_Load();
    void Form_Resize();
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift);
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    void Form_Unload(int& Cancel);
    void CommandFermer_Click();
    void MnuFermer_Click();
    void CommandSave_Click();
    void MnuSave_Click();
    // Writes every option to the settings file; true when every key was written. A failed
    // write is told to the user and leaves the options marked modified.
    bool SaveSettings();

    QPushButton* CommandFermer = nullptr;
    QPushButton* CommandSave = nullptr;
    QAction* MnuSave = nullptr;
    QAction* MnuFermer = nullptr;
    QAction* Mnu01ImportBanquesRavelon = nullptr;
    // "Importer les banques du Ravelon Veltaro...": the bank names and the carts of the 40 banks
    // of the sibling cart machine, from its files and the music database (FrmSetup_Ravelon.cpp).
    void Mnu01ImportBanquesRavelon_Click();
    QTabWidget* SftTabsSetup = nullptr;

    // ---- Keyboard shortcuts, web streams, export format --------------------------------------
    std::array<VbCheckBox*, 64> CheckCtrl{};
    std::array<VbCheckBox*, 64> CheckAlt{};
    std::array<VbCheckBox*, 64> CheckShift{};
    std::array<VbComboBox*, 64> ComboClavier{};
    std::array<QLineEdit*, 5> TexteStreamTitre{};
    std::array<QLineEdit*, 5> TexteStreamAdresse{};
    VbComboBox* ComboExportFormats = nullptr;
    QRadioButton* Option11025 = nullptr;
    QRadioButton* Option22050 = nullptr;
    QRadioButton* Option44100 = nullptr;
    QRadioButton* Option48000 = nullptr;
    QRadioButton* OptionMono = nullptr;
    QRadioButton* OptionStereo = nullptr;
    QRadioButton* Option8bits = nullptr;
    QRadioButton* Option16bits = nullptr;
    QRadioButton* Option32Bits = nullptr;
    QRadioButton* Option32BitsFloat = nullptr;

    void CheckCtrl_Click(int Index);
    void CheckAlt_Click(int Index);
    void CheckShift_Click(int Index);
    void ComboClavier_Click(int Index);
    void TexteStreamTitre_Change(int Index);
    void TexteStreamAdresse_Change(int Index);
    void ComboExportFormats_Click();
    void Option11025_Click();
    void Option22050_Click();
    void Option44100_Click();
    void Option48000_Click();
    void OptionMono_Click();
    void OptionStereo_Click();
    void Option8bits_Click();
    void Option16bits_Click();
    void Option32Bits_Click();
    void Option32BitsFloat_Click();

    // ---- Display and column options ----------------------------------------------------------
    VbComboBox* ComboNbCartouches = nullptr;
    VbComboBox* ComboTaillePolice = nullptr;
    std::array<VbCheckBox*, 13> CheckColonnes{};
    std::array<VbComboBox*, 3> ComboClickBtnNoCartouche{};
    std::array<VbCheckBox*, 4> CheckColonneVisible{};
    std::array<VbCheckBox*, 4> CheckColonneConvertirSons{};
    std::array<VbCheckBox*, 4> CheckColonneGenererGraphique{};
    std::array<VbCheckBox*, 4> CheckColonneAfficherDegrade{};
    std::array<VbComboBox*, 4> ComboDegrade{};
    std::array<VbCheckBox*, 4> CheckColonneCorvaneONAIR{};
    std::array<VbCheckBox*, 4> CheckColonneTitrageRDS{};
    // Exclusivity matrix: element j of CheckExcluColX lies in the frame of column j; ticked, a
    // start in column j stops the playing carts of column X.
    std::array<VbCheckBox*, 4> CheckExcluColA{};
    std::array<VbCheckBox*, 4> CheckExcluColB{};
    std::array<VbCheckBox*, 4> CheckExcluColC{};
    std::array<VbCheckBox*, 4> CheckExcluColD{};

    void ComboNbCartouches_Click();
    void CheckColonnes_Click(int Index);
    void ComboTaillePolice_Click();
    void CheckColonneVisible_Click(int Index);
    void CheckColonneAfficherDegrade_Click(int Index);
    void ComboDegrade_Click(int Index);
    void ComboClickBtnNoCartouche_Click(int Index);
    void CheckColonneConvertirSons_Click(int Index);
    void CheckColonneGenererGraphique_Click(int Index);
    void CheckColonneCorvaneONAIR_Click(int Index);
    void CheckColonneTitrageRDS_Click(int Index);
    void CheckExcluColA_Click(int Index);
    void CheckExcluColB_Click(int Index);
    void CheckExcluColC_Click(int Index);
    void CheckExcluColD_Click(int Index);

    // ---- Colour table (TableCouleurs) ---------------------------------------------------------
    std::array<ColorPicker*, 42> ColorPickerTexte{};
    std::array<ColorPicker*, 42> ColorPickerFond{};
    std::array<QLabel*, 42> LabelCouleur{};  // row label of each slot
    std::array<QPushButton*, 3> CommandRAZCouleurs{};

    void ColorPickerTexte_ColorChanged(int Index);
    void ColorPickerFond_ColorChanged(int Index);
    void CommandRAZCouleurs_Click(int Index);

    // ---- Network and devices -----------------------------------------------------------------
    std::array<QLineEdit*, 2> TexteComputerNameAdresse{};
    std::array<QLineEdit*, 4> TexteUDPIPCible{};
    std::array<QLineEdit*, 4> TexteUDPPortCible{};
    std::array<QLineEdit*, 4> TexteUDPDonneeEnvoyees{};
    std::array<VbCheckBox*, 4> CheckReseauOut{};
    std::array<QPushButton*, 4> BtnUDPSend{};
    std::array<QLineEdit*, 4> TexteUDPIPSource{};
    std::array<QLineEdit*, 4> TexteUDPPortSource{};
    std::array<QLineEdit*, 4> TexteUDPDonneeRecues{};
    std::array<VbCheckBox*, 4> CheckReseau{};
    // Per input line, the senders allowed ("," between addresses; empty: any sender).
    std::array<QLineEdit*, 4> TexteUDPAutorises{};
    // Hand-over labels of the UDP input lines 0..3 (4 and 5 unused); their Change is the parser.
    std::array<StateLabel*, 6> LabelDataArrivalUDP{};
    QLineEdit* TextTest = nullptr;
    QPushButton* CommandTest = nullptr;
    QLineEdit* TexteDossierCorvaneONAIR = nullptr;
    QPushButton* CommandDossierCorvaneONAIR = nullptr;
    std::array<QLineEdit*, 2> TexteCorvaneONAIRAdresse{};
    std::array<QLineEdit*, 2> TexteCorvaneONAIRPort{};

    std::array<QLineEdit*, 2> TexteRAMICartII{};
    std::array<VbCheckBox*, 1> CheckRAMICART{};
    std::array<QPushButton*, 2> CommandRAMICartII{};
    std::array<QPushButton*, 8> CmdRAMICol1{};
    std::array<QPushButton*, 8> CmdRAMICol2{};
    std::array<QPushButton*, 8> CmdRAMICol3{};
    std::array<QPushButton*, 8> CmdRAMICol4{};
    // The console link and its discovery socket (FrmSetup_Peripheriques.cpp); they outlive the
    // window (Lib_RAMI::SocketTCP, SocketUDP).
    QTcpSocket* SocketRAMITCP = nullptr;
    QUdpSocket* SocketRAMIUDP = nullptr;

    std::array<VbComboBox*, 4> ComboCOMNoPort{};
    std::array<VbComboBox*, 4> ComboCOMVitesse{};
    std::array<VbComboBox*, 4> ComboCOMParite{};
    std::array<VbComboBox*, 4> ComboCOMBitDonnees{};
    std::array<VbComboBox*, 4> ComboCOMBitArret{};
    // Array k belongs to serial line k - 1; its boxes 0..3 are the cart columns A..D.
    std::array<VbCheckBox*, 4> CheckPortCOMActif1{};
    std::array<VbCheckBox*, 4> CheckPortCOMActif2{};
    std::array<VbCheckBox*, 4> CheckPortCOMActif3{};
    std::array<VbCheckBox*, 4> CheckPortCOMActif4{};
    std::array<QPushButton*, 4> CommandPortCOMInit{};
    std::array<QPushButton*, 4> CommandPortCOMSend{};
    std::array<QLineEdit*, 4> TextePortCOMChaineAEnvoyer{};
    QListWidget* ListePortComIn = nullptr;
    QListWidget* ListePortComOut = nullptr;

    VbCheckBox* CheckP8R8Presente = nullptr;
    VbCheckBox* CheckP8R8Active = nullptr;
    VbCheckBox* CheckP8R8DriversUniDAQ = nullptr;
    VbCheckBox* CheckP8R8ModeContinu = nullptr;
    VbCheckBox* CheckUseCorvaneP8R8 = nullptr;
    QLineEdit* TexteP8R8Interval = nullptr;
    VbComboBox* cbCardType = nullptr;
    std::array<VbComboBox*, 2> ComboP8R8Port{};
    std::array<VbCheckBox*, 4> CheckP8R8ColActif{};
    std::array<VbComboBox*, 4> ComboP8R8ColConnecteur{};
    std::array<VbComboBox*, 4> ComboP8R8ColArmerPrecedente{};
    std::array<VbComboBox*, 4> ComboP8R8ColArmerSuivante{};
    std::array<VbCheckBox*, 16> ChckBoxP8R8In{};
    std::array<VbCheckBox*, 16> ChckBoxP8R8Out{};
    QLineEdit* TexteUDPAdresseP8R8 = nullptr;
    QLineEdit* TexteUDPPortCorvaneP8R8 = nullptr;
    QTimer TimerP8R8;
    QTimer TimerP8R8ErrInit;
    // GPIO driver state: boards the driver reported, start attempts still to make.
    int16_t PvICardP8R8Nb = 0;
    int16_t PvINbEssaisInitP8R8 = 0;
    // The board in use (FrmSetup_GPIO.cpp): card type (0 16 channels, 1 8 channels, 2 not
    // supported), channel count, chosen board and output port, width of a bidirectional port, and
    // the description of each board the driver reported.
    int16_t PvITypeCarteP8R8 = 0;
    int16_t PvINbCanauxP8R8 = 0;
    int16_t NoCarteUniDAQ = 0;
    int16_t NoPortOutUniDAQ = 0;
    int16_t LargeurPortUniDAQ = 0;
    std::array<gpio::InfosCarte, gpio::kCartesMax> InfosCarteUniDAQ{};
    // The poll: a tick is running; an input port's last reading was zero and its boxes were cleared.
    bool PvBPollP8R8EnCours = false;
    std::array<bool, 2> PvBPortP8R8AZero{};
    // A bridge message waits to leave (the bridge keeps its pace): the changes made meanwhile go
    // with the message that follows it.
    bool PvBMessageP8R8EnAttente = false;

    std::array<VbCheckBox*, 3> CheckMIDI{};
    // Only elements 0 (MIDI In) and 5 (MIDI Out) exist.
    std::array<VbComboBox*, 6> ComboMIDIControler{};
    std::array<QPushButton*, 7> CommandMIDI{};
    std::array<QLabel*, 16> LabelMIDIData{};
    QListWidget* ListeMIDILog = nullptr;

    void CheckReseau_Click(int Index);
    void CheckReseauOut_Click(int Index);
    // Sends the data box of UDP output line Index when the line is usable (network messaging).
    void SendUDP(int16_t Index, bool bVerbose);
    void BtnUDPSend_Click(int Index);
    // The keyboard mirror on UDP output line 3.
    void SendUDPInfoClavier(const QString& sTouches);
    // The value of the tag whose search text ("<Name:") is given, or the default.
    static QString ExtraireBalise(const QString& sTrame, const QString& sBalise, const QString& sDefaut);
    // The tag-message parser: runs on every change of hand-over label Index.
    void LabelDataArrivalUDP_Change(int Index);
    void TexteUDPAutorises_Change(int Index);
    void TexteUDPIPCible_Change(int Index);
    void TexteUDPPortCible_Change(int Index);
    void TexteUDPIPSource_Change(int Index);
    void TexteUDPPortSource_Change(int Index);
    void TexteCorvaneONAIRAdresse_Change(int Index);
    void TexteCorvaneONAIRPort_Change(int Index);
    void TexteDossierCorvaneONAIR_Change();
    // Editing of the exchange folder ended (focus left the box): the folder is made when missing.
    void TexteDossierCorvaneONAIR_LostFocus();
    void CommandDossierCorvaneONAIR_Click();
    void CommandTest_Click();
    void CheckRAMICART_Click(int Index);
    void CommandRAMICartII_Click(int Index);  // device control
    void TexteRAMICartII_Change(int Index);
    void CmdRAMICol1_Click(int Index);  // device control
    void CmdRAMICol2_Click(int Index);  // device control
    void CmdRAMICol3_Click(int Index);  // device control
    void CmdRAMICol4_Click(int Index);  // device control
    void SocketRAMITCP_Connect();       // device control
    void SocketRAMITCP_Close();         // device control
    void SocketRAMITCP_DataArrival();   // device control
    void SocketRAMIUDP_DataArrival();   // device control
    // Connects the console link to an address and port; a connect that fails or takes more than
    // Lib_RAMI::kDelaiConnexionMs closes the link (device control).
    void ConnecterSocketRAMI(const QString& sAdresse, uint16_t nPort);
    void InitPortCOM(int16_t nLigne, bool bOuvrir);  // device control
    void CommandPortCOMInit_Click(int Index);        // device control
    void CommandPortCOMSend_Click(int Index);        // device control
    void ComboCOMNoPort_Click(int Index);
    void ComboCOMVitesse_Click(int Index);
    void ComboCOMParite_Click(int Index);
    void ComboCOMBitDonnees_Click(int Index);
    void ComboCOMBitArret_Click(int Index);
    void CheckPortCOMActif1_Click(int Index);
    void CheckP8R8Presente_Click();
    void TimerP8R8ErrInit_Timer();
    void InitP8R8();  // device control
    void TexteP8R8Interval_Change();
    void CheckP8R8DriversUniDAQ_Click();
    void CheckP8R8ModeContinu_Click();
    void CheckP8R8ColActif_Click(int Index);
    void ComboP8R8ColConnecteur_Click(int Index);
    void ComboP8R8ColArmerPrecedente_Click(int Index);
    void ComboP8R8ColArmerSuivante_Click(int Index);
    void CheckUseCorvaneP8R8_Click();
    void TexteUDPAdresseP8R8_Change();
    void TexteUDPPortCorvaneP8R8_Change();
    // GPIO board activation and poll (FrmSetup_GPIO.cpp).
    void ActiveP8R8();                    // device control
    void CheckP8R8Active_Click();         // device control
    void cbCardType_Click();              // device control
    void ComboP8R8Port_Click(int Index);  // device control
    void TimerP8R8_Timer();               // device control
    // GPIO input logic and outputs (FrmSetup_GPIO.cpp).
    void ChckBoxP8R8In_Click(int Index);   // device control
    void ChckBoxP8R8Out_Click(int Index);  // device control
    // Writes the outputs: to the bridge, the outputs that changed since they were last sent (all 16
    // when bEtatComplet); to a ready local board, the whole output word.
    void SendP8R8(bool bEtatComplet = false);  // device control
    void CheckMIDI_Click(int Index);
    void CommandMIDI_Click(int Index);         // device control
    // The MIDI device set in the settings may be there again by itself: a JACK server that did not
    // answer MIDI's start answers now (started after the program) or came back, or the set device
    // that went away came back. The devices set are listed and connected as a tick of the MIDI box
    // does, the trace saying the cause given, a failure with no box. False while the devices set are
    // not all among the devices yet (a pad's ports may come one after the other, its bridge after the
    // server) or could not be opened: the next change of the lists tries again.
    bool MIDI_JeuVenu(const QString& sCause);
    void ComboMIDIControler_Click(int Index);  // device control

    // ---- Audio outputs: 0..3 the columns A..D, 4 the video players, 5 the web-radio player ----
    std::array<VbComboBox*, 6> ComboPeripheriqueOut{};
    std::array<VbSlider*, 6> SliderAnalogLevelOut{};
    std::array<VbListBox*, 4> ListAsioOutputChannels{};
    std::array<VbSlider*, 4> SliderASIOLevelOut{};

    void ComboPeripheriqueOut_Click(int Index);
    void SliderAnalogLevelOut_Scroll(int Index);
    void ListAsioOutputChannels_Click(int Index);
    void SliderASIOLevelOut_Scroll(int Index);

    // ---- Bank names and passwords -------------------------------------------------------------
    std::array<QLabel*, 40> LabelBanque{};
    std::array<QLineEdit*, 40> TexteBanque{};
    // Hidden: the stored form of each bank's password (a salted hash), empty for no password. A
    // form this program cannot read (the Windows stations' scramble) is held as it was stored: it
    // is written back unchanged and keeps the bank locked until the operator gives a new one.
    std::array<QLineEdit*, 40> TexteBanquePW{};
    std::array<QPushButton*, 40> CommandBanquePW{};

    void TexteBanque_Change(int Index);
    void TexteBanquePW_Change(int Index);
    void CommandBanquePW_Click(int Index);

    // The stored form of a password: a salted PBKDF2-SHA256 hash of its effective text (its first
    // 10 characters without leading and trailing blanks), kMotDePasseLongueurCode characters; ""
    // for a blank password.
    static QString EncodePw(const QString& sMotDePasse);
    // True when the typed text is the password of the stored form (compared in constant time).
    static bool ComparePw(const QString& sCode, const QString& sSaisie);
    // True when the text has the form EncodePw writes.
    static bool EstUnCodePw(const QString& sCode);
    // True when bank nBanque (0..39) has a password and sSaisie is it; true for a bank without one.
    bool MotDePasseBanqueCorrect(int16_t nBanque, const QString& sSaisie) const;
    // True when bank nBanque (0..39) has a password stored in a form this program cannot read.
    bool MotDePasseBanqueIllisible(int16_t nBanque) const;
    // What the operator is told of such a password.
    static QString TexteMotDePasseIllisible();

    static constexpr int kMotDePasseLongueur = 10;
    static constexpr int kMotDePasseLongueurCode = 101;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    FrmSetup();
    ~FrmSetup() override;

    // Construction of the pages.
    void creerFenetre();
    QWidget* creerPageAffichage();
    QWidget* creerPageCouleurs();
    QWidget* creerPageClavier();
    QWidget* creerPagePeripheriques();
    QWidget* creerPageUDP();
    QWidget* creerPageRAMI();
    QWidget* creerPagePortCOM();
    QWidget* creerPageGPIO();
    QWidget* creerPageMIDI();
    QWidget* creerPageSorties();
    QWidget* creerPageStreamExport();
    QWidget* creerPageBanques();
    void connecterHandlers();
    // Binds the controls that hold settings to the typed store (FrmSetup_Reglages.cpp); made before
    // the handlers are connected.
    void lierReglages();
    // The device controls' sockets, timers and handlers (FrmSetup_Peripheriques.cpp).
    void creerPeripheriques();
    // Detaches the device sockets from the window's handlers, before the window's members go.
    void fermerPeripheriques();
    void SocketRAMITCP_Error();
    void echecConnexionRAMI(const QString& sRaison);

    // Loading stages.
    void etape(const QString& sTexte);
    void chargerColonnes(Lib_Public::GestionErreur& err);
    void chargerLook(Lib_Public::GestionErreur& err);
    void chargerConvert(Lib_Public::GestionErreur& err);
    void chargerListesClavier(Lib_Public::GestionErreur& err);
    void chargerRaccourcis(Lib_Public::GestionErreur& err,
                           int premier,
                           int nombre,
                           const QString& sCle,
                           const QString& sDrapeaux);
    void appliquerRaccourci(int i, const QString& sGroupe);
    void chargerReseau(Lib_Public::GestionErreur& err);
    void chargerPortCOM(Lib_Public::GestionErreur& err);
    void chargerGPIO(Lib_Public::GestionErreur& err);
    void chargerStreams(Lib_Public::GestionErreur& err);
    void chargerExport(Lib_Public::GestionErreur& err);
    void chargerBanques(Lib_Public::GestionErreur& err);
    void chargerCouleurs(Lib_Public::GestionErreur& err);
    void chargerMIDI(Lib_Public::GestionErreur& err);

    // Saving, in the order of the save.
    void sauverAffichage(FrmSetupInterne::Ecrivain& e);
    void sauverClavier(FrmSetupInterne::Ecrivain& e);
    void sauverReseau(FrmSetupInterne::Ecrivain& e);
    void sauverSorties(FrmSetupInterne::Ecrivain& e);
    void sauverStreamsExport(FrmSetupInterne::Ecrivain& e);
    void sauverBanques(FrmSetupInterne::Ecrivain& e);
    void sauverCouleurs(FrmSetupInterne::Ecrivain& e);
    QString groupeRaccourci(int i) const;
    void CreerDossierCorvaneONAIR();

    // The check-box array of column X of the exclusivity matrix (0 = CheckExcluColA ...).
    const std::array<VbCheckBox*, 4>& exclu(int colonne) const;
    const std::array<VbCheckBox*, 4>& portCOMActif(int k) const;  // k = 1..4

    // The screen the defaults are chosen from, in pixels (measured at the start of the loading).
    int32_t largeurEcran_ = 0;
    int32_t hauteurEcran_ = 0;
    bool gardeCheckColonnes_ = false;
    bool gardeInterval_ = false;
    bool midiSansPeripherique_ = false;
    // The MIDI devices are being connected again by themselves (MIDI_JeuVenu): a failure is traced
    // and waits for the next change of the device lists, with no box nobody may be there to answer.
    bool midiRepriseAuto_ = false;
    // Console link: the connect time-out, the bytes of a frame not complete yet, the receive loop
    // running, the clock of our last discovery broadcast (-1: none pending).
    QTimer TimerRAMIConnexion;
    QByteArray tamponRAMI_;
    bool analyseRAMI_ = false;
    int64_t decouverteRAMI_ = -1;
    // Where the last connect went ("address:port"): a refused socket no longer knows its peer.
    QString cibleRAMI_;
};

// True while the options window is loaded and its loading has finished.
extern bool PbBFrmSetupOuverte;
// True when an option changed since the settings were last loaded or saved.
extern bool PbBSetupModifie;
// The user answered Cancel to the save question during shutdown.
extern bool PbBAnnulerFermeture;
// True while the banks of the Ravelon cart machine are being imported.
extern bool PbBImportBanquesEnCours;
// A local GPIO board was found and opened.
extern bool PbBCarteP8R8Prete;
// The GPIO driver is the board-description kind (always on Linux): boards listed by model name.
extern bool PbBDriverUniDAQ;
