/*
 * Opens a video through FFmpeg and turns its packets into timed, scaled pictures. open prepares
 * the contexts and starts the worker last. From then on run sleeps on wake_ until there is room in
 * the queue or a stop or restart is asked for, and has decodeOne add at most one picture a turn.
 * frameAt takes pictures from the other end and wakes the worker for the room it made. mutex_
 * guards the queue and the three flags, while the clock, the target size and the counters are
 * atomics. The FFmpeg contexts have no lock: after open only the worker uses them, until the
 * destructor has joined it.
 */
#include "platform/player/VideoDecoder.h"

#include "platform/player/ChargementFfmpeg.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace player {

struct VideoDecoder::Av {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    double timeBase = 0;
    int64_t startTicks = 0;
    bool drained = false;

    // These calls accept null pointers, so an open that gives up halfway can let this destructor
    // free whatever was made so far.
    ~Av()
    {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

int32_t VideoDecoder::open(const QString& path, std::unique_ptr<VideoDecoder>& decoder, QSize target)
{
    decoder.reset();
    av_log_set_level(AV_LOG_ERROR);
    if (!path.isEmpty())
        lenteurInjectee(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return -6;
    // Every early return below destroys d, which frees the contexts; its worker has not started
    // yet, so there is nothing to join.
    std::unique_ptr<VideoDecoder> d(new VideoDecoder);
    d->av_ = std::make_unique<Av>();
    Av& av = *d->av_;
    // Only the "file" protocol, behind an absolute path: a name holding ':' is never a protocol.
    const QByteArray url = "file:" + QFile::encodeName(info.absoluteFilePath());
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&av.format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || avformat_find_stream_info(av.format, nullptr) < 0)
        return -6;
    const AVCodec* codec = nullptr;
    av.stream = av_find_best_stream(av.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (av.stream < 0 || !codec)
        return -6;
    // Packets of the other streams are discarded by the demuxer, so the worker does not spend its
    // reads on sound or subtitles.
    for (unsigned i = 0; i < av.format->nb_streams; ++i)
        if (static_cast<int>(i) != av.stream)
            av.format->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = av.format->streams[av.stream];
    // Still pictures (a cover in a sound file) are no video.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
        return -6;
    av.codec = avcodec_alloc_context3(codec);
    if (!av.codec || avcodec_parameters_to_context(av.codec, stream->codecpar) < 0)
        return -6;
    av.codec->thread_count = 2;
    if (avcodec_open2(av.codec, codec, nullptr) < 0 || av.codec->width <= 0 || av.codec->height <= 0)
        return -6;
    av.timeBase = av_q2d(stream->time_base);
    av.startTicks = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // FFmpeg gives the container's duration in microseconds, hence the division.
    if (av.format->duration != AV_NOPTS_VALUE && av.format->duration > 0)
        d->durationMs_ = av.format->duration / 1000;
    // Pixels need not be square (PAL and NTSC DVD pictures, anamorphic widescreen): the size kept is
    // the one the picture is meant to be seen at, its width stretched by the pixels' aspect.
    d->sourceSize_ = QSize(av.codec->width, av.codec->height);
    // The container's word first (it may correct the pictures' own), then the pictures'.
    AVRational pixel = stream->sample_aspect_ratio;
    if (pixel.num <= 0 || pixel.den <= 0)
        pixel = stream->codecpar->sample_aspect_ratio;
    // For example, 720x576 with pixels of 64:45 gives 720 * 64 / 45 = 1024, so a source size of
    // 1024x576.
    if (pixel.num > 0 && pixel.den > 0 && pixel.num != pixel.den) {
        const double largeur = static_cast<double>(av.codec->width) * pixel.num / pixel.den;
        d->sourceSize_.setWidth(std::max(1, static_cast<int>(std::lround(largeur))));
    }
    av.frame = av_frame_alloc();
    av.packet = av_packet_alloc();
    if (!av.frame || !av.packet)
        return -6;
    d->setTargetSize(target);
    // Started once everything it reads is in place. The raw pointer stays good when d is moved,
    // since only the ownership changes hands and the object keeps its address.
    d->worker_ = std::thread([raw = d.get()] { raw->run(); });
    decoder = std::move(d);
    return 0;
}

VideoDecoder::~VideoDecoder()
{
    {
        // Set under the mutex, so that the worker cannot test its condition, miss the flag and
        // then sleep through the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void VideoDecoder::closeBeside(std::unique_ptr<VideoDecoder> decoder)
{
    if (!decoder)
        return;
    // Nothing but the decoder's own state is touched there: a closing that outlives the program's
    // end is cut short with the process.
    std::thread([d = std::move(decoder)]() mutable { d.reset(); }).detach();
}

void VideoDecoder::setTargetSize(QSize size)
{
    targetW_.store(std::max(0, size.width()));
    targetH_.store(std::max(0, size.height()));
}

// Only raises the flag; the worker does the seek. Until it takes the flag down, frameAt hands out
// nothing, finished is false and a picture still being decoded is thrown away.
void VideoDecoder::restart()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        restart_ = true;
        queue_.clear();
    }
    wake_.notify_all();
}

bool VideoDecoder::frameAt(int64_t positionMs, QImage& current)
{
    clockMs_.store(positionMs);
    std::lock_guard<std::mutex> lock(mutex_);
    bool changed = false;
    // With pictures at 0, 40, 80 and 120 ms and a position of 90, the one at 80 ends up in
    // current, two count as dropped and the one at 120 stays queued.
    while (!queue_.empty() && queue_.front().ptsMs <= positionMs && !restart_) {
        if (changed)
            dropped_.fetch_add(1);
        current = std::move(queue_.front().image);
        queue_.pop_front();
        changed = true;
    }
    if (changed) {
        shown_.fetch_add(1);
        wake_.notify_all();
    }
    return changed;
}

bool VideoDecoder::finished()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_ && !restart_ && queue_.empty();
}

void VideoDecoder::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // After the end of the file the worker sleeps here with its contexts open, so a
            // restart can still wake it.
            wake_.wait(lock, [this] { return stop_ || restart_ || (!ended_ && queue_.size() < kQueue); });
            if (stop_)
                return;
            if (restart_) {
                restart_ = false;
                ended_ = false;
                // Against the old position the first pictures after the seek would all count as
                // late: at 60000 ms, a picture at 0 would be dropped.
                clockMs_.store(0);
                queue_.clear();
                // The seek may be slow; with the mutex released, frameAt does not wait for it.
                lock.unlock();
                av_seek_frame(av_->format, av_->stream, av_->startTicks, AVSEEK_FLAG_BACKWARD);
                // Forgets the pictures held from before the seek, and lets a decoder that was
                // drained to its end accept packets again.
                avcodec_flush_buffers(av_->codec);
                av_->drained = false;
                continue;
            }
        }
        if (!decodeOne()) {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
    }
}

// Asks the codec for a picture first and feeds it a packet only when it wants more, since one
// packet may yield no picture or several. A picture dropped or skipped still returns true: false
// makes run mark the end.
bool VideoDecoder::decodeOne()
{
    Av& av = *av_;
    for (;;) {
        const int got = avcodec_receive_frame(av.codec, av.frame);
        if (got == 0)
            break;
        if (got == AVERROR_EOF)
            return false;
        if (got != AVERROR(EAGAIN))
            return false;
        if (av.drained)
            return false;
        const int read = av_read_frame(av.format, av.packet);
        if (read < 0) {
            // The end of the file: the decoder hands over what it still holds.
            av.drained = true;
            avcodec_send_packet(av.codec, nullptr);
            continue;
        }
        if (av.packet->stream_index == av.stream) {
            // A damaged packet is skipped; the next one may decode.
            avcodec_send_packet(av.codec, av.packet);
        }
        av_packet_unref(av.packet);
    }

    int64_t pts = av.frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = av.startTicks;
    // Milliseconds from the stream's own start: with a time base of 1/16384, a start of 16384 and
    // a pts of 40960, 24576 ticks make 1500 ms.
    const int64_t ms =
        std::max<int64_t>(0, static_cast<int64_t>((pts - av.startTicks) * av.timeBase * 1000.0));
    // With the clock at 1040 a picture of 1000 ms is still kept; at 1041 it is dropped, before the
    // cost of scaling.
    if (ms + kLateMs < clockMs_.load()) {
        av_frame_unref(av.frame);
        dropped_.fetch_add(1);
        return true;
    }

    int w = targetW_.load();
    int h = targetH_.load();
    if (w <= 0 || h <= 0) {
        w = av.frame->width;
        h = av.frame->height;
    }
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    if (image.isNull()) {
        av_frame_unref(av.frame);
        return true;
    }
    // The context is reused while sizes and format stay the same, and rebuilt when the target or
    // the stream's pictures change.
    av.sws = sws_getCachedContext(av.sws, av.frame->width, av.frame->height,
                                  static_cast<AVPixelFormat>(av.frame->format), w, h, AV_PIX_FMT_RGB32,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (av.sws) {
        uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        sws_scale(av.sws, av.frame->data, av.frame->linesize, 0, av.frame->height, dst, dstStride);
    }
    av_frame_unref(av.frame);

    std::lock_guard<std::mutex> lock(mutex_);
    // A picture decoded before a pending restart belongs to the old position and must not enter
    // the emptied queue.
    if (!restart_)
        queue_.push_back({ms, std::move(image)});
    return true;
}

}  // namespace player
