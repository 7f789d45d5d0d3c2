// The JACK fixture server's sound card as an output device of the program. The program connects
// its outputs to physical playback ports only, so a test's reader listens to what reaches the
// card, as a studio's patch would.
#pragma once

#include <vector>

#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/JackReader.h"

namespace jack_test {

// The sound card's index in the program's output devices (PortAudio on the server), -1 if absent.
inline int carteSon()
{
    player::useBackend(player::Backend::PortAudio);
    const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].description.contains(QLatin1String("system")))
            return static_cast<int>(i);
    return -1;
}

// Opens the device and patches the reader to what reaches the card; false when nothing does.
inline bool ecouterCarteSon(JackReader& reader, int device)
{
    return device >= 0 && player::AudioEngine::instance().mixer(device) != nullptr &&
           reader.listenToPlayback();
}

}  // namespace jack_test
