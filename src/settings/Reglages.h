// The running configuration as typed values: one struct per section of the settings file
// KX7_Trelvin.ini, each value named after what the option means.
//
// The options window is the only writer: its loading fills the store, and every change of one of its
// controls (by the operator or by code) updates the store before the control's own handler runs, so
// a reader called from that handler already sees the new value. Everything else reads the store
// through Reglages::Courants() and never a control of the window. The file itself is read and
// written by the options window's own routines, key by key, as before.
//
// Reading the store refers to the options window as reading one of its controls did: the first
// reference of the run loads it (the window registers how, see SetChargeur).
//
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

namespace Reglages {

// The value of a check box of the options: 0 clear, 1 ticked, 2 grey (neither).
using Coche = int16_t;

// Section "Colonnes".
struct SectionColonnes {
    int32_t nbLignes = 0;  // carts per column: index 0..4 for 2..6
};

// Section "Cartouches" (the general display options of the cart wall).
struct SectionCartouches {
    Coche lierTout = 1;                             // "LinkAll": one link button chains the whole wall
    Coche flash = 0;                                // "Flash": a cart near its end flashes
    Coche affichageReduit = 0;                      // "AffichageReduit": the reduced wall
    Coche armerSuivante = 0;                        // "ArmNext": a cart that ends arms the next one
    Coche couleurDernierONAIR = 0;                  // "CouleurLastONAIR": the last cart played keeps a colour
    Coche pochette = 1;                             // "Pochette": covers shown on the carts
    std::array<Coche, 4> affichageReduitColonne{};  // "AffichageReduitA" .. "AffichageReduitD"
};

// Section "FrmRecherche".
struct SectionFrmRecherche {
    Coche affichage = 0;  // "Affichage": the search window's second layout
};

// Section "ASIO".
struct SectionASIO {
    Coche premier = 0;  // "First": the JACK devices are listed first
};

// Section "Affichage".
struct SectionAffichage {
    Coche auDessus = 0;  // "AuDessus": the main window stays above the others
};

// Section "Windows".
struct SectionWindows {
    int32_t taillePolice = 0;  // "TaillePolice": index of 100% .. 250%
};

// Section "BtnNoCartouche": the mouse gesture (list index, -1 none) that runs each of the three
// actions of a cart's number button.
struct SectionBtnNoCartouche {
    std::array<int32_t, 3> action{-1, -1, -1};
};

// Sections "Cart_A" .. "Cart_F": the four columns, then the video players and the web-radio player
// (those two have only the output keys).
struct SectionCart {
    Coche visible = 1;
    Coche convertirSons = 0;
    Coche genererGraphique = 0;
    Coche afficherDegrade = 0;
    int32_t couleurDegrade = -1;  // "CouleurDegrade": index of the gradient's colour
    Coche corvaneONAIR = 0;       // "CorvaneONAIR": the column's starts are told to the on-air server
    Coche titrageRDS = 0;         // "TitrageRDS": the column's starts are sent to the RDS encoder
    // "Exclusif": element j ticked, a start in column j stops the playing carts of this column.
    std::array<Coche, 4> exclusif{};
    // Outputs.
    int32_t device = -1;         // "Device": index in the output list, -1 none
    QString deviceName;          // "DeviceName": the text of that entry
    int32_t analogLevel = 0;     // "AnalogLevel"
    int32_t levelASIO = 0;       // "LevelASIO"
    int32_t noChannelASIO = -1;  // "NoChannelASIO": index in the channel list, -1 none
};

// Section "Clavier": the shortcut of each entry (0..23 the carts, 24..63 the messages).
struct Raccourci {
    Coche ctrl = 0;
    Coche alt = 0;
    Coche shift = 0;
    int32_t touche = -1;  // index in the key list (A..Z then F1..F12), -1 none
};
struct SectionClavier {
    std::array<Raccourci, 64> raccourcis{};
};

// Sections "UDP_OUT" and "UDP_IN": four lines each.
struct LigneUDPSortie {
    QString ip;
    QString port;
    Coche actif = 0;
};
struct LigneUDPEntree {
    QString ip;
    QString port;
    Coche actif = 0;
    QString autorises;  // senders allowed, "," between addresses; empty: any sender
};
struct SectionUDP {
    std::array<LigneUDPSortie, 4> sorties{};
    std::array<LigneUDPEntree, 4> entrees{};
};

// Sections "CorvaneONAIR" (element 0, with the exchange folder) and "Titrage_RDS" (element 1).
struct ServeurTexte {
    QString adresse;
    QString port;
};
struct SectionCorvaneONAIR {
    QString dossier;
    std::array<ServeurTexte, 2> serveurs{};  // 0 the on-air server, 1 the RDS encoder
};

// Section "CorvaneP8R8": the GPIO bridge.
struct SectionCorvaneP8R8 {
    Coche actif = 0;  // "Actif": the GPIO bits come from the bridge program
    QString adresse;
    QString port;
};

// Sections "COM_COL_01" .. "COM_COL_04": serial line k, element j ticked when it serves column j.
struct SectionPortCOM {
    std::array<Coche, 4> actif{};
};

// Section "MIDI".
struct SectionMIDI {
    Coche actif = 0;
    Coche remontee = 0;
    Coche pause = 0;
};

// Sections "Stream_1" .. "Stream_5".
struct SectionStream {
    QString titre;
    QString adresse;
};

// Section "Export": the editor's export format.
struct SectionExport {
    int32_t format = 0;     // index in the format list
    int32_t frequence = 0;  // 11025, 22050, 44100 or 48000; 0 none chosen
    int32_t canaux = 0;     // 1 mono, 2 stereo, 0 none chosen
    int32_t bits = 0;       // 8, 16, 32 (integer) or 32000 (float); 0 none chosen
};

// Section "Banques": the name and the stored form of the password of each of the 40 banks.
struct SectionBanques {
    std::array<QString, 40> nom{};
    std::array<QString, 40> motDePasse{};
};

// Sections "Couleur_Texte" and "Couleur_Fond": the colour table, Windows colour numbers.
struct Couleur {
    int32_t texte = 0;
    int32_t fond = 0;
};

struct Store {
    SectionColonnes colonnes;
    SectionCartouches cartouches;
    SectionFrmRecherche frmRecherche;
    SectionASIO asio;
    SectionAffichage affichage;
    SectionWindows windows;
    SectionBtnNoCartouche btnNoCartouche;
    std::array<SectionCart, 6> cart{};  // Cart_A .. Cart_F
    SectionClavier clavier;
    SectionUDP udp;
    SectionCorvaneONAIR corvaneONAIR;
    SectionCorvaneP8R8 corvaneP8R8;
    std::array<SectionPortCOM, 4> portCOM{};  // COM_COL_01 .. COM_COL_04
    SectionMIDI midi;
    std::array<SectionStream, 5> streams{};  // Stream_1 .. Stream_5
    SectionExport exportSon;
    SectionBanques banques;
    std::array<Couleur, 42> couleurs{};
};

// The running configuration (loads the options window on the run's first reference).
const Store& Courants();

// For the options window only: the store it keeps current.
Store& AEcrire();

// The settings file: DossierSettings + "KX7_Trelvin/KX7_Trelvin.ini"; empty while no settings
// folder is known (nothing is then read nor written). Never loads the options window.
QString FichierSettings();

// The options window registers how a reference loads it; nothing else calls this.
void SetChargeur(void (*chargeur)());

}  // namespace Reglages
