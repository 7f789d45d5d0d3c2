// The output side of the player layer: which backend plays the sound, the device list, and the
// controls the tests drive.
//
// Two backends:
// - PortAudio (the program): the system's output devices (ALSA, PulseAudio through ALSA, JACK);
//   JACK devices are the multichannel ones (driver type 1), played through the program's own JACK
//   client (the one that carries the JACK MIDI ports), the others through PortAudio streams.
// - Null (tests): devices the test describes, no sound card, and a clock that only moves when
//   the test calls NullAudio::advance; each advance mixes the players exactly as an audio
//   callback would and keeps what was written for the test to read.
// The backend is chosen once, at the first use, from the environment: KX7_AUDIO=null selects
// the null backend (with one stereo device), anything else PortAudio. useBackend() and
// NullAudio::use() switch it explicitly; a switch closes every sound of every control, whose
// players must then be set up again (InitDJSystem).
//
// Everything here is called on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace player {

enum class Backend { Null, PortAudio };

// One output device as the controls list it.
struct OutputDeviceInfo {
    QString description;
    int16_t driverType = 0;  // 1: multichannel (JACK) device
    int16_t channels = 2;
    int32_t sampleRate = 48000;
};

Backend currentBackend();
// Starts setting up the chosen backend ahead of its first use, on a thread of its own (the device
// list and, on PortAudio, the JACK client take a while): the start-up goes on meanwhile and the
// first use of the devices waits only for what is left.
void prepareBackend();
// The first use of the devices waits for what prepareBackend set up a bounded time only (a JACK
// library whose client open hangs would otherwise hold it for good), and less when this hook,
// asked while it waits, answers true (a quit asked meanwhile): it then goes on as when no server
// answers, and the devices come when the set-up ends (setOutputsAddedHook). Asked on the waiting
// thread, every few tens of milliseconds, through waitAbandoned (the other bounded waits of the
// interface thread on the JACK library ask it too).
void setWaitAbandonHook(std::function<bool()> hook);
bool waitAbandoned();
// Closes every sound of every control, ends the current backend and starts the chosen one (its
// device list read anew).
void useBackend(Backend backend);
// The device list of the current backend.
std::vector<OutputDeviceInfo> outputDevices();

// Told on the user-interface thread when the JACK server of the program's client went away
// (false: the JACK devices play nothing, their players refuse to start) and when the client is
// open on it again with its ports and connections (true).
void setJackServerHook(std::function<void(bool back)> hook);
// Told on the user-interface thread when the JACK library lets no client open (true: its metadata
// database left locked, see JackClient::libraryOpens; no output of the program's, JACK or sound
// card, can open until it does) and when it lets them open again (false: the outputs then come as
// those of a server first reached later). Told at once, from the event loop, to a hook installed
// while the library lets none open.
void setJackLibraryHook(std::function<void(bool blocked)> hook);
// Told on the user-interface thread when output devices came that the list did not hold (a JACK
// server first reached after the start, or back with devices it did not have when the list was
// read): they are at the end of the list, for whoever sets up the outputs to open them. Told
// before the server's return.
void setOutputsAddedHook(std::function<void()> hook);
// True when every output opened on the JACK server has its ports there and the server runs (and
// when none is opened there).
bool jackOutputsReady();
// The rate the JACK server of the program's client runs at (frames per second); 0 while no client
// is open on it.
int jackServerRate();

// Measures of one output device, for the benchmarks.
struct DeviceStats {
    uint64_t callbacks = 0;
    uint64_t framesMixed = 0;
    uint64_t underruns = 0;      // periods where a playing sound's buffer ran dry
    uint64_t callbackCpuNs = 0;  // thread CPU time spent in the mixing callback
    int64_t firstSoundNs = -1;   // steady-clock time of the first non-silent sample written
                                 // since armSoundDetector, -1 none yet
};
DeviceStats deviceStats(int16_t nDevice);
void armSoundDetector(int16_t nDevice);
// Thread CPU time used so far by the decoding workers, together.
uint64_t decoderCpuNs();

// Test controls of the null backend.
class NullAudio {
public:
    struct Device {
        QString description = QStringLiteral("Null");
        int16_t driverType = 0;
        int16_t channels = 2;
        int32_t sampleRate = 48000;
        bool opens = true;  // false: opening it fails (a device without a valid driver)
    };
    // Switches to the null backend with these devices and this period (frames per callback).
    static void use(const std::vector<Device>& devices, int32_t periodFrames = 240);
    // Moves the clock on by ms milliseconds: one period after another, each device mixes its
    // players (decoding what they need first, so nothing depends on a worker's timing), and the
    // events the period raised are delivered to their controls before the next period, as the
    // program's event loop would deliver them.
    static void advance(int32_t ms);
    // Milliseconds advanced since use().
    static int64_t nowMs();
    // What device nDevice received during the last advance(): interleaved float samples,
    // channels of the device per frame.
    static const std::vector<float>& output(int16_t nDevice);
    // Largest absolute sample of one channel in output(), from frame firstFrame on.
    static float peak(int16_t nDevice, int16_t nChannel, int64_t firstFrame = 0);
};

}  // namespace player
