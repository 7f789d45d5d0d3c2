#include "platform/soundeditor/SoundLoader.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/player/PleineEchelle.h"
#include "platform/player/SoundDecoder.h"

namespace soundeditor {

namespace {

// Memory left to the rest of the system when a sound is loaded in memory.
constexpr int64_t kMemoryReserve = 128LL << 20;
// Shorter sounds are decoded in one stretch: the decoders' openings would cost more than they save.
constexpr int64_t kMinStretchedMs = 20000;
// Frames a stretch decodes before its start, to be checked against the end of the stretch before
// it: a file whose header and frames disagree (a rate or a length a bit gone bad changed) is
// searched elsewhere than one decoder reading it through would be.
constexpr int64_t kJoinFrames = 4096;

std::mutex g_probeMutex;
std::function<int64_t()> g_probe;

int64_t systemAvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t value = 0;
    std::string unit;
    while (meminfo >> key >> value >> unit)
        if (key == "MemAvailable:")
            return value * 1024;
    return INT64_MAX;
}

struct Stretch {
    int64_t from = 0;
    int64_t to = INT64_MAX;  // frames, the last one to the end
    std::vector<std::shared_ptr<const Block>> blocks;
    int32_t code = 0;
    // The decoder could not reach the stretch's start: the file cannot be read in stretches.
    bool unreached = false;
    // The frames just before the stretch, as its decoder made them, and the last ones it made.
    std::vector<float> before;
    std::vector<float> last;
};

struct Shared {
    const LoadOptions* options = nullptr;
    std::shared_ptr<TempStore> store;
    std::atomic<int64_t> framesDone{0};
    std::atomic<bool> failed{false};
    std::atomic<int32_t> failure{0};
    int rate = 0;
    int64_t expectedFrames = 0;

    bool stopped() const { return failed.load() || (options->cancel && options->cancel->load()); }
    void fail(int32_t code)
    {
        int32_t expected = 0;
        failure.compare_exchange_strong(expected, code);
        failed = true;
    }
};

void decodeStretchUnguarded(std::unique_ptr<player::SoundDecoder> decoder, Stretch& stretch, Shared& shared)
{
    if (!decoder->setOutputRate(shared.rate)) {
        shared.fail(-6);
        return;
    }
    const int ch = decoder->channels();
    if (stretch.from > 0) {
        if (!decoder->seek(stretch.from - kJoinFrames)) {
            stretch.unreached = true;
            return;
        }
        stretch.before.resize(static_cast<size_t>(kJoinFrames * ch));
        int64_t got = 0;
        while (got < kJoinFrames) {
            const int n =
                decoder->read(stretch.before.data() + got * ch, static_cast<int>(kJoinFrames - got));
            if (n <= 0)
                break;
            got += n;
        }
        stretch.before.resize(static_cast<size_t>(got * ch));
        player::ramenerAPleineEchelle(stretch.before.data(), stretch.before.size());
        if (got < kJoinFrames)
            return;
    }
    // Memory mode decodes straight into the blocks' room; file mode into a buffer that goes to
    // the temporary file.
    BlockRoom room;
    std::vector<float> buffer;
    int64_t position = stretch.from;
    while (position < stretch.to && !shared.stopped()) {
        const int64_t want = std::min<int64_t>(kBlockFrames, stretch.to - position);
        float* samples = nullptr;
        if (shared.store) {
            buffer.resize(static_cast<size_t>(want * ch));
            samples = buffer.data();
        } else {
            const int64_t left = std::min(stretch.to, shared.expectedFrames) - position;
            samples = room.room(want * ch, std::max(want, left) * ch);
        }
        int64_t got = 0;
        while (got < want) {
            const int n = decoder->read(samples + got * ch, static_cast<int>(want - got));
            if (n <= 0)
                break;
            // What the wall would never hand its mix (a damaged file's samples that are not
            // numbers or lie beyond full scale) never enters the editor's sound either.
            player::ramenerAPleineEchelle(samples + got * ch, static_cast<size_t>(n) * ch);
            got += n;
        }
        if (got == 0)
            break;
        const size_t keep = static_cast<size_t>(std::min(got, kJoinFrames) * ch);
        stretch.last.assign(samples + got * ch - keep, samples + got * ch);
        std::shared_ptr<Block> block;
        if (shared.store) {
            buffer.resize(static_cast<size_t>(got * ch));
            block = std::make_shared<Block>(ch, std::move(buffer));
            if (!block->moveTo(shared.store)) {
                shared.fail(-2);
                return;
            }
        } else {
            block = std::make_shared<Block>(ch, room, got);
        }
        stretch.blocks.push_back(std::move(block));
        position += got;
        shared.framesDone += got;
        if (got < want)
            break;
    }
}

// A memory shortage the checks did not foresee ends the load with -2, never the process.
void decodeStretch(std::unique_ptr<player::SoundDecoder> decoder, Stretch& stretch, Shared& shared)
{
    try {
        decodeStretchUnguarded(std::move(decoder), stretch, shared);
    } catch (const std::bad_alloc&) {
        stretch.blocks.clear();
        shared.fail(-2);
    } catch (...) {
        shared.fail(-100);
    }
}

}  // namespace

int64_t availableMemoryBytes()
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    return g_probe ? g_probe() : systemAvailableMemory();
}

void setAvailableMemoryProbe(std::function<int64_t()> probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_probe = std::move(probe);
}

bool memoryCanHold(int64_t bytes)
{
    return bytes + kMemoryReserve <= availableMemoryBytes();
}

namespace {

// True when the decoder, sent to frame at, still finds sound there.
bool holdsSoundAt(const QString& path, int rate, int64_t at)
{
    std::unique_ptr<player::SoundDecoder> decoder;
    if (player::SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(rate) || !decoder->seek(at))
        return false;
    std::vector<float> frame(static_cast<size_t>(decoder->channels()));
    return decoder->read(frame.data(), 1) == 1;
}

// One load; whole tells it to decode the file in one stretch. unreached turns true when a
// stretch's start could not be reached, and the file is to be read again in one stretch.
LoadResult decodeOnce(const QString& path, const LoadOptions& options, bool whole, bool& unreached)
{
    LoadResult result;
    std::unique_ptr<player::SoundDecoder> first;
    if (player::SoundDecoder::open(path, first) != 0) {
        result.code = -6;
        return result;
    }
    Shared shared;
    shared.options = &options;
    shared.rate = options.rate > 0 ? options.rate : first->sourceRate();
    // A header may announce any length (a garbled one, hours of sound): before the memory is
    // weighed against it, the file must show it holds sound at all.
    if (!first->setOutputRate(shared.rate) || !first->holdsSound()) {
        result.code = -6;
        return result;
    }
    const int ch = first->channels();
    const int64_t durationMs = first->durationMs();
    // The length told by the header is only a hint: a file cut short, or whose header lost a bit,
    // holds less or more. The sound is what the decoder gives, as the wall plays it.
    bool estimated = first->durationIsEstimate();
    int64_t expectedFrames = durationMs * shared.rate / 1000;

    if (options.storeMode == 1) {
        shared.store = options.store ? options.store : TempStore::create();
        if (!shared.store) {
            result.code = -100;
            return result;
        }
    } else {
        const int64_t frameBytes = ch * static_cast<int64_t>(sizeof(float));
        const int64_t available = availableMemoryBytes();
        if (expectedFrames * frameBytes + kMemoryReserve > available) {
            // Too large only when the file holds sound where the memory would run out; otherwise
            // its header announces more than it holds, and the decoder tells the true end.
            const int64_t fits = std::max<int64_t>(0, available - kMemoryReserve) / frameBytes;
            if (holdsSoundAt(path, shared.rate, fits)) {
                result.code = -2;
                return result;
            }
            estimated = true;
            expectedFrames = fits;
        }
    }
    shared.expectedFrames = expectedFrames;

    // Stretches over the duration the file tells; the last one runs to the end whatever it is.
    int count = 1;
    if (!whole && durationMs >= kMinStretchedMs && !estimated) {
        count = options.stretches > 0
                    ? options.stretches
                    : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    }
    std::vector<Stretch> stretches(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Stretch bounds on block multiples keep the joined sound's blocks whole.
        const int64_t at = expectedFrames * i / count / kBlockFrames * kBlockFrames;
        stretches[static_cast<size_t>(i)].from = at;
        if (i > 0)
            stretches[static_cast<size_t>(i - 1)].to = at;
    }
    std::vector<std::thread> threads;
    for (int i = 1; i < count; ++i) {
        std::unique_ptr<player::SoundDecoder> decoder;
        if (player::SoundDecoder::open(path, decoder) != 0) {
            shared.fail(-6);
            break;
        }
        threads.emplace_back(decodeStretch, std::move(decoder), std::ref(stretches[static_cast<size_t>(i)]),
                             std::ref(shared));
    }
    std::thread firstThread(decodeStretch, std::move(first), std::ref(stretches[0]), std::ref(shared));

    // Progress from the frames decoded so far, against the duration the file tells. In memory
    // mode the same watcher looks at the system's memory: the decoders never stop for it (the
    // probe reads /proc, which is slow on a busy machine, and would serialise them on its lock).
    const bool watchMemory = !shared.store;
    const auto memoryShort = [&] { return watchMemory && availableMemoryBytes() < kMemoryReserve; };
    std::atomic<bool> allDone{false};
    std::thread watcher;
    if (options.progress || watchMemory) {
        watcher = std::thread([&] {
            int last = -1;
            auto lastTime = std::chrono::steady_clock::now();
            while (!allDone.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (memoryShort())
                    shared.fail(-2);
                if (!options.progress)
                    continue;
                const int64_t done = shared.framesDone.load();
                const int pct = expectedFrames > 0
                                    ? static_cast<int>(std::min<int64_t>(99, done * 100 / expectedFrames))
                                    : 0;
                const auto now = std::chrono::steady_clock::now();
                if (pct != last || now - lastTime >= std::chrono::milliseconds(100)) {
                    options.progress(pct);
                    last = pct;
                    lastTime = now;
                }
            }
        });
    }
    firstThread.join();
    for (std::thread& t : threads)
        t.join();
    allDone = true;
    if (watcher.joinable())
        watcher.join();
    // A load quicker than the watcher's first look is still checked once whole.
    if (!shared.failed && memoryShort())
        shared.fail(-2);

    if (options.cancel && options.cancel->load()) {
        result.code = -100;
        return result;
    }
    if (shared.failed) {
        result.code = shared.failure.load();
        return result;
    }
    std::vector<Piece> pieces;
    int64_t frames = 0;
    for (size_t i = 0; i < stretches.size(); ++i) {
        // After a stretch that ran to its bound, the sound goes on: a start the decoder could not
        // reach, or frames before it that are not the ones the stretch before ended with, tell a
        // file only a decode from the start reads right.
        if (i > 0) {
            int64_t before = 0;
            for (auto& block : stretches[i - 1].blocks)
                before += block->frames();
            const bool goesOn = stretches[i - 1].from + before >= stretches[i - 1].to;
            const std::vector<float>& end = stretches[i - 1].last;
            const std::vector<float>& start = stretches[i].before;
            const bool joins =
                start.size() <= end.size() &&
                std::equal(start.begin(), start.end(), end.end() - static_cast<std::ptrdiff_t>(start.size()));
            if (goesOn && (stretches[i].unreached || start.size() != end.size() || !joins)) {
                unreached = true;
                return result;
            }
        }
        for (auto& block : stretches[i].blocks) {
            frames += block->frames();
            pieces.push_back(Piece{block, 0, block->frames()});
        }
        // A stretch that ended before its bound ended the sound: what follows would overlap.
        int64_t made = 0;
        for (auto& block : stretches[i].blocks)
            made += block->frames();
        if (i + 1 < stretches.size() && stretches[i].from + made < stretches[i].to)
            break;
    }
    // Nothing decoded: no sound the wall would play either. A file cut short, or holding less
    // than it announces, is what it holds.
    if (frames == 0) {
        result.code = -6;
        return result;
    }
    if (options.progress)
        options.progress(100);
    result.sound = std::make_shared<const Sound>(shared.rate, ch, std::move(pieces));
    result.store = shared.store;
    return result;
}

}  // namespace

LoadResult decodeSound(const QString& path, const LoadOptions& options)
{
    bool unreached = false;
    LoadResult result = decodeOnce(path, options, false, unreached);
    if (unreached) {
        bool again = false;
        result = decodeOnce(path, options, true, again);
    }
    return result;
}

}  // namespace soundeditor
