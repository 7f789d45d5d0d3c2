// VideoDecoder: the pictures of one video file, decoded by FFmpeg on a worker thread of their own
// into a small bounded queue (never the whole video in memory), each picture scaled by swscale to
// the size it is painted at. The file is opened through the "file" protocol only. The interface
// thread takes, for the position its clock gives, the latest picture due and drops the pictures
// that came too late to be shown.
//
// Threads: open reads the file and runs beside the interface thread; setTargetSize, restart and
// frameAt run on the interface thread, which closes a decoder through closeBeside; the worker only
// decodes, scales and queues (under the queue's mutex, which the interface thread holds only to
// move a picture out).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <QImage>
#include <QSize>
#include <QString>

namespace player {

class VideoDecoder {
public:
    // 0, or -6 when the file is missing or holds no decodable picture. The pictures come at
    // target size (the source size when it is empty).
    static int32_t open(const QString& path, std::unique_ptr<VideoDecoder>& decoder, QSize target = {});
    // The destructor waits for the worker, which may be inside a call on a file slow to read.
    ~VideoDecoder();
    // Closes the decoder on a thread of its own, so that the caller (the interface thread) never
    // waits for its file.
    static void closeBeside(std::unique_ptr<VideoDecoder> decoder);
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Duration as the file tells it (0 when it does not).
    int64_t durationMs() const { return durationMs_; }
    // The size the pictures are meant to be seen at: the coded size with the pixels' aspect applied.
    QSize sourceSize() const { return sourceSize_; }
    // Size the next pictures are scaled to (the source size until told otherwise).
    void setTargetSize(QSize size);
    // Starts decoding again from the start of the video (the queue is emptied).
    void restart();
    // The latest picture due at positionMs goes into current (true when it changed); earlier
    // pictures still queued were late and are dropped.
    bool frameAt(int64_t positionMs, QImage& current);
    // Every picture of the file has been handed out.
    bool finished();
    uint64_t dropped() const { return dropped_.load(); }
    uint64_t shown() const { return shown_.load(); }

private:
    struct Frame {
        int64_t ptsMs = 0;
        QImage image;
    };
    static constexpr size_t kQueue = 6;
    // A picture decoded this long after its time is dropped unscaled, so a decoder that fell
    // behind catches up instead of showing old pictures.
    static constexpr int64_t kLateMs = 40;

    VideoDecoder() = default;
    void run();
    bool decodeOne();  // false at the end of the file

    struct Av;
    std::unique_ptr<Av> av_;
    int64_t durationMs_ = 0;
    QSize sourceSize_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    bool stop_ = false;
    bool restart_ = false;
    bool ended_ = false;
    std::atomic<int> targetW_{0};
    std::atomic<int> targetH_{0};
    std::atomic<uint64_t> dropped_{0};
    std::atomic<int64_t> clockMs_{0};  // the position last asked for
    std::atomic<uint64_t> shown_{0};
    std::thread worker_;
};

}  // namespace player
