#include "platform/player/SoundDecoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>

#include "platform/player/ChargementFfmpeg.h"
#include "platform/player/FrameConverter.h"
#include "platform/player/TramesJointes.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace player {

// The bytes of one part of a chained file, given to the reader as a file of its own.
struct PartView {
    QByteArray url;  // the file's, for the fault tests inject (ChargementFfmpeg.h)
    int fd = -1;
    int64_t begin = 0;
    int64_t end = 0;
    int64_t pos = 0;               // from begin
    std::vector<PartieOgg::Retouche> retouches;  // pages read with bytes made anew (see PartieOgg)
    ~PartView()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

constexpr int kPartBuffer = 1 << 16;

int readPart(void* opaque, uint8_t* buffer, int size)
{
    auto* view = static_cast<PartView*>(opaque);
    lenteurInjectee(view->url.constData());
    const int64_t left = view->end - view->begin - view->pos;
    if (left <= 0)
        return AVERROR_EOF;
    ssize_t n = 0;
    do {
        n = ::pread(view->fd, buffer, static_cast<size_t>(std::min<int64_t>(size, left)),
                    view->begin + view->pos);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    if (n == 0)
        return AVERROR_EOF;
    for (const PartieOgg::Retouche& r : view->retouches) {
        // The flags' byte (5 of the page), the position's bytes (6 to 13) and the CRC's (22 to
        // 25), little-endian.
        uint8_t octets[26] = {};
        octets[5] = r.drapeaux;
        qToLittleEndian<qint64>(r.granule, octets + 6);
        qToLittleEndian<quint32>(r.crc, octets + 22);
        for (int i = 5; i < 26; ++i) {
            const int64_t at = r.at + i - view->pos;
            if ((i < 14 || i >= 22) && at >= 0 && at < n)
                buffer[at] = octets[i];
        }
    }
    view->pos += n;
    return static_cast<int>(n);
}

int64_t seekPart(void* opaque, int64_t offset, int whence)
{
    auto* view = static_cast<PartView*>(opaque);
    const int64_t size = view->end - view->begin;
    if (whence & AVSEEK_SIZE)
        return size;
    int64_t to = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            to += view->pos;
            break;
        case SEEK_END:
            to += size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    view->pos = to;
    return to;
}

// True when the file begins as an Ogg file does.
bool debutOgg(const QString& path)
{
    lenteurInjectee(path);
    QFile fichier(path);
    return fichier.open(QIODevice::ReadOnly) && fichier.read(4) == "OggS";
}

// Seconds decoded and dropped before a seek target, and the part of the sound near its start
// that is reached by decoding from the start.
constexpr double kPreroll = 0.2;
constexpr double kNearStart = 0.6;
// Seconds between where an Ogg page's position puts a frame and where the frames decoded before
// it end beyond which pages were skipped; and the most silence that stands for them, what pages
// can hold (a position forged far ahead is no skipped sound).
constexpr double kGapThreshold = 0.02;
constexpr int64_t kGapMost = 30;

std::atomic<uint64_t> g_filesOpened{0};

// The bytes of the ID3v2 tags at the head of the file (one after the other, as taggers leave them),
// 0 without any. The library would read every frame of such a tag into its metadata, at a cost that
// grows with the square of their number: tens of thousands of frames hold the open for seconds. The
// player reads no metadata of the library, so the demuxer starts after the tags. A tag that claims
// more than the file holds is left to the library.
int64_t tailleTagsId3(const QString& path)
{
    lenteurInjectee(path);
    QFile fichier(path);
    if (!fichier.open(QIODevice::ReadOnly))
        return 0;
    const int64_t total = fichier.size();
    int64_t debut = 0;
    for (;;) {
        lenteurInjectee(path);
        if (!fichier.seek(debut))
            break;
        const QByteArray entete = fichier.read(10);
        const auto octet = [&entete](int i) { return static_cast<uint8_t>(entete[i]); };
        if (entete.size() < 10 || !entete.startsWith("ID3") || octet(3) == 0xFF || octet(4) == 0xFF ||
            (octet(6) | octet(7) | octet(8) | octet(9)) & 0x80)
            break;
        const int64_t taille = (int64_t{octet(6)} << 21) | (int64_t{octet(7)} << 14) |
                               (int64_t{octet(8)} << 7) | int64_t{octet(9)};
        const int64_t suite = debut + 10 + taille + ((octet(5) & 0x10) ? 10 : 0);
        if (suite >= total)
            break;
        debut = suite;
    }
    return debut;
}

// Opens the container through the "file" protocol alone; format forces a reader; the demuxer
// starts `skip` bytes into the file.
int openInput(const QByteArray& url, const AVInputFormat* format, int64_t skip, AVFormatContext** context)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (skip > 0)
        av_dict_set_int(&options, "skip_initial_bytes", skip, 0);
    const int result = avformat_open_input(context, url.constData(), format, &options);
    av_dict_free(&options);
    return result;
}

}  // namespace

int32_t SoundDecoder::open(const QString& path, std::unique_ptr<SoundDecoder>& decoder)
{
    decoder.reset();
    // The library's own messages (warnings about time stamps of damaged or partial frames) stay
    // out of the program's output; failures come back as result codes.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    if (!path.isEmpty())
        lenteurInjectee(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return -6;

    // An absolute path behind the "file:" prefix: a name holding ':' is never taken for a
    // protocol.
    std::unique_ptr<SoundDecoder> d(new SoundDecoder);
    d->url_ = "file:" + QFile::encodeName(info.absoluteFilePath());
    const FichierEnTravail enTravail(d->url_.constData());
    d->s48_ = info.suffix().compare(QLatin1String("s48"), Qt::CaseInsensitive) == 0;
    d->tagBytes_ = tailleTagsId3(info.absoluteFilePath());
    g_filesOpened.fetch_add(1, std::memory_order_relaxed);
    // A chained Ogg file is read part by part, when its pages tell its parts, and so is one part
    // whose last page tells no position (see partiesOgg); otherwise the file is read as a whole.
    if (d->tagBytes_ == 0 && debutOgg(info.absoluteFilePath())) {
        std::vector<PartieOgg> parts = partiesOgg(info.absoluteFilePath());
        // Parts of no length (headers alone) are skipped; a chain of nothing else holds no sound.
        const bool sound =
            std::any_of(parts.begin(), parts.end(), [](const PartieOgg& part) { return part.secondes > 0; });
        if (sound) {
            auto view = std::make_unique<PartView>();
            view->url = d->url_;
            lenteurInjectee(d->url_.constData());
            view->fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC);
            if (view->fd >= 0) {
                d->parts_ = std::move(parts);
                d->view_ = std::move(view);
                d->part_ = d->partWithSound(0);
            }
        }
    }
    if (!d->openStreams())
        return -6;
    d->durationIsEstimate_ = d->format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (!d->parts_.empty()) {
        double seconds = 0;
        for (const PartieOgg& part : d->parts_) {
            d->partStarts_.push_back(seconds);
            seconds += part.secondes;
        }
        d->partStarts_.push_back(seconds);
        // Every part plays with its own channels: a chain that holds a stereo part is read in
        // stereo from its first part on, whatever that part holds.
        int channels = 0;
        for (const PartieOgg& part : d->parts_)
            if (part.secondes > 0)
                channels = std::max(channels, part.canaux);
        d->sourceChannels_ = std::max(d->sourceChannels_, channels);
        d->channels_ = d->sourceChannels_ == 1 ? 1 : 2;
        d->durationMs_ = std::llround(seconds * 1000.0);
        d->durationIsEstimate_ = false;
        d->chained_ = true;
    } else if (d->sourceChannels_ == 1 && d->format_->iformat) {
        // MPEG audio and ADTS AAC files may be pieces joined byte for byte: one that starts mono
        // and holds a stereo piece further on is read in stereo from its start, its mono pieces on
        // both sides, so that its stereo pieces play with their two sides.
        const char* name = d->format_->iformat->name;
        const bool mpeg = qstrcmp(name, "mp3") == 0;
        if ((mpeg || qstrcmp(name, "aac") == 0) &&
            trameAPlusieursCanaux(info.absoluteFilePath(), d->tagBytes_,
                                  mpeg ? SorteTrames::Mpeg : SorteTrames::Adts)) {
            d->sourceChannels_ = 2;
            d->channels_ = 2;
        }
    }
    // The positions of an Ogg file's pages tell its time, unless parts whose time starts again
    // are read as one file.
    d->fillsGaps_ = !d->parts_.empty() ||
                    (d->format_->iformat && qstrcmp(d->format_->iformat->name, "ogg") == 0 && !d->chained());
    // Frames read in stereo that come from mono frames (a mono part or piece) are told apart from
    // the stereo ones, for a player that plays a mono sound on one channel.
    d->mixedParts_ = d->channels_ == 2;

    d->converter_ = std::make_unique<FrameConverter>(true);
    d->converter_->setInput(d->codec_->ch_layout, d->codec_->sample_rate, d->codec_->sample_fmt);

    d->frame_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->frame_ || !d->packet_)
        return -6;
    decoder = std::move(d);
    return 0;
}

bool SoundDecoder::openStreams()
{
    int result = 0;
    if (view_) {
        // The part's bytes alone: the Ogg reader finds the part's length at its end and searches
        // by time within it.
        view_->begin = parts_[part_].debut;
        view_->end = parts_[part_].fin;
        view_->pos = 0;
        view_->retouches = parts_[part_].retouches;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kPartBuffer));
        if (!buffer)
            return false;
        io_ = avio_alloc_context(buffer, kPartBuffer, 0, view_.get(), readPart, nullptr, seekPart);
        format_ = io_ ? avformat_alloc_context() : nullptr;
        if (!format_) {
            if (!io_)
                av_free(buffer);
            return false;
        }
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        result = avformat_open_input(&format_, "", av_find_input_format("ogg"), nullptr);
    } else {
        result = openInput(url_, nullptr, tagBytes_, &format_);
        if (result < 0 && s48_)
            result = openInput(url_, av_find_input_format("mp3"), tagBytes_, &format_);
    }
    if (result < 0 || avformat_find_stream_info(format_, nullptr) < 0)
        return false;

    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec)
        return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = format_->streams[stream_];

    codec_ = avcodec_alloc_context3(codec);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0)
        return false;
    codec_->thread_count = 1;
    if (avcodec_open2(codec_, codec, nullptr) < 0)
        return false;

    sourceChannels_ = codec_->ch_layout.nb_channels;
    sourceRate_ = codec_->sample_rate;
    if (sourceChannels_ <= 0 || sourceRate_ <= 0)
        return false;
    channels_ = sourceChannels_ == 1 ? 1 : 2;
    timeBase_ = av_q2d(stream->time_base);
    startTicks_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (view_ && parts_[part_].origine >= 0)
        startTicks_ = std::llround(parts_[part_].origine / timeBase_);
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        durationMs_ = format_->duration / 1000;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        durationMs_ = static_cast<int64_t>(stream->duration * timeBase_ * 1000.0);
    return true;
}

void SoundDecoder::closeStreams()
{
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

bool SoundDecoder::reopen()
{
    // The first open fixed the sound's shape: what the player reads keeps it.
    const int channels = channels_;
    const int sourceChannels = sourceChannels_;
    const int sourceRate = sourceRate_;
    const int64_t durationMs = durationMs_;
    closeStreams();
    const bool ok = openStreams();
    channels_ = channels;
    sourceChannels_ = sourceChannels;
    sourceRate_ = sourceRate;
    durationMs_ = durationMs;
    return ok;
}

bool SoundDecoder::openPart(size_t index)
{
    part_ = index;
    return reopen();
}

size_t SoundDecoder::partWithSound(size_t from) const
{
    while (from < parts_.size() && parts_[from].secondes <= 0)
        ++from;
    return from;
}

std::optional<int64_t> SoundDecoder::soundEnd() const
{
    if (!parts_.empty())
        return partStartFrame(part_ + 1) + partLag_;
    if (durationMs_ > 0)
        return durationMs_ * outputRate_ / 1000;
    return std::nullopt;
}

int64_t SoundDecoder::partStartFrame(size_t index) const
{
    return std::llround(partStarts_[std::min(index, partStarts_.size() - 1)] * outputRate_);
}

bool SoundDecoder::chained()
{
    if (chained_)
        return *chained_;
    chained_ = false;
    if (!format_ || !format_->iformat || qstrcmp(format_->iformat->name, "ogg") != 0)
        return false;
    // An Ogg file is a run of pages, each of one stream (its serial number); the streams of a part
    // begin together at its start (their pages flagged 2). A last page of none of the first part's
    // streams belongs to a part chained after it. Only the start and the end of the file are read.
    lenteurInjectee(url_.constData());
    QFile file(QFile::decodeName(url_.mid(5)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto serial = [](const QByteArray& page, qsizetype at) {
        return qFromLittleEndian<quint32>(page.constData() + at + 14);
    };
    std::vector<quint32> firstPart;
    for (qint64 at = 0; firstPart.size() < 16;) {
        lenteurInjectee(url_.constData());
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(27);
        if (header.size() < 27 || !header.startsWith("OggS") || (header[5] & 0x02) == 0)
            break;
        firstPart.push_back(serial(header, 0));
        const int segments = static_cast<uint8_t>(header[26]);
        const QByteArray lacing = file.read(segments);
        if (lacing.size() < segments)
            return false;
        qint64 body = 0;
        for (const char size : lacing)
            body += static_cast<uint8_t>(size);
        at += 27 + segments + body;
    }
    // A page is at most 27 + 255 + 255 * 255 bytes long.
    const qint64 tail = std::min<qint64>(file.size(), 27 + 255 + 255 * 255);
    if (firstPart.empty())
        return false;
    lenteurInjectee(url_.constData());
    if (!file.seek(file.size() - tail))
        return false;
    // The last page: the one whose header (read as such) ends it at the end of the file.
    const QByteArray end = file.read(tail);
    for (qsizetype at = end.lastIndexOf("OggS"); at >= 0;
         at = at > 0 ? end.lastIndexOf("OggS", at - 1) : -1) {
        if (at + 27 > end.size() || end[at + 4] != 0)
            continue;
        const int segments = static_cast<uint8_t>(end[at + 26]);
        qint64 length = 27 + segments;
        for (int i = 0; i < segments && at + 27 + i < end.size(); ++i)
            length += static_cast<uint8_t>(end[at + 27 + i]);
        if (at + length != end.size())
            continue;
        chained_ = std::find(firstPart.begin(), firstPart.end(), serial(end, at)) == firstPart.end();
        break;
    }
    return *chained_;
}

uint64_t SoundDecoder::filesOpened()
{
    return g_filesOpened.load(std::memory_order_relaxed);
}

SoundDecoder::~SoundDecoder()
{
    const FichierEnTravail enTravail(url_.constData());
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    closeStreams();
}

bool SoundDecoder::setOutputRate(int rate)
{
    const FichierEnTravail enTravail(url_.constData());
    if (rate <= 0)
        return false;
    if (rate == outputRate_ && converter_->ready())
        return true;
    outputRate_ = rate;
    if (!converter_->setOutput(channels_, outputRate_))
        return false;
    // Frames decoded ahead at the old rate are not this rate's: decoding starts again.
    if (!touched_ && !pending_.empty()) {
        touched_ = true;
        return seek(0);
    }
    return true;
}

bool SoundDecoder::seek(int64_t frame)
{
    const FichierEnTravail enTravail(url_.constData());
    if (!converter_->ready())
        return false;
    if (frame < 0)
        frame = 0;
    // Nothing was read since the open: the decoder stands at the start, with what it decoded ahead.
    if (frame == 0 && !touched_)
        return true;
    const bool atEnd = demuxEnded_;
    pending_.clear();
    pendingFrom_ = 0;
    shapes_.clear();
    ended_ = false;
    demuxEnded_ = false;
    decoderDrained_ = false;
    touched_ = true;
    if (!parts_.empty())
        return seekInPart(frame);
    baseFrame_ = 0;
    partLag_ = 0;
    // The decoder starts a little before the target: compressed frames lean on the ones before
    // them (MP3's bit reservoir and overlapping transforms), so the first frame decoded after a
    // jump is wrong or silent. What comes before the target is dropped.
    const double seconds = static_cast<double>(frame) / outputRate_;
    // A point beyond the length the file announces lies beyond what its time stamps tell (a file
    // joined from pieces, a chained stream whose time starts again with each part): it is
    // reached by decoding from the start.
    const bool beyond = durationMs_ > 0 && seconds * 1000 > static_cast<double>(durationMs_);
    // In a chained Ogg file the time stamps start again with each part: a search by time lands in
    // whichever part holds that time, so every point there is reached by decoding from the start,
    // of a file opened again (the reader keeps the part it stands in).
    const bool restarts = chained();
    const bool fromStart = seconds < kNearStart || beyond || restarts;
    if (restarts) {
        if (!reopen())
            return false;
    } else {
        // The Ogg reader that went to the end of the stream keeps what it learnt there (the last
        // page's trimming): a search on its last page then lands off. It is opened again.
        if (atEnd && fillsGaps_ && !reopen())
            return false;
        const double from = fromStart ? 0.0 : seconds - kPreroll;
        const int64_t target = startTicks_ + static_cast<int64_t>(from / timeBase_);
        if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(format_, stream_, target, AVSEEK_FLAG_ANY) < 0)
            return false;
        avcodec_flush_buffers(codec_);
    }
    if (!converter_->reset())
        return false;
    skipUntil_ = frame;
    // From the start the frames are counted as on the first read (the first packet's time stamp
    // does not account for the encoder delay the decoder drops); elsewhere the first frame's time
    // stamp tells where the decoder stands.
    nextFrame_ = 0;
    positionKnown_ = fromStart;
    return true;
}

bool SoundDecoder::seekInPart(int64_t frame)
{
    // The part that holds the point, read as a file of its own; within it, a search by time as in
    // any file, a little before the point (see seek). Its first and last pages are reached from
    // the part's start and from the page before (see PartieOgg).
    const auto after = std::upper_bound(partStarts_.begin() + 1, partStarts_.end() - 1,
                                        static_cast<double>(frame) / outputRate_);
    size_t index = static_cast<size_t>(after - partStarts_.begin()) - 1;
    // The frame count of a start is rounded: the part whose first frame the point is, or past.
    while (index + 1 < parts_.size() && partStartFrame(index + 1) <= frame)
        ++index;
    while (index > 0 && partStartFrame(index) > frame)
        --index;
    // A part of no length holds nothing to decode: the point is the start of the next part with
    // sound (or, past the last one, the end of that part).
    if (partWithSound(index) < parts_.size())
        index = partWithSound(index);
    else
        while (index > 0 && parts_[index].secondes <= 0)
            --index;
    baseFrame_ = partStartFrame(index);
    partLag_ = 0;
    const double seconds = static_cast<double>(frame - baseFrame_) / outputRate_;
    const PartieOgg& part = parts_[index];
    const double from = std::min(seconds, part.derniereSeconde) - kPreroll;
    bool fromStart = seconds < kNearStart || from < part.premiereSeconde;
    if ((fromStart || index != part_ || !format_) && !openPart(index))
        return false;
    if (!fromStart) {
        const int64_t target = startTicks_ + static_cast<int64_t>(from / timeBase_);
        if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(codec_);
        } else {
            // A part the reader cannot search is decoded from its start.
            if (!openPart(index))
                return false;
            fromStart = true;
        }
    }
    if (!converter_->reset())
        return false;
    skipUntil_ = frame;
    nextFrame_ = baseFrame_;
    positionKnown_ = fromStart;
    return true;
}

bool SoundDecoder::convert(const AVFrame* frame)
{
    // The read part of the buffer is dropped before it grows.
    if (pendingFrom_ > 0) {
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrom_ * channels_));
        pendingFrom_ = 0;
    }
    const size_t before = pending_.size();
    int held = 0;
    int produced = converter_->convert(frame, pending_, &held);
    if (produced < 0)
        return false;

    // The frame's time stamp. The Opus decoder may drop the samples it drops at a stream's start
    // (its pre-skip) from the first frame it gives, wherever that lies (on the stream's first
    // packet, after a search, after the decoder was drained at an end, on the first packet that
    // reads after damaged pages), its time stamp left as it was: a frame that holds fewer samples
    // than its packet lost them at its front, and is placed by its end.
    const auto placement = [this](const AVFrame* decoded) {
        int64_t pts = decoded->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE && codec_->codec_id == AV_CODEC_ID_OPUS && decoded->sample_rate > 0) {
            const int64_t samples = std::llround(decoded->nb_samples / (decoded->sample_rate * timeBase_));
            pts += std::max<int64_t>(decoded->pkt_duration - samples, 0);
        }
        return pts;
    };
    int64_t first = nextFrame_;
    if (positionKnown_ && frame && fillsGaps_ && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        // The pages the reader skipped (damaged, cut short or lost) keep their time, as silence:
        // the sound lasts what its pages tell, and a point after them is where a search by time
        // lands. The decoder's own offsets (an Opus pre-skip) stay below the threshold; the
        // silence never runs past the end of the part or of the sound.
        const int64_t at =
            baseFrame_ + partLag_ +
            static_cast<int64_t>(std::llround((placement(frame) - startTicks_) * timeBase_ * outputRate_));
        const int64_t gap =
            std::min({at, soundEnd().value_or(at), nextFrame_ + outputRate_ * kGapMost}) - nextFrame_;
        if (gap > outputRate_ * kGapThreshold) {
            pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(before),
                            static_cast<size_t>(gap) * channels_, 0.0f);
            produced += static_cast<int>(gap);
        }
    }
    if (!positionKnown_ && frame) {
        // After a search, the first frame tells where the decoder stands.
        const int64_t pts = placement(frame);
        if (pts != AV_NOPTS_VALUE)
            first = baseFrame_ +
                    static_cast<int64_t>(std::llround((pts - startTicks_) * timeBase_ * outputRate_));
        positionKnown_ = true;
    }
    // A part whose last packet the reader decodes whole (PartieOgg::dernierPaquetEntier) ends at
    // its length, as its last page's position ends it.
    if (!parts_.empty() && parts_[part_].dernierPaquetEntier) {
        const int64_t past =
            std::min<int64_t>(first + produced - partStartFrame(part_ + 1) - partLag_, produced);
        if (past > 0) {
            pending_.resize(pending_.size() - static_cast<size_t>(past) * channels_);
            produced -= static_cast<int>(past);
        }
    }
    nextFrame_ = first + produced;
    if (mixedParts_) {
        // The frames the resampler still held of the shape before come first.
        const bool mono =
            frame ? frame->ch_layout.nb_channels == 1 : !shapes_.empty() && shapes_.back().second;
        if (shapes_.empty() || shapes_.back().second != mono)
            shapes_.emplace_back(shapes_.empty() ? first : first + held, mono);
    }
    // After a seek the decoder starts at a frame boundary before the target: drop up to it.
    if (first < skipUntil_) {
        const int64_t drop = std::min<int64_t>(skipUntil_ - first, produced);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(before),
                       pending_.begin() + static_cast<std::ptrdiff_t>(before + drop * channels_));
    }
    return true;
}

// Decodes the next piece of sound into pending_; false once the sound has ended.
bool SoundDecoder::decodeMore()
{
    // A file that no longer opened again has no more sound.
    if (!format_ || !codec_)
        return false;
    while (true) {
        const int received = avcodec_receive_frame(codec_, frame_);
        if (received == 0) {
            const bool ok = convert(frame_);
            av_frame_unref(frame_);
            if (!ok)
                return false;
            return true;
        }
        if (received == AVERROR_EOF) {
            // Pages skipped just before the end of a part, whose time no later frame told: their
            // silence ends the part at the time its pages tell (checked against its packets). A
            // part whose last pages the reader drops ends so however short they were (an Opus
            // stream's last page may hold a few milliseconds): the parts after it keep their time.
            const double threshold =
                !parts_.empty() && parts_[part_].finAbimee ? 0.0 : outputRate_ * kGapThreshold;
            if (const std::optional<int64_t> end = soundEnd();
                !parts_.empty() && positionKnown_ && end && *end - nextFrame_ > threshold) {
                if (pendingFrom_ > 0) {
                    pending_.erase(pending_.begin(),
                                   pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrom_ * channels_));
                    pendingFrom_ = 0;
                }
                const int64_t from = std::max(nextFrame_, skipUntil_);
                if (*end > from)
                    pending_.insert(pending_.end(), static_cast<size_t>(*end - from) * channels_, 0.0f);
                nextFrame_ = *end;
                if (*end > from)
                    return true;
            }
            // The end of a part of a chained file: the next one with sound follows, read from its
            // start.
            if (const size_t next = partWithSound(part_ + 1); next < parts_.size()) {
                if (!positionKnown_) {
                    nextFrame_ = partStartFrame(next);
                    positionKnown_ = true;
                }
                baseFrame_ = partStartFrame(next);
                partLag_ = nextFrame_ - baseFrame_;
                if (!openPart(next))
                    return false;
                demuxEnded_ = false;
                continue;
            }
            if (!decoderDrained_) {
                decoderDrained_ = true;
                // What the resampler still holds.
                convert(nullptr);
                return true;
            }
            return false;
        }
        if (received != AVERROR(EAGAIN))
            return false;
        if (demuxEnded_)
            return false;
        const int read = av_read_frame(format_, packet_);
        if (read < 0) {
            demuxEnded_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_) {
            // A damaged packet is skipped; the sound goes on with the next one.
            avcodec_send_packet(codec_, packet_);
        }
        av_packet_unref(packet_);
    }
}

void SoundDecoder::decodeAhead(int frames)
{
    const FichierEnTravail enTravail(url_.constData());
    if (touched_ || !converter_->ready())
        return;
    while (pending_.size() / channels_ - pendingFrom_ < static_cast<size_t>(std::max(frames, 0))) {
        if (!decodeMore()) {
            ended_ = true;
            return;
        }
    }
}

bool SoundDecoder::holdsSound()
{
    const FichierEnTravail enTravail(url_.constData());
    if (!converter_->ready())
        return false;
    // What is decoded here is read first; a seek to the start must rewind for real.
    touched_ = true;
    while (pending_.size() / channels_ == pendingFrom_) {
        if (ended_ || !decodeMore()) {
            ended_ = true;
            return false;
        }
    }
    return true;
}

int SoundDecoder::read(float* dst, int maxFrames, bool* mono)
{
    const FichierEnTravail enTravail(url_.constData());
    if (mono)
        *mono = false;
    if (!converter_->ready() || maxFrames <= 0)
        return 0;
    touched_ = true;
    int done = 0;
    while (done < maxFrames) {
        const size_t available = pending_.size() / channels_ - pendingFrom_;
        if (available > 0) {
            size_t n = std::min<size_t>(available, static_cast<size_t>(maxFrames - done));
            if (mixedParts_) {
                const int64_t at = nextFrame_ - static_cast<int64_t>(available);
                while (shapes_.size() > 1 && shapes_[1].first <= at)
                    shapes_.erase(shapes_.begin());
                const bool monoHere = !shapes_.empty() && shapes_.front().second;
                if (mono) {
                    // The frames of one part's shape only: up to the next change.
                    if (done > 0 && monoHere != *mono)
                        break;
                    *mono = monoHere;
                    if (shapes_.size() > 1)
                        n = std::min<size_t>(n, static_cast<size_t>(shapes_[1].first - at));
                }
            }
            std::copy_n(pending_.data() + pendingFrom_ * channels_, n * channels_,
                        dst + static_cast<size_t>(done) * channels_);
            pendingFrom_ += n;
            done += static_cast<int>(n);
            continue;
        }
        pending_.clear();
        pendingFrom_ = 0;
        if (ended_ || !decodeMore()) {
            ended_ = true;
            break;
        }
    }
    return done;
}

}  // namespace player
