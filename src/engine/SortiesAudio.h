// The narrow interface between the options window and the audio players: what the output page
// needs to list the output devices, route the players of a cart column, the video players and
// the web-radio player, set a cart's level and drive the channels and master volume of the
// devices that have them (JACK devices, which stand where ASIO devices were).
//
// The audio engine implements it on its player layer. Until the engine exists, the default
// implementation lists PortAudio's output devices and has no player to route: routing, levels
// and channels answer success and change nothing. Tests install their own implementation.
//
// Result codes keep the player component's convention: 0 or positive is success, negative a
// failure code (-1 player not initialised, -20 no sound loaded, -22 no valid driver, ...).
#pragma once

#include <cstdint>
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
    enum class Cible { Cartouche, Video, WebRadio };

    virtual ~SortiesAudio() = default;

    // The output devices in device-number order: list index = device number.
    virtual std::vector<Peripherique> Peripheriques() = 0;

    virtual int32_t GetOutputDeviceDriverType(int16_t nCartouche, int16_t nDevice);

    // Routes BOTH players of the target (cart nIndex 0..23, or the video or web-radio window's
    // two players) to the device in one step: on failure neither player has moved.
    virtual int32_t StreamOutputDeviceSet(Cible cible, int16_t nIndex, int16_t nDevice);

    // The further player settings the engine applies to every freshly routed cart player.
    virtual void ReglagesApresRoutage(int16_t nCartouche);

    // Player volume 0..100 (level + 100).
    virtual int32_t StreamVolumeSet(int16_t nCartouche, int16_t nPlayer, float sgVolume);

    // Devices with channels: the device's own number among them, its master volume (0..100), its
    // output channels' descriptions, and the first channel a cart player plays on.
    virtual int32_t DeviceGetIndexFromOutput(int16_t nCartouche, int16_t nDevice);
    virtual int32_t DeviceMasterVolumeGet(int16_t nCartouche, int32_t nDeviceAsio);
    virtual int32_t DeviceMasterVolumeSet(int16_t nCartouche, int32_t nDeviceAsio, int32_t nVolume);
    virtual QStringList OutputChannels(int16_t nCartouche, int32_t nDeviceAsio);
    virtual int32_t PlayerOutputChannelSet(int16_t nCartouche, int16_t nPlayer, int32_t nPremierCanal);

    // The sound loaded on a player: read its information, then its channel count (0 without sound).
    virtual int32_t ReadSoundInfo(int16_t nCartouche, int16_t nPlayer);
    virtual int32_t GetChannels(int16_t nCartouche, int16_t nPlayer);
};

// The implementation in use: the engine's once it installs one, else the PortAudio lister.
SortiesAudio& Sorties();
// Installs an implementation (nullptr goes back to the default one); the caller keeps ownership.
void SetSorties(SortiesAudio* sorties);
