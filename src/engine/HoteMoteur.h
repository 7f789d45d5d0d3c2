// What the sound engine reaches of the windows above it, without including them:
//  - the player controls (24 cart controls of two players each, the pre-listen control), which the
//    player host FrmDirectX makes and owns and puts here when it is made;
//  - the bookkeeping of the stops the engine asked for and of the fades of its stops (plain state
//    on those controls, kept here and used by the player host's event handlers);
//  - the window work the engine asks for: the cart status labels of the player host and its list
//    of devices with channels, the output lists and sliders of the options window, the options
//    window's UDP output lines. Those are hooks the windows install; a hook left empty does
//    nothing and answers 0, so the engine builds and runs without a window.
//
// Referring to the holder makes the player host, as a reference of FrmDirectX always did: the form
// registers how (SetFabrique).
// Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include <QString>
#include <QStringList>

class Amp3dj;

// The player layer posts its events, so a stopped event may arrive after the cart was already
// loaded again: each stop the engine asks for remembers which load of the player it concerns, and
// a stopped event of an earlier load does not close the new sound.
//
// A stop with a fade leaves the sound playing, lower and lower, until the fade's end: the player's
// volume-slide event below 100, whose handler stops it. A load or a close of that player asked
// meanwhile would replace the sound in the middle of its fade, and the output would jump: it waits
// for the fade's end and runs then (only the last one asked). A start, an immediate stop or the
// end of the sound ends the wait at once.
class SuiviArrets {
public:
    explicit SuiviArrets(const std::array<::Amp3dj*, 24>& lecteurs) : lecteurs_(lecteurs) {}

    void NoterChargement(int16_t nCartouche, int16_t nPlayer);
    void NoterArret(int16_t nCartouche, int16_t nPlayer);
    // A stopped event arrived: whether it belongs to an earlier load than the player's current one
    // (the oldest stop asked is the one it answers).
    bool ArretPerime(int16_t nCartouche, int16_t nPlayer);

    void NoterFonduArret(int16_t nCartouche, int16_t nPlayer);
    // Whether the player's current sound is in the fade of a stop (playing, or paused in it).
    bool FonduArretEnCours(int16_t nCartouche, int16_t nPlayer);
    // Keeps the operation until the end of the fade (in place of one kept before).
    void ApresFonduArret(int16_t nCartouche, int16_t nPlayer, std::function<void()> suite);
    // Whether an operation waits for the end of that fade.
    bool AttendFinDuFondu(int16_t nCartouche, int16_t nPlayer);
    // The fade of the player's current sound is over: the operation that waited runs, except
    // while the program shuts down.
    void TerminerFonduArret(int16_t nCartouche, int16_t nPlayer);

private:
    struct SuiviPlayer {
        uint32_t chargement = 0;              // loads so far
        std::deque<uint32_t> arretsAttendus;  // the load each pending stopped event belongs to
        bool fondu = false;                   // a stop's fade is under way
        int32_t sonFondu = -1;                // the player's sound it fades (SoundSerialGet)
        std::function<void()> apresFondu;     // what waits for its end
    };
    // The record of a cart player, or nullptr out of range.
    SuiviPlayer* suivi(int16_t nCartouche, int16_t nPlayer);
    // The fade of a stop on the player's current sound, or nullptr (a fade noted for a sound the
    // player no longer holds is forgotten, with what waited for it).
    SuiviPlayer* fonduDuSon(int16_t nCartouche, int16_t nPlayer);

    const std::array<::Amp3dj*, 24>& lecteurs_;
    std::array<std::array<SuiviPlayer, 2>, 24> suivi_{};
};

class HoteMoteur {
public:
    // The holder; the run's first reference makes the player host first (the registered factory).
    static HoteMoteur& instance();
    // For the windows only: the holder they fill and install their hooks in (never makes the
    // player host).
    static HoteMoteur& AEcrire();
    static void SetFabrique(std::function<void()> fabrique);

    // Calls a hook; an empty one does nothing and answers the type's zero.
    template <typename R, typename... P, typename... A>
    static R Appeler(const std::function<R(P...)>& crochet, A&&... arguments)
    {
        if (!crochet)
            return R();
        return crochet(std::forward<A>(arguments)...);
    }

    // ---- The player host's controls and bookkeeping -------------------------------------------
    std::array<::Amp3dj*, 24> Amp3dj{};
    ::Amp3dj* Amp3djPreEcoute = nullptr;
    // The window handle the controls are given.
    quintptr hWnd = 0;
    SuiviArrets Suivi{Amp3dj};

    // ---- The player host's window work ---------------------------------------------------------
    // Runs the player host's load step once (the full duration probe needs its pre-listen player).
    std::function<void()> Charger;
    // Sets the CartStatus label of the cart, whose change handlers run at once.
    std::function<void(int16_t nCartouche, const QString& sStatut)> SetCartStatus;
    // Fills the hidden list of the devices with channels and selects its first entry.
    std::function<void(const QStringList& sDescriptions)> AfficherPeripheriquesASIO;

    // ---- The options window's outputs (nSortie 0..5 the six outputs, nColonne 0..3) -----------
    // Fills the device list of an output: entry d is device d.
    std::function<void(int16_t nSortie, const QStringList& sEntrees)> AfficherPeripheriques;
    // Selects the device, which runs the list's handler.
    std::function<void(int16_t nSortie, int16_t nDevice)> ChoisirPeripherique;
    std::function<void(int16_t nSortie, int32_t nNiveau)> SetNiveauAnalogique;
    // The master-volume slider of a column on a device with channels.
    std::function<void(int16_t nColonne, int32_t nNiveau)> SetNiveauASIO;
    std::function<int32_t(int16_t nColonne)> NiveauASIO;
    // The channel list of a column: emptied, filled entry by entry, enabled or not, and a choice
    // that runs the list's handler (which routes the column's players).
    std::function<void(int16_t nColonne)> ViderCanauxASIO;
    std::function<void(int16_t nColonne, const QString& sCanal)> AjouterCanalASIO;
    std::function<void(int16_t nColonne, bool bActif)> ActiverCanauxASIO;
    std::function<void(int16_t nColonne, int32_t nCanal)> ChoisirCanalASIO;

    // ---- The windows whose loads need a player -------------------------------------------------
    // Outputs that came after the start are set up, the pre-listen player with them: the window
    // that installed it loads again what its loads could not put on a player before (the playlist).
    std::function<void()> SortiesVenues;

    // ---- The options window's UDP output lines --------------------------------------------------
    // Puts the text in the line's sent-data box and sends it on that line, silently.
    std::function<void(int16_t nLigne, const QString& sDonnees)> EnvoyerUDP;

private:
    HoteMoteur() = default;
};
