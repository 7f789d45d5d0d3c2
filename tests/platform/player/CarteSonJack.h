// The JACK fixture server's sound card as an output device of the program. The program connects
// its outputs to physical playback ports only, so a test's reader listens to what reaches the
// card, as a studio's patch would.
#pragma once

#include <vector>

#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/JackReader.h"
#include "support/Attente.h"

namespace jack_test {

// The sound card's index in the program's output devices (PortAudio on the server), -1 if absent.
// A server that turned the listing's client away for a moment (right after it started, it may
// still be taking a client's departure in) is looked for again by the engine, as the program does:
// the card is waited for, within a bound.
inline int carteSon()
{
    player::useBackend(player::Backend::PortAudio);
    int carte = -1;
    attendre([&carte] {
        const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].description.contains(QLatin1String("system")))
                carte = static_cast<int>(i);
        return carte >= 0;
    });
    return carte;
}

// Opens the device and patches the reader to what reaches the card; false when nothing does.
inline bool ecouterCarteSon(JackReader& reader, int device)
{
    return device >= 0 && player::AudioEngine::instance().mixer(device) != nullptr &&
           reader.listenToPlayback();
}

}  // namespace jack_test
