// SoundDecoder: one sound file read through FFmpeg, a piece at a time, as float frames at the
// rate of the device that plays it. The file is probed by its content (".s48" files, MPEG-1
// Layer II at 48 kHz, are recognised so, with the MPEG audio reader forced when the probe
// hesitates) and opened through the "file" protocol only, so no name can reach the network or
// another protocol. Nothing is decoded ahead here: the player layer pulls what fits in its
// bounded buffer.
//
// A chained Ogg file (ChaineOgg.h) is read part by part, each part's bytes given to the reader as a
// file of its own: its length is the sum of its parts' from the open, a point deep in it is reached
// by a search inside the part that holds it, and the parts after it follow to the last sample. A
// part of no length (its headers alone) is passed over. Ogg pages the reader skips (damaged, cut
// short or lost) keep their time as silence, in a chained file and in a file of one part: the sound
// lasts what its pages tell, and a point after them is where a search by time lands.
//
// Every part of a joined file plays with its own channels: a chained file with a stereo part, or an
// MPEG audio or ADTS AAC file with a stereo frame (TramesJointes.h), is read in stereo from its
// start, and the frames that come from mono ones are told apart (read's mono).
//
// One thread at a time uses a decoder (the player layer hands it over under its player lock). Each
// of its methods names its file to the fault tests inject (FichierEnTravail, ChargementFfmpeg.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/player/ChaineOgg.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace player {

class FrameConverter;
struct PartView;

class SoundDecoder {
public:
    // 0, or -6 when the file is missing or holds no decodable sound.
    static int32_t open(const QString& path, std::unique_ptr<SoundDecoder>& decoder);
    // Files the decoders of the process have opened so far (any thread): what a load read.
    static uint64_t filesOpened();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // Duration as the file tells it (0 when it does not).
    int64_t durationMs() const { return durationMs_; }
    // True when that duration is only guessed from the bit rate and the file's size.
    bool durationIsEstimate() const { return durationIsEstimate_; }
    // True when that duration is the whole sound's, read from the file itself (a chained Ogg file's
    // parts, each measured from its pages): no decode would tell another.
    bool durationIsExact() const { return !parts_.empty(); }
    int sourceChannels() const { return sourceChannels_; }
    int sourceRate() const { return sourceRate_; }
    // Channels of the frames read: 1 for a mono sound, 2 for anything else (mixed down). A chained
    // file with a part of more than one channel, or an MPEG audio or ADTS AAC file with a frame of
    // more than one channel, is read in 2, its mono parts on both.
    int channels() const { return channels_; }

    // Rate of the frames read; the next read starts where the last one stopped.
    bool setOutputRate(int rate);
    int outputRate() const { return outputRate_; }
    // The next read starts at frame (at the output rate).
    bool seek(int64_t frame);
    // Up to maxFrames frames into dst (channels() interleaved); 0 at the end of the sound or
    // after an error that ends it. With mono, the frames of one part's shape only: *mono tells
    // whether they are those of a mono part of a chained or joined file read in stereo (which a
    // player routed to a pair of channels plays on its first, as it plays a mono file there).
    int read(float* dst, int maxFrames, bool* mono = nullptr);
    // Decodes the first piece of the sound, kept for the next read; false when the file yields no
    // sound at all (its header may announce any length: only decoding tells).
    bool holdsSound();
    // Decodes up to `frames` frames from the start before anything is read (on a thread of its
    // own, ahead of the load): the first read, after a seek to the start or none, takes them.
    void decodeAhead(int frames);

private:
    SoundDecoder() = default;
    // Opens url_ (or the part partie_ of a chained file) and its sound's stream and decoder; false
    // when it holds no decodable sound.
    bool openStreams();
    // Closes the reader and the decoder.
    void closeStreams();
    // Reads the part `index` of a chained file from its start on.
    bool openPart(size_t index);
    // The first part of a chained file from `from` on that holds sound (a part of headers alone
    // holds none); the number of parts when none does.
    size_t partWithSound(size_t from) const;
    // The first frame (at the output rate) of the part `index` of a chained file.
    int64_t partStartFrame(size_t index) const;
    // The frame after the last one of the part read, or of the sound, as the pages or the file
    // tell it; none when the file does not tell.
    std::optional<int64_t> soundEnd() const;
    // seek for a chained file: into the part that holds the frame.
    bool seekInPart(int64_t frame);
    // Opens the file again, its reader and decoder at the start.
    bool reopen();
    // True for an Ogg file of several chained parts (found once, from the pages at its start and
    // its end).
    bool chained();
    bool decodeMore();
    bool convert(const AVFrame* frame);

    QByteArray url_;
    bool s48_ = false;
    int64_t tagBytes_ = 0;  // ID3v2 tags at the head of the file, which the demuxer skips
    std::optional<bool> chained_;
    // The parts of a chained Ogg file, when it is one that its pages tell; the one read, and the
    // bytes of the file it holds, read through io_.
    std::vector<PartieOgg> parts_;
    std::vector<double> partStarts_;  // seconds before each part, then the whole length
    // A sound read in stereo: from which frame on (at the output rate) the frames converted are
    // those of mono frames (a mono part of a chained or joined file) or not, for the frames not
    // read yet.
    bool mixedParts_ = false;
    std::vector<std::pair<int64_t, bool>> shapes_;
    size_t part_ = 0;
    std::unique_ptr<PartView> view_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::unique_ptr<FrameConverter> converter_;
    int stream_ = -1;
    double timeBase_ = 0;  // seconds per stream tick
    int64_t startTicks_ = 0;
    int64_t durationMs_ = 0;
    bool durationIsEstimate_ = false;
    int sourceChannels_ = 0;
    int sourceRate_ = 0;
    int channels_ = 2;
    int outputRate_ = 0;

    std::vector<float> pending_;  // converted frames not read yet
    size_t pendingFrom_ = 0;      // in frames
    int64_t nextFrame_ = 0;       // position of the next converted frame
    int64_t baseFrame_ = 0;       // where the time stamps of the reader start (a chained file's part)
    // Frames the parts decoded from the start gave beyond their lengths (fewer: below 0), up to
    // the part read: its time stamps and end are that far off the count of frames.
    int64_t partLag_ = 0;
    int64_t skipUntil_ = 0;  // frames before this one are dropped (after a seek)
    bool positionKnown_ = true;
    bool demuxEnded_ = false;
    bool decoderDrained_ = false;
    bool ended_ = false;
    bool touched_ = false;  // something was read since the open
    // An Ogg file read part by part, or of one part: the time of pages the reader skips is kept.
    bool fillsGaps_ = false;
};

}  // namespace player
