// The program's output: PortAudio streams, one per device in use, whose callback is the
// device's mixer. JACK devices (PortAudio's JACK host API: one device per JACK client with
// playback ports) are the multichannel devices; their channels are named after the JACK ports
// the stream connects to, read once through libjack. Only clients whose ports are all physical
// playback ports (the sound card) are devices: the program never connects itself to another
// client.
#include <algorithm>
#include <cstring>

#include <jack/jack.h>
#include <portaudio.h>

#include "platform/player/AudioEngine.h"

namespace player {

namespace {

// A JACK device is opened with all its channels (up to this many); another device in stereo.
constexpr int kMaxJackChannels = 64;

// The audio input ports of JACK client `client` (the ports a PortAudio stream on that device writes
// to, in PortAudio's order): their short names, and whether every one of them is a physical
// playback port. `probe` is a client of our own used for the questions.
struct PortsJack {
    QStringList names;
    bool physical = false;
};

PortsJack jackPorts(jack_client_t* probe, const QString& client)
{
    PortsJack result;
    if (!probe)
        return result;
    // jack_get_ports takes an extended regular expression.
    QByteArray pattern = "^";
    for (const char c : client.toUtf8()) {
        if (std::strchr(".[]()*+?{}|^$\\", c))
            pattern += '\\';
        pattern += c;
    }
    pattern += ":";
    const char** ports = jack_get_ports(probe, pattern.constData(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!ports)
        return result;
    result.physical = true;
    for (int i = 0; ports[i]; ++i) {
        const QString full = QString::fromUtf8(ports[i]);
        result.names << full.mid(full.indexOf(QLatin1Char(':')) + 1);
        const jack_port_t* port = jack_port_by_name(probe, ports[i]);
        if (!port || !(jack_port_flags(port) & JackPortIsPhysical))
            result.physical = false;
    }
    jack_free(ports);
    return result;
}

class PortAudioBackend : public DeviceBackend {
public:
    PortAudioBackend()
    {
        // The JACK host API starts no server of its own when none runs (prepareBackend sets it
        // before its thread starts).
        if (!qEnvironmentVariableIsSet("JACK_NO_START_SERVER"))
            qputenv("JACK_NO_START_SERVER", "1");
        initialised_ = Pa_Initialize() == paNoError;
        if (!initialised_)
            return;
        jack_client_t* probe = nullptr;
        for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels <= 0)
                continue;
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            const bool jack = api && api->type == paJACK;
            PortsJack ports;
            if (jack) {
                if (!probe)
                    probe = jack_client_open("kx7-ports", JackNoStartServer, nullptr);
                // PortAudio lists every JACK client with inputs as a device and connects a stream
                // to all of that client's ports. Only the sound card's own playback ports are
                // ever connected by the program: a recorder, a meter or an encoder of the studio
                // is the studio's routing, so such a client is no device here.
                ports = jackPorts(probe, QString::fromUtf8(info->name));
                if (!ports.physical)
                    continue;
            }
            Device d;
            d.info.description = QString::fromUtf8(info->name);
            d.info.driverType = jack ? 1 : 0;
            d.info.channels = static_cast<int16_t>(jack ? std::min(info->maxOutputChannels, kMaxJackChannels)
                                                        : std::min(info->maxOutputChannels, 2));
            d.info.sampleRate =
                static_cast<int32_t>(info->defaultSampleRate > 0 ? info->defaultSampleRate : 48000);
            d.inputs = info->maxInputChannels;
            if (jack)
                d.channelNames = ports.names;
            while (d.channelNames.size() < d.info.channels)
                d.channelNames << QStringLiteral("Out %1").arg(d.channelNames.size() + 1);
            devices_.push_back(d);
            paIndex_.push_back(i);
            latency_.push_back(info->defaultLowOutputLatency);
        }
        if (probe)
            jack_client_close(probe);
    }

    ~PortAudioBackend() override { closeAll(); }

    std::vector<Device> devices() override { return devices_; }

    bool open(int device, DeviceMixer& mixer) override
    {
        if (!initialised_ || device < 0 || device >= static_cast<int>(devices_.size()))
            return false;
        PaStreamParameters out{};
        out.device = paIndex_[static_cast<size_t>(device)];
        out.channelCount = mixer.channels();
        out.sampleFormat = paFloat32;
        out.suggestedLatency = latency_[static_cast<size_t>(device)];
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &out, mixer.rate(), paFramesPerBufferUnspecified, paClipOff,
                          &callback, &mixer) != paNoError)
            return false;
        if (Pa_StartStream(stream) != paNoError) {
            Pa_CloseStream(stream);
            return false;
        }
        streams_.push_back(stream);
        return true;
    }

    void closeAll() override
    {
        for (PaStream* stream : streams_) {
            Pa_StopStream(stream);
            Pa_CloseStream(stream);
        }
        streams_.clear();
        if (initialised_)
            Pa_Terminate();
        initialised_ = false;
    }

private:
    static int callback(const void*,
                        void* output,
                        unsigned long frames,
                        const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags,
                        void* user)
    {
        static_cast<DeviceMixer*>(user)->mix(static_cast<float*>(output), static_cast<int>(frames));
        return paContinue;
    }

    bool initialised_ = false;
    std::vector<Device> devices_;
    std::vector<PaDeviceIndex> paIndex_;
    std::vector<double> latency_;
    std::vector<PaStream*> streams_;
};

}  // namespace

std::unique_ptr<DeviceBackend> makePortAudioBackend()
{
    return std::make_unique<PortAudioBackend>();
}

}  // namespace player
