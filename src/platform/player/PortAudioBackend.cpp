// The program's output. The device list is PortAudio's system devices (ALSA, PulseAudio through
// ALSA), in PortAudio's order, then the JACK devices (one per JACK client with playback ports, in
// the order the server lists their ports), the multichannel devices; their channels are named
// after the JACK ports they feed. Only clients whose ports are all physical playback ports (the
// sound card) are devices: the program never connects itself to another client.
//
// A system device plays through a PortAudio stream whose callback is the device's mixer. A JACK
// device plays through the program's own JACK client (JackClient), which also carries the JACK
// MIDI ports, and the JACK devices are listed through that client too. PortAudio's own JACK host
// API is kept off the server: it would run a second client, and so a second realtime wake-up per
// period, for as long as PortAudio is initialised, and its ending asserts (the process aborts)
// when the server went away meanwhile, which a studio's server may do at any moment, the first
// fraction of a second of a start included. While PortAudio starts, the environment names a
// server that does not exist; every client of the program names its server itself.
//
// A server may be gone when the devices are listed or opened, or not there yet (a station whose
// audio server starts after the program): a JACK device opens without it (its ports come with the
// client opened again), and the devices of a server first reached later are added to the end of
// the list, each device once listed keeping its number. The JACK library itself may hang in a
// client open, PortAudio's included (see JackClient::kOuvertureLaPlusLongue): the backend is then
// made to its end on its thread while the start goes on without it (AudioEngine::startBackend).
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

#include <jack/jack.h>
#include <portaudio.h>

#include "platform/player/AudioEngine.h"
#include "platform/player/JackClient.h"

namespace player {

namespace {

// A JACK device is opened with all its channels (up to this many); another device in stereo.
constexpr int kMaxJackChannels = 64;
// The longest JACK period a device mixes; a longer one plays silence (the mixing buffer is made
// when the device opens, never in the callback).
constexpr jack_nframes_t kMaxJackFrames = 8192;
// The name of the program's JACK client.
constexpr const char* kJackClientName = "KX7_Trelvin";

// Pa_Initialize with PortAudio's JACK host API finding no server (see the head of the file). The
// server's name is read for the program's clients before it is hidden; starts of PortAudio wait
// for one another, so the name is always put back.
bool startPortAudioWithoutJack()
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // PortAudio's JACK host API opens a client too: never while the library would keep it waiting
    // for good (JackClient::libraryOpens).
    if (!JackClient::libraryOpens(JackClient::kOuvertureLaPlusLongue))
        return false;
    (void)JackClient::serverName();
    const bool named = qEnvironmentVariableIsSet("JACK_DEFAULT_SERVER");
    const QByteArray before = qgetenv("JACK_DEFAULT_SERVER");
    qputenv("JACK_DEFAULT_SERVER", "kx7-portaudio-without-jack-" + QByteArray::number(::getpid()));
    // The library's complaints that no server answers are no news here: it is hidden on purpose.
    jack_set_error_function([](const char*) {});
    const bool ok = Pa_Initialize() == paNoError;
    JackClient::restoreLibraryMessages();
    if (named)
        qputenv("JACK_DEFAULT_SERVER", before);
    else
        qunsetenv("JACK_DEFAULT_SERVER");
    return ok;
}

// The audio input ports of JACK client `client` (the ports a device on that client feeds, in the
// server's order): their short names, and whether every one of them is a physical playback port.
// `probe` is a client of our own used for the questions.
struct PortsJack {
    QStringList names;
    std::vector<std::string> fullNames;
    bool physical = false;
    int outputs = 0;  // the client's audio output ports (a device's inputs)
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
        result.fullNames.emplace_back(ports[i]);
        const jack_port_t* port = jack_port_by_name(probe, ports[i]);
        if (!port || !(jack_port_flags(port) & JackPortIsPhysical))
            result.physical = false;
    }
    jack_free(ports);
    if (const char** outputs =
            jack_get_ports(probe, pattern.constData(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput)) {
        while (outputs[result.outputs])
            ++result.outputs;
        jack_free(outputs);
    }
    return result;
}

// The JACK clients with audio ports, in the order the server lists their ports, the program's own
// client left out.
std::vector<std::string> jackClients(jack_client_t* client)
{
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
    if (!ports)
        return names;
    const std::string own = jack_get_client_name(client);
    for (int i = 0; ports[i]; ++i) {
        const char* colon = std::strchr(ports[i], ':');
        if (!colon)
            continue;
        std::string name(ports[i], colon);
        if (name != own && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    jack_free(ports);
    return names;
}

// One open JACK device: its ports on the program's client (made again under the same names on a
// client opened again after the server came back), the sound card's ports they feed, and the
// mixing buffer of its mixer.
struct JackStream {
    DeviceMixer* mixer = nullptr;
    std::vector<std::string> names;
    std::vector<jack_port_t*> ports;
    std::vector<std::string> targets;
    std::vector<float> interleaved;
    JackClient::Participant part;
};

// Each channel to its playback port, and only to a physical one.
void connectJack(jack_client_t* client, const JackStream& stream)
{
    for (size_t c = 0; c < stream.ports.size() && c < stream.targets.size(); ++c) {
        const jack_port_t* target = jack_port_by_name(client, stream.targets[c].c_str());
        if (stream.ports[c] && target && (jack_port_flags(target) & JackPortIsPhysical))
            jack_connect(client, jack_port_name(stream.ports[c]), stream.targets[c].c_str());
    }
}

// The client opened again (it does not run yet): the device's ports once more. A port the server
// refuses stays null, and the device then plays nothing.
void reopenedJack(jack_client_t* client, void* user)
{
    auto* stream = static_cast<JackStream*>(user);
    for (size_t c = 0; c < stream->names.size(); ++c)
        stream->ports[c] = jack_port_register(client, stream->names[c].c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                              JackPortIsOutput, 0);
}

void reconnectJack(jack_client_t* client, void* user)
{
    connectJack(client, *static_cast<const JackStream*>(user));
}

// Runs on the JACK process thread: the mixer's period into the device's ports. A period where
// nothing plays is written as silence straight into the ports, without mixing.
void processJack(jack_nframes_t frames, void* user)
{
    auto* stream = static_cast<JackStream*>(user);
    const size_t channels = stream->ports.size();
    std::array<float*, kMaxJackChannels> buffers{};
    for (size_t c = 0; c < channels; ++c) {
        if (!stream->ports[c])
            return;
        buffers[c] = static_cast<float*>(jack_port_get_buffer(stream->ports[c], frames));
    }
    const bool sound = frames <= kMaxJackFrames &&
                       stream->mixer->mixIfSounding(stream->interleaved.data(), static_cast<int>(frames));
    if (!sound) {
        for (size_t c = 0; c < channels; ++c)
            std::memset(buffers[c], 0, frames * sizeof(float));
        return;
    }
    const float* in = stream->interleaved.data();
    for (jack_nframes_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
            buffers[c][f] = *in++;
}

class PortAudioBackend : public DeviceBackend {
public:
    PortAudioBackend()
    {
        // A JACK client of the library starts no server of its own when none runs (prepareBackend
        // sets it before its thread starts).
        if (!qEnvironmentVariableIsSet("JACK_NO_START_SERVER"))
            qputenv("JACK_NO_START_SERVER", "1");
        initialised_ = startPortAudioWithoutJack();
        for (PaDeviceIndex i = 0; initialised_ && i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels <= 0)
                continue;
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            if (api && api->type == paJACK)
                continue;
            Device d;
            d.info.description = QString::fromUtf8(info->name);
            d.info.channels = static_cast<int16_t>(std::min(info->maxOutputChannels, 2));
            d.info.sampleRate =
                static_cast<int32_t>(info->defaultSampleRate > 0 ? info->defaultSampleRate : 48000);
            d.inputs = info->maxInputChannels;
            while (d.channelNames.size() < d.info.channels)
                d.channelNames << QStringLiteral("Out %1").arg(d.channelNames.size() + 1);
            devices_.push_back(d);
            Where where;
            where.paIndex = i;
            where.hostApi = api ? api->type : paInDevelopment;
            where.name = info->name;
            where.latency = info->defaultLowOutputLatency;
            where_.push_back(where);
        }
        jack_ = JackClient::take(kJackClientName);
        if (jack_)
            listJack(jack_);
    }

    ~PortAudioBackend() override { closeAll(); }

    std::vector<Device> devices() override { return devices_; }

    bool awaitsJack() const override { return !jack_ && !closed_; }

    bool joinJack(jack_client_t* prepared) override
    {
        if (jack_ || closed_) {
            JackClient::discard(prepared);
            return false;
        }
        jack_ = JackClient::take(kJackClientName, prepared);
        if (!jack_)
            return false;
        listJack(jack_);
        return true;
    }

    void listJackAgain() override
    {
        if (jack_client_t* client = jack_ ? JackClient::current() : nullptr)
            listJack(client);
    }

    bool jackOutputsReady() const override
    {
        if (jackStreams_.empty())
            return true;
        if (!JackClient::current())
            return false;
        for (const std::unique_ptr<JackStream>& stream : jackStreams_)
            for (const jack_port_t* port : stream->ports)
                if (!port)
                    return false;
        return true;
    }

    bool open(int device, DeviceMixer& mixer) override
    {
        if (device < 0 || device >= static_cast<int>(devices_.size()))
            return false;
        Where& where = where_[static_cast<size_t>(device)];
        if (devices_[static_cast<size_t>(device)].info.driverType == 1)
            return openJack(where, mixer);
        if (!startPortAudio(where))
            return false;
        PaStreamParameters out{};
        out.device = where.paIndex;
        out.channelCount = mixer.channels();
        out.sampleFormat = paFloat32;
        out.suggestedLatency = where.latency;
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
        // The ports of a client whose server went away went with it.
        jack_client_t* client = jack_ ? JackClient::current() : nullptr;
        for (const std::unique_ptr<JackStream>& stream : jackStreams_) {
            JackClient::leave(&stream->part);
            if (client)
                for (jack_port_t* port : stream->ports)
                    if (port)
                        jack_port_unregister(client, port);
        }
        jackStreams_.clear();
        if (jack_)
            JackClient::release();
        jack_ = nullptr;
        closed_ = true;
    }

private:
    // Where a listed device is found again.
    struct Where {
        PaDeviceIndex paIndex = paNoDevice;
        PaHostApiTypeId hostApi = paInDevelopment;
        std::string name;
        double latency = 0;
        std::vector<std::string> jackPorts;  // a JACK device's playback ports, full names
    };

    // The JACK devices of the server the client is open on that the list does not hold yet, at
    // its end: a device listed keeps its place (the outputs are set up by number).
    void listJack(jack_client_t* jack)
    {
        // Every JACK client with inputs would be a device. Only the sound card's own playback
        // ports are ever connected by the program: a recorder, a meter or an encoder of the studio
        // is the studio's routing, so such a client is no device here.
        const int32_t rate = static_cast<int32_t>(jack_get_sample_rate(jack));
        for (const std::string& client : jackClients(jack)) {
            if (std::any_of(where_.begin(), where_.end(),
                            [&](const Where& w) { return w.hostApi == paJACK && w.name == client; }))
                continue;
            const PortsJack ports = jackPorts(jack, QString::fromStdString(client));
            if (ports.names.isEmpty() || !ports.physical)
                continue;
            Device d;
            d.info.description = QString::fromStdString(client);
            d.info.driverType = 1;
            d.info.channels = static_cast<int16_t>(std::min<qsizetype>(ports.names.size(), kMaxJackChannels));
            d.info.sampleRate = rate > 0 ? rate : 48000;
            d.inputs = ports.outputs;
            d.channelNames = ports.names;
            devices_.push_back(d);
            Where where;
            where.hostApi = paJACK;
            where.name = client;
            where.jackPorts = ports.fullNames;
            where_.push_back(where);
        }
    }

    // PortAudio for a system device: started again if the list ended it, the device found again
    // by its host and name (the indices of a new start may differ).
    bool startPortAudio(Where& where)
    {
        if (initialised_)
            return true;
        initialised_ = startPortAudioWithoutJack();
        if (!initialised_)
            return false;
        for (Where& w : where_) {
            w.paIndex = paNoDevice;
            for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
                const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
                const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
                if (api && api->type == w.hostApi && w.name == info->name) {
                    w.paIndex = i;
                    break;
                }
            }
        }
        return where.paIndex != paNoDevice;
    }

    bool openJack(const Where& where, DeviceMixer& mixer)
    {
        if (!jack_ || mixer.channels() > kMaxJackChannels)
            return false;
        // The client the ports go on: the one taken, or the one opened again since. While the
        // server is gone there is none: the ports come with the client opened again (reopened).
        jack_client_t* client = JackClient::current();
        auto stream = std::make_unique<JackStream>();
        stream->mixer = &mixer;
        stream->targets = where.jackPorts;
        stream->interleaved.assign(static_cast<size_t>(mixer.channels()) * kMaxJackFrames, 0.0f);
        stream->part.process = &processJack;
        stream->part.reopened = &reopenedJack;
        stream->part.reconnect = &reconnectJack;
        stream->part.user = stream.get();
        // Port names unique on the client: the device's name and the channel.
        for (int c = 0; c < mixer.channels(); ++c) {
            const std::string name = where.name + "_out_" + std::to_string(c + 1);
            jack_port_t* port = nullptr;
            if (client) {
                port = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
                if (!port) {
                    unregister(client, *stream);
                    return false;
                }
            }
            stream->names.push_back(name);
            stream->ports.push_back(port);
        }
        if (!JackClient::join(&stream->part)) {
            unregister(client, *stream);
            return false;
        }
        if (client)
            connectJack(client, *stream);
        jackStreams_.push_back(std::move(stream));
        return true;
    }

    static void unregister(jack_client_t* client, const JackStream& stream)
    {
        for (jack_port_t* p : stream.ports)
            if (client && p)
                jack_port_unregister(client, p);
    }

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
    std::vector<Where> where_;
    std::vector<PaStream*> streams_;
    jack_client_t* jack_ = nullptr;
    bool closed_ = false;
    std::vector<std::unique_ptr<JackStream>> jackStreams_;
};

}  // namespace

std::unique_ptr<DeviceBackend> makePortAudioBackend()
{
    return std::make_unique<PortAudioBackend>();
}

}  // namespace player
