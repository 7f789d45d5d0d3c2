// The narrow interface between the player controls and the code that sets up the outputs: the
// options window lists the output devices, routes the players of a cart column, the video players
// and the web-radio player, sets a cart's level and drives the channels and master volume of the
// multichannel devices (JACK devices, which stand where ASIO devices were); the engine's output
// initialisation initialises, routes and levels the cart and pre-listen controls through it too.
//
// The engine's implementation (the default one) works on the controls of the player host
// FrmDirectX. Tests of the options window install their own, so that no player is needed there:
// every member a test implementation does not override answers success and changes nothing.
//
// Result codes keep the player component's convention: 0 or positive is success, negative a
// failure code (-1 player not initialised, -20 no sound loaded, -22 no valid driver, ...).
// A cart index of -1 names the pre-listen control.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

class SortiesAudio {
public:
    struct Peripherique {
        QString Description;
        int16_t TypeDriver = 0;      // 1: a device with channels and a master volume (JACK)
        int16_t NbHautParleurs = 2;  // speakers (output channels) of the device
    };

    // Whose players a routing moves.
    enum class Cible { Cartouche, Video, WebRadio, PreEcoute };

    virtual ~SortiesAudio() = default;

    // The output devices in device-number order: list index = device number.
    virtual std::vector<Peripherique> Peripheriques() = 0;

    virtual int32_t GetOutputDeviceDriverType(int16_t nCartouche, int16_t nDevice);

    // Routes BOTH players of the target (cart nIndex 0..23, or the video or web-radio window's
    // two players, or player 0 of the pre-listen control) to the device in one step: on failure
    // neither player has moved.
    virtual int32_t StreamOutputDeviceSet(Cible cible, int16_t nIndex, int16_t nDevice);

    // The players of the video and web-radio windows are routed by the windows themselves: each
    // installs its routing (nothing to route, 0, while none is installed).
    using RouteurFenetre = std::function<int32_t(int16_t nDevice)>;
    static void SetRouteurFenetre(Cible cible, RouteurFenetre routeur);

    // The further player settings the engine applies to every freshly routed cart player.
    virtual void ReglagesApresRoutage(int16_t nCartouche);

    // Player volume 0..100 (level + 100), through the member the control's version chooses.
    virtual int32_t StreamVolumeSet(int16_t nCartouche, int16_t nPlayer, float sgVolume);

    // Devices with channels: the device's own number among them, its master volume (0..100), its
    // output channels' descriptions, and the first channel a cart player plays on.
    virtual int32_t DeviceGetIndexFromOutput(int16_t nCartouche, int16_t nDevice);
    virtual int32_t DeviceMasterVolumeGet(int16_t nCartouche, int32_t nDeviceAsio);
    virtual int32_t DeviceMasterVolumeSet(int16_t nCartouche, int32_t nDeviceAsio, int32_t nVolume);
    virtual QStringList OutputChannels(int16_t nCartouche, int32_t nDeviceAsio);
    // The same list one channel at a time (by default taken from OutputChannels): the count
    // (negative: a failure code) and the description of channel k ("" past the last one).
    virtual int32_t DeviceGetChannelsCount(int16_t nCartouche, int32_t nDeviceAsio);
    virtual QString DeviceGetChannelDesc(int16_t nCartouche, int32_t nDeviceAsio, int32_t nCanal);
    virtual int32_t PlayerOutputChannelSet(int16_t nCartouche, int16_t nPlayer, int32_t nPremierCanal);

    // The sound loaded on a player: read its information, then its channel count (0 without sound).
    virtual int32_t ReadSoundInfo(int16_t nCartouche, int16_t nPlayer);
    virtual int32_t GetChannels(int16_t nCartouche, int16_t nPlayer);

    // ---- Set-up of the controls (the engine's output initialisation) --------------------------
    // The devices with channels: their number and descriptions (by default the devices of driver
    // type 1 of Peripheriques, in their order).
    virtual int32_t DeviceGetCount();
    virtual QString DeviceGetDesc(int32_t nDeviceAsio);
    // Opens device a for the control of cart nCartouche.
    virtual int32_t DeviceOpen(int16_t nCartouche, int32_t nDeviceAsio);
    // 3: the devices with channels first; 0: the system's order.
    virtual void SetOutputDevicesOrder(int32_t nOrdre);
    // Initialises the control of cart nCartouche with nPlayers players on nDevice: above 0 when
    // ready. ResetEngine closes its players; ResetControl closes them and initialises again.
    virtual int32_t InitDJSystem(int16_t nCartouche, int16_t nPlayers, int16_t nDevice);
    virtual void ResetEngine(int16_t nCartouche);
    virtual int32_t ResetControl(int16_t nCartouche, int16_t nPlayers, int16_t nDevice);
};

// The implementation in use: the one a test installed, else the engine's own.
SortiesAudio& Sorties();
// Installs an implementation (nullptr goes back to the default one); the caller keeps ownership.
void SetSorties(SortiesAudio* sorties);
