#include "platform/player/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include <QCoreApplication>
#include <QEvent>

#include "platform/player/ChargementFfmpeg.h"
#include "platform/player/ControlCore.h"
#include "platform/player/JackClient.h"
#include "platform/player/PleineEchelle.h"

namespace player {

namespace {

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The devices a test asked for.
class NullBackend : public DeviceBackend {
public:
    explicit NullBackend(const std::vector<NullAudio::Device>& asked)
    {
        for (const NullAudio::Device& device : asked) {
            Device d;
            d.info.description = device.description;
            d.info.driverType = device.driverType;
            d.info.channels = device.channels;
            d.info.sampleRate = device.sampleRate;
            d.inputs = device.driverType == 1 ? device.channels : 0;
            for (int c = 1; c <= device.channels; ++c)
                d.channelNames << QStringLiteral("Out %1").arg(c);
            d.opens = device.opens;
            devices_.push_back(d);
        }
    }
    std::vector<Device> devices() override { return devices_; }
    bool open(int device, DeviceMixer&) override { return devices_[static_cast<size_t>(device)].opens; }
    void closeAll() override {}

private:
    std::vector<Device> devices_;
};

// The devices while the backend made ahead has not answered (see AudioEngine::startBackend): none,
// as on a machine without sound card nor server.
class StandInBackend : public DeviceBackend {
public:
    std::vector<Device> devices() override { return {}; }
    bool open(int, DeviceMixer&) override { return false; }
    void closeAll() override {}
};

// How long the first use of the devices waits for the backend made ahead: listing the devices
// opens a JACK client (PortAudio's probe, then the program's own), so the bound of a client's open.
constexpr auto kAttentePreparation = JackClient::kOuvertureLaPlusLongue;

}  // namespace

// --- DeviceMixer ---------------------------------------------------------------------------------

bool DeviceMixer::attach(Voice* voice)
{
    for (auto& slot : slots_) {
        Voice* expected = nullptr;
        if (slot.compare_exchange_strong(expected, voice, std::memory_order_seq_cst))
            return true;
    }
    return false;
}

void DeviceMixer::detach(Voice* voice)
{
    for (auto& slot : slots_) {
        Voice* expected = voice;
        if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst))
            break;
    }
    // A callback that took the player before the slot was cleared lets go within one mix.
    while (voice->busy.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

bool DeviceMixer::attachSource(MixSource* source)
{
    for (auto& slot : sources_) {
        MixSource* expected = nullptr;
        if (slot.compare_exchange_strong(expected, source, std::memory_order_seq_cst))
            return true;
    }
    return false;
}

void DeviceMixer::detachSource(MixSource* source)
{
    for (auto& slot : sources_) {
        MixSource* expected = source;
        if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst))
            break;
    }
    while (source->busy.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void DeviceMixer::mix(float* out, int frames)
{
    if (!mixIfSounding(out, frames))
        std::fill(out, out + static_cast<size_t>(frames) * channels_, 0.0f);
}

bool DeviceMixer::mixIfSounding(float* out, int frames)
{
    int64_t cpuStart = 0;
    bool sounding = false;
    // The buffer is cleared (and the period timed) at the first thing to mix.
    const auto begin = [&] {
        if (sounding)
            return;
        sounding = true;
        cpuStart = threadCpuNs();
        std::fill(out, out + static_cast<size_t>(frames) * channels_, 0.0f);
    };
    for (auto& slot : slots_) {
        Voice* v = slot.load(std::memory_order_acquire);
        // A player that is not playing is passed over without the handshake: an idle wall of
        // loaded carts costs the callback a read per player.
        if (!v || v->state.load(std::memory_order_acquire) != Playing)
            continue;
        v->busy.store(1, std::memory_order_seq_cst);
        if (slot.load(std::memory_order_seq_cst) == v &&
            v->state.load(std::memory_order_seq_cst) == Playing) {
            begin();
            mixVoice(*v, out, frames);
        }
        v->busy.store(0, std::memory_order_release);
    }
    for (auto& slot : sources_) {
        MixSource* source = slot.load(std::memory_order_acquire);
        if (!source)
            continue;
        source->busy.store(1, std::memory_order_seq_cst);
        if (slot.load(std::memory_order_seq_cst) == source) {
            begin();
            source->mixInto(out, frames, channels_, rate_);
        }
        source->busy.store(0, std::memory_order_release);
    }
    callbacks.fetch_add(1, std::memory_order_relaxed);
    framesMixed.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    if (!sounding)
        return false;
    const float masterGain = master.load(std::memory_order_relaxed);
    const size_t count = static_cast<size_t>(frames) * channels_;
    if (masterGain != 1.0f)
        for (size_t i = 0; i < count; ++i)
            out[i] *= masterGain;
    // Each source hands over samples within full scale, but several of them sum beyond it: the
    // device gets nothing it cannot take, and a sum within full scale passes as it is.
    ramenerAPleineEchelle(out, count);
    if (detectorArmed.load(std::memory_order_relaxed)) {
        for (size_t i = 0; i < count; ++i)
            if (out[i] != 0.0f) {
                firstSoundNs.store(monotonicNs(), std::memory_order_relaxed);
                detectorArmed.store(false, std::memory_order_relaxed);
                break;
            }
    }
    cpuNs.fetch_add(static_cast<uint64_t>(threadCpuNs() - cpuStart), std::memory_order_relaxed);
    return true;
}

void DeviceMixer::mixVoice(Voice& v, float* out, int frames)
{
    // A slide asked since the last period (a seqlock: an odd or changed count means the
    // interface thread is writing; the request is then taken at the next period).
    const uint32_t seq = v.requestSeq.load(std::memory_order_acquire);
    if (seq != v.seenSeq && (seq & 1u) == 0) {
        const int kind = v.requestKind.load(std::memory_order_relaxed);
        const int direction = v.requestDirection.load(std::memory_order_relaxed);
        const int64_t length = v.requestFrames.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (v.requestSeq.load(std::memory_order_relaxed) == seq) {
            v.seenSeq = seq;
            if (kind == Restore) {
                v.slideLeft = 0;
                v.envelope = v.envelopeTarget = 1.0f;
            } else {
                v.slideDirection = direction;
                v.envelopeTarget = direction == 1 ? 1.0f : 0.0f;
                v.slideLeft = std::max<int64_t>(length, 1);
                v.envelopeStep = (v.envelopeTarget - v.envelope) / static_cast<float>(v.slideLeft);
            }
        }
    }

    const float targetGain = v.gain.load(std::memory_order_relaxed);
    const float gainStep = (targetGain - v.appliedGain) / static_cast<float>(frames);
    float gainNow = v.appliedGain;
    const int ch = v.channels;
    const int first = v.firstChannel.load(std::memory_order_relaxed);
    const int left = first < 0 ? 0 : first;
    const int right = first < 0 ? 1 : first + 1;
    const bool monoOnBoth = first < 0 && ch == 1;
    const bool rightFits = right < channels_;

    int done = 0;
    bool ended = false;
    bool slideEnded = false;
    float peakL = 0.0f;
    float peakR = 0.0f;
    while (done < frames) {
        // A start served from the pre-roll reads it until its end, then the rings once the
        // placement that fills them is made.
        bool fromPreroll = false;
        if (v.prerollAt >= 0) {
            if (v.prerollAt < v.prerollFrames) {
                fromPreroll = true;
            } else if (v.placementsMade.load(std::memory_order_seq_cst) == v.prerollWaits) {
                v.skipTo = v.prerollAt;
                v.prerollAt = -1;
            } else {
                underruns.fetch_add(1, std::memory_order_relaxed);
                break;
            }
        }
        const float* a = nullptr;
        const float* b = nullptr;
        size_t aCount = 0;
        int n = 0;
        if (fromPreroll) {
            n = static_cast<int>(std::min<int64_t>(v.prerollFrames - v.prerollAt, frames - done));
            a = v.preroll.data() + static_cast<size_t>(v.prerollAt) * ch;
            aCount = static_cast<size_t>(n) * ch;
        } else {
            while (v.markers.readable() > 0) {
                const Marker& m = v.markers.peek();
                if (m.at != v.readCount)
                    break;
                const bool end = m.end;
                v.source = m.source;
                v.monoRun = m.mono;
                v.markers.consume(1);
                if (end) {
                    ended = true;
                    break;
                }
            }
            if (ended)
                break;
            size_t limit = v.samples.readable() / static_cast<size_t>(ch);
            if (v.markers.readable() > 0)
                limit = std::min<size_t>(limit, static_cast<size_t>(v.markers.peek().at - v.readCount));
            // What the pre-roll played already is passed over, once: a later pass of a repeated
            // range plays it.
            if (v.skipTo > 0 && v.source >= v.skipTo)
                v.skipTo = 0;
            if (v.source < v.skipTo) {
                const size_t skip = std::min<size_t>(limit, static_cast<size_t>(v.skipTo - v.source));
                if (skip == 0) {
                    underruns.fetch_add(1, std::memory_order_relaxed);
                    break;
                }
                v.samples.consume(skip * static_cast<size_t>(ch));
                v.readCount += skip;
                v.source += static_cast<int64_t>(skip);
                continue;
            }
            n = static_cast<int>(std::min<size_t>(limit, static_cast<size_t>(frames - done)));
            if (n <= 0) {
                underruns.fetch_add(1, std::memory_order_relaxed);
                break;
            }
            v.samples.readSpans(a, aCount, b);
        }
        const uint32_t generation = fromPreroll ? v.prerollGeneration : v.generation;

        // Triggers whose position this stretch plays over.
        const int64_t from = fromPreroll ? v.prerollAt : v.source;
        const int64_t to = from + n;
        for (auto& trigger : v.triggers) {
            const uint64_t packed = trigger.load(std::memory_order_acquire);
            if (packed == 0)
                continue;
            const int64_t at = static_cast<int64_t>(packed >> 24) - 1;
            if (at >= from && at < to)
                v.events.push({VoiceEvent::Trigger, static_cast<int32_t>(packed & 0xFFFFFF), generation});
        }

        // The ring holds whole frames and its size is a power of two: no frame straddles the two
        // spans, which are mixed one after the other.
        const int inA =
            static_cast<int>(std::min<size_t>(static_cast<size_t>(n), aCount / static_cast<size_t>(ch)));
        for (int part = 0; part < 2; ++part) {
            const float* src = part == 0 ? a : b;
            const int count = part == 0 ? inA : n - inA;
            float* o = out + static_cast<size_t>(done + (part == 0 ? 0 : inA)) * channels_;
            if (count <= 0)
                continue;
            // A mono part read in stereo, on a player routed to a pair of channels: on the first
            // one, as a mono file plays there.
            const bool stereo = ch == 2 && !(v.monoRun && first >= 0);
            if (v.slideLeft == 0 && gainStep == 0.0f && stereo && rightFits) {
                // The common case, a stereo sound at a steady gain: no per-frame decision.
                const float g = gainNow * v.envelope;
                for (int i = 0; i < count; ++i, src += 2, o += channels_) {
                    const float l = src[0] * g;
                    const float r = src[1] * g;
                    peakL = std::max(peakL, std::fabs(l));
                    peakR = std::max(peakR, std::fabs(r));
                    o[left] += l;
                    o[right] += r;
                }
                continue;
            }
            for (int i = 0; i < count; ++i, src += ch, o += channels_) {
                const float* frame = src;
                float g = gainNow * v.envelope;
                gainNow += gainStep;
                if (v.slideLeft > 0) {
                    v.envelope += v.envelopeStep;
                    if (--v.slideLeft == 0) {
                        v.envelope = v.envelopeTarget;
                        slideEnded = true;
                    }
                }
                const float sl = std::fabs(frame[0] * g);
                const float sr = stereo ? std::fabs(frame[1] * g) : sl;
                peakL = std::max(peakL, sl);
                peakR = std::max(peakR, sr);
                if (stereo) {
                    if (rightFits) {
                        o[left] += frame[0] * g;
                        o[right] += frame[1] * g;
                    } else if (left < channels_) {
                        o[left] += 0.5f * (frame[0] + frame[1]) * g;
                    }
                } else {
                    if (left < channels_)
                        o[left] += frame[0] * g;
                    if (monoOnBoth && rightFits)
                        o[right] += frame[0] * g;
                }
                if (slideEnded) {
                    v.events.push({VoiceEvent::Slide, v.slideDirection, generation});
                    slideEnded = false;
                }
            }
        }
        if (fromPreroll) {
            v.prerollAt += n;
        } else {
            v.samples.consume(static_cast<size_t>(n) * ch);
            v.readCount += static_cast<uint64_t>(n);
            v.source += n;
        }
        done += n;
    }
    v.appliedGain = targetGain;
    if (peakL > v.peakLeft.load(std::memory_order_relaxed))
        v.peakLeft.store(peakL, std::memory_order_relaxed);
    if (peakR > v.peakRight.load(std::memory_order_relaxed))
        v.peakRight.store(peakR, std::memory_order_relaxed);
    v.position.store(v.prerollAt >= 0 ? v.prerollAt : v.source, std::memory_order_release);
    v.envelopeNow.store(v.envelope, std::memory_order_release);

    bool wakeNeeded =
        v.events.readable() > 0 || (v.prerollAt < 0 && v.samples.readable() < v.samples.capacity() / 2);
    if (ended) {
        int playing = Playing;
        if (v.state.compare_exchange_strong(playing, Ended, std::memory_order_seq_cst))
            v.events.push({VoiceEvent::Done, 0, v.generation});
        wakeNeeded = true;
    }
    if (wakeNeeded && wake)
        sem_post(wake);
}

// --- AudioEngine ---------------------------------------------------------------------------------

AudioEngine& AudioEngine::instance()
{
    static AudioEngine* engine = new AudioEngine;
    return *engine;
}

AudioEngine::AudioEngine()
{
    sem_init(&wake_, 0, 0);
    const QByteArray choice = qgetenv("KX7_AUDIO").trimmed().toLower();
    if (choice == "null") {
        kind_ = Backend::Null;
        nullDevices_ = {NullAudio::Device{}};
    }
}

AudioEngine::~AudioEngine()
{
    if (preparation_.joinable())
        preparation_.join();
    stopBackend();
    sem_destroy(&wake_);
}

void AudioEngine::startBackend()
{
    if (started_)
        return;
    started_ = true;
    // The streams and the workers end with the application object, before the statics go.
    static const bool hooked = [] {
        qAddPostRoutine([] { AudioEngine::instance().stopBackend(); });
        return true;
    }();
    (void)hooked;
    awaitingPrepared_ = false;
    if (kind_ == Backend::Null) {
        backend_ = std::make_unique<NullBackend>(nullDevices_);
    } else if (prepared_.valid()) {
        // Not ready in time: the thread that makes it is left to end, and what it makes (its JACK
        // client included) is taken then, never made a second time beside it.
        if (waitPrepared()) {
            backend_ = prepared_.get();
        } else {
            backend_ = std::make_unique<StandInBackend>();
            awaitingPrepared_ = true;
        }
    } else {
        backend_ = makePortAudioBackend();
    }
    devices_ = backend_->devices();
    mixers_.clear();
    mixers_.resize(devices_.size());
    failed_.assign(devices_.size(), false);
    order_.clear();
    for (size_t i = 0; i < devices_.size(); ++i)
        order_.push_back(static_cast<int>(i));
    captures_.assign(devices_.size(), {});
    nullFramesDone_.assign(devices_.size(), 0);
    nullNowMs_ = 0;
    if (kind_ == Backend::PortAudio) {
        stopWorker_ = false;
        for (int w = 0; w < kDecodingWorkers; ++w)
            workers_.emplace_back([this] { workerLoop(); });
        // No server answered the listing: one that comes later is taken when it does (a
        // station's audio server may start after the program).
        if (backend_->awaitsJack())
            startJackRetries();
    }
}

bool AudioEngine::waitPrepared()
{
    // The interface thread handles no event while it waits: a quit signal is seen through the hook,
    // and the start then goes on to its next step, where the quit is taken.
    const auto limite = std::chrono::steady_clock::now() + kAttentePreparation;
    while (prepared_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() >= limite || waitAbandoned())
            return false;
    }
    return true;
}

void AudioEngine::takePrepared()
{
    if (!awaitingPrepared_ || !started_ || !prepared_.valid() ||
        prepared_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    awaitingPrepared_ = false;
    std::unique_ptr<DeviceBackend> made;
    try {
        made = prepared_.get();
    } catch (...) {
        // Nothing made: the program stays as on a machine without devices.
        return;
    }
    // Nothing was opened on the stand-in (it had no device): it simply goes.
    backend_ = std::move(made);
    if (backend_->awaitsJack())
        startJackRetries();
    if (takeNewDevices() && outputsAddedHook_)
        outputsAddedHook_();
}

void AudioEngine::stopBackend()
{
    if (!started_)
        return;
    for (ControlCore* control : std::vector<ControlCore*>(controls_))
        control->shutdown();
    for (EngineClient* client : std::vector<EngineClient*>(clients_))
        client->backendStopping();
    if (!workers_.empty()) {
        stopWorker_ = true;
        sem_post(&wake_);
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
    }
    if (jackRetry_)
        jackRetry_->stop();
    jackLossPosted_ = false;
    jackLossTold_ = false;
    awaitingPrepared_ = false;
    if (backend_)
        backend_->closeAll();
    backend_.reset();
    mixers_.clear();
    devices_.clear();
    order_.clear();
    started_ = false;
}

void AudioEngine::prepare()
{
    if (kind_ != Backend::PortAudio || started_ || prepared_.valid())
        return;
    // Set here, before the thread starts: the environment is not written from two threads.
    if (!qEnvironmentVariableIsSet("JACK_NO_START_SERVER"))
        qputenv("JACK_NO_START_SERVER", "1");
    std::promise<std::unique_ptr<DeviceBackend>> promesse;
    prepared_ = promesse.get_future();
    // The same thread then loads the decoders' libraries. The system's loader takes one library
    // at a time, and reading the devices loads some: the devices, wanted first, are not held back
    // behind the decoders.
    if (preparation_.joinable())
        preparation_.join();
    preparation_ = std::thread([this, promesse = std::move(promesse)]() mutable {
        // Nothing of the backend opens a JACK client (PortAudio's listing included) before the
        // library lets one open: an open that waited for good would hold the library's lock of the
        // whole process, and the program would never have outputs, even once the library lets
        // others open again. Waited for here, on this thread, as long as it takes; the start goes
        // on without the backend meanwhile, and the interface thread is told.
        while (!JackClient::libraryOpens(kAttentePreparation)) {
            QMetaObject::invokeMethod(
                this, [this] { tellLibrary(); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        QMetaObject::invokeMethod(
            this, [this] { tellLibrary(); }, Qt::QueuedConnection);
        try {
            promesse.set_value(makePortAudioBackend());
        } catch (...) {
            promesse.set_exception(std::current_exception());
        }
        // Taken here when the start went on without it (nothing to do otherwise).
        QMetaObject::invokeMethod(
            this, [this] { takePrepared(); }, Qt::QueuedConnection);
        chargerFfmpeg();
    });
}

void AudioEngine::use(Backend kind, const std::vector<NullAudio::Device>* nullDevices, int periodFrames)
{
    // A backend made ahead is the one the program would have used: another choice replaces it.
    if (prepared_.valid())
        prepared_.get().reset();
    stopBackend();
    kind_ = kind;
    if (nullDevices)
        nullDevices_ = *nullDevices;
    else if (kind == Backend::Null)
        nullDevices_ = {NullAudio::Device{}};
    periodFrames_ = std::max(1, periodFrames);
    startBackend();
}

const DeviceBackend::Device* AudioEngine::device(int index) const
{
    const_cast<AudioEngine*>(this)->startBackend();
    if (index < 0 || index >= static_cast<int>(order_.size()))
        return nullptr;
    return &devices_[static_cast<size_t>(order_[static_cast<size_t>(index)])];
}

void AudioEngine::setOrder(int order)
{
    startBackend();
    orderSetting_ = order;
    std::vector<int> list;
    for (size_t i = 0; i < devices_.size(); ++i)
        list.push_back(static_cast<int>(i));
    if (order == 3)
        std::stable_partition(list.begin(), list.end(), [this](int i) {
            return devices_[static_cast<size_t>(i)].info.driverType == 1;
        });
    order_ = list;
}

DeviceMixer* AudioEngine::mixer(int index)
{
    startBackend();
    if (index < 0 || index >= static_cast<int>(order_.size()))
        return nullptr;
    const size_t b = static_cast<size_t>(order_[static_cast<size_t>(index)]);
    if (mixers_[b])
        return mixers_[b].get();
    const OutputDeviceInfo& info = devices_[b].info;
    auto m = std::make_unique<DeviceMixer>(info.channels, info.sampleRate);
    m->wake = kind_ == Backend::PortAudio ? &wake_ : nullptr;
    if (!backend_->open(static_cast<int>(b), *m)) {
        failed_[b] = true;
        return nullptr;
    }
    // Opened while its server is gone: heard once the client is open again.
    m->offline = info.driverType == 1 && JackClient::serverGone();
    mixers_[b] = std::move(m);
    return mixers_[b].get();
}

DeviceMixer* AudioEngine::openMixer(int index) const
{
    if (index < 0 || index >= static_cast<int>(order_.size()))
        return nullptr;
    return mixers_[static_cast<size_t>(order_[static_cast<size_t>(index)])].get();
}

void AudioEngine::addControl(ControlCore* control)
{
    controls_.push_back(control);
}

void AudioEngine::removeControl(ControlCore* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void AudioEngine::addClient(EngineClient* client)
{
    clients_.push_back(client);
}

void AudioEngine::removeClient(EngineClient* client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void AudioEngine::addVoice(std::shared_ptr<Voice> voice)
{
    std::lock_guard<std::mutex> lock(voicesMutex_);
    voices_.push_back(std::move(voice));
}

void AudioEngine::removeVoice(Voice* voice)
{
    std::lock_guard<std::mutex> lock(voicesMutex_);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; }),
                  voices_.end());
}

void AudioEngine::park(Voice& v)
{
    v.state.store(Parked, std::memory_order_seq_cst);
    while (v.busy.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

namespace {

void publishPreroll(Voice& v)
{
    v.prerollFrames = static_cast<int64_t>(v.preroll.size()) / v.channels;
    v.prerollKey.store(v.prerollBuilding, std::memory_order_release);
    v.prerollBuilding = 0;
}

// Keeps the frames [at, at + got) the decoder just gave (in v.scratch, bounded already) that
// continue the pre-roll being built. Frames of a mono part read in stereo would need their marker:
// a start that holds some is not kept.
void keepPreroll(Voice& v, int64_t at, int got, bool mono)
{
    const int ch = v.channels;
    const int64_t have = static_cast<int64_t>(v.preroll.size()) / ch;
    if (at > have || at + got <= have)
        return;
    if (mono) {
        v.prerollBuilding = 0;
        return;
    }
    const int64_t n = std::min<int64_t>(at + got, kPrerollFrames) - have;
    const float* from = v.scratch.data() + static_cast<size_t>(have - at) * ch;
    v.preroll.insert(v.preroll.end(), from, from + static_cast<size_t>(n) * ch);
    if (have + n >= kPrerollFrames)
        publishPreroll(v);
}

}  // namespace

void AudioEngine::fill(Voice& v, int64_t maxFrames)
{
    if (!v.decoder || v.endWritten)
        return;
    const int ch = v.channels;
    int64_t produced = 0;
    while (produced < maxFrames && !v.endWritten) {
        const int64_t room = static_cast<int64_t>(v.samples.writable() / static_cast<size_t>(ch));
        if (room <= 0 || v.markers.writable() < 2)
            break;
        const int64_t want = std::min(
            {room, static_cast<int64_t>(kDecodeChunk), maxFrames - produced, v.rangeEnd - v.nextSource});
        int got = 0;
        if (want > 0) {
            bool mono = false;
            got = v.decoder->read(v.scratch.data(), static_cast<int>(want), &mono);
            if (got > 0) {
                if (mono != v.fillMono) {
                    v.fillMono = mono;
                    v.markers.push(
                        {v.samples.written() / static_cast<uint64_t>(ch), v.nextSource, false, v.fillMono});
                }
                // A damaged file's samples stop here, before the ring the callback reads.
                ramenerAPleineEchelle(v.scratch.data(), static_cast<size_t>(got) * ch);
                if (v.prerollBuilding != 0)
                    keepPreroll(v, v.nextSource, got, mono);
                v.samples.write(v.scratch.data(), static_cast<size_t>(got) * ch);
                v.nextSource += got;
                produced += got;
                v.passProduced = true;
                if (v.nextSource > v.decodedTo.load(std::memory_order_relaxed)) {
                    v.decodedTo.store(v.nextSource, std::memory_order_relaxed);
                    if (v.nextSource > v.lengthWatch.load(std::memory_order_relaxed))
                        v.lengthNews.store(true, std::memory_order_release);
                }
                continue;
            }
            // The decoder met the end of the sound: its true length, whatever the file announced.
            // An end met before any frame of the pass (at a point the sound does not reach) tells
            // only that the sound ends before that point.
            if (v.passProduced) {
                v.soundEnd.store(v.nextSource, std::memory_order_relaxed);
                v.lengthNews.store(true, std::memory_order_release);
                // A sound shorter than the pre-roll is kept whole.
                if (v.prerollBuilding != 0 && !v.preroll.empty() &&
                    static_cast<int64_t>(v.preroll.size()) / ch == v.nextSource)
                    publishPreroll(v);
            }
        }
        // End of the range or of the sound: another pass, or the end.
        if (v.loopsLeft != 0 && v.passProduced && v.decoder->seek(v.rangeStart)) {
            if (v.loopsLeft > 0)
                --v.loopsLeft;
            v.nextSource = v.rangeStart;
            v.passProduced = false;
            v.markers.push(
                {v.samples.written() / static_cast<uint64_t>(ch), v.rangeStart, false, v.fillMono});
            continue;
        }
        v.markers.push({v.samples.written() / static_cast<uint64_t>(ch), v.nextSource, true});
        v.endWritten = true;
    }
}

void AudioEngine::reposition(Voice& v,
                             int64_t from,
                             int64_t start,
                             int64_t end,
                             int32_t loops,
                             bool seekDecoder)
{
    std::lock_guard<std::mutex> lock(v.mutex);
    ++v.generation;
    v.samples.reset();
    v.markers.reset();
    v.readCount = 0;
    v.source = from;
    v.position.store(from, std::memory_order_release);
    v.rangeStart = start;
    v.rangeEnd = end;
    v.loopsLeft = loops;
    v.nextSource = from;
    v.passProduced = false;
    v.endWritten = false;
    v.fillMono = false;
    v.markers.push({0, from, false});
    if (!v.decoder || (seekDecoder && !v.decoder->seek(from))) {
        v.markers.push({0, from, true});
        v.endWritten = true;
        return;
    }
    fill(v, kPrefillFrames);
}

namespace {

std::atomic<int> g_placements{0};

int armedState(uint32_t number)
{
    return static_cast<int>(Armed + 4 * (number & 0x1FFFFFFFu));
}

// Makes the placement on the decoding side, under the decoding lock.
void makePlacement(Voice& v, Voice::Placement& placement)
{
    std::unique_ptr<SoundDecoder> former;
    {
        std::lock_guard<std::mutex> lock(v.mutex);
        if (placement.replaceDecoder) {
            former = std::move(v.decoder);
            v.decoder = std::move(placement.decoder);
            if (v.decoder) {
                if (v.samples.capacity() == 0)
                    v.samples.resize(static_cast<size_t>(kRingFrames) * 2);
                v.scratch.resize(static_cast<size_t>(kDecodeChunk) * 2);
                v.channels = placement.channels;
            }
        }
        if (placement.rate > 0 && v.decoder)
            v.decoder->setOutputRate(placement.rate);
        if (placement.decoderKey != 0) {
            // No start reads the former pre-roll any more: the player was parked before this
            // placement was asked, and its key is no longer the player's.
            v.prerollKey.store(0, std::memory_order_relaxed);
            v.preroll.clear();
            // A closed sound keeps nothing.
            if (v.decoder)
                v.preroll.reserve(static_cast<size_t>(kPrerollFrames) * static_cast<size_t>(v.channels));
            else
                v.preroll.shrink_to_fit();
            v.prerollBuilding = v.decoder ? placement.decoderKey : 0;
        }
    }
    AudioEngine::reposition(v, placement.from, placement.start, placement.end, placement.loops,
                            placement.seekDecoder);
    std::lock_guard<std::mutex> lock(v.mutex);
    v.generation = placement.generation;
}

// Makes the placements asked of the player, the latest each time, until none waits: a placement
// made is told to a start that waits for it, which then plays.
void placeAll(Voice& v)
{
    for (;;) {
        std::optional<Voice::Placement> placement;
        {
            std::lock_guard<std::mutex> lock(v.placementMutex);
            if (!v.placement) {
                v.placerRunning = false;
                return;
            }
            placement.swap(v.placement);
        }
        makePlacement(v, *placement);
        v.placementsMade.store(placement->number, std::memory_order_seq_cst);
        int armed = armedState(placement->number);
        v.state.compare_exchange_strong(armed, Playing, std::memory_order_seq_cst);
    }
}

}  // namespace

void AudioEngine::place(const std::shared_ptr<Voice>& v, Voice::Placement placement)
{
    bool startPlacer = false;
    const int64_t from = placement.from;
    {
        std::lock_guard<std::mutex> lock(v->placementMutex);
        if (v->placement) {
            // The placement no one made yet gives its decoder and rate to the one that replaces it.
            if (!placement.replaceDecoder && v->placement->replaceDecoder) {
                placement.replaceDecoder = true;
                placement.decoder = std::move(v->placement->decoder);
                placement.channels = v->placement->channels;
            }
            if (placement.rate <= 0)
                placement.rate = v->placement->rate;
            if (placement.decoderKey == 0)
                placement.decoderKey = v->placement->decoderKey;
        }
        placement.number = v->placementsAsked.load(std::memory_order_relaxed) + 1;
        v->placementsAsked.store(placement.number, std::memory_order_seq_cst);
        v->placement = std::move(placement);
        if (kind_ != Backend::Null && !v->placerRunning)
            startPlacer = v->placerRunning = true;
    }
    // Where the player stands for the interface thread from now on.
    v->position.store(from, std::memory_order_release);
    if (kind_ == Backend::Null) {
        placeAll(*v);
        return;
    }
    if (!startPlacer)
        return;
    ++g_placements;
    std::thread([v] {
        placeAll(*v);
        --g_placements;
        AudioEngine::instance().wakeWorker();
    }).detach();
}

void AudioEngine::playWhenPlaced(Voice& v)
{
    const uint32_t asked = v.placementsAsked.load(std::memory_order_seq_cst);
    // A start served from the pre-roll, parked meanwhile (a route) with no other placement asked
    // since: it plays on from where it stood in the pre-roll.
    if (v.prerollAt >= 0 && v.prerollWaits == asked) {
        v.state.store(Playing, std::memory_order_seq_cst);
        return;
    }
    v.prerollAt = -1;
    v.skipTo = 0;
    if (v.placementsMade.load(std::memory_order_seq_cst) == asked) {
        v.state.store(Playing, std::memory_order_seq_cst);
        return;
    }
    v.state.store(armedState(asked), std::memory_order_seq_cst);
    // The placement may have been made between the two looks: one side of the two plays it.
    if (v.placementsMade.load(std::memory_order_seq_cst) == asked) {
        int armed = armedState(asked);
        v.state.compare_exchange_strong(armed, Playing, std::memory_order_seq_cst);
    }
}

bool AudioEngine::playFromPreroll(Voice& v, uint32_t key, int64_t from, int64_t end, uint32_t generation)
{
    if (key == 0 || v.prerollKey.load(std::memory_order_acquire) != key)
        return false;
    const uint32_t asked = v.placementsAsked.load(std::memory_order_seq_cst);
    // Made already: the rings hold the start, as after a load.
    if (v.placementsMade.load(std::memory_order_seq_cst) == asked)
        return false;
    // A start from the pre-roll that waits for this same placement (paused meanwhile, or moved to
    // another device): it plays on from where it stood, never from its point again.
    if (v.prerollAt >= 0 && v.prerollWaits == asked)
        return false;
    if (from < 0 || from >= v.prerollFrames || end < v.prerollFrames)
        return false;
    v.prerollAt = from;
    v.skipTo = 0;
    v.prerollWaits = asked;
    v.prerollGeneration = generation;
    v.monoRun = false;
    v.state.store(Playing, std::memory_order_seq_cst);
    return true;
}

bool AudioEngine::withdrawStart(Voice& v)
{
    // Only the placer turns an armed player into a playing one, by one exchange from its armed
    // state, after telling the placement made: whichever exchange comes first wins, and a player
    // parked here stays silent whatever the placer has done or is about to do.
    int state = v.state.load(std::memory_order_seq_cst);
    while (state >= Armed && (state - Armed) % 4 == 0) {
        if (v.state.compare_exchange_weak(state, Parked, std::memory_order_seq_cst))
            return true;
    }
    return false;
}

int AudioEngine::placementsUnderWay()
{
    return g_placements.load();
}

void AudioEngine::wakeWorker()
{
    if (kind_ == Backend::PortAudio)
        sem_post(&wake_);
}

bool AudioEngine::serviceOnce()
{
    bool eventsWaiting = false;
    bool more = false;
    // The list is copied, not held, while decoding: a worker held by a slow file holds no other
    // worker, nor the interface thread that adds or removes a player (one removed meanwhile goes
    // with the copy, on this thread). Each worker keeps its copy's room from pass to pass.
    thread_local std::vector<std::shared_ptr<Voice>> voices;
    {
        std::lock_guard<std::mutex> lock(voicesMutex_);
        voices.assign(voices_.begin(), voices_.end());
    }
    {
        // A bounded piece per player and pass: no player waits behind another one's full
        // buffer.
        for (const std::shared_ptr<Voice>& v : voices) {
            // Only a playing player is topped up: a loaded one holds what its load decoded, which
            // lasts far longer than the worker takes to follow a start (the start wakes it), and
            // a wall of loaded carts then costs no decoding until one plays. A player is topped up
            // once a chunk has room: decoding goes by whole chunks, not by the crumbs a period
            // leaves, with more than a second of sound still buffered.
            if (v->state.load(std::memory_order_acquire) == Playing) {
                // A player being placed beside is passed over: its placer wakes the worker once done.
                std::unique_lock<std::mutex> voiceLock(v->mutex, std::try_to_lock);
                const auto room = [&v] { return v->samples.writable() / static_cast<size_t>(v->channels); };
                if (voiceLock.owns_lock()) {
                    if (room() >= static_cast<size_t>(kDecodeChunk))
                        fill(*v, kServiceFrames);
                    if (v->decoder && !v->endWritten && room() >= static_cast<size_t>(kDecodeChunk))
                        more = true;
                }
            }
            if (v->events.readable() > 0 || v->lengthNews.load(std::memory_order_acquire))
                eventsWaiting = true;
        }
    }
    voices.clear();
    if (eventsWaiting && kind_ == Backend::PortAudio && !pumpPending_.exchange(true))
        QMetaObject::invokeMethod(this, "pump", Qt::QueuedConnection);
    return more;
}

bool AudioEngine::somethingPlays()
{
    std::lock_guard<std::mutex> lock(voicesMutex_);
    return std::any_of(voices_.begin(), voices_.end(), [](const std::shared_ptr<Voice>& v) {
        return v->state.load(std::memory_order_relaxed) == Playing;
    });
}

void AudioEngine::workerLoop()
{
    int64_t cpuBefore = threadCpuNs();
    bool more = false;
    while (!stopWorker_.load()) {
        if (!more) {
            // A playing sound's callback and every start wake the worker; the timeout is a safety
            // net, short while something plays, long when nothing does (an idle program then
            // hardly wakes).
            timespec deadline{};
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_nsec += (somethingPlays() ? 40 : 500) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            sem_timedwait(&wake_, &deadline);
        }
        while (sem_trywait(&wake_) == 0) {
        }
        if (stopWorker_.load()) {
            // The posts this worker took may have been the others' call to end: passed on.
            sem_post(&wake_);
            break;
        }
        if (JackClient::serverGone() && !jackLossPosted_.exchange(true))
            QMetaObject::invokeMethod(this, "jackServerLost", Qt::QueuedConnection);
        more = serviceOnce();
        const int64_t cpuNow = threadCpuNs();
        workerCpuNs_.fetch_add(static_cast<uint64_t>(cpuNow - cpuBefore));
        cpuBefore = cpuNow;
    }
}

void AudioEngine::setJackDevicesOffline(bool offline)
{
    for (size_t b = 0; b < mixers_.size(); ++b)
        if (mixers_[b] && devices_[b].info.driverType == 1)
            mixers_[b]->offline = offline;
}

void AudioEngine::jackServerLost()
{
    if (!started_ || !JackClient::serverGone()) {
        jackLossPosted_ = false;
        return;
    }
    setJackDevicesOffline(true);
    for (ControlCore* control : std::vector<ControlCore*>(controls_))
        control->stopOffline();
    startJackRetries();
    jackLossTold_ = true;
    if (jackHook_)
        jackHook_(false);
}

void AudioEngine::startJackRetries()
{
    if (!jackRetry_) {
        jackRetry_ = new QTimer(this);
        jackRetry_->setInterval(1000);
        connect(jackRetry_, &QTimer::timeout, this, &AudioEngine::tryJack);
    }
    jackRetry_->start();
}

void AudioEngine::tryJack()
{
    // Released meanwhile (the backend stopped), or taken: nothing left to open.
    if (!started_ || !backend_ || (!JackClient::serverGone() && !backend_->awaitsJack())) {
        jackRetry_->stop();
        jackLossPosted_ = false;
        return;
    }
    if (jackTrying_)
        return;
    jackTrying_ = true;
    // A server that does not answer refuses the connection at once: a try costs next to nothing;
    // one half started or half gone may hold it, on a thread of its own for the engine's whole
    // life (started at the first try), which owns nothing of the engine's. What it prepared comes
    // back through the event loop (to a client the backend no longer wants, which it then closes).
    // Never destroyed: the thread waits on them until the process ends, the exit's destructors
    // included.
    struct Demande {
        std::mutex mutex;
        std::condition_variable preparer;
        bool attendue = false;
    };
    static Demande* const demande = [this] {
        auto* d = new Demande;
        std::thread([this, d] {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(d->mutex);
                    d->preparer.wait(lock, [d] { return d->attendue; });
                    d->attendue = false;
                }
                jack_client_t* client = JackClient::prepare();
                QMetaObject::invokeMethod(
                    this, [this, client] { jackPrepared(client); }, Qt::QueuedConnection);
            }
        }).detach();
        return d;
    }();
    {
        std::lock_guard<std::mutex> lock(demande->mutex);
        demande->attendue = true;
    }
    demande->preparer.notify_one();
}

void AudioEngine::jackPrepared(jack_client_t* client)
{
    jackTrying_ = false;
    tellLibrary();
    if (!started_ || !backend_) {
        JackClient::discard(client);
        return;
    }
    bool open = false;
    if (!client) {
        // Nothing prepared because another part of the program (MIDI) opened the program's client
        // meanwhile: the outputs join that one.
        if (!backend_->awaitsJack() || !JackClient::current())
            return;
        open = backend_->joinJack(nullptr);
    } else if (backend_->awaitsJack()) {
        open = backend_->joinJack(client);
    } else if (JackClient::serverGone()) {
        // Every player and source follows the server's rate before the client runs: the first
        // cycle of the new client already mixes what they made at that rate (nothing reads them
        // while the server is gone).
        followJackRate(static_cast<int>(jack_get_sample_rate(client)));
        open = JackClient::reopen(client);
    } else {
        JackClient::discard(client);
    }
    if (!open)
        return;
    jackRetry_->stop();
    jackLossPosted_ = false;
    // The server may hold devices the list did not (it was listed while the server went, or
    // before any answered).
    backend_->listJackAgain();
    followJackRate(JackClient::sampleRate());
    setJackDevicesOffline(false);
    for (ControlCore* control : std::vector<ControlCore*>(controls_))
        control->backOnline();
    // Whoever sets up the outputs sets up the new devices now, their ports made on the client.
    if (takeNewDevices() && outputsAddedHook_)
        outputsAddedHook_();
    // Back only once every output opened on the server has its ports there; a server gone again
    // meanwhile is a loss of its own.
    if (!jackLossTold_ || JackClient::serverGone() || !backend_ || !backend_->jackOutputsReady())
        return;
    jackLossTold_ = false;
    if (jackHook_)
        jackHook_(true);
}

bool AudioEngine::takeNewDevices()
{
    const std::vector<DeviceBackend::Device> liste = backend_->devices();
    if (liste.size() <= devices_.size())
        return false;
    for (size_t b = devices_.size(); b < liste.size(); ++b) {
        devices_.push_back(liste[b]);
        mixers_.emplace_back();
        failed_.push_back(false);
        captures_.emplace_back();
        nullFramesDone_.push_back(0);
    }
    setOrder(orderSetting_);
    return true;
}

void AudioEngine::followJackRate(int rate)
{
    if (rate <= 0)
        return;
    bool changed = false;
    for (size_t b = 0; b < devices_.size(); ++b) {
        if (devices_[b].info.driverType != 1 || devices_[b].info.sampleRate == rate)
            continue;
        devices_[b].info.sampleRate = rate;
        if (mixers_[b])
            mixers_[b]->setRate(rate);
        changed = true;
    }
    if (!changed)
        return;
    for (ControlCore* control : std::vector<ControlCore*>(controls_))
        control->followRate();
    for (EngineClient* client : std::vector<EngineClient*>(clients_))
        client->mixerRatesChanged();
}

void AudioEngine::setJackServerHook(std::function<void(bool back)> hook)
{
    jackHook_ = std::move(hook);
    // A server lost before anyone listened (in the first moments of a start) is told to the
    // listener that comes, from the event loop as every loss is.
    if (jackHook_ && jackRetry_ && jackRetry_->isActive())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (jackHook_ && JackClient::serverGone() && jackRetry_ && jackRetry_->isActive())
                    jackHook_(false);
            },
            Qt::QueuedConnection);
}

void AudioEngine::setJackLibraryHook(std::function<void(bool blocked)> hook)
{
    libraryHook_ = std::move(hook);
    // A library found blocked before anyone listened is told to the listener that comes.
    if (libraryHook_ && libraryBlockedTold_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (libraryHook_ && libraryBlockedTold_)
                    libraryHook_(true);
            },
            Qt::QueuedConnection);
}

void AudioEngine::tellLibrary()
{
    const bool bloquee = JackClient::libraryBlocked();
    if (bloquee == libraryBlockedTold_)
        return;
    libraryBlockedTold_ = bloquee;
    if (libraryHook_)
        libraryHook_(bloquee);
}

void AudioEngine::pump()
{
    pumpPending_ = false;
    for (ControlCore* control : std::vector<ControlCore*>(controls_))
        control->drainAll();
    for (EngineClient* client : std::vector<EngineClient*>(clients_))
        client->enginePump();
}

void AudioEngine::advance(int32_t ms)
{
    startBackend();
    if (kind_ != Backend::Null || ms <= 0)
        return;
    const int64_t until = nullNowMs_ + ms;
    std::vector<int64_t> target(devices_.size(), 0);
    for (size_t b = 0; b < devices_.size(); ++b) {
        captures_[b].clear();
        target[b] = until * devices_[b].info.sampleRate / 1000;
    }
    while (true) {
        bool more = false;
        serviceOnce();
        for (size_t b = 0; b < devices_.size(); ++b) {
            const int64_t left = target[b] - nullFramesDone_[b];
            if (left <= 0)
                continue;
            const int n = static_cast<int>(std::min<int64_t>(left, periodFrames_));
            const int ch = devices_[b].info.channels;
            std::vector<float>& capture = captures_[b];
            const size_t at = capture.size();
            capture.resize(at + static_cast<size_t>(n) * ch, 0.0f);
            if (mixers_[b])
                mixers_[b]->mix(capture.data() + at, n);
            nullFramesDone_[b] += n;
            if (nullFramesDone_[b] < target[b])
                more = true;
        }
        pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!more)
            break;
    }
    nullNowMs_ = until;
}

const std::vector<float>& AudioEngine::capture(int index) const
{
    static const std::vector<float> none;
    if (index < 0 || index >= static_cast<int>(order_.size()))
        return none;
    return captures_[static_cast<size_t>(order_[static_cast<size_t>(index)])];
}

// --- AudioOutput.h ----------------------------------------------------------------------------

Backend currentBackend()
{
    return AudioEngine::instance().backend();
}

void prepareBackend()
{
    AudioEngine::instance().prepare();
}

void useBackend(Backend backend)
{
    AudioEngine::instance().use(backend);
}

std::vector<OutputDeviceInfo> outputDevices()
{
    AudioEngine& engine = AudioEngine::instance();
    std::vector<OutputDeviceInfo> list;
    for (int i = 0; i < engine.deviceCount(); ++i)
        list.push_back(engine.device(i)->info);
    return list;
}

void setJackServerHook(std::function<void(bool back)> hook)
{
    AudioEngine::instance().setJackServerHook(std::move(hook));
}

void setJackLibraryHook(std::function<void(bool blocked)> hook)
{
    AudioEngine::instance().setJackLibraryHook(std::move(hook));
}

void setOutputsAddedHook(std::function<void()> hook)
{
    AudioEngine::instance().setOutputsAddedHook(std::move(hook));
}

void setWaitAbandonHook(std::function<bool()> hook)
{
    AudioEngine::instance().setWaitAbandonHook(std::move(hook));
}

bool waitAbandoned()
{
    return AudioEngine::instance().waitAbandoned();
}

bool jackOutputsReady()
{
    return AudioEngine::instance().jackOutputsReady();
}

int jackServerRate()
{
    return JackClient::sampleRate();
}

DeviceStats deviceStats(int16_t nDevice)
{
    DeviceStats stats;
    if (DeviceMixer* m = AudioEngine::instance().openMixer(nDevice)) {
        stats.callbacks = m->callbacks.load();
        stats.framesMixed = m->framesMixed.load();
        stats.underruns = m->underruns.load();
        stats.callbackCpuNs = m->cpuNs.load();
        stats.firstSoundNs = m->firstSoundNs.load();
    }
    return stats;
}

void armSoundDetector(int16_t nDevice)
{
    if (DeviceMixer* m = AudioEngine::instance().openMixer(nDevice)) {
        m->firstSoundNs.store(-1);
        m->detectorArmed.store(true);
    }
}

uint64_t decoderCpuNs()
{
    return AudioEngine::instance().workerCpuNs();
}

void NullAudio::use(const std::vector<Device>& devices, int32_t periodFrames)
{
    AudioEngine::instance().use(Backend::Null, &devices, periodFrames);
}

void NullAudio::advance(int32_t ms)
{
    AudioEngine::instance().advance(ms);
}

int64_t NullAudio::nowMs()
{
    return AudioEngine::instance().nowMs();
}

const std::vector<float>& NullAudio::output(int16_t nDevice)
{
    return AudioEngine::instance().capture(nDevice);
}

float NullAudio::peak(int16_t nDevice, int16_t nChannel, int64_t firstFrame)
{
    AudioEngine& engine = AudioEngine::instance();
    const DeviceBackend::Device* d = engine.device(nDevice);
    if (!d || nChannel < 0 || nChannel >= d->info.channels)
        return 0.0f;
    const std::vector<float>& samples = engine.capture(nDevice);
    const int ch = d->info.channels;
    float top = 0.0f;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(firstFrame, 0)) * ch + nChannel; i < samples.size();
         i += ch)
        top = std::max(top, std::fabs(samples[i]));
    return top;
}

}  // namespace player
