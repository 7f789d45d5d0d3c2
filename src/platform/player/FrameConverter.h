// FrameConverter: decoded frames turned into interleaved float frames of one channel count and
// one rate, whatever the frames bring. A file joined from pieces (a stereo part and a mono part,
// 44.1 kHz then 48 kHz) or a broadcast stream changes its channel layout, rate or sample format
// between frames: the resampler is set up again for the new shape at the first frame that shows
// it, after handing over what it still held of the old one. A resampler fed frames of another
// shape than it was set up for reads planes that are not there.
//
// Frames already at the rate and channel layout asked for, in float (packed or planar), are copied
// (interleaved) without the resampler: most sounds are decoded so, and the resampler's pass over
// them is a copy at several times the cost.
//
// One thread at a time uses a converter (its decoder's).
#pragma once

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;

namespace player {

class FrameConverter {
public:
    // keepLevel: a sound mixed down keeps its level rather than being scaled to avoid clipping.
    explicit FrameConverter(bool keepLevel) : keepLevel_(keepLevel) {}
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // The shape the first frames are expected in (the codec's own); later frames may differ.
    void setInput(const AVChannelLayout& layout, int rate, int format);
    // The shape of the frames made; the resampler is set up again, empty. False when it cannot be.
    bool setOutput(int channels, int rate);
    // Drops what the resampler holds (after a seek).
    bool reset();
    bool ready() const { return swr_ != nullptr; }

    // Appends to out the frames converted from frame, or with nullptr what the resampler still
    // holds. The number of frames appended (0 for a frame skipped as damaged), -1 when the frame
    // cannot be converted. held: how many of them, first, are what the resampler held of the
    // frames before, when this frame's shape differs from theirs.
    int convert(const AVFrame* frame, std::vector<float>& out, int* held = nullptr);

private:
    bool build();
    int run(const AVFrame* frame, std::vector<float>& out);
    int copy(const AVFrame* frame, std::vector<float>& out) const;

    const bool keepLevel_;
    SwrContext* swr_ = nullptr;
    AVChannelLayout inLayout_{};
    int inRate_ = 0;
    int inFormat_ = -1;
    int outChannels_ = 2;
    int outRate_ = 0;
    // The input shape is the output's in float: frames are copied, the resampler is never fed.
    bool direct_ = false;
};

}  // namespace player
