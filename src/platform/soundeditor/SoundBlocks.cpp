/*
 * Cuts interleaved float samples into blocks and presents a sound as a list of pieces pointing
 * into them. PieceWriter gathers samples until a block is full, builds the Block, which computes
 * its peaks, and hands it to the TempStore if there is one. Sound then maps its own frame numbers
 * to a piece and an offset inside that piece's block, for reading, for drawing ranges and for
 * edits. Edits go through slice and the Sound constructor, so they copy piece records and share
 * the blocks. Ownership follows shared pointers: pieces hold blocks, and blocks moved to a file
 * hold the store.
 */
#include "platform/soundeditor/SoundBlocks.h"

#include "common/FichiersAbandonnes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace soundeditor {

namespace {

int64_t pageSize()
{
    // Asked once and kept, with 4096 as the fallback when the system gives no usable answer.
    static const int64_t size = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    return size;
}

// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192, while 4096 and 0 stay as they
// are.
int64_t roundToPages(int64_t bytes)
{
    return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

// Largest piece a BlockRoom takes at once: a few dozen blocks.
constexpr int64_t kRoomPieceBytes = 16LL << 20;

}  // namespace

// --- BlockRoom -----------------------------------------------------------------------------------

BlockRoom::~BlockRoom()
{
    // Only the tail that no block took is left here; pages already handed over are unmapped by
    // their blocks.
    if (next_ < end_)
        ::munmap(next_, static_cast<size_t>(end_ - next_));
}

// Returns the start of the free range without advancing it, so a second call before take may give
// the same address. The caller fills the floats, then builds a Block on the room, which takes the
// pages.
float* BlockRoom::room(int64_t count, int64_t expected)
{
    const int64_t bytes = roundToPages(count * static_cast<int64_t>(sizeof(float)));
    if (end_ - next_ >= bytes)
        return reinterpret_cast<float*>(next_);
    // The rest is too short for this request, and a block needs one contiguous range, so it goes
    // back to the system.
    if (next_ < end_)
        ::munmap(next_, static_cast<size_t>(end_ - next_));
    // Cleared before the new mapping is tried, so that a throw below does not leave the destructor
    // a range that is already unmapped.
    next_ = end_ = nullptr;
    const int64_t wanted = roundToPages(std::max(count, expected) * static_cast<int64_t>(sizeof(float)));
    // The hint is capped at 16 MiB, but the request itself is not. A full stereo block is 65536 *
    // 2 floats, or 512 KiB, so a capped piece holds 32 of them.
    const int64_t piece = std::max(bytes, std::min(wanted, kRoomPieceBytes));
    // On a huge page boundary, so that the system can give it huge pages.
    const int64_t huge = 2LL << 20;
    // Two extra MiB guarantee that an aligned start with the whole piece after it lies inside the
    // mapping. If the mapping starts 1 MiB past a boundary, the first and the last MiB are trimmed
    // below; if it is already aligned, only the tail goes.
    void* m = ::mmap(nullptr, static_cast<size_t>(piece + huge), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    char* raw = static_cast<char*>(m);
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + huge - 1) &
                                       ~static_cast<uintptr_t>(huge - 1));
    if (at > raw)
        ::munmap(raw, static_cast<size_t>(at - raw));
    if (raw + piece + huge > at + piece)
        ::munmap(at + piece, static_cast<size_t>(raw + piece + huge - (at + piece)));
    // Faulted in at once; a system without the call faults it page by page as it is filled.
    ::madvise(at, static_cast<size_t>(piece), MADV_HUGEPAGE);
    // ENOMEM alone counts as failure, and is reported here rather than when the samples are first
    // written. Other errors leave a usable mapping.
    if (::madvise(at, static_cast<size_t>(piece), MADV_POPULATE_WRITE) != 0 && errno == ENOMEM) {
        ::munmap(at, static_cast<size_t>(piece));
        throw std::bad_alloc();
    }
    next_ = at;
    end_ = next_ + piece;
    return reinterpret_cast<float*>(next_);
}

int64_t BlockRoom::take(int64_t count)
{
    // Rounded the same way as in room, so the next block starts on a page of its own and each
    // block can unmap its pages without touching a neighbour. The result is the length the block
    // must later unmap.
    const int64_t bytes = std::min(roundToPages(count * static_cast<int64_t>(sizeof(float))), end_ - next_);
    next_ += bytes;
    return bytes;
}

// --- TempStore -----------------------------------------------------------------------------------

QString TempStore::folder()
{
    return QDir::tempPath();
}

QStringList TempStore::removeAbandoned()
{
    // The pattern has to keep matching the names built in create, where six X characters are
    // replaced.
    return FichiersAbandonnes::retirer(folder(), QStringLiteral("kx7_editeur_[A-Za-z0-9]{6}\\.pcm"));
}

std::shared_ptr<TempStore> TempStore::create()
{
    // The files of loads that a kill or a crash ended go first.
    removeAbandoned();
    for (int attempt = 0; attempt < 4; ++attempt) {
        QTemporaryFile file(folder() + QStringLiteral("/kx7_editeur_XXXXXX.pcm"));
        // The file must outlive this local object; from here on its removal belongs to the
        // TempStore destructor.
        file.setAutoRemove(false);
        if (!file.open())
            return nullptr;
        // Owner only: the sound being edited is nobody else's business.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        std::shared_ptr<TempStore> store(new TempStore);
        store->path_ = file.fileName();
        store->fd_ = ::open(QFile::encodeName(store->path_).constData(), O_RDWR | O_CLOEXEC);
        file.close();
        if (store->fd_ < 0)
            return nullptr;  // the destructor removes the file
        // Held as this run's for as long as the load keeps it; a clean-up that took it first
        // removes it, and another one is made.
        if (FichiersAbandonnes::reserver(store->fd_, store->path_))
            return store;
        // The name is no longer this store's, so with an empty path the destructor closes the
        // descriptor and leaves the name alone.
        store->path_.clear();
    }
    return nullptr;
}

TempStore::~TempStore()
{
    // Runs once the last shared pointer goes. Each moved block holds one, so the file stays while
    // any block still maps it.
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.isEmpty())
        QFile::remove(path_);
}

const float* TempStore::append(const float* samples,
                               int64_t count,
                               void*& mapping,
                               int64_t& mappedBytes,
                               bool populate)
{
    const int64_t bytes = count * static_cast<int64_t>(sizeof(float));
    const int64_t page = pageSize();
    const int64_t reserved = (bytes + page - 1) / page * page;
    // The atomic add gives each caller a range of its own, and pwrite leaves the shared file
    // position alone, so threads can append without a lock. Ranges are whole pages because mmap
    // needs a page-aligned offset: with 4096-byte pages, 5000 bytes reserve 8192. A failed append
    // does not give its range back.
    const int64_t at = size_.fetch_add(reserved);
    const char* from = reinterpret_cast<const char*>(samples);
    int64_t done = 0;
    while (done < bytes) {
        // A write may be shorter than asked, so the loop continues from the bytes already written.
        const ssize_t n = ::pwrite(fd_, from + done, static_cast<size_t>(bytes - done), at + done);
        if (n <= 0)
            return nullptr;
        done += n;
    }
    void* m = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ,
                     MAP_SHARED | (populate ? MAP_POPULATE : 0), fd_, at);
    if (m == MAP_FAILED)
        return nullptr;
    // The outputs are set only on success; the caller then owns the mapping and must unmap it with
    // this length.
    mapping = m;
    mappedBytes = bytes;
    return static_cast<const float*>(m);
}

// --- Block ---------------------------------------------------------------------------------------

Block::Block(int channels, std::vector<float>&& samples)
    : channels_(channels),
      frames_(static_cast<int64_t>(samples.size()) / channels),
      memory_(std::move(samples))
{
    // Members are initialised in declaration order, so frames_ was counted before memory_ took the
    // vector. Floats short of a whole frame are not counted.
    data_ = memory_.data();
    computePeaks();
}

Block::Block(int channels, BlockRoom& room, int64_t frames) : channels_(channels), frames_(frames)
{
    // Read before take, which moves next_ past these pages. The samples must already be in the
    // room, since the peaks are computed right here.
    pages_ = room.next_;
    pagesBytes_ = room.take(frames * channels);
    data_ = static_cast<const float*>(pages_);
    computePeaks();
}

// The vector frees itself, so only pages and mappings need work. store_ is released after this
// body, which means the mapping is gone before the file can be removed.
Block::~Block()
{
    if (pages_)
        ::munmap(pages_, static_cast<size_t>(pagesBytes_));
    if (mapping_)
        ::munmap(mapping_, static_cast<size_t>(mappedBytes_));
}

bool Block::moveTo(const std::shared_ptr<TempStore>& store, bool populate)
{
    // With nothing in the vector there is nothing to move: a block already moved, or one built on
    // room pages, reports success unchanged.
    if (!store || memory_.empty())
        return store != nullptr;
    void* mapping = nullptr;
    int64_t bytes = 0;
    const float* mapped =
        store->append(memory_.data(), static_cast<int64_t>(memory_.size()), mapping, bytes, populate);
    if (!mapped)
        return false;
    // The block changes only after the append worked, so a failure leaves it readable from memory.
    // Since data_ changes here, the move has to happen before the block is shared with readers.
    store_ = store;
    mapping_ = mapping;
    mappedBytes_ = bytes;
    data_ = mapped;
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<float>().swap(memory_);
    return true;
}

// Each bucket stores low and high per channel at index (bucket * channels + channel) * 2. The last
// bucket may be short: 1000 frames give (1000 + 255) / 256 = 4 buckets, the fourth covering frames
// 768 to 999. A full block has 256, 16 and 1 buckets on its three levels.
void Block::computePeaks()
{
    const int ch = channels_;
    // Level 0 from the samples, each further level from the one below.
    const int64_t buckets0 = (frames_ + kPeakBucket[0] - 1) / kPeakBucket[0];
    std::vector<float>& p0 = peaks_[0];
    p0.assign(static_cast<size_t>(buckets0 * ch * 2), 0.0f);
    for (int64_t b = 0; b < buckets0; ++b) {
        const int64_t from = b * kPeakBucket[0];
        const int64_t to = std::min(frames_, from + kPeakBucket[0]);
        for (int c = 0; c < ch; ++c) {
            float low = data_[from * ch + c];
            float high = low;
            for (int64_t f = from + 1; f < to; ++f) {
                const float v = data_[f * ch + c];
                low = std::min(low, v);
                high = std::max(high, v);
            }
            p0[static_cast<size_t>((b * ch + c) * 2)] = low;
            p0[static_cast<size_t>((b * ch + c) * 2 + 1)] = high;
        }
    }
    for (int level = 1; level < kPeakLevels; ++level) {
        const int64_t ratio = kPeakBucket[level] / kPeakBucket[level - 1];
        const std::vector<float>& below = peaks_[level - 1];
        const int64_t belowCount = static_cast<int64_t>(below.size()) / (ch * 2);
        const int64_t count = (belowCount + ratio - 1) / ratio;
        std::vector<float>& p = peaks_[level];
        p.assign(static_cast<size_t>(count * ch * 2), 0.0f);
        for (int64_t b = 0; b < count; ++b)
            for (int c = 0; c < ch; ++c) {
                float low = below[static_cast<size_t>((b * ratio * ch + c) * 2)];
                float high = below[static_cast<size_t>((b * ratio * ch + c) * 2 + 1)];
                // Bounded by belowCount, as the last bucket may have fewer than ratio buckets
                // under it.
                for (int64_t i = b * ratio + 1; i < std::min(belowCount, (b + 1) * ratio); ++i) {
                    low = std::min(low, below[static_cast<size_t>((i * ch + c) * 2)]);
                    high = std::max(high, below[static_cast<size_t>((i * ch + c) * 2 + 1)]);
                }
                p[static_cast<size_t>((b * ch + c) * 2)] = low;
                p[static_cast<size_t>((b * ch + c) * 2 + 1)] = high;
            }
    }
}

// Only widens low and high, so the caller seeds them and can accumulate over several blocks. An
// empty range leaves them untouched.
void Block::minMax(int64_t from, int64_t to, int ch, bool exact, float& low, float& high) const
{
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames_);
    if (from >= to)
        return;
    const int64_t b0 = kPeakBucket[0];
    if (exact || to - from <= 2 * b0) {
        if (exact) {
            // Whole buckets inside come from the peaks, the edges from the samples.
            const int64_t inFrom = (from + b0 - 1) / b0 * b0;
            const int64_t inTo = to / b0 * b0;
            if (inFrom < inTo) {
                for (int64_t f = from; f < inFrom; ++f) {
                    low = std::min(low, data_[f * channels_ + ch]);
                    high = std::max(high, data_[f * channels_ + ch]);
                }
                minMax(inFrom, inTo, ch, false, low, high);
                for (int64_t f = inTo; f < to; ++f) {
                    low = std::min(low, data_[f * channels_ + ch]);
                    high = std::max(high, data_[f * channels_ + ch]);
                }
                return;
            }
        }
        for (int64_t f = from; f < to; ++f) {
            low = std::min(low, data_[f * channels_ + ch]);
            high = std::max(high, data_[f * channels_ + ch]);
        }
        return;
    }
    // Buckets of level 0 touched by the range, taken from the highest level that covers them.
    int64_t i = from / b0;
    const int64_t end = (to + b0 - 1) / b0;
    // Greedy walk with the largest bucket that starts at i and ends within the range. From bucket
    // 15 to 48 it takes one bucket of level 0, then two of level 1 (16 each): 3 lookups instead of
    // 33. Level 0 has ratio 1 and fits whenever i < end, so each turn advances.
    while (i < end) {
        int level = kPeakLevels - 1;
        int64_t ratio = kPeakBucket[level] / b0;
        while (level > 0 && (i % ratio != 0 || i + ratio > end)) {
            --level;
            ratio = kPeakBucket[level] / b0;
        }
        const int64_t bucket = i / ratio;
        const std::vector<float>& p = peaks_[level];
        low = std::min(low, p[static_cast<size_t>((bucket * channels_ + ch) * 2)]);
        high = std::max(high, p[static_cast<size_t>((bucket * channels_ + ch) * 2 + 1)]);
        i += ratio;
    }
}

// --- Sound ---------------------------------------------------------------------------------------

Sound::Sound(int rate, int channels, std::vector<Piece> pieces) : rate_(rate), channels_(channels)
{
    // Dropping empty pieces keeps starts_ strictly increasing, which pieceAt relies on, and lets
    // edits pass zero-length pieces. Lengths 100, 0 and 50 give starts 0 and 100 and 150 frames in
    // all.
    for (Piece& p : pieces)
        if (p.frames > 0) {
            starts_.push_back(frames_);
            frames_ += p.frames;
            pieces_.push_back(std::move(p));
        }
}

int32_t Sound::durationMs() const
{
    if (rate_ <= 0)
        return 0;
    const int64_t ms = frames_ * 1000 / rate_;
    return static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

size_t Sound::pieceAt(int64_t frame) const
{
    if (frame < 0 || frame >= frames_)
        return pieces_.size();
    // Finds the first start beyond frame; the piece before it holds the frame. With starts 0 and
    // 100, frame 100 gives 2 - 1 = 1. The first start is 0, so the subtraction cannot go below
    // zero.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), frame);
    return static_cast<size_t>(it - starts_.begin()) - 1;
}

void Sound::read(int64_t from, int64_t count, float* dst) const
{
    const int ch = channels_;
    int64_t done = 0;
    // A range starting before the sound opens with silence: from -100 and count 300 give 100
    // silent frames, then 200 from frame 0.
    if (from < 0) {
        const int64_t silent = std::min(count, -from);
        std::fill(dst, dst + silent * ch, 0.0f);
        done = silent;
    }
    size_t index = pieceAt(from + done);
    while (done < count && index < pieces_.size()) {
        const Piece& p = pieces_[index];
        const int64_t inPiece = from + done - starts_[index];
        const int64_t n = std::min(count - done, p.frames - inPiece);
        float* out = dst + done * ch;
        if (p.block)
            std::memcpy(out, p.block->data() + (p.offset + inPiece) * ch,
                        static_cast<size_t>(n * ch) * sizeof(float));
        else
            std::fill(out, out + n * ch, 0.0f);
        done += n;
        ++index;
    }
    if (done < count)
        std::fill(dst + done * ch, dst + count * ch, 0.0f);
}

void Sound::minMax(int64_t from, int64_t to, int ch, bool exact, float& low, float& high) const
{
    low = 0.0f;
    high = 0.0f;
    bool any = false;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames_);
    // A channel the sound lacks would index samples of the following frame in the blocks.
    if (from >= to || ch >= channels_)
        return;
    float lo = 1e30f;
    float hi = -1e30f;
    for (size_t index = pieceAt(from); index < pieces_.size() && starts_[index] < to; ++index) {
        const Piece& p = pieces_[index];
        // a and b are relative to the piece; adding p.offset makes them block frames. Without
        // exact, the block may widen the range to samples that an edit cut off from this piece.
        const int64_t a = std::max(from, starts_[index]) - starts_[index];
        const int64_t b = std::min(to, starts_[index] + p.frames) - starts_[index];
        if (p.block)
            p.block->minMax(p.offset + a, p.offset + b, ch, exact, lo, hi);
        else {
            lo = std::min(lo, 0.0f);
            hi = std::max(hi, 0.0f);
        }
        any = true;
    }
    if (any && lo <= hi) {
        low = lo;
        high = hi;
    }
}

// Copies piece records and trims the first and last, sharing the blocks. An empty range inside a
// piece can yield a piece of no frames, which the Sound constructor drops.
std::vector<Piece> Sound::slice(int64_t from, int64_t to) const
{
    std::vector<Piece> out;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames_);
    for (size_t index = pieceAt(from); index < pieces_.size() && starts_[index] < to; ++index) {
        Piece p = pieces_[index];
        const int64_t a = std::max(from, starts_[index]) - starts_[index];
        const int64_t b = std::min(to, starts_[index] + p.frames) - starts_[index];
        p.offset += a;
        p.frames = b - a;
        out.push_back(std::move(p));
    }
    return out;
}

// Removing 200 to 300 from a single piece of 1000 frames leaves two pieces of the same block, with
// offsets 0 and 300 and 900 frames in all. Expects from <= to, since otherwise the frames between
// them would appear twice.
std::shared_ptr<const Sound> Sound::withoutRange(int64_t from, int64_t to) const
{
    std::vector<Piece> pieces = slice(0, from);
    std::vector<Piece> after = slice(to, frames_);
    pieces.insert(pieces.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    return std::make_shared<const Sound>(rate_, channels_, std::move(pieces));
}

std::shared_ptr<const Sound> Sound::onlyRange(int64_t from, int64_t to) const
{
    return std::make_shared<const Sound>(rate_, channels_, slice(from, to));
}

// slice clamps the position: at below 0 puts the silence in front, at past the end puts it last.
std::shared_ptr<const Sound> Sound::withSilence(int64_t at, int64_t frames) const
{
    std::vector<Piece> pieces = slice(0, at);
    pieces.push_back(Piece{nullptr, 0, frames});
    std::vector<Piece> after = slice(at, frames_);
    pieces.insert(pieces.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    return std::make_shared<const Sound>(rate_, channels_, std::move(pieces));
}

// With from equal to to this is an insertion. The middle pieces need the sound's channel count and
// rate, as nothing is converted.
std::shared_ptr<const Sound> Sound::withRangeReplaced(int64_t from,
                                                      int64_t to,
                                                      std::vector<Piece> middle) const
{
    std::vector<Piece> pieces = slice(0, from);
    pieces.insert(pieces.end(), std::make_move_iterator(middle.begin()),
                  std::make_move_iterator(middle.end()));
    std::vector<Piece> after = slice(to, frames_);
    pieces.insert(pieces.end(), std::make_move_iterator(after.begin()), std::make_move_iterator(after.end()));
    return std::make_shared<const Sound>(rate_, channels_, std::move(pieces));
}

std::vector<Piece> piecesFromSamples(int channels,
                                     const std::vector<float>& samples,
                                     const std::shared_ptr<TempStore>& store,
                                     bool& ok)
{
    PieceWriter writer(channels, store);
    writer.append(samples.data(), static_cast<int64_t>(samples.size()) / channels);
    return writer.finish(ok);
}

int64_t Sound::memoryBytes() const
{
    // A cut leaves several pieces on one block, so blocks are counted by address, once each and at
    // full size, even if a piece uses only a few frames.
    std::vector<const Block*> seen;
    int64_t total = 0;
    for (const Piece& p : pieces_)
        if (p.block && p.block->inMemory() &&
            std::find(seen.begin(), seen.end(), p.block.get()) == seen.end()) {
            seen.push_back(p.block.get());
            total += p.block->bytes();
        }
    return total;
}

PieceWriter::PieceWriter(int channels, std::shared_ptr<TempStore> store, bool populate)
    : channels_(channels), store_(std::move(store)), populate_(populate)
{
}

bool PieceWriter::append(const float* samples, int64_t frames)
{
    // With 40000 frames held, adding 30000 uses 25536 to complete the block of 65536 and leaves
    // 4464 pending. Once ok_ is false, further samples are ignored.
    while (ok_ && frames > 0) {
        if (pending_.empty())
            pending_.reserve(static_cast<size_t>(kBlockFrames * channels_));
        const int64_t held = static_cast<int64_t>(pending_.size()) / channels_;
        const int64_t n = std::min(frames, kBlockFrames - held);
        pending_.insert(pending_.end(), samples, samples + n * channels_);
        samples += n * channels_;
        frames -= n;
        frames_ += n;
        if (held + n == kBlockFrames)
            ok_ = flush();
    }
    return ok_;
}

bool PieceWriter::flush()
{
    const int64_t n = static_cast<int64_t>(pending_.size()) / channels_;
    if (n == 0)
        return true;
    auto block = std::make_shared<Block>(channels_, std::move(pending_));
    pending_ = std::vector<float>();
    // The move comes before the block enters a Piece, which holds it as const. If it fails, the
    // block is dropped, though frames_ already counts its frames.
    if (store_ && !block->moveTo(store_, populate_))
        return false;
    pieces_.push_back(Piece{std::move(block), 0, n});
    return true;
}

// Flushes the last, shorter block, then moves the pieces out, so it is meant to be called once, at
// the end.
std::vector<Piece> PieceWriter::finish(bool& ok)
{
    if (ok_)
        ok_ = flush();
    ok = ok_;
    return std::move(pieces_);
}

}  // namespace soundeditor
