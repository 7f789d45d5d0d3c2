// The sound model of the editor: float PCM (1 or 2 channels interleaved, at the file's rate) cut
// into immutable blocks, and a sound as a list of pieces of blocks.
//
// Why immutable blocks: an edit builds a new piece list that shares every untouched block with
// the old one, so a cut or an inserted silence costs a few pieces whatever the sound's length,
// the undo store keeps whole sounds for the price of their piece lists, and the audio callback
// can read a sound that no thread will ever change while it plays.
//
// A block's samples live either in memory or in the private temporary file of the load that
// made it (mapped read-only). Each block carries the peaks of its samples at three resolutions,
// taken while it was decoded, so that drawing never reads samples except when zoomed far in.
//
// Threads: blocks and sounds are built by the loading worker and then only read, by any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

namespace soundeditor {

// Frames per block, and the bucket sizes of the peak levels.
constexpr int64_t kBlockFrames = 1 << 16;
constexpr int kPeakLevels = 3;
constexpr int64_t kPeakBucket[kPeakLevels] = {256, 4096, 65536};

// The private temporary file of one load in file mode: blocks are appended at page-aligned
// offsets and mapped read-only. The file is removed from its folder when the last block of the
// load goes.
class TempStore {
public:
    // nullptr when the file cannot be made. Removes first the files that loads ended by a kill
    // or a crash left in the folder.
    static std::shared_ptr<TempStore> create();
    // The folder of the files: the system's temporary folder.
    static QString folder();
    // Removes the files of the folder that no load holds (left by a kill or a crash); returns
    // their names. Any thread.
    static QStringList removeAbandoned();
    ~TempStore();
    const QString& path() const { return path_; }
    int64_t size() const { return size_.load(); }
    // Writes samples and maps them: the mapped copy, or nullptr on a failure (disk full). Mapped
    // resident at once (populate), or page by page as they are read. Any thread.
    const float* append(const float* samples,
                        int64_t count,
                        void*& mapping,
                        int64_t& mappedBytes,
                        bool populate = true);

private:
    TempStore() = default;
    QString path_;
    int fd_ = -1;
    std::atomic<int64_t> size_{0};
};

// Room for the samples of blocks kept in memory, taken from the system in large pieces. Why:
// a block's memory taken on its own is fresh pages, each faulted in on its first touch, and
// several decoders faulting at once queue on the process's memory map; a large piece is
// faulted in at once, in huge pages where the system has them. Each block gives its own pages back when it
// goes, so a large piece never outlives the blocks that use it. One per decoding thread.
class BlockRoom {
public:
    BlockRoom() = default;
    ~BlockRoom();
    BlockRoom(const BlockRoom&) = delete;
    BlockRoom& operator=(const BlockRoom&) = delete;

    // Room for count floats at a page boundary; more floats are likely to follow, up to
    // expected in all (a hint for the size of the next piece). Throws std::bad_alloc when the
    // system has no memory left.
    float* room(int64_t count, int64_t expected);

private:
    friend class Block;
    // Hands the first count floats of the room over to a block: the pages it covers.
    int64_t take(int64_t count);

    char* next_ = nullptr;
    char* end_ = nullptr;
};

class Block {
public:
    Block(int channels, std::vector<float>&& samples);
    // The first frames frames of room's room become the block's.
    Block(int channels, BlockRoom& room, int64_t frames);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Moves the samples into store (file mode); false when the store failed. populate as for
    // TempStore::append.
    bool moveTo(const std::shared_ptr<TempStore>& store, bool populate = true);

    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    const float* data() const { return data_; }
    bool inMemory() const { return mapping_ == nullptr; }
    int64_t bytes() const { return frames_ * channels_ * static_cast<int64_t>(sizeof(float)); }
    // Lowest and highest sample of channel ch over frames [from, to) of the block, widened by the
    // peak buckets when exact is false (a bucket that the range touches counts whole).
    void minMax(int64_t from, int64_t to, int ch, bool exact, float& low, float& high) const;

private:
    void computePeaks();

    int channels_;
    int64_t frames_;
    std::vector<float> memory_;
    // Pages of a BlockRoom owned by the block.
    void* pages_ = nullptr;
    int64_t pagesBytes_ = 0;
    std::shared_ptr<TempStore> store_;
    void* mapping_ = nullptr;
    int64_t mappedBytes_ = 0;
    const float* data_ = nullptr;
    // Per level: for each bucket and channel, low then high.
    std::vector<float> peaks_[kPeakLevels];
};

// A stretch of a block; no block means silence.
struct Piece {
    std::shared_ptr<const Block> block;
    int64_t offset = 0;
    int64_t frames = 0;
};

class Sound {
public:
    Sound(int rate, int channels, std::vector<Piece> pieces);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    int32_t durationMs() const;
    int64_t msToFrame(int64_t ms) const { return ms * rate_ / 1000; }
    const std::vector<Piece>& pieces() const { return pieces_; }
    // Index of the piece holding frame (frames() for none).
    size_t pieceAt(int64_t frame) const;
    int64_t pieceStart(size_t index) const { return starts_[index]; }
    // Copies frames [from, from + count) into dst (channels() interleaved); silence outside the
    // sound. No allocation.
    void read(int64_t from, int64_t count, float* dst) const;
    // Lowest and highest sample of channel ch over frames [from, to); 0 and 0 outside the sound.
    void minMax(int64_t from, int64_t to, int ch, bool exact, float& low, float& high) const;

    // New sounds made by the edits.
    std::shared_ptr<const Sound> withoutRange(int64_t from, int64_t to) const;
    std::shared_ptr<const Sound> onlyRange(int64_t from, int64_t to) const;
    std::shared_ptr<const Sound> withSilence(int64_t at, int64_t frames) const;
    // The sound with frames [from, to) replaced by middle (of any length).
    std::shared_ptr<const Sound> withRangeReplaced(int64_t from, int64_t to, std::vector<Piece> middle) const;

    // Bytes of the distinct blocks held in memory and in temporary files.
    int64_t memoryBytes() const;

private:
    std::vector<Piece> slice(int64_t from, int64_t to) const;

    int rate_;
    int channels_;
    std::vector<Piece> pieces_;
    std::vector<int64_t> starts_;
    int64_t frames_ = 0;
};

// Cuts interleaved samples into blocks, moved into store when one is given (file mode). ok
// turns false when the store failed (disk full); the pieces made so far are returned.
std::vector<Piece> piecesFromSamples(int channels,
                                     const std::vector<float>& samples,
                                     const std::shared_ptr<TempStore>& store,
                                     bool& ok);

// Cuts interleaved samples handed a stretch at a time into blocks, each made as soon as it is full
// (and moved into store when one is given, file mode), so that a work that makes a long result
// never holds it twice. Its blocks in store are mapped resident at once when populate is true, else
// page by page as they are read. Any thread, one at a time.
class PieceWriter {
public:
    PieceWriter(int channels, std::shared_ptr<TempStore> store, bool populate = true);
    // Adds frames frames; false when the store failed (disk full).
    bool append(const float* samples, int64_t frames);
    // The pieces of every frame added; ok turns false when the store failed.
    std::vector<Piece> finish(bool& ok);
    int64_t frames() const { return frames_; }

private:
    bool flush();

    int channels_;
    std::shared_ptr<TempStore> store_;
    bool populate_;
    std::vector<float> pending_;
    std::vector<Piece> pieces_;
    int64_t frames_ = 0;
    bool ok_ = true;
};

}  // namespace soundeditor
