#include "platform/player/Amp3dj.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/player/ControlCore.h"
#include "platform/player/PreouvertureSons.h"

namespace player {

namespace {

AudioEngine& engine()
{
    return AudioEngine::instance();
}

// Player volume as a gain: scale 0 linear 0..100 (never above 100), scale 1 decibels.
bool gainFrom(float volume, int32_t scale, float& gain)
{
    if (scale == 0) {
        gain = std::clamp(volume, 0.0f, 100.0f) / 100.0f;
        return true;
    }
    if (scale == 1) {
        gain = volume <= -100.0f ? 0.0f : std::pow(10.0f, std::min(volume, 0.0f) / 20.0f);
        return true;
    }
    return false;
}

float levelFrom(float gain, int32_t scale)
{
    if (scale == 1)
        return gain <= 0.0f ? -100.0f : std::max(-100.0f, 20.0f * std::log10(gain));
    return gain * 100.0f;
}

// A multichannel device's master volume (0..100) as a gain. Such a device is a JACK device, which
// has no master volume of its own: every sound reaches the port at its own level from the volume
// a fresh settings file gives (10, the column's ASIO level 90) up to 100, since a port offers no
// level above its sound's; below 10 the volume turns the device down in proportion, to silence at
// 0. The program never amplifies.
constexpr float kMasterVolumeFull = 10.0f;

float masterGain(float volume)
{
    return std::clamp(volume, 0.0f, kMasterVolumeFull) / kMasterVolumeFull;
}

// The envelope of a parked player, as the callback and the volume query will see it.
void setEnvelope(Voice& v, float value)
{
    v.envelope = v.envelopeTarget = value;
    v.slideLeft = 0;
    v.envelopeNow.store(value, std::memory_order_release);
}

// A length decoding finds this close to the announced one is the same: encoder delay and padding.
constexpr int64_t kLengthToleranceMs = 50;
// While decoding runs past the announced length, the length is announced again at most this often
// (in sound decoded); well inside the player's buffer, so each step is announced ahead of its end.
constexpr int64_t kLengthStepMs = 500;

// The lengths decoding found for files that announce another one, by path, with the stamp of the
// file as it stood: a later load of the unchanged file, or a question about its duration (from
// any thread), answers its true length at once. Few files announce a wrong length; the list is
// bounded all the same.
struct LongueurTrouvee {
    FileStamp stamp;
    int64_t ms = 0;
};
constexpr size_t kLongueursGardees = 1000;
std::mutex g_longueursMutex;
std::map<QString, LongueurTrouvee> g_longueurs;

void noterLongueur(const QString& path, const FileStamp& stamp, int64_t ms)
{
    std::lock_guard<std::mutex> lock(g_longueursMutex);
    if (g_longueurs.size() >= kLongueursGardees)
        g_longueurs.clear();
    g_longueurs[path] = {stamp, ms};
}

// The true length of the file as it stands, when decoding found one; 0 otherwise.
int64_t longueurTrouvee(const QString& path, const std::optional<FileStamp>& stamp)
{
    if (!stamp)
        return 0;
    std::lock_guard<std::mutex> lock(g_longueursMutex);
    const auto found = g_longueurs.find(path);
    return found != g_longueurs.end() && found->second.stamp == *stamp ? found->second.ms : 0;
}

// The length of a sound whose decoding met its end at decodedMs, when its file announces
// announcedMs: what decoding found, or the file's own length a few milliseconds away from it.
int64_t longueurDuSon(int64_t decodedMs, int64_t announcedMs)
{
    return std::llabs(decodedMs - announcedMs) <= kLengthToleranceMs ? announcedMs : decodedMs;
}

// The length of the whole sound as a player at `rate` plays it to its end: every frame decoded,
// whatever the file announces. -1 when the file no longer opens.
int64_t longueurDecodee(const QString& path, int rate)
{
    std::unique_ptr<SoundDecoder> decoder;
    if (SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(rate))
        return -1;
    std::vector<float> buffer(static_cast<size_t>(kDecodeChunk) * 2);
    int64_t frames = 0;
    for (int got = 0; (got = decoder->read(buffer.data(), kDecodeChunk)) > 0;)
        frames += got;
    return longueurDuSon(frames * 1000 / rate, decoder->durationMs());
}

// Tells every control and window that follows files' lengths, on the interface thread, that path
// (as the player was given it) was found ms long. Any thread: the first control made the object on
// the interface thread.
void annoncerLongueur(const QString& path, int64_t ms)
{
    Amp3djLengths* lengths = Amp3djLengths::instance();
    const auto duration = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
    QMetaObject::invokeMethod(
        lengths, [lengths, path, duration] { emit lengths->TrueLengthFound(path, duration); },
        Qt::QueuedConnection);
}

// Whole decodes run ahead on threads of their own (see Amp3dj::PrepareTrueLength), by path, with
// the stamp of the file they decode. An entry stays once done (its result is in g_longueurs); it
// is dropped when another decode of the file, or of another file, starts. Held under
// g_longueursMutex; an entry is never destroyed under that lock, since the end of a running decode
// takes the lock and the destruction of its last future waits for that end.
struct MesureEnCours {
    FileStamp stamp;
    std::shared_future<int64_t> fin;
};
std::map<QString, MesureEnCours> g_mesures;

bool terminee(const std::shared_future<int64_t>& fin)
{
    return fin.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void mesurerEnAvance(const QString& path, const FileStamp& stamp, int rate)
{
    std::vector<MesureEnCours> finies;
    std::lock_guard<std::mutex> lock(g_longueursMutex);
    if (const auto trouvee = g_longueurs.find(path);
        trouvee != g_longueurs.end() && trouvee->second.stamp == stamp)
        return;
    if (const auto mesure = g_mesures.find(path); mesure != g_mesures.end() && mesure->second.stamp == stamp)
        return;
    for (auto i = g_mesures.begin(); i != g_mesures.end();) {
        if (terminee(i->second.fin)) {
            finies.push_back(std::move(i->second));
            i = g_mesures.erase(i);
        } else {
            ++i;
        }
    }
    // A decode of the file as it stood before its change goes on and finds nothing anyone asks.
    if (const auto ancienne = g_mesures.find(path); ancienne != g_mesures.end())
        return;
    g_mesures[path] = {stamp, std::async(std::launch::async, [path, stamp, rate] {
                                  const int64_t ms = longueurDecodee(path, rate);
                                  if (ms > 0) {
                                      noterLongueur(path, stamp, ms);
                                      annoncerLongueur(path, ms);
                                  }
                                  return ms;
                              }).share()};
}

// The seeks running on threads of their own (see ControlCore::startSeek).
std::atomic<int> g_recherches{0};

// Reads up to `frames` frames of the decoder from where it stands, a piece at a time: the frames
// read (fewer at the end of the sound), or -1 once cancel is raised.
int64_t avancer(SoundDecoder& decoder, int64_t frames, const std::atomic<bool>& cancel)
{
    std::vector<float> buffer(static_cast<size_t>(kDecodeChunk) * 2);
    int64_t done = 0;
    while (done < frames) {
        if (cancel.load(std::memory_order_relaxed))
            return -1;
        const int got =
            decoder.read(buffer.data(), static_cast<int>(std::min<int64_t>(kDecodeChunk, frames - done)));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The length of the sound a decode from its start met the end of after `frames` frames, kept for
// the file (a point beyond it is then refused at once) and told to whatever follows it when the
// file announces another one.
void noterFinTrouvee(const QString& path, const FileStamp& stamp, const SoundDecoder& decoder, int64_t frames)
{
    const int64_t ms = longueurDuSon(frames * 1000 / decoder.outputRate(), decoder.durationMs());
    if (ms <= 0 || longueurTrouvee(path, stamp) == ms)
        return;
    noterLongueur(path, stamp, ms);
    if (ms != decoder.durationMs())
        annoncerLongueur(path, ms);
}

// The work of a seek's thread: from a decoder of its own, the sound's length when the point to
// check lies beyond what is known, then the decoder brought to the point by decoding from the
// start. Nothing but the decoder and the list of lengths is touched here.
void chercher(const QString& path,
              const FileStamp& stamp,
              const ControlCore::SeekUnderWay& seek,
              ControlCore::SeekFound& found)
{
    const std::atomic<bool>& cancel = *seek.cancel;
    std::unique_ptr<SoundDecoder> decoder;
    const auto ouvrir = [&] {
        decoder.reset();
        return SoundDecoder::open(path, decoder) == 0 && decoder->setOutputRate(seek.rate);
    };
    if (!ouvrir())
        return;
    if (seek.checkMs > 0) {
        int64_t ms = longueurTrouvee(path, stamp);
        if (ms <= 0) {
            const int64_t frames = avancer(*decoder, INT64_MAX, cancel);
            if (frames < 0)
                return;
            noterFinTrouvee(path, stamp, *decoder, frames);
            ms = longueurDuSon(frames * 1000 / seek.rate, decoder->durationMs());
        }
        if (seek.checkMs > ms || (seek.decodeTo && !ouvrir()))
            return;
    }
    if (seek.decodeTo) {
        const int64_t frames = avancer(*decoder, seek.from, cancel);
        if (frames < 0)
            return;
        if (frames < seek.from) {
            // The sound ends before the point: its length is known now.
            noterFinTrouvee(path, stamp, *decoder, frames);
            return;
        }
        found.decoder = std::move(decoder);
    }
    found.reached = true;
}

// The list numbers of the multichannel devices.
std::vector<int> multichannelDevices()
{
    std::vector<int> list;
    for (int i = 0; i < engine().deviceCount(); ++i)
        if (engine().device(i)->info.driverType == 1)
            list.push_back(i);
    return list;
}

}  // namespace

ControlCore::ControlCore(Amp3dj& owner) : q(owner), gate_(std::make_shared<Gate>())
{
    gate_->core = this;
    engine().addControl(this);
}

ControlCore::~ControlCore()
{
    {
        std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->core = nullptr;
    }
    shutdown();
    engine().removeControl(this);
    // The seeks dropped end at their next piece: none outlives the control by much (at the end of
    // the program, none is still decoding while the libraries go).
    std::unique_lock<std::mutex> lock(gate_->mutex);
    gate_->ended.wait_for(lock, std::chrono::seconds(2), [this] { return gate_->running == 0; });
    lock.unlock();
    // The same for the placements: each ends once its decoder's call returns.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (AudioEngine::placementsUnderWay() > 0 && std::chrono::steady_clock::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int seeksUnderWay()
{
    return g_recherches.load();
}

void ControlCore::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(&q, std::move(emitter), Qt::QueuedConnection);
}

int32_t ControlCore::init(int16_t count, const int32_t devices[4])
{
    shutdown();
    if (count < 1 || count > 8)
        return Amp3dj::ErrOutOfRange;
    if (engine().deviceCount() == 0)
        return Amp3dj::ErrNotCompatibleCard;
    players.resize(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        Player& p = players[static_cast<size_t>(i)];
        p.voice = std::make_shared<Voice>();
        p.voice->markers.resize(64);
        engine().addVoice(p.voice);
        if (route(i, i < 4 ? devices[i] : devices[0]) != 0) {
            shutdown();
            return Amp3dj::ErrNoValidDriver;
        }
    }
    initialised_ = true;
    return count;
}

void ControlCore::shutdown()
{
    for (Player& p : players) {
        dropSeek(p);
        if (!p.voice)
            continue;
        AudioEngine::park(*p.voice);
        if (p.mixer)
            p.mixer->detach(p.voice.get());
        engine().removeVoice(p.voice.get());
    }
    players.clear();
    initialised_ = false;
}

void ControlCore::closeAll()
{
    for (int16_t i = 0; i < static_cast<int16_t>(players.size()); ++i) {
        drain(i);
        if (players[static_cast<size_t>(i)].status != Status::NoSound)
            closeSound(i, false);
    }
}

void ControlCore::stopOffline()
{
    for (int16_t i = 0; i < static_cast<int16_t>(players.size()); ++i) {
        drain(i);
        Player& p = players[static_cast<size_t>(i)];
        if (!p.mixer || !p.mixer->offline || (p.status != Status::Playing && p.status != Status::Paused))
            continue;
        Amp3dj* self = &q;
        if (holdOnLoss) {
            // A paused player stays so; a playing one waits where it stands.
            if (p.status == Status::Playing) {
                AudioEngine::park(*p.voice);
                p.status = Status::Paused;
                p.heldOffline = true;
                post([self, i] { emit self->OutputLost(i); });
            }
            continue;
        }
        stopAtZero(p);
        post([self, i] { emit self->SoundStopped(i); });
    }
}

void ControlCore::backOnline()
{
    for (int16_t i = 0; i < static_cast<int16_t>(players.size()); ++i) {
        drain(i);
        Player& p = players[static_cast<size_t>(i)];
        if (!p.heldOffline || !p.mixer || p.mixer->offline)
            continue;
        p.heldOffline = false;
        if (p.status != Status::Paused)
            continue;
        start(i, p, false);
        Amp3dj* self = &q;
        post([self, i] { emit self->OutputBack(i); });
    }
}

void ControlCore::followRate()
{
    for (Player& p : players) {
        if (!p.mixer || p.mixer->rate() == p.rate)
            continue;
        Voice& v = *p.voice;
        const bool playing = p.status == Status::Playing;
        AudioEngine::park(v);
        retarget(p, p.mixer->rate());
        if (playing)
            AudioEngine::playWhenPlaced(v);
    }
}

void ControlCore::retarget(Player& p, int rate)
{
    Voice& v = *p.voice;
    const int64_t positionMs = toMs(p, v.position.load());
    const int64_t startMs = toMs(p, p.rangeStart);
    const int64_t endMs = p.rangeEnd == INT64_MAX ? -1 : toMs(p, p.rangeEnd);
    const int32_t loops = p.loops;
    p.rate = rate;
    // The player's decoder is made at the new rate by the placement: a later load of the same file
    // takes it back from there, as it would at the former rate.
    if (p.loaded)
        p.loaded->rate = rate;
    // What decoding found was counted at the former rate.
    watchLength(p);
    if (p.status != Status::NoSound) {
        place(p, toFrames(p, positionMs), toFrames(p, startMs), endMs < 0 ? INT64_MAX : toFrames(p, endMs),
              loops, nullptr, true, rate);
        writeTriggers(p);
    }
}

ControlCore::Player* ControlCore::player(int16_t index)
{
    if (!initialised_ || index < 0 || index >= static_cast<int16_t>(players.size()))
        return nullptr;
    drain(index);
    return &players[static_cast<size_t>(index)];
}

void ControlCore::drainAll()
{
    for (int16_t i = 0; i < static_cast<int16_t>(players.size()); ++i)
        drain(i);
}

void ControlCore::drain(int16_t index)
{
    Player& p = players[static_cast<size_t>(index)];
    Amp3dj* self = &q;
    VoiceEvent e;
    while (p.voice->events.pop(e)) {
        const int32_t value = e.value;
        switch (e.kind) {
            case VoiceEvent::Done:
                // The end of the sound leaves it loaded and ready to play again from the start
                // (also when a pause came right at the end); an end the player has since been
                // moved away from is stale.
                if ((p.status == Status::Playing || p.status == Status::Paused) &&
                    e.generation == p.generation) {
                    stopAtZero(p);
                    post([self, index] { emit self->SoundDone(index); });
                }
                break;
            case VoiceEvent::Trigger:
                post([self, index, value] { emit self->TriggerReached(index, value); });
                break;
            case VoiceEvent::Slide:
                post([self, index, value] {
                    emit self->VolumeSlideCompleted(index, static_cast<int16_t>(value));
                });
                break;
        }
    }
    if (p.voice->lengthNews.exchange(false, std::memory_order_acq_rel))
        noteLength(index, p);
}

void ControlCore::watchLength(Player& p)
{
    Voice& v = *p.voice;
    v.decodedTo.store(0);
    v.soundEnd.store(-1);
    v.lengthNews.store(false);
    v.lengthWatch.store(p.durationMs > 0 ? toFrames(p, p.durationMs + kLengthToleranceMs) : INT64_MAX);
}

void ControlCore::noteLength(int16_t index, Player& p)
{
    if (p.status == Status::NoSound)
        return;
    Voice& v = *p.voice;
    const int64_t end = v.soundEnd.load();
    int64_t ms = 0;
    if (end >= 0) {
        // The end met: the sound's length, longer or shorter than announced. A few milliseconds
        // apart (encoder delay and padding) is the file's own length. A whole decode of the file
        // counted every frame from its start: its length stands.
        const int64_t known = p.loaded ? longueurTrouvee(p.loaded->path, p.loaded->stamp) : 0;
        ms = known > 0 ? known : longueurDuSon(toMs(p, end), p.fileMs);
        if (ms <= 0)
            return;
        v.lengthWatch.store(INT64_MAX);
        // Kept for the file, and told to whatever follows it, when the file announces another
        // length: also when this player's steps already came that far.
        if (p.loaded && ms != p.fileMs && known != ms) {
            noterLongueur(p.loaded->path, p.loaded->stamp, ms);
            annoncerLongueur(p.loaded->path, ms);
        }
        // The exact length, also a few milliseconds past the last step announced.
        if (ms == p.durationMs)
            return;
    } else {
        // Still decoding past the length announced: the sound is at least as long as what was
        // decoded, which runs ahead of what is heard by the player's buffer. The length then
        // moves on in steps, each announced before the sound played up to the former one.
        ms = toMs(p, v.decodedTo.load());
        if (ms <= p.durationMs)
            return;
        v.lengthWatch.store(toFrames(p, ms + kLengthStepMs));
        // These steps only tell how long the sound is at least, and a play may stop before its
        // end: the whole file is decoded ahead for its exact length.
        if (p.loaded)
            mesurerEnAvance(p.loaded->path, p.loaded->stamp, p.rate);
    }
    p.durationMs = ms;
    Amp3dj* self = &q;
    const auto duration = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
    post([self, index, duration] { emit self->SoundDurationChanged(index, duration); });
}

ControlCore::Reach ControlCore::reaches(int16_t index, Player& p, int64_t ms)
{
    if (p.durationMs <= 0 || ms <= p.durationMs)
        return Reach::Yes;
    Voice& v = *p.voice;
    // Decoding already met the end of this sound: the length is known, and a point beyond it is
    // beyond the sound.
    if (const int64_t end = v.soundEnd.load(); end >= 0)
        return ms <= std::max(p.durationMs, toMs(p, end)) ? Reach::Yes : Reach::No;
    // The file told the whole sound's length from its load: the point is beyond it.
    if (!p.loaded || p.lengthExact)
        return Reach::No;
    // The length announced may fall short of the sound (a file joined from pieces): a decode of the
    // whole file found its length, or only one can tell, never on this thread.
    const int64_t found = longueurTrouvee(p.loaded->path, p.loaded->stamp);
    if (found <= 0)
        return Reach::Unknown;
    if (found != p.durationMs) {
        p.durationMs = found;
        v.lengthWatch.store(INT64_MAX);
        Amp3dj* self = &q;
        const auto duration = static_cast<int32_t>(std::min<int64_t>(found, INT32_MAX));
        post([self, index, duration] { emit self->SoundDurationChanged(index, duration); });
    }
    return ms <= std::max(p.durationMs, found) ? Reach::Yes : Reach::No;
}

bool ControlCore::deepPoint(const Player& p, int64_t ms)
{
    return !p.lengthExact && p.fileMs > 0 && ms > p.fileMs;
}

void ControlCore::startSeek(int16_t index, Player& p, SeekUnderWay seek)
{
    dropSeek(p);
    seek.token = ++seekTokens_;
    seek.cancel = std::make_shared<std::atomic<bool>>(false);
    seek.rate = p.rate;
    p.seek = seek;
    const QString path = p.loaded->path;
    const FileStamp stamp = p.loaded->stamp;
    ++g_recherches;
    {
        std::lock_guard<std::mutex> lock(gate_->mutex);
        ++gate_->running;
    }
    std::thread([gate = gate_, path, stamp, seek, index] {
        auto found = std::make_shared<SeekFound>();
        chercher(path, stamp, seek, *found);
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (ControlCore* core = gate->core; core && !seek.cancel->load())
                QMetaObject::invokeMethod(
                    &core->q,
                    [core, index, token = seek.token, found] { core->seekEnded(index, token, *found); },
                    Qt::QueuedConnection);
            --gate->running;
            --g_recherches;
        }
        gate->ended.notify_all();
    }).detach();
}

void ControlCore::dropSeek(Player& p)
{
    if (!p.seek)
        return;
    p.seek->cancel->store(true);
    p.seek.reset();
}

void ControlCore::seekEnded(int16_t index, uint64_t token, SeekFound& found)
{
    if (index < 0 || index >= static_cast<int16_t>(players.size()))
        return;
    drain(index);
    Player& p = players[static_cast<size_t>(index)];
    if (!p.seek || p.seek->token != token)
        return;
    SeekUnderWay seek = *p.seek;
    p.seek.reset();
    if (p.status == Status::NoSound)
        return;
    Amp3dj* self = &q;
    if (seek.rate != p.rate) {
        // The device changed its rate meanwhile: the same seek at the new rate.
        const auto at = [&](int64_t frames) {
            return frames == kToTheEnd ? frames : frames * p.rate / seek.rate;
        };
        seek.from = at(seek.from);
        seek.start = at(seek.start);
        seek.end = at(seek.end);
        startSeek(index, p, seek);
        return;
    }
    if (!found.reached) {
        // A start beyond the end of the sound plays nothing and ends; a seek there changes nothing.
        if (seek.play) {
            stopAtZero(p);
            post([self, index] { emit self->SoundDone(index); });
        }
        return;
    }
    if (seek.play && p.mixer && p.mixer->offline && p.status != Status::Playing) {
        post([self, index] { emit self->SoundStopped(index); });
        return;
    }
    Voice& v = *p.voice;
    const bool playing = p.status == Status::Playing;
    AudioEngine::park(v);
    if (found.decoder)
        place(p, seek.from, seek.start, seek.end, seek.loops, &found.decoder, false);
    else
        place(p, seek.from, seek.start, seek.end, seek.loops);
    if (playing) {
        AudioEngine::playWhenPlaced(v);
        engine().wakeWorker();
        if (seek.play)
            post([self, index] { emit self->SoundPlaying(index); });
    } else if (seek.play) {
        start(index, p, p.status == Status::Stopped);
    }
}

void ControlCore::adoptLength(const QString& path, int64_t ms)
{
    for (size_t i = 0; i < players.size(); ++i) {
        Player& p = players[i];
        // A player whose own decoding met the end knows its length; a file changed since the
        // decode is another sound.
        if (p.status == Status::NoSound || !p.loaded || p.loaded->path != path ||
            p.voice->soundEnd.load() >= 0 || longueurTrouvee(path, p.loaded->stamp) != ms ||
            ms == p.durationMs)
            continue;
        p.durationMs = ms;
        p.voice->lengthWatch.store(INT64_MAX);
        Amp3dj* self = &q;
        const auto index = static_cast<int16_t>(i);
        const auto duration = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
        post([self, index, duration] { emit self->SoundDurationChanged(index, duration); });
    }
}

void ControlCore::closeSound(int16_t index, bool events)
{
    Player& p = players[static_cast<size_t>(index)];
    dropSeek(p);
    Voice& v = *p.voice;
    const bool active = p.status == Status::Playing || p.status == Status::Paused;
    AudioEngine::park(v);
    // The decoder goes beside the interface thread, which never waits for the decoding lock.
    std::unique_ptr<SoundDecoder> none;
    place(p, 0, 0, kToTheEnd, 0, &none);
    for (auto& trigger : v.triggers)
        trigger.store(0);
    setEnvelope(v, 1.0f);
    p.triggers.clear();
    p.status = Status::NoSound;
    p.heldOffline = false;
    ++p.serial;
    p.durationMs = 0;
    p.fileMs = 0;
    p.lengthExact = false;
    watchLength(p);
    p.sourceChannels = 0;
    p.loaded.reset();
    if (events) {
        Amp3dj* self = &q;
        if (active)
            post([self, index] { emit self->SoundStopped(index); });
        post([self, index] { emit self->SoundClosed(index); });
    }
}

bool ControlCore::holdsUnchanged(const Player& p, const QString& path, const FileStamp& stamp) const
{
    // Stopped and not repositioned since the load: nothing was played, sought or moved, so the
    // buffer still holds the start of the sound and the decoder stands right after it.
    return p.status == Status::Stopped && p.loaded && p.loaded->path == path && p.loaded->stamp == stamp &&
           p.loaded->rate == p.rate && p.loaded->generation == p.generation;
}

bool ControlCore::holdsSameFile(const Player& p, const QString& path, const FileStamp& stamp) const
{
    return p.status != Status::NoSound && p.loaded && p.loaded->path == path && p.loaded->stamp == stamp &&
           p.loaded->rate == p.rate;
}

void ControlCore::reload(Player& p)
{
    dropSeek(p);
    Voice& v = *p.voice;
    AudioEngine::park(v);
    for (auto& trigger : v.triggers)
        trigger.store(0);
    setEnvelope(v, 1.0f);
    p.triggers.clear();
    // A close and a load.
    p.serial += 2;
}

void ControlCore::stopAtZero(Player& p)
{
    Voice& v = *p.voice;
    AudioEngine::park(v);
    place(p, 0, 0, kToTheEnd, 0);
    setEnvelope(v, 1.0f);
    p.status = Status::Stopped;
    p.heldOffline = false;
}

void ControlCore::start(int16_t index, Player& p, bool fromStop)
{
    Voice& v = *p.voice;
    Amp3dj* self = &q;
    if (fromStop) {
        if (p.fadeInMs > 0) {
            setEnvelope(v, 0.0f);
            v.envelopeTarget = 1.0f;
            v.slideDirection = Amp3dj::SlideUp;
            v.slideLeft = std::max<int64_t>(1, toFrames(p, p.fadeInMs));
            v.envelopeStep = 1.0f / static_cast<float>(v.slideLeft);
        } else {
            // No fade-in, no slide: the sound starts at full volume and no slide ends.
            setEnvelope(v, 1.0f);
        }
    }
    // Requests made while it was parked were applied directly.
    v.seenSeq = v.requestSeq.load();
    v.appliedGain = v.gain.load();
    p.status = Status::Playing;
    // The decoder still on its way back to a point within the start of the sound (a stop, or a
    // load of the same file, took it back there; on a file slow to read that takes seconds): the
    // start sounds at once from the start kept, as the first start after the load does from what
    // the load decoded.
    if (!AudioEngine::playFromPreroll(v, p.decoderKey, p.placedFrom, p.rangeEnd, p.generation))
        AudioEngine::playWhenPlaced(v);
    engine().wakeWorker();
    post([self, index] { emit self->SoundPlaying(index); });
}

bool ControlCore::silenceUnheardStart(Player& p)
{
    Voice& v = *p.voice;
    // A start still armed is taken back in one step: a look at its state, then a park, would let
    // the placement end in between, and that start play.
    if (!AudioEngine::withdrawStart(v) &&
        (v.state.load(std::memory_order_seq_cst) == Playing || !AudioEngine::placing(v)))
        return false;
    AudioEngine::park(v);
    setEnvelope(v, 0.0f);
    return true;
}

void ControlCore::place(Player& p,
                        int64_t from,
                        int64_t start,
                        int64_t end,
                        int32_t loops,
                        std::unique_ptr<SoundDecoder>* decoder,
                        bool seekDecoder,
                        int rate)
{
    Voice::Placement placement;
    placement.generation = ++p.generation;
    placement.from = from;
    placement.start = start;
    placement.end = end;
    placement.loops = loops;
    placement.seekDecoder = seekDecoder;
    placement.rate = rate;
    if (decoder) {
        placement.replaceDecoder = true;
        placement.channels = *decoder ? (*decoder)->channels() : 2;
        placement.decoder = std::move(*decoder);
    }
    if (decoder || rate > 0) {
        // Never 0, which keeps the decoder's key.
        if (++p.decoderKey == 0)
            ++p.decoderKey;
        placement.decoderKey = p.decoderKey;
    }
    p.placedFrom = from;
    p.rangeStart = start;
    p.rangeEnd = end;
    p.loops = loops;
    engine().place(p.voice, std::move(placement));
}

void ControlCore::requestSlide(Player& p, int kind, int direction, int64_t frames)
{
    Voice& v = *p.voice;
    const uint32_t seq = v.requestSeq.load(std::memory_order_relaxed);
    v.requestSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    v.requestKind.store(kind, std::memory_order_relaxed);
    v.requestDirection.store(direction, std::memory_order_relaxed);
    v.requestFrames.store(frames, std::memory_order_relaxed);
    v.requestSeq.store(seq + 2, std::memory_order_release);
}

void ControlCore::writeTriggers(Player& p)
{
    int slot = 0;
    for (const auto& [number, ms] : p.triggers) {
        const uint64_t frame = static_cast<uint64_t>(toFrames(p, ms));
        p.voice->triggers[static_cast<size_t>(slot++)].store(
            ((frame + 1) << 24) | static_cast<uint64_t>(number), std::memory_order_release);
    }
    while (slot < kMaxTriggers)
        p.voice->triggers[static_cast<size_t>(slot++)].store(0, std::memory_order_release);
}

int32_t ControlCore::route(int16_t index, int device)
{
    Player& p = players[static_cast<size_t>(index)];
    DeviceMixer* m = engine().mixer(device);
    if (!m)
        return Amp3dj::ErrNoValidDriver;
    p.device = device;
    if (m == p.mixer)
        return 0;
    Voice& v = *p.voice;
    const bool playing = p.status == Status::Playing;
    AudioEngine::park(v);
    if (p.mixer)
        p.mixer->detach(&v);
    p.mixer = m;
    m->attach(&v);
    // Channels chosen on the former device mean nothing on this one.
    v.firstChannel.store(-1);
    if (m->rate() != p.rate)
        retarget(p, m->rate());
    if (playing)
        AudioEngine::playWhenPlaced(v);
    return 0;
}

}  // namespace player

using player::AudioEngine;
using player::ControlCore;
using PlayerStatus = player::ControlCore::Status;

// --- Amp3djAsio ----------------------------------------------------------------------------------

int32_t Amp3djAsio::DeviceGetCount()
{
    return static_cast<int32_t>(player::multichannelDevices().size());
}

QString Amp3djAsio::DeviceGetDesc(int32_t a)
{
    const int32_t d = DeviceGetOutputIndex(a);
    return d < 0 ? QString() : player::engine().device(d)->info.description;
}

int32_t Amp3djAsio::DeviceOpen(int32_t a, int32_t, int32_t, int32_t)
{
    const int32_t d = DeviceGetOutputIndex(a);
    if (d < 0)
        return owner_.result(d);
    return owner_.result(player::engine().mixer(d) ? 0 : -137);
}

int32_t Amp3djAsio::DeviceGetOutputIndex(int32_t a)
{
    const std::vector<int> list = player::multichannelDevices();
    if (a < 0 || a >= static_cast<int32_t>(list.size()))
        return owner_.result(Amp3dj::ErrInvalidAsioDevice);
    return list[static_cast<size_t>(a)];
}

int32_t Amp3djAsio::DeviceGetIndexFromOutput(int32_t nDevice)
{
    const std::vector<int> list = player::multichannelDevices();
    const auto found = std::find(list.begin(), list.end(), nDevice);
    if (found == list.end())
        return owner_.result(Amp3dj::ErrInvalidAsioDevice);
    return static_cast<int32_t>(found - list.begin());
}

int32_t Amp3djAsio::DeviceGetChannelsCount(int32_t a, int32_t bInput)
{
    const int32_t d = DeviceGetOutputIndex(a);
    if (d < 0)
        return d;
    const auto* device = player::engine().device(d);
    return bInput ? device->inputs : device->info.channels;
}

QString Amp3djAsio::DeviceGetChannelDesc(int32_t a, int32_t k, int32_t bInput)
{
    const int32_t d = DeviceGetOutputIndex(a);
    if (d < 0 || bInput)
        return QString();
    const auto* device = player::engine().device(d);
    if (k < 0 || k >= device->channelNames.size() || k >= device->info.channels)
        return QString();
    return device->channelNames.at(k);
}

int32_t Amp3djAsio::DeviceMasterVolumeSet(int32_t a, int32_t, float fVolume, int32_t nScale)
{
    const int32_t d = DeviceGetOutputIndex(a);
    if (d < 0)
        return d;
    if (nScale != 0 && nScale != 1)
        return owner_.result(Amp3dj::ErrOutOfRange);
    player::DeviceMixer* m = player::engine().mixer(d);
    if (!m)
        return owner_.result(-137);
    // Scale 0 is the volume itself; decibels are a gain, kept as the volume that gives it.
    float gain = 1.0f;
    if (nScale == 1)
        player::gainFrom(fVolume, nScale, gain);
    m->masterVolume = nScale == 0 ? std::clamp(fVolume, 0.0f, 100.0f) : gain * player::kMasterVolumeFull;
    m->master.store(player::masterGain(m->masterVolume));
    return owner_.result(0);
}

float Amp3djAsio::DeviceMasterVolumeGet(int32_t a, int32_t, int32_t nScale)
{
    const int32_t d = DeviceGetOutputIndex(a);
    if (d < 0)
        return static_cast<float>(d);
    player::DeviceMixer* m = player::engine().mixer(d);
    if (nScale == 1)
        return player::levelFrom(m ? m->master.load() : 1.0f, nScale);
    return m ? m->masterVolume : 100.0f;
}

int32_t Amp3djAsio::PlayerOutputChannelSet(int16_t nPlayer, int32_t nFirstChannel)
{
    ControlCore::Player* p = owner_.core_->player(nPlayer);
    if (!p)
        return owner_.result(Amp3dj::ErrNotInitialised);
    if (nFirstChannel < 0 || !p->mixer || nFirstChannel >= p->mixer->channels())
        return owner_.result(Amp3dj::ErrInvalidAsioChannel);
    p->voice->firstChannel.store(nFirstChannel);
    return owner_.result(p->status == PlayerStatus::NoSound ? Amp3dj::ErrNoSoundLoaded : 0);
}

// --- Amp3dj --------------------------------------------------------------------------------------

Amp3dj::Amp3dj(QObject* parent) : QObject(parent), core_(std::make_unique<ControlCore>(*this)), asio_(*this)
{
    // A true length found by any player, or by a decode run ahead, reaches the players that hold
    // the file.
    connect(Amp3djLengths::instance(), &Amp3djLengths::TrueLengthFound, this,
            [this](const QString& sPath, int32_t nDurationMs) { core_->adoptLength(sPath, nDurationMs); });
}

Amp3dj::~Amp3dj() = default;

QString Amp3dj::VersionText()
{
    return QStringLiteral("07.00.000");
}

int32_t Amp3dj::result(int32_t code)
{
    lastError_ = code < 0 ? code : 0;
    return code;
}

int32_t Amp3dj::LastError() const
{
    return lastError_;
}

int32_t Amp3dj::InitDJSystem(int16_t nPlayers,
                             quintptr,
                             int32_t nDevice0,
                             int32_t nDevice1,
                             int32_t nDevice2,
                             int32_t nDevice3)
{
    const int32_t devices[4] = {nDevice0, nDevice1, nDevice2, nDevice3};
    return result(core_->init(nPlayers, devices));
}

int32_t Amp3dj::ResetControl(int16_t nPlayers,
                             quintptr hWnd,
                             int32_t nDevice0,
                             int32_t nDevice1,
                             int32_t nDevice2,
                             int32_t nDevice3)
{
    core_->shutdown();
    return InitDJSystem(nPlayers, hWnd, nDevice0, nDevice1, nDevice2, nDevice3);
}

int32_t Amp3dj::ResetEngine()
{
    core_->closeAll();
    return result(0);
}

int32_t Amp3dj::SetUnnamedSetting(int32_t nDispatchId, int32_t nValue)
{
    if (nDispatchId == 319)
        return SetOutputDevicesOrder(nValue);
    return result(0);
}

int32_t Amp3dj::SetOutputDevicesOrder(int32_t nOrder)
{
    player::engine().setOrder(nOrder);
    return result(0);
}

int32_t Amp3dj::LoadSoundFast(int16_t nPlayer, const QString& sPath)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    // Stamped before the file is read: a change made meanwhile shows at the next load.
    const std::optional<FileStamp> stamp = FileStamp::of(sPath);
    if (stamp && core_->holdsUnchanged(*p, sPath, *stamp)) {
        core_->reload(*p);
        const int32_t duration = static_cast<int32_t>(p->durationMs);
        core_->post([this, nPlayer, duration] { emit SoundLoaded(nPlayer, duration); });
        return result(0);
    }
    // The same file, unchanged, played or moved since its load: the player's own decoder goes back
    // to the start beside the interface thread, which reads nothing of the file again.
    if (stamp && core_->holdsSameFile(*p, sPath, *stamp)) {
        core_->reload(*p);
        core_->stopAtZero(*p);
        p->loaded->generation = p->generation;
        player::engine().wakeWorker();
        const int32_t duration = static_cast<int32_t>(p->durationMs);
        core_->post([this, nPlayer, duration] { emit SoundLoaded(nPlayer, duration); });
        return result(0);
    }
    std::unique_ptr<player::SoundDecoder> decoder;
    if (stamp)
        decoder = player::prendrePreouvert(sPath, *stamp);
    if (!decoder && player::SoundDecoder::open(sPath, decoder) != 0)
        return result(ErrInvalidSoundFile);
    return result(loadDecoder(nPlayer, sPath, stamp, std::move(decoder)));
}

int32_t Amp3dj::LoadSoundOpened(int16_t nPlayer,
                                const QString& sPath,
                                const FileStamp& stamp,
                                std::unique_ptr<player::SoundDecoder> decoder)
{
    if (!core_->player(nPlayer))
        return result(ErrNotInitialised);
    if (!decoder)
        return result(ErrInvalidSoundFile);
    return result(loadDecoder(nPlayer, sPath, stamp, std::move(decoder)));
}

int32_t Amp3dj::loadDecoder(int16_t nPlayer,
                            const QString& sPath,
                            const std::optional<FileStamp>& stamp,
                            std::unique_ptr<player::SoundDecoder> decoder)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (p->status != PlayerStatus::NoSound)
        core_->closeSound(nPlayer, false);
    // A decoder opened ahead at another rate (the device's server came back at a new one since)
    // holds the start decoded at that rate: it is made at the player's rate, from the start again,
    // by the placement beside the interface thread. One opened here has decoded nothing yet.
    const bool autreTaux = decoder->outputRate() > 0 && decoder->outputRate() != p->rate;
    if (!autreTaux)
        decoder->setOutputRate(p->rate);
    // A file that opens but yields no sound at all is no sound file.
    if (!decoder->holdsSound())
        return ErrInvalidSoundFile;

    p->durationMs = p->fileMs = decoder->durationMs();
    p->lengthExact = decoder->durationIsExact();
    p->sourceChannels = decoder->sourceChannels();
    if (const int64_t known = player::longueurTrouvee(sPath, stamp); known > 0)
        p->durationMs = known;
    core_->watchLength(*p);
    p->status = PlayerStatus::Stopped;
    ++p->serial;
    // The decoder stands at the start of the sound, with its first piece decoded: the player's
    // buffer is filled from there beside the interface thread.
    AudioEngine::park(*p->voice);
    core_->place(*p, 0, 0, ControlCore::kToTheEnd, 0, &decoder, autreTaux, autreTaux ? p->rate : 0);
    player::setEnvelope(*p->voice, 1.0f);
    p->heldOffline = false;
    if (stamp)
        p->loaded = ControlCore::LoadedFile{sPath, *stamp, p->generation, p->rate};
    player::engine().wakeWorker();
    const int32_t duration = static_cast<int32_t>(p->durationMs);
    core_->post([this, nPlayer, duration] { emit SoundLoaded(nPlayer, duration); });
    return Ok;
}

int32_t Amp3dj::PlayerRate(int16_t nPlayer) const
{
    const ControlCore::Player* p = core_->player(nPlayer);
    return p ? p->rate : 0;
}

void Amp3dj::PrepareLoad(int16_t nPlayer, const QString& sPath)
{
    const ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return;
    // A player that holds the file as it stands loads it again from its own buffer.
    if (const std::optional<FileStamp> stamp = FileStamp::of(sPath);
        stamp && core_->holdsSameFile(*p, sPath, *stamp))
        return;
    player::preouvrir(sPath, p->rate);
}

void Amp3dj::PrepareTrueLength(int16_t nPlayer)
{
    const ControlCore::Player* p = core_->player(nPlayer);
    if (!p || p->status == PlayerStatus::NoSound || !p->loaded)
        return;
    // The player's own decoding met the sound's end (a short sound, all decoded by its load): the
    // length is known, and told as a decode ahead would tell it.
    if (p->voice->soundEnd.load() >= 0) {
        if (player::longueurTrouvee(p->loaded->path, p->loaded->stamp) != p->durationMs)
            player::noterLongueur(p->loaded->path, p->loaded->stamp, p->durationMs);
        player::annoncerLongueur(p->loaded->path, p->durationMs);
        return;
    }
    player::mesurerEnAvance(p->loaded->path, p->loaded->stamp, p->rate);
}

int32_t Amp3dj::PreparedLoadState(const QString& sPath)
{
    switch (player::etatPreouverture(sPath)) {
        case player::EtatPreouverture::EnCours:
            return PreparedUnderWay;
        case player::EtatPreouverture::Prete:
            return PreparedReady;
        case player::EtatPreouverture::Aucune:
            break;
    }
    return PreparedNone;
}

void Amp3dj::ForgetPreparedLoads()
{
    player::oublierPreouvertures();
}

int32_t Amp3dj::SeekSound(int16_t nPlayer, int32_t nPositionMs)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    const ControlCore::Reach reach =
        nPositionMs < 0 ? ControlCore::Reach::No : core_->reaches(nPlayer, *p, nPositionMs);
    if (reach == ControlCore::Reach::No)
        return result(ErrOutOfRange);
    // A start under way goes on from the new point.
    const bool play = p->seek && p->seek->play;
    ControlCore::dropSeek(*p);
    player::Voice& v = *p->voice;
    const bool playing = p->status == PlayerStatus::Playing;
    int64_t start = 0;
    int64_t end = ControlCore::kToTheEnd;
    int32_t loops = 0;
    if (p->status != PlayerStatus::Stopped) {
        start = p->rangeStart;
        end = p->rangeEnd;
        loops = p->loops;
    }
    const int64_t from = core_->toFrames(*p, nPositionMs);
    if (p->loaded && (reach == ControlCore::Reach::Unknown || ControlCore::deepPoint(*p, nPositionMs))) {
        // Only a decode from the start reaches the point: on a thread of its own.
        ControlCore::SeekUnderWay seek;
        seek.from = from;
        seek.start = start;
        seek.end = end;
        seek.loops = loops;
        seek.play = play;
        seek.decodeTo = true;
        core_->startSeek(nPlayer, *p, seek);
        return result(0);
    }
    AudioEngine::park(v);
    core_->place(*p, from, start, end, loops);
    if (playing)
        AudioEngine::playWhenPlaced(v);
    else if (play && p->status == PlayerStatus::Stopped)
        core_->start(nPlayer, *p, true);
    return result(0);
}

int32_t Amp3dj::SoundDurationKnown(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    result(0);
    if (p->lengthExact || p->voice->soundEnd.load() >= 0)
        return 1;
    return p->loaded && player::longueurTrouvee(p->loaded->path, p->loaded->stamp) == p->durationMs ? 1 : 0;
}

int32_t Amp3dj::SoundReaches(int16_t nPlayer, int32_t nPositionMs)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    if (nPositionMs < 0)
        return result(0);
    const ControlCore::Reach reach = core_->reaches(nPlayer, *p, nPositionMs);
    if (reach == ControlCore::Reach::Unknown && p->loaded)
        player::mesurerEnAvance(p->loaded->path, p->loaded->stamp, p->rate);
    return result(reach == ControlCore::Reach::Yes ? 1 : 0);
}

int32_t Amp3dj::PlaySound(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status != PlayerStatus::NoSound && p->mixer && p->mixer->offline)
        return result(ErrNoValidDriver);
    // A seek under way: the player plays once it stands at its point.
    if (p->seek && p->status != PlayerStatus::NoSound) {
        if (p->status != PlayerStatus::Playing)
            p->seek->play = true;
        return result(0);
    }
    switch (p->status) {
        case PlayerStatus::NoSound:
            return result(ErrNoSoundLoaded);
        case PlayerStatus::Paused:
            return ResumeSound(nPlayer);
        case PlayerStatus::Playing: {
            // A range being repeated plays on from where it is to the end, once.
            player::Voice& v = *p->voice;
            const int64_t end = ControlCore::kToTheEnd;
            if (p->rangeEnd != end || p->loops != 0) {
                AudioEngine::park(v);
                core_->place(*p, v.position.load(), 0, end, 0);
                AudioEngine::playWhenPlaced(v);
            }
            return result(0);
        }
        case PlayerStatus::Stopped:
            break;
    }
    core_->start(nPlayer, *p, true);
    return result(0);
}

int32_t Amp3dj::PlaySoundRange(int16_t nPlayer, int32_t nStartMs, int32_t nEndMs)
{
    return PlaySoundRange(nPlayer, nStartMs, nEndMs, 0);
}

int32_t Amp3dj::PlaySoundRange(int16_t nPlayer, int32_t nStartMs, int32_t nEndMs, int32_t nLoops)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    if (p->mixer && p->mixer->offline)
        return result(ErrNoValidDriver);
    // A point beyond the length announced is checked against the sound's true length, when known.
    const int64_t far = std::max<int64_t>(nStartMs, nEndMs);
    const ControlCore::Reach reach = nStartMs < 0 ? ControlCore::Reach::No : core_->reaches(nPlayer, *p, far);
    if (reach == ControlCore::Reach::No)
        return result(ErrOutOfRange);
    const bool known = reach == ControlCore::Reach::Yes;
    int64_t endMs = nEndMs;
    if (endMs == -1)
        endMs = known && p->durationMs > 0 ? p->durationMs : INT32_MAX;
    if (nStartMs >= endMs)
        return result(ErrOutOfRange);
    const int32_t loops = nLoops < 0 ? -1 : std::max(0, nLoops - 1);
    const int64_t start = core_->toFrames(*p, nStartMs);
    // An end at the sound's length is its end, wherever decoding finds it: the length announced
    // may fall short of the sound.
    const bool toTheEnd = nEndMs == -1 || (known && p->durationMs > 0 && endMs >= p->durationMs);
    const int64_t end = toTheEnd ? ControlCore::kToTheEnd : core_->toFrames(*p, endMs);

    const bool deep = ControlCore::deepPoint(*p, nStartMs);
    if (p->loaded && (!known || deep)) {
        // A point only a decode reaches, a length only a decode tells: on a thread of its own. The
        // player starts once it stands at the start.
        ControlCore::SeekUnderWay seek;
        seek.from = seek.start = start;
        seek.end = end;
        seek.loops = loops;
        seek.play = true;
        seek.checkMs = !known && far > nStartMs ? far : 0;
        seek.decodeTo = deep;
        core_->startSeek(nPlayer, *p, seek);
        return result(0);
    }
    ControlCore::dropSeek(*p);

    player::Voice& v = *p->voice;
    const bool fromStop = p->status == PlayerStatus::Stopped;
    AudioEngine::park(v);
    // A player that stands at the start of the range with nothing decoded past its end (a
    // fresh load) keeps its buffer: the start then costs no decoding at all.
    bool kept = false;
    // Never a wait for the decoding lock: a player being placed or filled is placed anew.
    if (std::unique_lock<std::mutex> lock(v.mutex, std::try_to_lock);
        lock.owns_lock() && !AudioEngine::placing(v)) {
        const bool onlyStartMarker =
            v.markers.readable() == 0 || (v.markers.readable() == 1 && v.markers.peek().at == v.readCount &&
                                          v.markers.peek().source == start && !v.markers.peek().end);
        if (v.source == start && onlyStartMarker && v.nextSource <= end && !v.endWritten) {
            v.rangeStart = p->rangeStart = start;
            v.rangeEnd = p->rangeEnd = end;
            v.loopsLeft = p->loops = loops;
            kept = true;
        }
    }
    if (!kept)
        core_->place(*p, start, start, end, loops);
    if (fromStop || p->status == PlayerStatus::Paused) {
        core_->start(nPlayer, *p, fromStop);
    } else {
        AudioEngine::playWhenPlaced(v);
        core_->post([this, nPlayer] { emit SoundPlaying(nPlayer); });
    }
    return result(0);
}

int32_t Amp3dj::PauseSound(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    // A pause asked while the device is away holds once it is back; one asked while a start seeks its
    // point leaves the player there, stopped.
    p->heldOffline = false;
    if (p->seek)
        p->seek->play = false;
    if (p->status == PlayerStatus::Playing) {
        AudioEngine::park(*p->voice);
        p->status = PlayerStatus::Paused;
        core_->post([this, nPlayer] { emit SoundPaused(nPlayer); });
    }
    return result(0);
}

int32_t Amp3dj::ResumeSound(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    if (p->status == PlayerStatus::Paused && p->mixer && p->mixer->offline)
        return result(ErrNoValidDriver);
    if (p->seek && p->status == PlayerStatus::Stopped)
        p->seek->play = true;
    else if (p->status == PlayerStatus::Paused)
        core_->start(nPlayer, *p, false);
    return result(0);
}

int32_t Amp3dj::StopSound(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    // A start still seeking its point never plays.
    ControlCore::dropSeek(*p);
    core_->stopAtZero(*p);
    core_->post([this, nPlayer] { emit SoundStopped(nPlayer); });
    return result(0);
}

int32_t Amp3dj::CloseSound(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    core_->closeSound(nPlayer, true);
    return result(0);
}

int32_t Amp3dj::GetPlayerStatus(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    result(0);
    // A start seeking its point is under way: playing, for the caller.
    if (p->seek && p->seek->play)
        return Playing;
    switch (p->status) {
        case PlayerStatus::Playing:
            return Playing;
        case PlayerStatus::Paused:
            return Paused;
        default:
            return Stopped;
    }
}

int32_t Amp3dj::SoundSerialGet(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    result(0);
    return static_cast<int32_t>(p->serial & 0x7FFFFFFFu);
}

int32_t Amp3dj::SoundPositionGet(int16_t nPlayer, double& dPositionMs)
{
    dPositionMs = 0;
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    // A player seeking a point stands there once it is reached (playing, it plays on meanwhile).
    const int64_t frames =
        p->seek && p->status != PlayerStatus::Playing ? p->seek->from : p->voice->position.load();
    dPositionMs = static_cast<double>(frames) * 1000.0 / p->rate;
    return result(0);
}

int32_t Amp3dj::GetSoundPosition(int16_t nPlayer)
{
    double position = 0;
    const int32_t code = SoundPositionGet(nPlayer, position);
    return code < 0 ? code : static_cast<int32_t>(std::llround(position));
}

int32_t Amp3dj::SoundDurationGet(int16_t nPlayer, double& dDurationMs, int16_t)
{
    dDurationMs = 0;
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    dDurationMs = static_cast<double>(p->durationMs);
    return result(0);
}

int32_t Amp3dj::GetSoundDuration(int16_t nPlayer)
{
    double duration = 0;
    const int32_t code = SoundDurationGet(nPlayer, duration, 0);
    return code < 0 ? code : static_cast<int32_t>(duration);
}

int32_t Amp3dj::GetSoundFileDuration(const QString& sPath)
{
    return result(FileDurationMs(sPath));
}

int32_t Amp3dj::FileDurationMs(const QString& sPath)
{
    std::unique_ptr<player::SoundDecoder> decoder;
    if (player::SoundDecoder::open(sPath, decoder) != 0)
        return ErrInvalidSoundFile;
    const int64_t known = player::longueurTrouvee(sPath, FileStamp::of(sPath));
    return static_cast<int32_t>(std::min<int64_t>(known > 0 ? known : decoder->durationMs(), INT32_MAX));
}

Amp3djLengths* Amp3djLengths::instance()
{
    static Amp3djLengths* lengths = new Amp3djLengths();
    return lengths;
}

int32_t Amp3djLengths::TrueLengthMs(const QString& sPath)
{
    return static_cast<int32_t>(
        std::min<int64_t>(player::longueurTrouvee(sPath, FileStamp::of(sPath)), INT32_MAX));
}

int32_t Amp3dj::ReadSoundInfo(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    return result(p->status == PlayerStatus::NoSound ? ErrNoSoundLoaded : 0);
}

int32_t Amp3dj::GetChannels(int16_t nPlayer)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    return result(p->sourceChannels);
}

int32_t Amp3dj::PeaksTake(int16_t nPlayer, float& fLeft, float& fRight)
{
    fLeft = fRight = 0.0f;
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->voice) {
        fLeft = p->voice->peakLeft.exchange(0.0f, std::memory_order_relaxed);
        fRight = p->voice->peakRight.exchange(0.0f, std::memory_order_relaxed);
    }
    return result(Ok);
}

void Amp3dj::HoldOnOutputLoss(bool bHold)
{
    core_->holdOnLoss = bHold;
}

int32_t Amp3dj::StreamVolumeDirectSoundBufferSet(int16_t nPlayer, float fVolume, int32_t nScale)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    float gain = 1.0f;
    if (!player::gainFrom(fVolume, nScale, gain))
        return result(ErrOutOfRange);
    p->voice->gain.store(gain);
    return result(0);
}

int32_t Amp3dj::StreamVolumeSet(int16_t nPlayer, float fVolume, int32_t nScale)
{
    return StreamVolumeDirectSoundBufferSet(nPlayer, fVolume, nScale);
}

int32_t Amp3dj::SetPlayerVolumeEx(int16_t nPlayer, float fVolume, int32_t nScale)
{
    return StreamVolumeDirectSoundBufferSet(nPlayer, fVolume, nScale);
}

int32_t Amp3dj::StreamVolumeLevelGet(int16_t nPlayer, float& fLevel, int32_t nScale)
{
    fLevel = 0;
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (nScale != 0 && nScale != 1)
        return result(ErrOutOfRange);
    float envelope = p->voice->envelopeNow.load();
    // A finished fade-in reads exactly 100, whatever rounding the slide left.
    if (envelope > 0.99999f)
        envelope = 1.0f;
    fLevel = player::levelFrom(envelope, nScale);
    return result(0);
}

int32_t Amp3dj::StreamVolumeSmoothingSet(int16_t nPlayer,
                                         int16_t nDirection,
                                         int32_t nDurationMs,
                                         int16_t,
                                         int16_t nMoment)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if ((nDirection != SlideUp && nDirection != SlideDown) || nDurationMs < 0)
        return result(ErrOutOfRange);
    if (nMoment == AtEachStart) {
        if (nDirection == SlideUp)
            p->fadeInMs = nDurationMs;
        return result(0);
    }
    if (nMoment != Now)
        return result(ErrOutOfRange);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    player::Voice& v = *p->voice;
    if (nDurationMs == 0) {
        if (p->status == PlayerStatus::Playing)
            core_->requestSlide(*p, player::Restore, 0, 0);
        else
            player::setEnvelope(v, 1.0f);
        return result(0);
    }
    if (p->status == PlayerStatus::Playing && nDirection == SlideDown && core_->silenceUnheardStart(*p)) {
        core_->post([this, nPlayer, nDirection] { emit VolumeSlideCompleted(nPlayer, nDirection); });
    } else if (p->status == PlayerStatus::Playing) {
        core_->requestSlide(*p, player::SlideTo, nDirection, core_->toFrames(*p, nDurationMs));
    } else {
        player::setEnvelope(v, nDirection == SlideUp ? 1.0f : 0.0f);
        core_->post([this, nPlayer, nDirection] { emit VolumeSlideCompleted(nPlayer, nDirection); });
    }
    return result(0);
}

int32_t Amp3dj::SetSmoothingTimeLength(int16_t nPlayer, int32_t nFadeInMs, int32_t nFadeOutMs)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (nFadeInMs < 0 || nFadeOutMs < 0)
        return result(ErrOutOfRange);
    p->fadeInMs = nFadeInMs;
    if (nFadeOutMs > 0 && p->status == PlayerStatus::Playing && !core_->silenceUnheardStart(*p))
        core_->requestSlide(*p, player::SlideTo, SlideDown, core_->toFrames(*p, nFadeOutMs));
    return result(0);
}

int32_t Amp3dj::TriggersAdd(int16_t nPlayer, int32_t nTrigger, int32_t nPositionMs)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (p->status == PlayerStatus::NoSound)
        return result(ErrNoSoundLoaded);
    if (nTrigger < 0 || nTrigger > 0xFFFFFF || nPositionMs < 0)
        return result(ErrOutOfRange);
    if (p->triggers.count(nTrigger))
        return result(ErrTriggerExists);
    if (p->triggers.size() >= static_cast<size_t>(player::kMaxTriggers))
        return result(ErrOutOfRange);
    // A free slot of its own, so that the other triggers never move while the sound plays.
    for (auto& slot : p->voice->triggers) {
        if (slot.load() != 0)
            continue;
        const uint64_t frame = static_cast<uint64_t>(core_->toFrames(*p, nPositionMs));
        slot.store(((frame + 1) << 24) | static_cast<uint64_t>(nTrigger), std::memory_order_release);
        p->triggers[nTrigger] = nPositionMs;
        return result(0);
    }
    return result(ErrOutOfRange);
}

int32_t Amp3dj::TriggersRemove(int16_t nPlayer, int32_t nTrigger)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    if (!p->triggers.count(nTrigger))
        return result(ErrTriggerMissing);
    for (auto& slot : p->voice->triggers) {
        const uint64_t packed = slot.load();
        if (packed != 0 && static_cast<int32_t>(packed & 0xFFFFFF) == nTrigger)
            slot.store(0, std::memory_order_release);
    }
    p->triggers.erase(nTrigger);
    return result(0);
}

int32_t Amp3dj::AddTrigger(int16_t nPlayer, int16_t nTrigger, int32_t nPositionMs)
{
    return TriggersAdd(nPlayer, nTrigger, nPositionMs);
}

int32_t Amp3dj::RemoveTrigger(int16_t nPlayer, int16_t nTrigger)
{
    return TriggersRemove(nPlayer, nTrigger);
}

int32_t Amp3dj::GetOutputDevicesCount()
{
    return result(player::engine().deviceCount());
}

QString Amp3dj::GetOutputDeviceDesc(int16_t nDevice)
{
    const auto* device = player::engine().device(nDevice);
    result(device ? 0 : ErrInvalidDevice);
    return device ? device->info.description : QString();
}

int32_t Amp3dj::GetOutputDeviceSpeakers(int16_t nDevice)
{
    const auto* device = player::engine().device(nDevice);
    return result(device ? device->info.channels : int32_t{ErrInvalidDevice});
}

int32_t Amp3dj::GetOutputDeviceDriverType(int16_t nDevice)
{
    const auto* device = player::engine().device(nDevice);
    return result(device ? device->info.driverType : int32_t{ErrInvalidDevice});
}

int32_t Amp3dj::StreamOutputDeviceSet(int16_t nPlayer, int16_t nDevice)
{
    ControlCore::Player* p = core_->player(nPlayer);
    if (!p)
        return result(ErrNotInitialised);
    return result(core_->route(nPlayer, nDevice));
}

int32_t Amp3dj::SetPlayerOutputDevice(int16_t nPlayer, int16_t nDevice)
{
    return StreamOutputDeviceSet(nPlayer, nDevice);
}
