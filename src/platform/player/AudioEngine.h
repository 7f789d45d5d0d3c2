// The inside of the player layer, shared by the controls (Amp3dj.cpp) and the backends.
//
// Three kinds of threads meet here:
// - the user-interface thread owns the controls, loads, seeks and routes players, and is the
//   only reader of the players' event rings;
// - the decoding workers (PortAudio backend only), a small pool, top up each player's bounded
//   sample ring from its decoder, following the player's plan (range, repetitions), and wake the
//   interface thread when events wait. A player is filled by one worker at a time (its decoding
//   lock); a file slow to read (a damaged disk, a share that stalls) holds the worker that reads
//   it, and the others go on filling every other player;
// - the audio callbacks (one per open device) mix the playing players into the device buffer.
//   A callback only reads rings and atomics and writes rings and atomics: no lock, no
//   allocation, no system call but clock reads and a semaphore post.
// A player is "parked" while no callback may read it: the interface thread parks it (a state
// change, then a wait of at most one player's mix for the callback to let go) before it resets
// the player's rings or audio-side fields.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <semaphore.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/player/AudioOutput.h"
#include "platform/player/JackClient.h"
#include "platform/player/SoundDecoder.h"
#include "platform/player/SpscRing.h"

namespace player {

class ControlCore;

// Where a new stretch of samples starts in the source, or where the sound ends.
struct Marker {
    uint64_t at = 0;  // sample-ring frame count at which it applies
    int64_t source = 0;
    bool end = false;
    // The frames from here on are those of a mono part read in stereo (see SoundDecoder::readMono).
    bool mono = false;
};

struct VoiceEvent {
    enum Kind : uint8_t { Done = 1, Trigger, Slide };
    Kind kind = Done;
    int32_t value = 0;        // trigger number, or slide direction
    uint32_t generation = 0;  // of the player's position when raised (see Voice::generation)
};

// A parked player that plays once the decoding side made placement n is in state Armed + 4 * n:
// the callback passes it over as any state that is not Playing.
enum VoiceState : int { Parked = 0, Playing = 1, Ended = 2, Armed = 3 };

// Slide requests from the interface thread to the callback of a playing player.
enum SlideRequest : int { SlideTo = 1, Restore = 2 };

constexpr int kMaxTriggers = 16;
constexpr int kRingFrames = 1 << 16;     // about 1.4 s at 48 kHz
constexpr int kDecodeChunk = 4096;       // frames decoded per step of the worker
constexpr int kPrefillFrames = 1 << 13;  // decoded at once on a load or a seek
constexpr int kServiceFrames = 1 << 14;  // decoded per player and pass of the worker
// The start of a sound kept beside its decoder: what a load decodes at once for the first start.
constexpr int kPrerollFrames = kPrefillFrames;

struct Voice {
    // --- Decoding side: the interface thread and the workers, under mutex.
    std::mutex mutex;
    std::unique_ptr<SoundDecoder> decoder;
    std::vector<float> scratch;
    int64_t nextSource = 0;
    int64_t rangeStart = 0;
    int64_t rangeEnd = INT64_MAX;
    int32_t loopsLeft = 0;  // further passes of the range; -1 for ever
    bool endWritten = true;
    bool passProduced = false;
    bool fillMono = false;  // the frames last written are of a mono part read in stereo

    // --- Decoding side to interface thread: the sound's true length, which the container may
    // announce wrong (files joined from pieces, chained streams). decodedTo is the furthest source
    // frame decoded, soundEnd the frame at which decoding met the end of the sound (-1 until then).
    // lengthNews asks the interface thread to look: raised at that end, and when decoding passes
    // lengthWatch (set by the interface thread just beyond the length it last announced).
    std::atomic<int64_t> decodedTo{0};
    std::atomic<int64_t> soundEnd{-1};
    std::atomic<int64_t> lengthWatch{INT64_MAX};
    std::atomic<bool> lengthNews{false};

    // --- The pre-roll: the start of the sound as the player's decoder gave it, kept so that a start
    // from there after a stop sounds at once, as the first start after the load does, while the
    // decoder goes back there beside the interface thread (on a file slow to read, seconds). Built by
    // the decoding side (under mutex) for the decoder of key prerollBuilding; once whole it is
    // published by prerollKey and stays unchanged until a placement brings another decoder or rate
    // (which the interface thread asks only of a parked player).
    std::vector<float> preroll;
    uint32_t prerollBuilding = 0;
    int64_t prerollFrames = 0;  // written before prerollKey
    std::atomic<uint32_t> prerollKey{0};

    // --- Rings.
    // Producer: the decoding side, which bounds each sample to full scale (PleineEchelle.h);
    // consumer: the callback.
    SpscRing<float> samples;
    SpscRing<Marker> markers;
    SpscRing<VoiceEvent> events{256};  // producer: callback; consumer: interface thread
    int channels = 2;                  // of the frames in samples (1 or 2)

    // --- Interface thread to callback.
    std::atomic<int> state{Parked};
    std::atomic<int> busy{0};
    std::atomic<float> gain{1.0f};
    std::atomic<int> firstChannel{-1};  // -1: channels 0 and 1 (a mono sound on both)
    std::atomic<uint32_t> requestSeq{0};
    std::atomic<int> requestKind{0};
    std::atomic<int> requestDirection{0};
    std::atomic<int64_t> requestFrames{0};
    // Each trigger: ((frame + 1) << 24) | number, 0 for a free slot.
    std::array<std::atomic<uint64_t>, kMaxTriggers> triggers{};

    // --- Callback side (written by the interface thread only while parked).
    uint64_t readCount = 0;
    int64_t source = 0;
    float envelope = 1.0f;
    float envelopeTarget = 1.0f;
    float envelopeStep = 0.0f;
    int64_t slideLeft = 0;
    int slideDirection = 1;
    bool monoRun = false;  // the frames played now are of a mono part read in stereo
    uint32_t seenSeq = 0;
    float appliedGain = 1.0f;
    // Counts the repositionings: an end of sound raised before the player was moved elsewhere
    // (a seek or a new start racing the end) is recognised as stale.
    uint32_t generation = 0;
    // A start served from the pre-roll (AudioEngine::playFromPreroll): the next frame of the
    // pre-roll to play, -1 when the rings are read. Meanwhile the decoding side may still be making
    // placement prerollWaits, which writes source, readCount and generation: the callback reads
    // none of them, nor the rings, until that placement is made; then it passes over in the rings
    // what the pre-roll played (up to skipTo) and goes on from there.
    int64_t prerollAt = -1;
    uint32_t prerollWaits = 0;
    uint32_t prerollGeneration = 0;
    int64_t skipTo = 0;

    // --- Interface thread to the decoding side: where the player is to stand next (see
    // AudioEngine::place). Only the latest placement counts; one asked while another waits takes
    // over its decoder and rate when it brings none of its own.
    struct Placement {
        uint32_t number = 0;
        uint32_t generation = 0;
        bool replaceDecoder = false;  // the decoder becomes `decoder` (none: the sound is closed)
        std::unique_ptr<SoundDecoder> decoder;
        int channels = 2;
        int rate = 0;  // > 0: the decoder's frames at this rate from now on
        int64_t from = 0;
        int64_t start = 0;
        int64_t end = INT64_MAX;
        int32_t loops = 0;
        bool seekDecoder = true;
        // Not 0: the placement brings another decoder or rate, whose pre-roll is kept under this key.
        uint32_t decoderKey = 0;
    };
    std::mutex placementMutex;  // held only to hand a placement over, never while decoding
    std::optional<Placement> placement;
    bool placerRunning = false;  // under placementMutex
    std::atomic<uint32_t> placementsAsked{0};
    std::atomic<uint32_t> placementsMade{0};

    // --- Callback to interface thread.
    std::atomic<int64_t> position{0};
    std::atomic<float> envelopeNow{1.0f};
    // Largest absolute sample sent to each side since the interface thread last took it
    // (exchanged to 0 by the reader): the VU meters.
    std::atomic<float> peakLeft{0.0f};
    std::atomic<float> peakRight{0.0f};
};

// A sound a mixer reads from memory that something outside the controls owns (the sound
// editor's blocks). mixInto runs on the audio callback: no lock, allocation or I/O there.
class MixSource {
public:
    virtual ~MixSource() = default;
    // Real-time: adds frames frames into out (channels interleaved, at rate), each sample within
    // full scale (PleineEchelle.h). A source whose sound is made at another rate adds nothing: it is
    // never heard at a rate it was not made for.
    virtual void mixInto(float* out, int frames, int channels, int rate) = 0;
    std::atomic<int> busy{0};
};

// Something outside the controls that plays through the mixers, told by the engine on the
// interface thread.
class EngineClient {
public:
    virtual ~EngineClient() = default;
    // Events of its sources may wait (with every pump of the engine).
    virtual void enginePump() = 0;
    // The backend stops: every mixer goes, so every source must be detached now.
    virtual void backendStopping() = 0;
    // The rate of some mixer changed (a JACK server back at another rate), before any callback
    // mixes at the new rate: what was prepared at the former rate is made again at the mixer's.
    virtual void mixerRatesChanged() {}
};

// The mixer of one output device: the players routed to it, summed in float into the device
// buffer, then the device's master volume, then bounded to full scale.
class DeviceMixer {
public:
    static constexpr int kSlots = 128;
    DeviceMixer(int channels, int rate) : channels_(channels), rate_(rate) {}

    int channels() const { return channels_; }
    int rate() const { return rate_.load(std::memory_order_relaxed); }
    // The device now runs at another rate (its JACK server came back so). User-interface thread.
    void setRate(int rate) { rate_.store(rate, std::memory_order_relaxed); }
    bool attach(Voice* voice);
    void detach(Voice* voice);
    bool attachSource(MixSource* source);
    // Afterwards no callback reads the source.
    void detachSource(MixSource* source);
    // Real-time: mixes frames frames into out (channels() interleaved), overwriting it.
    void mix(float* out, int frames);
    // Real-time: as mix, but a period where nothing plays (no playing player, no source) leaves
    // out untouched and returns false, for the caller to write its silence in its own form. Only
    // a period that mixed something is timed (cpuNs): an idle one costs no clock read.
    bool mixIfSounding(float* out, int frames);

    std::atomic<float> master{1.0f};
    // The master volume last set (0..100) that master was made from; user-interface thread only.
    float masterVolume = 100.0f;
    // The device went with its JACK server: nothing it plays is heard until the server is back
    // and the program's client open on it again. User-interface thread only.
    bool offline = false;
    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> framesMixed{0};
    std::atomic<uint64_t> underruns{0};
    std::atomic<uint64_t> cpuNs{0};
    std::atomic<int64_t> firstSoundNs{-1};
    std::atomic<bool> detectorArmed{false};
    sem_t* wake = nullptr;

private:
    void mixVoice(Voice& v, float* out, int frames);

    int channels_;
    std::atomic<int> rate_;
    std::array<std::atomic<Voice*>, kSlots> slots_{};
    std::array<std::atomic<MixSource*>, 8> sources_{};
};

// A device backend: lists devices and streams a mixer to one of them.
class DeviceBackend {
public:
    struct Device {
        OutputDeviceInfo info;
        int inputs = 0;
        QStringList channelNames;
        bool opens = true;  // null devices only
    };
    virtual ~DeviceBackend() = default;
    // The devices listed so far: a device once listed keeps its place, new ones come after.
    virtual std::vector<Device> devices() = 0;
    // Starts streaming mixer to the device; false when it cannot be opened. A JACK device opens
    // while its server is gone too: its ports come with the client opened again.
    virtual bool open(int device, DeviceMixer& mixer) = 0;
    virtual void closeAll() = 0;
    // True while the backend would play through JACK but no server answered it yet.
    virtual bool awaitsJack() const { return false; }
    // The client prepared once a server answers (see JackClient), or nullptr for the one another
    // part of the program opened meanwhile: taken, and the server's devices listed. The backend's
    // in any case; false when it is not running.
    virtual bool joinJack(jack_client_t* prepared)
    {
        JackClient::discard(prepared);
        return false;
    }
    // The devices of the server the client is open on again that the list does not hold yet.
    virtual void listJackAgain() {}
    // Every JACK device opened has its ports on the server, which runs.
    virtual bool jackOutputsReady() const { return true; }
};

std::unique_ptr<DeviceBackend> makePortAudioBackend();

// The process-wide audio engine, owned by the interface thread.
class AudioEngine : public QObject {
    Q_OBJECT
public:
    static AudioEngine& instance();
    ~AudioEngine() override;

    Backend backend() const { return kind_; }
    // Starts making the PortAudio backend (its device list, its JACK client) on a thread of its
    // own; the first use of the devices takes it when ready, or goes on without it when it is not
    // within a bound and takes it later (takePrepared). Nothing for the null backend.
    void prepare();
    void use(Backend kind,
             const std::vector<NullAudio::Device>* nullDevices = nullptr,
             int periodFrames = 240);

    // The device list, in the order the controls number it.
    int deviceCount()
    {
        startBackend();
        return static_cast<int>(order_.size());
    }
    const DeviceBackend::Device* device(int index) const;
    void setOrder(int order);
    // The device's mixer, opening the device on first use; nullptr when it cannot be opened.
    DeviceMixer* mixer(int index);
    DeviceMixer* openMixer(int index) const;

    void addControl(ControlCore* control);
    void removeControl(ControlCore* control);
    void addClient(EngineClient* client);
    void removeClient(EngineClient* client);
    // The workers keep a player alive while they fill it: one removed meanwhile goes (its decoder
    // closed) on the worker, never on the interface thread waiting for that fill.
    void addVoice(std::shared_ptr<Voice> voice);
    void removeVoice(Voice* voice);

    // Parks a player: afterwards no callback reads it until its state is Playing again.
    static void park(Voice& v);
    // Parked player: empties its rings and starts it again at source frame from, playing the
    // range [start, end) loops further times; decodes the first piece at once. With seekDecoder
    // false the decoder stands at from already (a seek made on another thread).
    static void reposition(Voice& v,
                           int64_t from,
                           int64_t start,
                           int64_t end,
                           int32_t loops,
                           bool seekDecoder = true);
    // Tops up the sample ring of a player (decoding lock held).
    static void fill(Voice& v, int64_t maxFrames);
    // Parked player: what reposition does (with its decoder, channels and rate changed first when
    // the placement says so) is done on a thread of the decoding side, so that the interface
    // thread never waits for a file nor for the decoding lock; on the null backend, at once. The
    // player stays parked until playWhenPlaced.
    void place(const std::shared_ptr<Voice>& v, Voice::Placement placement);
    // Parked player: plays as soon as the decoding side has made every placement asked of it (at
    // once when none waits). A park before then cancels it: nothing of it is heard.
    static void playWhenPlaced(Voice& v);
    // Parked player whose latest placement asked stands at source frame from, within the pre-roll of
    // its decoder (key) and before the end of its range: it plays now, from the pre-roll, while the
    // decoding side makes the placement, and goes on from the rings once it is made. False (nothing
    // done) when the pre-roll does not serve, or when a start from it already waits for that
    // placement (paused since): the caller then waits for the placement, or plays on, by
    // playWhenPlaced. generation is the placement's.
    static bool playFromPreroll(Voice& v, uint32_t key, int64_t from, int64_t end, uint32_t generation);
    // Takes back the start of a player armed by playWhenPlaced: true when it was still armed and is
    // parked now, so that nothing of that start is ever heard, even when its placement was made
    // meanwhile; false when it plays already, or no start waits.
    static bool withdrawStart(Voice& v);
    // True while a placement asked of the player is not made yet.
    static bool placing(const Voice& v)
    {
        return v.placementsMade.load(std::memory_order_seq_cst) !=
               v.placementsAsked.load(std::memory_order_seq_cst);
    }
    // The placements under way on threads of their own in the whole process (any thread).
    static int placementsUnderWay();

    // Wakes a worker (or, on the null backend, does nothing: advance() services inline).
    void wakeWorker();
    // Decodes a piece for every player no other worker is filling and asks for a pump when events
    // wait; true when some player it filled still has room.
    bool serviceOnce();
    uint64_t workerCpuNs() const { return workerCpuNs_.load(); }

    // Null backend.
    void advance(int32_t ms);
    int64_t nowMs() const { return nullNowMs_; }
    const std::vector<float>& capture(int index) const;

    void setJackServerHook(std::function<void(bool back)> hook);
    void setWaitAbandonHook(std::function<bool()> hook) { waitAbandonHook_ = std::move(hook); }
    bool waitAbandoned() const { return waitAbandonHook_ && waitAbandonHook_(); }
    void setOutputsAddedHook(std::function<void()> hook) { outputsAddedHook_ = std::move(hook); }
    void setJackLibraryHook(std::function<void(bool blocked)> hook);
    bool jackOutputsReady() const { return !started_ || !backend_ || backend_->jackOutputsReady(); }

public slots:
    // Hands the events waiting in every player's ring to its control.
    void pump();
    // The JACK server of the program's client went away: its devices go offline, the hook is told
    // and a client is prepared every second until the server answers.
    void jackServerLost();

private:
    AudioEngine();
    void startBackend();
    // The backend made ahead, waited for a bounded time at most (see startBackend); false when it
    // is not ready by then, or a quit was asked meanwhile.
    bool waitPrepared();
    // The backend made ahead, ready after the start went on without it: it replaces the stand-in
    // without devices, and its devices are added as devices a server brings later are.
    void takePrepared();
    void stopBackend();
    void workerLoop();
    bool somethingPlays();
    // Once a second while no server answers the program's client: a client is prepared on a
    // thread of its own (a server half started or half gone may keep it waiting, never the
    // interface), then handed to jackPrepared here.
    void tryJack();
    void jackPrepared(jack_client_t* client);
    void startJackRetries();
    // Tells the library's hook when whether the JACK library lets clients open changed since it
    // was told last (JackClient::libraryBlocked).
    void tellLibrary();
    // The devices the backend listed since the engine read its list, added at its end.
    bool takeNewDevices();
    void setJackDevicesOffline(bool offline);
    // The JACK devices take the rate of the server the client opens on again; the players, the
    // sources and the clients follow.
    void followJackRate(int rate);

    Backend kind_ = Backend::PortAudio;
    bool started_ = false;
    std::unique_ptr<DeviceBackend> backend_;
    std::future<std::unique_ptr<DeviceBackend>> prepared_;
    std::thread preparation_;  // makes prepared_, then loads the decoders' libraries
    // The start went on without prepared_ (a stand-in without devices is the backend) until
    // takePrepared takes it.
    bool awaitingPrepared_ = false;
    std::function<bool()> waitAbandonHook_;
    std::vector<DeviceBackend::Device> devices_;        // backend order
    std::vector<int> order_;                            // list index -> backend index
    std::vector<std::unique_ptr<DeviceMixer>> mixers_;  // backend order
    std::vector<bool> failed_;
    std::vector<ControlCore*> controls_;
    std::vector<EngineClient*> clients_;

    // Held only to change or copy the list, never while decoding.
    std::mutex voicesMutex_;
    std::vector<std::shared_ptr<Voice>> voices_;

    // One file slow to read holds one worker: the others fill the rest of the players, as long as
    // fewer files than workers are slow at once.
    static constexpr int kDecodingWorkers = 4;
    std::vector<std::thread> workers_;
    std::atomic<bool> stopWorker_{false};
    sem_t wake_{};
    std::atomic<bool> pumpPending_{false};
    std::atomic<uint64_t> workerCpuNs_{0};

    // The worker notices a JACK server gone (it wakes at least twice a second) and tells the
    // interface thread once; the retries run on the interface thread until the client is back.
    std::atomic<bool> jackLossPosted_{false};
    QTimer* jackRetry_ = nullptr;
    bool jackTrying_ = false;    // a client is being prepared
    bool jackLossTold_ = false;  // the hook was told of a loss it was not told the end of
    std::function<void(bool back)> jackHook_;
    std::function<void()> outputsAddedHook_;
    std::function<void(bool blocked)> libraryHook_;
    bool libraryBlockedTold_ = false;
    int orderSetting_ = 0;

    // Null backend.
    std::vector<NullAudio::Device> nullDevices_;
    int periodFrames_ = 240;
    int64_t nullNowMs_ = 0;
    std::vector<int64_t> nullFramesDone_;
    std::vector<std::vector<float>> captures_;
};

}  // namespace player
