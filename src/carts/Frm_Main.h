// The cart wall: the program's main window and start object.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QMainWindow>
#include <QString>

#include "carts/AutoSizeLabel.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "carts/RelaisGlisserCartouche.h"
#include "common/Dossiers.h"
#include "common/Lib_Public.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMimeData;
class QMenu;
class QToolBar;
class LigneControle;
class QToolButton;
class PictureBox;
class VbCheckBox;

class Frm_Main : public QMainWindow,
                 public MurCartouches,
                 public ProprietesControles,
                 public GlisserCartouche::Relais<Frm_Main> {
    Q_OBJECT
public:
    static Frm_Main* instance();
    // Gives the helpers below the windows (common/, the services) what they ask of this window and
    // of the splash window: caption, incident list, orderly end, splash. Called once at start-up,
    // before anything is traced.
    static void InstallerHote();

    // ---- The wall's contract (MurCartouches) ----------------------------------------------------
    QWidget* Fenetre() override { return this; }
    QString Caption() const override { return windowTitle(); }
    bool BoutonEnfonce(Bouton bouton, int16_t nCartouche) const override;
    void SetBoutonEnfonce(Bouton bouton, int16_t nCartouche, bool bEnfonce) override;
    void SetBoutonActif(Bouton bouton, int16_t nCartouche, bool bActif) override;
    int16_t CaseValeur(Case boite, int16_t nCartouche) const override;
    void SetCaseVisible(Case boite, int16_t nCartouche, bool bVisible) override;
    void SetCaseValeur(Case boite, int16_t nCartouche, int16_t nValeur) override;
    void SetChronoVisible(int16_t nCartouche, bool bVisible) override;
    void PointeurAffiche(int16_t nCartouche) override;
    QWidget* ControleCartouche(Controle controle, int16_t nCartouche) override;
    // The play display of the player host (FrmDirectX).
    void AfficherHorloge(const QString& sHeure) override;
    // What the MIDI pads and the GPIO inputs drive.
    bool BoutonActif(Bouton bouton, int16_t nCartouche) const override;

    // Starts the program: loads and shows the main window.
    void Demarrer();

    // The orderly end of the run asked from outside (SIGTERM, SIGINT): no questions.
    void QuitterSurSignal();

    // Incident lists, filled by the trace log with the lines marked as incidents (index 0 only).
    std::array<QListWidget*, 1> ListeIncidents{};

    // The four column frames A..D and the 24 cart panels; the options window sets the frames'
    // height, visibility and left edge and the pictures of empty carts.
    std::array<QFrame*, 4> MyFrameCartouches{};
    std::array<QLabel*, 24> PictureCartouche{};
    // The bank menu: item i is bank i, captioned with its name by the options window.
    std::array<QAction*, 40> MnuBanqueLoad{};
    QAction* MnuOptions = nullptr;

    // "Options...": shows the options window (owned by this window) when hidden, hides it when shown.
    void MnuOptions_Click();

    // The cart wall's own procedures: the full re-layout
    // (only while PbBResizeDemande is set), the repaint of a cart's number button, the bank file
    // procedure and the keyboard dispatcher.
    void Form_Resize();
    void InitAffichageButtonNoCartouche(int16_t nCartouche);
    void GestionDesBanques(int16_t nAction, int16_t nBanque, bool& bAbandon, int16_t nMode1, int16_t nMode2);
    void GestionClavier(int16_t& KeyCode,
                        int16_t Shift,
                        bool& bToucheUtilisee,
                        QWidget* fenetre,
                        const QString& sTag,
                        bool& bDepuisReseau) override;

    // ---- Music database, banks and the end of the run -------------------------------------------
    // The cue-point lines over each cart's waveform picture (made by Lib_Trelvin::PointeurAffiche).
    std::array<LigneControle*, 24> LineStartPosBMP{};
    std::array<LigneControle*, 24> LineIntroBMP{};
    std::array<LigneControle*, 24> LineEndPosBMP{};
    std::array<LigneControle*, 24> LineStartNextBMP{};
    // The shutdown of the whole program (the main window's unload): Cancel 1 when the operator
    // cancelled at the options window's save question; otherwise the process ends at its end.
    void Form_Unload(int& Cancel) override;
    // The change of bank: refused while a cart plays or when the bank's password is not given;
    // otherwise the bank in the wall is saved and bank Index (0..39) becomes the current one.
    void MnuBanqueLoad_Click(int16_t Index) override;
    // Empties the cart.
    void Btn_Eject_Click(int16_t nCartouche) override;
    // Loads a database title, or a sound file with its title and artist, on a cart.
    void ChargerSong(int16_t nBase, int16_t nStation, const QString& sCode, int16_t nCartouche) override;
    void BaseVerrouilleeRencontree() override;
    void ChargerFichierSonExterne(int16_t nCartouche,
                                  const QString& sFichier,
                                  const QString& sTitre,
                                  const QString& sArtiste);

    // ---- What the audio engine reads and drives of each cart (index = cart 0..23) ------------
    // The controls have their design names; the entry points are in Frm_Main_Transport.cpp.
    std::array<VbCheckBox*, 24> CheckPtxOff{};  // ticked: the cart's cue points do not act
    std::array<VbCheckBox*, 24> CheckHook{};    // ticked: the cart plays its hook
    std::array<VbCheckBox*, 24> CheckIntro{};
    // Toggle buttons: the down state (isChecked) is their value.
    std::array<QToolButton*, 24> SftButtonPlay{};
    std::array<QToolButton*, 24> SftButtonPause{};
    std::array<QToolButton*, 24> SftButtonStop{};
    std::array<QToolButton*, 24> SftButtonLink{};
    std::array<QToolButton*, 24> SftButtonLoop{};
    std::array<QToolButton*, 24> SftButtonEject{};
    std::array<QToolButton*, 24> SftButtonLevel{};
    // The strip that holds the seven toggle buttons of a cart.
    std::array<QWidget*, 24> PictureBoutons{};
    // The caption labels of the three cue boxes (a click toggles the box).
    std::array<QLabel*, 24> LabelCartoucheHook{};
    std::array<QLabel*, 24> LabelCartoucheIntro{};
    std::array<QLabel*, 24> LabelCartouchePtxOff{};
    // Title and artist: they size themselves to their text, and each change of their caption runs
    // LabelCartoucheTitre_Change / LabelCartoucheArtiste_Change (the fit of the text to its room).
    std::array<AutoSizeLabel*, 24> LabelCartoucheTitre{};
    std::array<AutoSizeLabel*, 24> LabelCartoucheArtiste{};
    // The cover picture.
    std::array<PictureBox*, 24> ImagePochette{};
    // Number buttons; their back colour is the dynamic property "BackColor".
    std::array<QToolButton*, 24> SftButtonNoCartouche{};
    std::array<QToolButton*, 24> SftButtonNoCartoucheRed{};
    std::array<PictureBox*, 24> PictureBMPCartouche{};  // the waveform picture
    std::array<PictureBox*, 24> PictureBMPIntro{};      // the intro bar
    std::array<QLabel*, 24> LabelCartoucheChrono{};
    std::array<AutoSizeLabel*, 1> LabelHorloge{};

    // Starts the cart as its Play button would, when that button is enabled.
    void Btn_Play_Click(int16_t nCartouche) override;
    // Stops the cart as its Stop button would, when that button is enabled (traced either way).
    void Btn_Stop_Click(int16_t nCartouche, const QString& sTag) override;
    void SftButtonPlay_Click(int16_t Index) override;
    void SftButtonStop_Click(int16_t Index) override;
    // The remaining time of a cart: "m:ss", or "00:00" for a negative time.
    void AfficherChrono(int16_t nCartouche, int32_t lSecondes) override;
    // Redraws the cart's waveform picture (wiping the painted progress) and marks its intro bar.
    void ChargerCartoucheAfficherSpectre(int16_t nCartouche) override;
    // Called after each change of a cart panel's colour; changes nothing.
    void CouleurFondBoutons(int16_t nCartouche) override;

    // ---- Working folders, suite mode, start-up, database file set ----------------------------
    // The first code of the run: suite or stand-alone mode, every working folder (made when
    // missing), the suite's sound folders, the backup copy of the program. Form_Initialize takes
    // the program's folder and the user's Documents; InitialiserDossiers is the same with both given.
    void Form_Initialize();
    void InitialiserDossiers(const QString& sDossierProgramme, const QString& sDossierDocuments);
    // The load step: brings the whole program up, in order, behind the splash window.
    void Form_Load();
    // The close box (UnloadMode 0) is the quit command; every other unload passes.
    void Form_QueryUnload(int& Cancel, int UnloadMode);
    // Opens and closes, as one set, the database files of a base (0..4) for a station range.
    void PervasiveOuvertureFichiers(int16_t nBase, int16_t nPremiereStation, int16_t nDerniereStation);
    void PervasiveFermetureFichiers(int16_t nBase, int16_t nPremiereStation, int16_t nDerniereStation);
    // True while the file set of the base is open.
    static bool BaseOuverte(int16_t nBase);
    // A base another station holds locked while nobody attends (a start, a bank load, a network
    // order, a playlist read): its set is left closed (bAOuvrir) or its titles left off their
    // carts, a notice tells it, and its files are checked every two seconds beside the wall, on a
    // thread of their own. Once they are free, ReprendreBaseVerrouillee opens the set
    // (OuvrirBaseVerrouillee) and loads the carts left (LaisserCartouche), then FinBaseVerrouillee
    // takes the notice back.
    void LaisserBaseVerrouillee(int16_t nBase,
                                int16_t nPremiereStation,
                                int16_t nDerniereStation,
                                bool bAOuvrir);
    // A title a load nobody attends could not put on its cart for another station's lock: the cart
    // keeps its code (a save keeps it in the bank) and gets the title once the base is free.
    void LaisserCartouche(int16_t nCartouche, const QString& sCode);
    static bool BaseVerrouilleeEnAttente();
    void VerifierBaseVerrouillee();
    void ReprendreBaseVerrouillee();
    bool OuvrirBaseVerrouillee();
    void FinBaseVerrouillee();
    // Steps of the initialisation and of the load.
    void InitialiserDossiersSons(const QString& sSysteme, const QString& sOrdinateur);
    void CopieSauvegardeProgramme(const QString& sDossierRedist);
    void LireCategoriesExport();
    void InitialiserBoutonsCartouches();
    void RouvrirFenetres();

    // ---- Shutdown, splash and about windows ------------------------------------------------------
    // Unloads the main window from code (UnloadMode 1): the shutdown, unless cancelled at the
    // options window's save question. The quit confirmation calls it after setting
    // PbBQuitterDemande.
    void Unload();
    // "A propos...": the about box, modeless, owned by this window.
    void AfficherAPropos();
    // How the process ends once the shutdown is done. Tests replace it (an empty function restores
    // the real end); returns the one it replaces.
    using FinProcessus = std::function<void()>;
    static FinProcessus SetFinProcessus(FinProcessus fin);
    // True from the first step of a shutdown that was not cancelled.
    static bool FermetureEnCours();
    // The quit flag as the whole program asks it: true from the moment a quit is asked
    // (confirmed, or a signal) until the process ends, unless the operator cancels it at the
    // options window's save question. See the head of Frm_Main_Fermeture.cpp.
    static bool QuitterEnCours();
    // Input from the devices and the network (MIDI pads, console keys, GPIO inputs, UDP orders)
    // acts only on a wall that is up: while the start-up builds the wall and once a quit is under
    // way it is dropped, traced with sEntree (what came in), and the answer is true.
    static bool EntreeRefusee(const QString& sEntree);
    // The start-up has built the wall and loads its last bank: input acts from now on, as during
    // any change of bank (a cart already loaded plays at once, a Play for one on its way is kept).
    static void OuvrirEntreesAuDemarrage();
    // Forgets the state of a shutdown run, as a new run would (tests run several in one process).
    static void ReinitialiserFermeture();
    // Set once the load step has loaded the last bank: a signal before that abandons the start
    // instead of saving a wall that holds nothing yet.
    static bool DemarrageTermine();

    // ---- Cart transport entry points, display, cue toggles -----------------------------------
    // The Tag text and the colours of a control are ProprietesControles' (Frm_Main::Tag,
    // Frm_Main::setForeColor ...).
    // Paints cart n with colour slot k of TableCouleurs: text colour of its artist and title
    // labels, background of its panel and of both number buttons.
    void PeindreCartouche(int16_t nCartouche, int16_t nSlot);
    // The three cue boxes of cart n take the current background of its panel.
    void PeindreCasesCartouche(int16_t nCartouche);
    // Connects the cart controls' events (clicks, presses, double-clicks) to their handlers; run
    // once, after the controls exist.
    void ConnecterControlesCartouches();

    // Pauses or resumes the cart as its Pause button would, when that button is enabled.
    void Btn_Pause_Click(int16_t nCartouche) override;
    // Arms the cart in its column (at most one armed cart per column).
    void Btn_No_Cart_Arm_Cart(int16_t nCartouche) override;
    // Asks, then ejects the cart (refused with a message while its Eject button is disabled).
    void Btn_No_Cart_Eject_Cart(int16_t nCartouche);
    // Opens the cart in the sound editor.
    void Btn_No_Cart_Load_Editor(int16_t nCartouche);
    void SftButtonPlay_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void SftButtonPause_Click(int16_t Index) override;
    void SftButtonLoop_Click(int16_t Index);
    void SftButtonLink_Click(int16_t Index);
    void PictureBoutons_Click(int16_t Index);
    void PictureBMPCartouche_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void PictureBMPCartouche_DblClick(int16_t Index);
    // The colour slot of a loaded cart from its song id: 26..33 for the title kinds, else 0.
    int16_t DetermineIndexCouleurCartoucheChargee(const QString& sSongId);
    // Cue boxes: their label's colour follows the box (run on every change of the value).
    void CheckHook_Click(int16_t Index);
    void CheckIntro_Click(int16_t Index);
    void CheckPtxOff_Click(int16_t Index);
    // A click on a cue label toggles its box.
    void LabelCartoucheHook_Click(int16_t Index);
    void LabelCartoucheIntro_Click(int16_t Index);
    void LabelCartouchePtxOff_Click(int16_t Index);
    // The x (pixels) of the last left press on any cart's waveform picture.
    int32_t PvLPositionXClic = 0;

    // ---- Keyboard dispatcher --------------------------------------------------------------------
    // The main window's key handlers (every key press of the wall goes to GestionClavier; a key
    // release records the modifier keys held).
    void Form_KeyDown(int16_t& KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t& KeyCode, int16_t Shift);

    // ---- Number buttons, menus and toolbar ---------------------------------------------------------
    // The number button's gestures (right, Ctrl + left, left), chosen in the options, run the
    // editor, eject or arm entry of the cart; the armed twin opens the editor on a click and is
    // disarmed by the right button.
    void SftButtonNoCartouche_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);
    void SftButtonNoCartoucheRed_Click(int16_t Index);
    void SftButtonNoCartoucheRed_MouseDown(int16_t Index, int16_t Button, int16_t Shift, float X, float Y);

    // Menus "Fichier", "Banques" and "?" and the toolbar.
    QMenu* MnuFichierMain = nullptr;
    QAction* MnuRechercherKX = nullptr;     // Ctrl+R
    QAction* MnuRechercherPoste = nullptr;  // Ctrl+P
    QAction* MnuRefresh = nullptr;
    QAction* MnuLog = nullptr;
    QAction* MnuQuitter = nullptr;  // Ctrl+Q
    QMenu* MnuBanqueMain = nullptr;
    // Item 0 "Charger..." opens the submenu of the 40 banks; 1..3 save, export, import.
    std::array<QAction*, 4> MnuBanque{};
    QMenu* MnuMainAbout = nullptr;
    std::array<QAction*, 2> MnuWhatNews{};
    QAction* MnuAPropos = nullptr;
    QToolBar* BarreMenu = nullptr;
    // 0 playlist, 1 players (drop-down), 2 database search, 3 search on the computer, 4 network commands.
    std::array<QToolButton*, 5> PushButtonMenu{};

    void MnuRechercherKX_Click();
    void MnuRechercherPoste_Click();
    void MnuRefresh_Click();
    void MnuLog_Click();
    void MnuQuitter_Click();
    void MnuAPropos_Click();
    void MnuWhatNews_Click(int16_t Index);
    void PushButtonMenu_Click(int16_t Index);
    void PushButtonMenu_DropDown(int16_t Index);

    // ---- Cart record loaders: showing and loading a cart, database songs, eject, swap, drops --
    // Every loader resets the cart's record, fills it and ends with ChargerCartouche, which shows
    // and loads the record only on an empty cart (status "0"); a caller that replaces a cart's
    // content ejects it first (Btn_Eject_Click, declared above with ChargerSong).
    //
    // Shows the record Cartouches(n) on the cart's widgets and loads its sound (status "1"). The
    // wait for the player is per cart and bounded (kDelaiChargementSonMs); a time-out is a failed
    // load and the cart stays empty.
    void ChargerCartouche(int16_t nCartouche) override;
    static constexpr int32_t kDelaiChargementSonMs = 10000;
    // The notices that tell why a cart's title or sound did not load speak of that cart's content:
    // once the wall leaves the bank it came from, they are taken back (a text another cart still
    // tells stays).
    static void RetirerAvisCartouche(int16_t nCartouche);
    bool ChargementAttendu(int16_t nCartouche) const override;
    // A Play for a cart whose sound is on its way: kept (true), or nothing to keep (false).
    static bool GarderJeuPendantChargement(int16_t nCartouche);
    // A Stop withdraws the Play kept for the cart, if any.
    static void RetirerJeuGarde(int16_t nCartouche);
    // True while a Play is kept for the cart.
    static bool JeuGarde(int16_t nCartouche);
    // Marks the cart's sound as on its way for the life of the object (the marks of a drop, a bank's
    // load and a loader nest); at the last one's end, a Play kept meanwhile starts the cart, from the
    // event loop, if its sound is loaded and no Stop came since.
    class AttenteChargement {
    public:
        explicit AttenteChargement(int16_t nCartouche);
        ~AttenteChargement();
        AttenteChargement(const AttenteChargement&) = delete;
        AttenteChargement& operator=(const AttenteChargement&) = delete;

    private:
        int16_t cartouche_;
    };
    // Fills the record Cartouches(n) from the music database title sCode, reporting through the
    // caller's err; it neither shows nor loads the cart. A title or a sound file not found gives a
    // message and false, and the record stays as it was. bControlerFichier: the sound file must
    // exist (ChargerSong); a bank's refresh takes it unchecked, its "Fin" line loading it.
    // numeroPas turns the fill's own step numbers (10 to 170) into the caller's; empty, they stand.
    // pbTitreInconnu, when given, tells a title the database does not have from other failures.
    bool RemplirCartoucheMorceau(Lib_Public::GestionErreur& err,
                                 int16_t nBase,
                                 int16_t nStation,
                                 const QString& sCode,
                                 int16_t nCartouche,
                                 bool bControlerFichier,
                                 const std::function<int32_t(int32_t)>& numeroPas = {},
                                 bool* pbTitreInconnu = nullptr);
    // The Eject button's handler: empties the cart (widgets, player, record) while the button is
    // down; a playing cart is never emptied.
    void SftButtonEject_Click(int16_t Index);
    // The drop of a cart or of a playlist slot (origin in PbSDragSource) on cart n: the carts
    // change places, or the slot's record is copied onto the cart. Refused while one plays.
    void SwapCartouche(int16_t nCartouche);
    // The release of a mouse button over cart n: takes the title picked in the search window
    // (DragDropTitre), asking first when the cart holds a sound. The cover, title, artist and
    // chrono hand their releases here (GlisserCartouche::Relais), and so does the waveform.
    void PictureCartouche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y) override;
    void PictureBMPCartouche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y) override;
    // Drag-over of the six widgets of cart n (the five others through GlisserCartouche::Relais);
    // State 0 enter, 1 leave, 2 over. An enter records the drag's origin "C:" + n in PbSDragSource
    // when none is recorded.
    void PictureCartouche_DragOver(int16_t Index, int16_t State);
    // Drops of a cart or slot drag on the six widgets of cart n: each runs SwapCartouche(n).
    void PictureCartouche_DragDrop(int16_t Index);
    // Start-up, for each cart: the panel, cover, title, artist and chrono start a drag of the
    // cart (automatic drag mode: a press and a move), and the six widgets take cart and slot
    // drops and hand their mouse releases to PictureCartouche_MouseUp.
    void DragModeAutomatiqueCartouche(int16_t nCartouche);
    // The private drag format: its data is the origin, "C:n" (cart) or "L:n" (playlist slot).
    static QString FormatGlisserCartouche();

    // ---- External sound files ----------------------------------------------------------------
    // ChargerFichierSonExterne (declared above with ChargerSong) puts a sound file from outside
    // the database on an empty cart: duration probe and limits, load check, title and artist from
    // the tags or the file name, cover picture, conversion or waveform picture as the options of
    // the cart's column say. It never replaces a cart that holds a sound, and one load runs at a
    // time (a drop that arrives during a load's waits is run after it).
    //
    // The drop of a file list from the file manager on cart Index (only the first local file is
    // taken); a cart that holds a sound is emptied first after the question, never while it plays.
    void PictureCartouche_OLEDragDrop(int16_t Index,
                                      const QMimeData* Data,
                                      int32_t Effect,
                                      int16_t Button,
                                      int16_t Shift,
                                      float X,
                                      float Y);
    // Makes the 24 cart panels take file drops from the file manager; run once after the
    // controls exist (later runs change nothing).
    void InstallerDepotFichiersCartouches();
    // The file-name rule for title and artist from a base name ("Artiste - Titre", then "-",
    // then "_"; else the whole name is the title). bRemplacer false: only empty fields are set.
    static void NomsDepuisNomFichier(const QString& sBase,
                                     QString& sTitre,
                                     QString& sArtiste,
                                     bool bRemplacer);
    // The cover picture of a sound in DossierImages, named after the sound's base name and its
    // full path, so that sounds of the same name in other folders never share a cover.
    static QString NomPochetteImages(const QString& sFichierSon);
    // True while an external file is being loaded.
    static bool ChargementFichierExterneEnCours();

    // ---- Bank files and bank switching --------------------------------------------------------
    // GestionDesBanques (load 0, save 1, export 2, import 3) and MnuBanqueLoad_Click (the change of
    // bank) are declared above. The Banques menu items 1..3: save, export, import of the current
    // bank (item 0 only opens the submenu of the 40 banks).
    void MnuBanque_Click(int16_t Index);
    // True while a change of bank or a bank load runs, or a change waits for its turn.
    static bool ChangementBanqueEnCours();

    // ---- Wall layout and the cart level window --------------------------------------------------
    // The name of the current bank, at the top right of the wall, left of the clock LabelHorloge(0).
    std::array<AutoSizeLabel*, 1> LabelBanque{};
    // The bank label keeps its right edge 180 twips left of the clock.
    void LabelBanque_Change(int16_t Index);
    // The fit of a cart's title / artist: its font shrinks step by step until the text ends before
    // the cue label of its row (Ptx Off / Hook); an empty caption brings the base size back.
    void LabelCartoucheTitre_Change(int16_t Index);
    void LabelCartoucheArtiste_Change(int16_t Index);
    // Level toggle of a cart: down opens the level window over the cart's waveform (closing the one
    // of another cart first), up closes it.
    void SftButtonLevel_Click(int16_t Index);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Every resize of the window runs Form_Resize (only the clock and bank labels move unless a
    // full re-layout is requested).
    void resizeEvent(QResizeEvent* event) override;

private:
    Frm_Main();
    // What the load step has read of the settings, which the quit writes back: the window's place
    // (step 20) and the number of the last bank (step 170). A quit that comes before them (the
    // start lets events run from its first stage) leaves those keys as they are.
    bool positionLue_ = false;
    bool derniereBanqueLue_ = false;
    void creerControlesCartouches();
    // The menu bar and the toolbar (Frm_Main_Menus.cpp).
    void creerMenus();
    // The wall's key preview and the number buttons' mouse handlers, once the controls exist.
    void brancherClavierEtBoutonsNo();
    void brancherBoutonsNoCartouche();
};
