// The inside of one Amp3dj control: its players, what the interface thread knows of each, and
// the posting of its events. Runs on the interface thread only, but for the seeks that only a long
// decode reaches (see SeekUnderWay), which run on threads of their own and hand their decoder back
// through a queued call.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>

#include "common/FileStamp.h"
#include "platform/player/AudioEngine.h"

class Amp3dj;

namespace player {

class ControlCore {
public:
    enum class Status { NoSound, Stopped, Playing, Paused };

    // The file a player loaded and how it stood once loaded. A load of the same file, unchanged
    // on disk, into a player that has not moved since finds its buffer as a new load would fill
    // it: the load then reads nothing again (the cart wall loads each cart twice in a row).
    struct LoadedFile {
        QString path;
        FileStamp stamp;
        uint32_t generation = 0;  // of the player once loaded: any seek, stop or start moves it on
        int rate = 0;
    };

    // A seek whose point only a decode from the start of the file reaches (a point beyond the
    // length the file announces), or whose range ends beyond the length known so far: it runs on a
    // thread of its own while the player stays as it was (stopped, or playing what it played), and
    // the player moves to the point once the decoder stands there (and plays, with SoundPlaying,
    // for a start). A stop, a close, a load or another seek drops it: its thread ends at its next
    // piece and what it found is never used. Frames are at `rate`.
    struct SeekUnderWay {
        uint64_t token = 0;
        std::shared_ptr<std::atomic<bool>> cancel;
        int rate = 0;
        int64_t from = 0;
        int64_t start = 0;
        int64_t end = INT64_MAX;
        int32_t loops = 0;
        bool play = false;      // a start: the player plays once it stands at the point
        int64_t checkMs = 0;    // a point beyond the length known that the sound must reach; 0: none
        bool decodeTo = false;  // the point is reached by decoding from the start (else by a seek)
    };
    // What the thread of a seek found: whether the sound reaches the point, and the decoder that
    // stands at it (none when the player's own decoder seeks there cheaply).
    struct SeekFound {
        bool reached = false;
        std::unique_ptr<SoundDecoder> decoder;
    };
    // Whether a point lies within the sound, as far as the player knows without decoding.
    enum class Reach { No, Yes, Unknown };

    struct Player {
        // Shared with the thread that places it (see AudioEngine::place).
        std::shared_ptr<Voice> voice;
        // The generation of the last placement asked, and its range: what the voice will stand at.
        uint32_t generation = 0;
        int64_t rangeStart = 0;
        int64_t rangeEnd = INT64_MAX;
        int32_t loops = 0;
        int device = -1;
        DeviceMixer* mixer = nullptr;
        int rate = 48000;
        Status status = Status::NoSound;
        int64_t durationMs = 0;
        int64_t fileMs = 0;        // the length the file announces, whatever decoding found since
        bool lengthExact = false;  // the file tells the whole sound's length (durationIsExact)
        int sourceChannels = 0;
        int fadeInMs = -1;                    // fade-in run at every start; none below 1 ms
        uint32_t serial = 0;                  // moved on by every load and every close
        std::map<int32_t, int32_t> triggers;  // number -> ms
        std::optional<LoadedFile> loaded;     // none once closed
        // Paused by the loss of its device (see holdOnLoss), to play on when the device is back.
        bool heldOffline = false;
        std::optional<SeekUnderWay> seek;
        // Where the last placement asked stands, and the key of the decoder and rate it plays
        // with (moved on by each placement that brings another): a start from within the start of
        // the sound that the decoding side keeps for that key needs no wait for the placement.
        int64_t placedFrom = 0;
        uint32_t decoderKey = 0;
    };

    explicit ControlCore(Amp3dj& owner);
    ~ControlCore();

    bool initialised() const { return initialised_; }
    int32_t init(int16_t players, const int32_t devices[4]);
    // Closes every player without events and forgets the players.
    void shutdown();
    // Closes the sound of every player without events.
    void closeAll();
    // The players whose device went offline stop where a StopSound would leave them (at 0 ms,
    // sound kept), with its SoundStopped: nothing they play is heard any more. With holdOnLoss,
    // a playing player pauses where it stands instead, with OutputLost, and plays on from there
    // with OutputBack once its device is back (backOnline).
    void stopOffline();
    void backOnline();
    // The players whose device now runs at another rate are prepared again at that rate, each at
    // the time it stood at (decoder, buffer, range, triggers).
    void followRate();
    // The player, its waiting events handed over first; nullptr for a bad index.
    Player* player(int16_t index);
    void drainAll();
    void drain(int16_t index);

    int64_t toFrames(const Player& p, int64_t ms) const { return ms * p.rate / 1000; }
    int64_t toMs(const Player& p, int64_t frames) const { return frames * 1000 / p.rate; }
    // The end of a range that plays to the end of the sound: where decoding ends, never the
    // length the file announces (a file joined from pieces announces less than it holds).
    static constexpr int64_t kToTheEnd = INT64_MAX;

    // The length a player announces follows what decoding finds: a sound still decoding past
    // the length announced is at least that long, and the end decoding meets is its length.
    // Resets what decoding found of the former sound and watches from the file's own length.
    void watchLength(Player& p);
    // Whether the sound reaches ms, from what is known (the length the file tells, the end decoding
    // met, a length found for the file as it stands): never decodes. Unknown beyond the length
    // announced while none of these tells.
    Reach reaches(int16_t index, Player& p, int64_t ms);
    // True when a seek of the player's decoder to ms decodes the file from its start up to it: a
    // point beyond the length the file announces, where its time stamps tell nothing.
    static bool deepPoint(const Player& p, int64_t ms);
    // Starts the seek on a thread of its own (dropping any other of the player's).
    void startSeek(int16_t index, Player& p, SeekUnderWay seek);
    // Drops the player's seek under way, if any.
    static void dropSeek(Player& p);
    // The end of a seek's thread, on the interface thread.
    void seekEnded(int16_t index, uint64_t token, SeekFound& found);
    // The file at path was found ms long (by any control, or by a decode ahead): the players that
    // hold it as it stood then, and announce another length, take that one.
    void adoptLength(const QString& path, int64_t ms);

    // Transport helpers, on a player that holds a sound.
    void closeSound(int16_t index, bool events);
    // True when the player holds path as stamp says and stands where its load left it.
    bool holdsUnchanged(const Player& p, const QString& path, const FileStamp& stamp) const;
    // True when the player holds path as stamp says, wherever it stands: its own decoder, taken back
    // to the start, reads what a new open of the file would.
    bool holdsSameFile(const Player& p, const QString& path, const FileStamp& stamp) const;
    // What closing and loading the same file again leaves (no triggers, a new serial), from the
    // buffer the player holds.
    void reload(Player& p);
    void start(int16_t index, Player& p, bool fadeIn);
    // A fade-out asked of a playing player whose start waits for its placement: it is silenced
    // now (parked, the envelope at 0), since nothing of it was heard yet. False for a player that
    // sounds already, whose fade runs as asked.
    bool silenceUnheardStart(Player& p);
    void stopAtZero(Player& p);
    // Parked player: asks that it stand at source frame from, playing [start, end) loops further
    // times, beside the interface thread (AudioEngine::place); with decoder, that decoder replaces
    // the player's (a null one closes the sound). The player plays again with
    // AudioEngine::playWhenPlaced.
    void place(Player& p,
               int64_t from,
               int64_t start,
               int64_t end,
               int32_t loops,
               std::unique_ptr<SoundDecoder>* decoder = nullptr,
               bool seekDecoder = true,
               int rate = 0);
    void writeTriggers(Player& p);
    int32_t route(int16_t index, int device);
    void requestSlide(Player& p, int kind, int direction, int64_t frames);
    // A parked player set to play at `rate`, from the time it stood at.
    void retarget(Player& p, int rate);

    void post(std::function<void()> emitter);

    Amp3dj& q;
    std::vector<Player> players;
    bool holdOnLoss = false;

    // What the threads of the seeks reach their control through: cleared when the control goes,
    // which then waits (briefly: a thread dropped ends at its next piece) for its threads to end.
    struct Gate {
        std::mutex mutex;
        std::condition_variable ended;
        ControlCore* core = nullptr;
        int running = 0;
    };

private:
    // The interface thread's side of watchLength: announces a length decoding found.
    void noteLength(int16_t index, Player& p);

    bool initialised_ = false;
    std::shared_ptr<Gate> gate_;
    uint64_t seekTokens_ = 0;
};

// The seeks running on threads of their own in the whole process (any thread).
int seeksUnderWay();

}  // namespace player
