#include "platform/player/FrameConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace player {

namespace {

// Below this a frame's rate is no real sound's: a damaged frame that passed the decoder's checks
// (a garbled header in a container of another stream), whose conversion would ask for hours of
// sound from one frame.
constexpr int kLowestRate = 1000;

// The layout of a frame or a codec as the resampler takes it: an unspecified order is the usual
// layout of that many channels.
void copyLayout(AVChannelLayout& to, const AVChannelLayout& from)
{
    av_channel_layout_uninit(&to);
    if (from.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&to, &from) < 0)
        av_channel_layout_default(&to, from.nb_channels);
}

// Whether a frame's layout is the one the resampler was set up for, an unspecified order read as
// copyLayout reads it.
bool sameLayout(const AVChannelLayout& frame, const AVChannelLayout& set)
{
    if (frame.order != AV_CHANNEL_ORDER_UNSPEC)
        return av_channel_layout_compare(&frame, &set) == 0;
    AVChannelLayout usual;
    av_channel_layout_default(&usual, frame.nb_channels);
    const bool same = av_channel_layout_compare(&usual, &set) == 0;
    av_channel_layout_uninit(&usual);
    return same;
}

}  // namespace

FrameConverter::~FrameConverter()
{
    swr_free(&swr_);
    av_channel_layout_uninit(&inLayout_);
}

void FrameConverter::setInput(const AVChannelLayout& layout, int rate, int format)
{
    copyLayout(inLayout_, layout);
    inRate_ = rate;
    inFormat_ = format;
}

bool FrameConverter::setOutput(int channels, int rate)
{
    outChannels_ = channels;
    outRate_ = rate;
    return build();
}

bool FrameConverter::reset()
{
    return build();
}

bool FrameConverter::build()
{
    swr_free(&swr_);
    direct_ = false;
    if (outRate_ <= 0 || inRate_ <= 0 || inLayout_.nb_channels <= 0 || inFormat_ < 0)
        return false;
    AVChannelLayout out;
    av_channel_layout_default(&out, outChannels_);
    const int result = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, outRate_, &inLayout_,
                                           static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (result < 0 || !swr_) {
        swr_free(&swr_);
        return false;
    }
    // The mixer works in float and cart levels were set against the sound as it is: a sound mixed
    // down to stereo is not scaled to avoid clipping.
    if (keepLevel_)
        av_opt_set_int(swr_, "clip_protection", 0, 0);
    // A mono sound read in stereo (a mono part of a file whose other parts are stereo) plays as a
    // mono file does: the same sound at full level on both sides, not 3 dB down on each.
    if (inLayout_.nb_channels == 1 && outChannels_ == 2) {
        const double both[2] = {1.0, 1.0};
        swr_set_matrix(swr_, both, 1);
    }
    if (swr_init(swr_) < 0) {
        swr_free(&swr_);
        return false;
    }
    AVChannelLayout usual;
    av_channel_layout_default(&usual, outChannels_);
    direct_ = inRate_ == outRate_ && av_channel_layout_compare(&inLayout_, &usual) == 0 &&
              (inFormat_ == AV_SAMPLE_FMT_FLT || inFormat_ == AV_SAMPLE_FMT_FLTP);
    av_channel_layout_uninit(&usual);
    return true;
}

int FrameConverter::copy(const AVFrame* frame, std::vector<float>& out) const
{
    const size_t frames = static_cast<size_t>(frame->nb_samples);
    const size_t channels = static_cast<size_t>(outChannels_);
    if (frame->format == AV_SAMPLE_FMT_FLT || channels == 1) {
        const auto* src = reinterpret_cast<const float*>(frame->extended_data[0]);
        out.insert(out.end(), src, src + frames * channels);
    } else {
        const size_t before = out.size();
        out.resize(before + frames * channels);
        float* dst = out.data() + before;
        for (size_t c = 0; c < channels; ++c) {
            const auto* src = reinterpret_cast<const float*>(frame->extended_data[c]);
            for (size_t i = 0; i < frames; ++i)
                dst[i * channels + c] = src[i];
        }
    }
    return static_cast<int>(frames);
}

int FrameConverter::run(const AVFrame* frame, std::vector<float>& out)
{
    const int room = swr_get_out_samples(swr_, frame ? frame->nb_samples : 0);
    if (room <= 0)
        return 0;
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(room) * outChannels_);
    auto* dst = reinterpret_cast<uint8_t*>(out.data() + before);
    const int made =
        swr_convert(swr_, &dst, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                    frame ? frame->nb_samples : 0);
    out.resize(before + static_cast<size_t>(std::max(made, 0)) * outChannels_);
    return made;
}

int FrameConverter::convert(const AVFrame* frame, std::vector<float>& out, int* held)
{
    if (held)
        *held = 0;
    if (!frame)
        return swr_ && !direct_ ? run(nullptr, out) : 0;
    if (frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0 || frame->sample_rate < kLowestRate)
        return 0;
    if (swr_ && frame->sample_rate == inRate_ && frame->format == inFormat_ &&
        sameLayout(frame->ch_layout, inLayout_))
        return direct_ ? copy(frame, out) : run(frame, out);

    // A new shape (or none yet): the old resampler hands over what it holds (nothing when frames
    // were copied past it), then one for the new shape.
    const int before = swr_ && !direct_ ? run(nullptr, out) : 0;
    if (before < 0)
        return -1;
    if (held)
        *held = before;
    setInput(frame->ch_layout, frame->sample_rate, frame->format);
    if (outRate_ <= 0 || !build())
        return -1;
    const int made = direct_ ? copy(frame, out) : run(frame, out);
    return made < 0 ? -1 : before + made;
}

}  // namespace player
