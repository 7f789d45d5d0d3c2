// The player host: a plain object, never shown, that owns the 24 cart player controls (two
// players each; player 0 plays, player 1 is only routed), the pre-listen control, the hidden
// status labels of the carts, playlist slots and video players, and the engine's 100 ms timer.
// It turns the controls' events (posted to the user-interface thread by the player layer) into
// status changes and calls of the cart wall, resets cart records on request, and shuts the
// players down when it unloads. Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QObject>

#include "engine/HoteMoteur.h"
#include "settings/VbControls.h"

class Amp3dj;
class QTimer;

class FrmDirectX : public QObject {
    Q_OBJECT
public:
    // The window's objects; referring to them does not run the load step.
    static FrmDirectX* instance();
    // Runs the load step once (at start-up, or at the first use after an unload).
    static void Load();
    // Runs the unload step (Cancel non-zero: nothing changes). The objects stay for a later load.
    static void Unload(int Cancel = 0);
    // The options window's "modified" flag as the operator left it. Setting the outputs up sets
    // options controls, whose handlers mark the options modified, and the set-up puts the flag back
    // when it is done; a quit that comes meanwhile (the set-up lets events run) must ask about the
    // operator's changes only, not save a half-set options window.
    static bool ReglagesModifiesParLOperateur();

    // The window handle the controls are given (none here).
    quintptr hWnd() const { return 0; }

    // ---- Controls ------------------------------------------------------------------------
    // The player controls are the engine's holder's (HoteMoteur): the form makes them and puts them
    // there.
    std::array<::Amp3dj*, 24>& Amp3dj;
    ::Amp3dj*& Amp3djPreEcoute;
    // CartStatus of each cart as text: "0" or empty no sound, "1" loaded, "3" playing.
    std::array<StateLabel*, 24> LabelCartStatus{};
    std::array<StateLabel*, 24> LabelLDStatus{};
    std::array<StateLabel*, 2> LabelVideoStatus{};
    QTimer* TimerMain = nullptr;
    VbListBox* ListASIODevices1 = nullptr;
    // The start-next delay of each cart: a single-shot timer, so that nothing waits in a loop.
    std::array<QTimer*, 24> TimerStartNext{};

    // ---- Record resets (index out of range: reported, nothing changes) --------------------
    void InitCartouche(int16_t& nCartouche);
    void InitLD(int16_t& nSlot);
    void InitVideoPlayer(int16_t& nPlayer);

    // ---- Event handlers ---------------------------------------------------------------------
    void Amp3dj_SoundLoaded(int16_t Index, int16_t nPlayer, int32_t nInfo);
    void Amp3dj_SoundPlaying(int16_t Index, int16_t nPlayer);
    void Amp3dj_SoundPaused(int16_t Index, int16_t nPlayer);
    void Amp3dj_SoundStopped(int16_t Index, int16_t nPlayer);
    void Amp3dj_SoundDone(int16_t Index, int16_t nPlayer);
    void Amp3dj_SoundClosed(int16_t Index, int16_t nPlayer);
    void Amp3dj_VolumeSlideCompleted(int16_t Index, int16_t nPlayer);
    void Amp3dj_TriggerReached(int16_t Index, int16_t nPlayer, int16_t nTrigger);
    // The cart's sound is longer (or shorter) than its file announced: the cart's duration, the
    // points that stood for its end, the triggers placed from them and its waveform follow the
    // true end.
    void Amp3dj_SoundDurationChanged(int16_t Index, int16_t nPlayer, int32_t nDurationMs);
    // Decoding found the length of a file as it stands (sFichier as the players were given it):
    // the carts that hold it take it, also when it is the one the file announces (a cart whose
    // remembered length outlived the file it was measured on).
    void Amp3djLengths_TrueLengthFound(const QString& sFichier, int32_t lDuree);
    void Amp3djPreEcoute_SoundLoaded(int16_t nPlayer, int32_t nInfo);
    // The cart takes the sound's length: its points, triggers, waveform and chrono follow.
    void PrendreDureeSon(int16_t Index, int32_t nDurationMs);
    void TimerMain_Timer();
    // The end of a cart's start-next delay: the start-next search runs once the delay has gone
    // by on the millisecond clock (else the timer waits the rest).
    void TimerStartNext_Timer(int16_t Index);
    void LabelCartStatus_Change(int16_t Index);
    void Form_Load();
    void Form_Unload(int& Cancel);
    void Form_KeyDown(int16_t KeyCode, int16_t Shift);
    void Form_KeyUp(int16_t KeyCode, int16_t Shift);
    // The JACK server of the program's outputs went away (an incident: the carts on its devices
    // refuse to start until it returns) or is back, the outputs connected again.
    void ServeurJack_Change(bool bRetour);
    // The JACK library lets no client open (an incident: no output, JACK or sound card, until it
    // does), or lets them open again (the outputs then come as those of a server reached late).
    void BibliothequeJack_Change(bool bBloquee);
    // Output devices came that the list did not hold (an audio server reached after the start):
    // the outputs are set up again on the longer list, once no set-up is under way.
    void Sorties_Ajoutees();

    // ---- Bookkeeping of the engine's own stops and of the stops that fade --------------------
    // The engine's holder's (SuiviArrets tells how it works): the engine notes there, the event
    // handlers read it.
    SuiviArrets& Suivi;

private:
    FrmDirectX();
    ~FrmDirectX() override;

    int64_t secondeHorloge_ = -1;  // the second the wall's clock shows (epoch seconds)
    // The start-next search of one cart, after its delay.
    void RechercheStartNext(int16_t nCartouche);
    struct DelaiStartNext {
        int64_t debut = 0;
        int32_t duree = 0;
        int16_t player = 0;
        int16_t premiere = 0;  // range of candidates
        int16_t derniere = 0;
        bool fondu = false;  // the fade-out of a combined point waits with the search
    };
    std::array<DelaiStartNext, 24> delais_{};
    bool charge_ = false;
    // The outputs' set-up: under way, asked again meanwhile, and the server's return it holds
    // back (told once the outputs it sets up exist).
    void ReprendreSorties();
    bool initSortiesEnCours_ = false;
    bool repriseEnAttente_ = false;
    bool retourEnAttente_ = false;
};

// True from the end of the load to the end of the unload.
extern bool PbBFrmDirectXOuverte;
// Set by the sound-loaded events of every control; loaders clear it and wait for it.
extern bool PbBSonCharge;
