#include "platform/player/SoundDecoder.h"

#include <algorithm>
#include <atomic>

#include "platform/player/FrameConverter.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace player {

namespace {

// Seconds decoded and dropped before a seek target, and the part of the sound near its start
// that is reached by decoding from the start.
constexpr double kPreroll = 0.2;
constexpr double kNearStart = 0.6;

std::atomic<uint64_t> g_filesOpened{0};

// The bytes of the ID3v2 tags at the head of the file (one after the other, as taggers leave them),
// 0 without any. The library would read every frame of such a tag into its metadata, at a cost that
// grows with the square of their number: tens of thousands of frames hold the open for seconds. The
// player reads no metadata of the library, so the demuxer starts after the tags. A tag that claims
// more than the file holds is left to the library.
int64_t tailleTagsId3(const QString& path)
{
    QFile fichier(path);
    if (!fichier.open(QIODevice::ReadOnly))
        return 0;
    const int64_t total = fichier.size();
    int64_t debut = 0;
    for (;;) {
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
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return -6;

    // An absolute path behind the "file:" prefix: a name holding ':' is never taken for a
    // protocol.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    g_filesOpened.fetch_add(1, std::memory_order_relaxed);
    std::unique_ptr<SoundDecoder> d(new SoundDecoder);
    const int64_t tags = tailleTagsId3(info.absoluteFilePath());
    int result = openInput(url, nullptr, tags, &d->format_);
    if (result < 0 && info.suffix().compare(QLatin1String("s48"), Qt::CaseInsensitive) == 0)
        result = openInput(url, av_find_input_format("mp3"), tags, &d->format_);
    if (result < 0)
        return -6;
    if (avformat_find_stream_info(d->format_, nullptr) < 0)
        return -6;

    const AVCodec* codec = nullptr;
    d->stream_ = av_find_best_stream(d->format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->stream_ < 0 || !codec)
        return -6;
    for (unsigned i = 0; i < d->format_->nb_streams; ++i)
        if (static_cast<int>(i) != d->stream_)
            d->format_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = d->format_->streams[d->stream_];

    d->codec_ = avcodec_alloc_context3(codec);
    if (!d->codec_ || avcodec_parameters_to_context(d->codec_, stream->codecpar) < 0)
        return -6;
    d->codec_->thread_count = 1;
    if (avcodec_open2(d->codec_, codec, nullptr) < 0)
        return -6;

    d->sourceChannels_ = d->codec_->ch_layout.nb_channels;
    d->sourceRate_ = d->codec_->sample_rate;
    if (d->sourceChannels_ <= 0 || d->sourceRate_ <= 0)
        return -6;
    d->channels_ = d->sourceChannels_ == 1 ? 1 : 2;
    d->timeBase_ = av_q2d(stream->time_base);
    d->startTicks_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (d->format_->duration != AV_NOPTS_VALUE && d->format_->duration > 0)
        d->durationMs_ = d->format_->duration / 1000;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        d->durationMs_ = static_cast<int64_t>(stream->duration * d->timeBase_ * 1000.0);
    d->durationIsEstimate_ = d->format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;

    d->converter_ = std::make_unique<FrameConverter>(true);
    d->converter_->setInput(d->codec_->ch_layout, d->codec_->sample_rate, d->codec_->sample_fmt);

    d->frame_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->frame_ || !d->packet_)
        return -6;
    decoder = std::move(d);
    return 0;
}

uint64_t SoundDecoder::filesOpened()
{
    return g_filesOpened.load(std::memory_order_relaxed);
}

SoundDecoder::~SoundDecoder()
{
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

bool SoundDecoder::setOutputRate(int rate)
{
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
    if (!converter_->ready())
        return false;
    if (frame < 0)
        frame = 0;
    // Nothing was read since the open: the decoder stands at the start, with what it decoded ahead.
    if (frame == 0 && !touched_)
        return true;
    pending_.clear();
    pendingFrom_ = 0;
    ended_ = false;
    demuxEnded_ = false;
    decoderDrained_ = false;
    touched_ = true;
    // The decoder starts a little before the target: compressed frames lean on the ones before
    // them (MP3's bit reservoir and overlapping transforms), so the first frame decoded after a
    // jump is wrong or silent. What comes before the target is dropped.
    const double seconds = static_cast<double>(frame) / outputRate_;
    // A point beyond the length the file announces lies beyond what its time stamps tell (a file
    // joined from pieces, a chained stream whose time starts again with each part): it is
    // reached by decoding from the start.
    const bool beyond = durationMs_ > 0 && seconds * 1000 > static_cast<double>(durationMs_);
    const bool fromStart = seconds < kNearStart || beyond;
    const double from = fromStart ? 0.0 : seconds - kPreroll;
    const int64_t target = startTicks_ + static_cast<int64_t>(from / timeBase_);
    if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_, stream_, target, AVSEEK_FLAG_ANY) < 0)
        return false;
    avcodec_flush_buffers(codec_);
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

bool SoundDecoder::convert(const AVFrame* frame)
{
    // The read part of the buffer is dropped before it grows.
    if (pendingFrom_ > 0) {
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(pendingFrom_ * channels_));
        pendingFrom_ = 0;
    }
    const size_t before = pending_.size();
    const int produced = converter_->convert(frame, pending_);
    if (produced < 0)
        return false;

    int64_t first = nextFrame_;
    if (!positionKnown_ && frame) {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE)
            first = static_cast<int64_t>(std::llround((pts - startTicks_) * timeBase_ * outputRate_));
        positionKnown_ = true;
    }
    nextFrame_ = first + produced;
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

int SoundDecoder::read(float* dst, int maxFrames)
{
    if (!converter_->ready() || maxFrames <= 0)
        return 0;
    touched_ = true;
    int done = 0;
    while (done < maxFrames) {
        const size_t available = pending_.size() / channels_ - pendingFrom_;
        if (available > 0) {
            const size_t n = std::min<size_t>(available, static_cast<size_t>(maxFrames - done));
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
