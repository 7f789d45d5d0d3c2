// The cart wall as the rest of the program sees it: the entry points other parts call (transport,
// a cart's buttons and cue boxes, loading a title, the caption, the bank in use, the keyboard
// dispatcher, the end of the run) and the signals of the carts' life. The main window implements
// it and registers itself when it is made; the engine, the database, the devices, the network and
// the windows around the wall reach it only through this header: the services build without a window.
//
// The engine also announces here what it used to ask of the network directly (the now-playing
// and RDS notices of a starting cart): the network answers at once (direct connection), in the
// order the engine announces, so traces and datagrams keep their order.
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "common/Dossiers.h"

class QWidget;

// The signals of the carts' life, one object for the whole program.
class SignauxMur : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // CartStatus of each cart as the engine's status labels hold it ("0" or empty no sound,
    // "1" loaded, "3" playing ...), kept by the engine on every change of a label.
    const QString& CartStatus(int16_t nCartouche) const;
    void NoterCartStatus(int16_t nCartouche, const QString& sStatut);

signals:
    // A cart's status changed (emitted before the engine's own handling of the change).
    void CartStatusChange(int16_t nCartouche, const QString& sStatut);
    // A starting cart asks for its now-playing notice and for its RDS title datagram.
    void SendData_ON_AIR(int16_t nCartouche);
    void SendData_Titrage_RDS(int16_t nCartouche);

private:
    std::array<QString, 24> statuts_{};
};

class MurCartouches {
public:
    // The wall: made on first use by the factory the main window installs.
    static MurCartouches* instance();
    static void Enregistrer(MurCartouches* mur);
    using Fabrique = std::function<MurCartouches*()>;
    static void SetFabrique(Fabrique fabrique);
    static SignauxMur* Signaux();

    // The columns A..D of the wall, and its banks 0..39.
    static constexpr int16_t kNbColonnes = 4;
    static constexpr int16_t kNbBanques = 40;

    // The window itself (the parent of the windows it owns) and its caption, the title of the
    // messages of the parts below it.
    virtual QWidget* Fenetre() = 0;
    virtual QString Caption() const = 0;

    // ---- Transport, as the cart's buttons do -------------------------------------------------
    virtual void Btn_Play_Click(int16_t nCartouche) = 0;
    virtual void Btn_Stop_Click(int16_t nCartouche, const QString& sTag) = 0;
    virtual void Btn_Pause_Click(int16_t nCartouche) = 0;
    virtual void Btn_Eject_Click(int16_t nCartouche) = 0;

    // ---- The state of a cart's toggle buttons and cue boxes -----------------------------------
    enum class Bouton { Play, Pause, Stop, Link, Loop };
    // Down (isChecked) is the value of a toggle button.
    virtual bool BoutonEnfonce(Bouton bouton, int16_t nCartouche) const = 0;
    virtual void SetBoutonEnfonce(Bouton bouton, int16_t nCartouche, bool bEnfonce) = 0;
    virtual void SetBoutonActif(Bouton bouton, int16_t nCartouche, bool bActif) = 0;
    enum class Case { Hook, Intro, PtxOff };
    // The value of a cue box (0 unticked).
    virtual int16_t CaseValeur(Case boite, int16_t nCartouche) const = 0;

    // A cue box with its caption label, shown or hidden together; its value set as code sets it
    // (the box's handler runs).
    virtual void SetCaseVisible(Case boite, int16_t nCartouche, bool bVisible) = 0;
    virtual void SetCaseValeur(Case boite, int16_t nCartouche, int16_t nValeur) = 0;

    // ---- Display of a cart -----------------------------------------------------------------
    virtual void ChargerCartoucheAfficherSpectre(int16_t nCartouche) = 0;
    virtual void AfficherChrono(int16_t nCartouche, int32_t lSecondes) = 0;
    virtual void SetChronoVisible(int16_t nCartouche, bool bVisible) = 0;
    // Draws the cue-point lines over the cart's waveform picture again.
    virtual void PointeurAffiche(int16_t nCartouche) = 0;
    // Milliseconds of sound as a count of energy values (one per 24 ms), rounded half to even.
    static int32_t ValeursEnergie(int32_t lMs);
    // The energy values (0..count, one per 24 ms) drawn for a sound that has neither an energy
    // file nor a waveform picture: a rise over 30 values, a flat top at 30, a fall to 0.
    static std::vector<uint8_t> EnveloppeParDefaut(int32_t lSoundDuration);

    // ---- Loading a cart --------------------------------------------------------------------
    // Loads a database title on a cart.
    virtual void ChargerSong(int16_t nBase, int16_t nStation, const QString& sCode, int16_t nCartouche) = 0;
    // Shows the cart's record on the wall and loads its sound, as the bank's load does, when the
    // cart holds no sound (status "0"); its buttons then take every order.
    virtual void ChargerCartouche(int16_t nCartouche) = 0;
    // True while the cart's sound is on its way (a drop, a bank's load, a loader waiting for its
    // file): Btn_Play_Click then keeps the order and plays the cart once its sound is loaded, and
    // Btn_Stop_Click withdraws it.
    virtual bool ChargementAttendu(int16_t nCartouche) const = 0;
    // Another station's lock on the music database held back a title while nobody attended (a
    // playlist read): the wall tries the database again beside itself, tells it in a notice, and
    // gives the titles held back once the database is free (FrmListeDiffusion::RemplirLDLaissees
    // for the playlist's).
    virtual void BaseVerrouilleeRencontree() = 0;
    // A text from outside (tag, file name) as a title or artist: control characters (CR, LF, tab
    // ...) become blanks, so a tag never adds a line to a bank file.
    static QString TexteSansControle(const QString& sTexte);
    // Whether a bank file can hold a file's name so that its line names the same file at the next
    // read: every character in Windows-1252 (a Windows station reads the name), and no line end
    // (CR or LF would cut the line). A TAB or another control character is kept as it is.
    static bool NomTenuParBanque(const QString& sChemin);
    // The message of a file refused because a bank file cannot hold its name: the operator renames
    // the file.
    static QString MessageNomHorsBanque(const QString& sChemin);
    // The same for several files refused in one run of drops: one path a line.
    static QString MessageNomsHorsBanque(const QStringList& sChemins);
    // The runs of notices (Vb::Notice): what a run of drops or an import brought goes into one
    // notice, and so does what a start or a change of bank met.
    static QString SerieDepots() { return QStringLiteral("depots"); }
    static QString SerieChargements() { return QStringLiteral("chargements"); }
    // Each cart or slot of bank or playlist lines ("NN:File.Sound=...") that names a file whose
    // name a Windows-1252 bank file cannot hold (a name read from a UTF-8 file made by hand), with
    // the first such path of its block, in the order of the lines.
    struct NomHorsBanque {
        int16_t Cartouche = -1;
        QString Chemin;
    };
    static std::vector<NomHorsBanque> NomsHorsBanque(const QStringList& lignes);
    // The message of a bank ("cette banque") or a playlist ("cette liste de diffusion") with such
    // names: one "A1 : path" line for each, and what becomes of them.
    static QString MessageNomsGardes(const QString& sFichierDe, const QStringList& sCartesEtChemins);
    // The same for the other texts of the lines (titles, artists), with the first such text of
    // each block.
    static std::vector<NomHorsBanque> TextesHorsBanque(const QStringList& lignes);
    // The message of a bank or a playlist with such texts: one "A1 : text" line for each.
    static QString MessageTextesGardes(const QString& sFichierDe, const QStringList& sCartesEtTextes);
    // What bank or playlist lines ("bank", "playlist"; "cette banque", "cette liste de diffusion")
    // tell of their names and texts Windows-1252 cannot hold: a trace line for each cart or slot
    // and kind, led by its place (sPlace gives "A1"), and the text of one notice for them all
    // (empty when there are none). A read of a file traces them only; the drop that brings such a
    // text shows the notice, once.
    struct AvisUtf8 {
        std::vector<std::pair<int16_t, QString>> Traces;
        QString Message;
        // The "A1 : ..." lines of the message, names and other texts apart: a run of drops lists
        // them all in one notice.
        QStringList PlacesNoms;
        QStringList PlacesTextes;
    };
    static AvisUtf8 AvisTextesUtf8(const QStringList& lignes,
                                   const QString& sFichier,
                                   const QString& sFichierDe,
                                   const std::function<QString(int16_t)>& sPlace);
    // Writes bank or playlist lines over their file at once, or keeps the old file and gives the
    // system's reason in sRaison (a full disk, a folder without rights). The untouched lines keep
    // their bytes; a new line is Windows-1252, or UTF-8 (that line alone) when it holds a character
    // Windows-1252 cannot (TextFile::writeLines).
    static bool EcrireLignesBanque(const QString& sFichier, const QStringList& lignes, QString& sRaison);

    // ---- A title handed over from the search window ------------------------------------------
    // The widgets of a cart that take the release of a title's hand-over: the panel, the cover, the
    // title, the artist and the chrono end in PictureCartouche_MouseUp, the waveform picture in
    // PictureBMPCartouche_MouseUp.
    enum class Controle {
        Panneau,
        Pochette,
        Titre,
        Artiste,
        Chrono,
        Graphe,
        // The play display of the player host (FrmDirectX): the intro bar PictureBMPIntro (a
        // PictureBox, as the waveform picture Graphe is) and the number buttons
        // SftButtonNoCartouche and SftButtonNoCartoucheRed. The red one is shown with the Tag "1"
        // while its cart is the armed one of its column; the GPIO inputs look for it.
        BarreIntro,
        Numero,
        NumeroRouge
    };
    virtual QWidget* ControleCartouche(Controle controle, int16_t nCartouche) = 0;
    virtual void PictureCartouche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y) = 0;
    virtual void PictureBMPCartouche_MouseUp(int16_t Index,
                                             int16_t Button,
                                             int16_t Shift,
                                             float X,
                                             float Y) = 0;

    // ---- The play display of the player host (FrmDirectX) --------------------------------------
    // The wall's clock LabelHorloge: written only when its text differs, since the label measures
    // itself on every write.
    virtual void AfficherHorloge(const QString& sHeure) = 0;
    // Called after each change of a cart panel's colour.
    virtual void CouleurFondBoutons(int16_t nCartouche) = 0;

    // ---- What the MIDI pads and the GPIO inputs drive ------------------------------------------
    // A cart's Play, Pause and Stop handlers as a click on the button runs them: the caller sets
    // the button's down state first.
    virtual void SftButtonPlay_Click(int16_t Index) = 0;
    virtual void SftButtonPause_Click(int16_t Index) = 0;
    virtual void SftButtonStop_Click(int16_t Index) = 0;
    // Arms the cart in its column (at most one armed cart per column).
    virtual void Btn_No_Cart_Arm_Cart(int16_t nCartouche) = 0;
    // Enabled (isEnabled) is whether a toggle button takes a click.
    virtual bool BoutonActif(Bouton bouton, int16_t nCartouche) const = 0;

    // ---- Banks, keyboard, the end of the run ------------------------------------------------
    virtual void MnuBanqueLoad_Click(int16_t Index) = 0;
    virtual void GestionClavier(int16_t& KeyCode,
                                int16_t Shift,
                                bool& bToucheUtilisee,
                                QWidget* fenetre,
                                const QString& sTag,
                                bool& bDepuisReseau) = 0;
    virtual void Form_Unload(int& Cancel) = 0;
    // Input from the devices and the network acts only on a wall that is up: the main window's
    // rule (Frm_Main::EntreeRefusee), asked without making the window. Without a rule, none is refused.
    static bool EntreeRefusee(const QString& sEntree);
    static void SetRegleEntrees(std::function<bool(const QString&)> regle);
    // The end of the run as the main window follows it (Frm_Main::FermetureEnCours, true from the
    // first step of a shutdown that was not cancelled; Frm_Main::QuitterEnCours, true from the
    // moment a quit is asked), asked without making the window. Without the window, none is under way.
    static bool FermetureEnCours();
    static bool QuitterEnCours();
    static void SetEtatsFin(std::function<bool()> fermeture, std::function<bool()> quitter);
    // A trace line that is written also once the shutdown has begun (the trace log takes no line
    // then): the shutdown's own progress and the failures of what it saves.
    static void TracerPendantFermeture(const QString& sTexte, bool bIncident = false, int16_t nCode1 = -1);

protected:
    MurCartouches() = default;
    virtual ~MurCartouches() = default;
};

// ---- The wall's shared variables ----------------------------------------------------------------
// Set by the options window around its direct call of Frm_Main::Form_Resize.
extern bool PbBResizeDemande;
// The current bank, 0..39.
extern int16_t NoBanqueCourante;
// The folder (ending with "/") of the last external sound file that passed the load check;
// empty until then. The file-manager command of the menu starts there.
extern QString PbSDernierDossierSon;
// The cart marked as played last (-1 for none); written only by the Play handler.
extern int16_t PbINoDerniereCartoucheJouee;

// A quit was asked by a signal (SIGTERM, SIGINT).
extern bool PbBQuitterSurSignal;

// The music database: the base and station used for titles, the station range opened at start-up.
extern int16_t BaseCourante;
extern int16_t StationCourante;
extern int16_t PbINoPremiereStation;
extern int16_t PbINbStation;
// Cart and playlist-slot drags: the origin of the drag under way, "C:" + cart or "L:" + slot
// (decimal, no leading zero), empty when none is recorded.
extern QString PbSDragSource;
// A title picked in the search window waits for the next mouse release over a cart, a playlist
// slot or a video player.
extern bool DragDropTitre;
// Station names 0..9; entry 0 is the radio name of the main window's caption.
extern std::array<QString, 10> PbSNomStation;
// The start-up was abandoned (the options window asked to): the shutdown then saves nothing.
extern bool Abandon_Au_Lancement;
// Development mode: the run ends without forcing the process down.
extern bool PbBModeIDE;
// The operator confirmed the quit question: the shutdown is on its way but has not started (the
// options window may still ask to save and be cancelled). Timers, the engine and the network keep
// working until PbBQuitterApplication is set by the shutdown itself; input from the devices and the
// network is dropped from now on (QuitterEnCours, EntreeRefusee).
extern bool PbBQuitterDemande;
