#include "platform/soundeditor/SoundLoader.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <QFile>

#include "platform/player/ChargementFfmpeg.h"
#include "platform/player/SoundDecoder.h"

namespace soundeditor {

namespace {

// Memory left to the rest of the system when a sound is loaded in memory.
constexpr int64_t kMemoryReserve = 128LL << 20;
// Shorter sounds are decoded in one stretch: the decoders' openings would cost more than they save.
constexpr int64_t kMinStretchedMs = 20000;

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

// True when a RIFF WAVE file's data chunk announces more bytes than the file holds: a copy or a
// recording cut short. The decoder reads such a file to its cut and tells the length it found,
// so only the header says what is missing. A size of 0 or 0xFFFFFFFF is the mark of a recorder
// that could not write the length (a stream, an RF64 file) and announces nothing.
bool wavDataIsCut(const QString& path)
{
    player::lenteurInjectee(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    const qint64 size = f.size();
    qint64 at = 12;
    // Chunks are walked by their headers; a file of thousands of chunks before its data is no
    // sound file worth the walk.
    for (int chunk = 0; chunk < 4096 && at + 8 <= size; ++chunk) {
        player::lenteurInjectee(path);
        if (!f.seek(at))
            return false;
        const QByteArray header = f.read(8);
        if (header.size() < 8)
            return false;
        const auto* b = reinterpret_cast<const uint8_t*>(header.constData()) + 4;
        const uint32_t length = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        if (header.startsWith("data"))
            return length != 0 && length != 0xFFFFFFFFu && at + 8 + static_cast<qint64>(length) > size;
        at += 8 + static_cast<qint64>(length) + (length & 1);
    }
    return false;
}

struct Stretch {
    int64_t from = 0;
    int64_t to = INT64_MAX;  // frames, the last one to the end
    std::vector<std::shared_ptr<const Block>> blocks;
    int32_t code = 0;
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
    if (!decoder->setOutputRate(shared.rate) || (stretch.from > 0 && !decoder->seek(stretch.from))) {
        shared.fail(-6);
        return;
    }
    const int ch = decoder->channels();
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
            got += n;
        }
        if (got == 0)
            break;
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

LoadResult decodeSound(const QString& path, const LoadOptions& options)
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
    if (wavDataIsCut(path) || !first->setOutputRate(shared.rate) || !first->holdsSound()) {
        result.code = -6;
        return result;
    }
    const int ch = first->channels();
    const int64_t durationMs = first->durationMs();
    const bool estimated = first->durationIsEstimate();
    const int64_t expectedFrames = durationMs * shared.rate / 1000;
    shared.expectedFrames = expectedFrames;

    if (options.storeMode == 1) {
        shared.store = options.store ? options.store : TempStore::create();
        if (!shared.store) {
            result.code = -100;
            return result;
        }
    } else {
        const int64_t bytes = expectedFrames * ch * static_cast<int64_t>(sizeof(float));
        if (bytes + kMemoryReserve > availableMemoryBytes()) {
            result.code = -2;
            return result;
        }
    }

    // Stretches over the duration the file tells; the last one runs to the end whatever it is.
    int count = 1;
    if (durationMs >= kMinStretchedMs && !estimated) {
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
    // Nothing decoded, or far less than the file announces: an empty, damaged or cut file.
    const int64_t decodedMs = frames * 1000 / std::max(1, shared.rate);
    if (frames == 0 || (!estimated && durationMs > 0 && decodedMs + 200 < durationMs * 98 / 100)) {
        result.code = -6;
        return result;
    }
    if (options.progress)
        options.progress(100);
    result.sound = std::make_shared<const Sound>(shared.rate, ch, std::move(pieces));
    result.store = shared.store;
    return result;
}

}  // namespace soundeditor
