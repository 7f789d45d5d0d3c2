// Lib_DirectX: the cart engine on the player controls of the player host FrmDirectX.
//  - cart playback: load, start (whole sound, range, looped range), stop at once or with a
//    fade-out, close, level; the cart's status; the cart commands announced on the UDP output
//    lines; the now-playing and RDS notices;
//  - the position triggers of a cart's player and the column cut of exclusive columns;
//  - the output initialisation (devices, levels, channels of the multichannel devices);
//  - the duration probe of sound files;
//  - the reporter of the player and editor components' result codes.
// Everything runs on the user-interface thread. The player events these calls cause arrive later
// through the player host's handlers (FrmDirectX), never inside the calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

class Amp3dj;

// The output of one cart.
struct TypeSortieCartouche {
    int16_t NbDevices = 0;
    int16_t Device = 0;  // the device number (index of the column's output list)
    int16_t ASIO = 0;    // 1 when the device is a device with channels
    int16_t NoChannelASIO = 0;
    int16_t LevelASIO = 0;
};

// Index = cart 0..23.
extern std::array<TypeSortieCartouche, 24> SortiesCartouches;

// Version of the player control (major.minor); 0 until the output initialisation has run. The
// engine takes the newer members from 7 on, routes with StreamOutputDeviceSet from 5 on and
// uses the numbered trigger members from 4 on.
extern float ControlVersion;
// Version of the sound-editor control; 0 until Out_InitDirectXEditor found it.
extern float ControlVersionEditor;
// Output devices and devices with channels found by the output initialisation.
extern int16_t NbPeripheriquesSortie;
extern int16_t NbPeripheriquesASIO;
// True only while start-next chaining starts the next cart: that start cuts the exclusive
// columns only when its fade-in ends.
extern bool PbBNePasCouperLesAutresCartouches;
// Disconnected-object failures of the player control met so far (never reset).
extern int32_t PbLNbErr2147417848;
// Set by the options window while it imports the banks of the Ravelon cart machine: the loaders
// then keep quiet about a sound file not found.
extern bool PbBImportBanquesEnCours;

namespace Lib_DirectX {

// ---- Cart playback --------------------------------------------------------------------------

// Loads the file into the cart's player, seeks to the fade-in position, sets the level (the
// cart's own, else its column's slider; sgLevel is not used), the fade smoothing, the status
// "1", the display and the position triggers. False (with a message or a report) on failure.
bool Out_LoadSound(int16_t nCartouche,
                   int16_t nPlayer,
                   const QString& sFichier,
                   int32_t lFadeInPosition,
                   int32_t lFadeInDuration,
                   float sgLevel,
                   const QString& sTag,
                   int32_t& lFadeOutDuration);

// The cart's cue points that a start checks against its sound's length (fade-in, intro, loop and
// hook) as they stand in its record: when one lies beyond the length the loaded file announces (a
// file joined from pieces announces less than it holds), the player finds the true length ahead,
// so that the start need not. lFadeInPosition stands for the record's while a load sets it.
void PreparerPointsAuDela(int16_t nCartouche, int16_t nPlayer, int32_t lFadeInPosition);

// The cart's SoundDuration, as its bank remembers it, was measured on its file as it stood then:
// a file replaced since by another of the same name, or a length kept from a play that stopped
// before decoding met the sound's end, is not what the file holds now. When the loaded player's
// length differs from it by more than kEcartDureeRetenue, the cart takes the length of the file
// as decoding found it: now when it is known, else once a whole decode run ahead finds it
// (Amp3djLengths::TrueLengthFound, which the wall follows).
constexpr int32_t kEcartDureeRetenue = 50;
void VerifierDureeRetenue(int16_t nCartouche, int16_t nPlayer);

// Starts the cart: start and end 0 play the whole sound, else the range (end <= start or 0: to
// the end of the sound, written back into lEnd), looped when bLoop; with bStartNext a start-next
// trigger 20 ms before the end. A column or row below 0 announces nothing on the network.
bool Out_PlaySound(int16_t nCartouche,
                   int16_t nPlayer,
                   int16_t nColonne,
                   int16_t nLigne,
                   int32_t& lStart,
                   int32_t& lEnd,
                   bool& bLoop,
                   bool& bStartNext);

// Stops the cart at once (lFadeOut below 1) or fades it out (the fade's end stops it).
bool Out_StopSound(int16_t nCartouche,
                   int16_t nPlayer,
                   int16_t nColonne,
                   int16_t nLigne,
                   int32_t lFadeOut,
                   const QString& sTag);

bool Out_CloseSound(int16_t nCartouche, int16_t nPlayer, const QString& sTag);

// Player volume = level + 100, kept within 0..100.
void Out_StreamSetLevel(int16_t nCartouche, int16_t nPlayer, float sgLevel);

// "<Do:Play><Cart:C5>" / "<Do:Stop><Cart:C5>" for column 2, row 4.
QString CommandeReseauCartouche(bool bPlay, int16_t nColonne, int16_t nLigne);

// ---- Position triggers and the column cut ----------------------------------------------------

// Places (or removes) the five triggers of player 0 from the cart's cue points.
void Out_AddTriggers(int16_t nCartouche);
void Out_TriggerAdd(int16_t nCartouche, int16_t nPlayer, int16_t nTrigger, int32_t lPosition);
void Out_TriggerRemove(int16_t nCartouche, int16_t nPlayer, int16_t nTrigger);

// Stops the playing carts of the columns the starting cart's column is exclusive with.
void CouperAutresCartouches(int16_t nCartouche);

// ---- Outputs --------------------------------------------------------------------------------

// Once at start-up (the player host's load): the control's version, the device lists of the
// options window, SortiesCartouches, and the initialised, routed and levelled controls.
//
// Again (bReprise) when output devices came that the list did not hold (an audio server reached
// after the start): the same steps on the longer list, without the notice of a list without
// devices; a control already initialised on the device its output names again is left as it is
// (its cart may be playing), the others are initialised and routed, and each such cart's sound is
// loaded again.
void Out_InitDirectX(bool bReprise = false);
// The notice of a start without any output device, if still shown, is closed: devices came.
void Out_InitDirectX_FermerAvisSansSortie();

// Rebuilds the channel list nColonne (0..3) of the options window for cart nCartouche and
// selects the cart's stored channel (running the list's handler).
void Out_InitDirectX_EnumASIOOutputChannels(int16_t nColonne, int16_t nCartouche);

// Finds the sound-editor control's version (ControlVersionEditor).
void Out_InitDirectXEditor();

// ---- Duration probe -------------------------------------------------------------------------

// Duration in ms of a sound file; 0 when it is missing, empty or cannot be measured. Never
// negative. The flag has no effect. The file is opened and measured beside the interface thread,
// which handles window events meanwhile (orders, timers, the network), as the loaders' other waits
// do: the caller finds the world as any such wait leaves it.
int32_t VerificationDureeSon(const QString& sFichier, const QString& sTag, bool& bFlag);

// Runs `travail` on a thread of the pool (it must own what it reads: paths by value) and waits for
// its end handling window events, with a short sleep between passes; its result, or none when the
// quit came first (the thread finishes alone and its result is dropped).
bool AttendreACoteBrut(std::function<void()> travail);
template <class T>
std::optional<T> AttendreACote(std::function<T()> travail)
{
    auto resultat = std::make_shared<std::optional<T>>();
    if (!AttendreACoteBrut([resultat, travail = std::move(travail)] { *resultat = travail(); }))
        return std::nullopt;
    return *resultat;
}

// LoadSoundFast of a local sound file on a player, its file opened ahead beside the interface
// thread while this waits handling window events: the load itself then reads nothing. The load's
// result code; -1 (not initialised) when the quit came during the wait.
int32_t ChargerSansLireIci(::Amp3dj* joueur, int16_t nPlayer, const QString& sLocal);
// Forgets the probe's remembered answer (tests).
void OublierDureeSon();

// ---- Error reporter -------------------------------------------------------------------------

// The component's text of a negative result code; empty for a code without text.
QString ErreursVODeveve(int32_t lCode);

// Writes "Err: " + the code's text + " |" + label + " |Sub: " + caller's tag as a framed trace
// ("+" for an incident, "-" otherwise, "=" for code -1), never a message box; nothing for a code
// of 0 or more. Code -20 is never an incident and clears the caller's flag.
void AfficherErreurVODeveve(int32_t& lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool& bIncident,
                            bool& bAutre);
// The same for callers that do not read the flags back.
void AfficherErreurVODeveve(int32_t lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool bIncident = true);

}  // namespace Lib_DirectX
