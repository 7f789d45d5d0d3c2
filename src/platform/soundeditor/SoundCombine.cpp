/*
 * Brings a second sound to the first one's format and joins the two. Raw interleaved floats go
 * through convertSamples, which maps the channels and then resamples through swresample. A sound
 * already at the right rate goes through matchChannels, then combineSounds. Joining without mixing
 * only replaces a range of the base's pieces, while mixing reads samples into memory and stores
 * new pieces. The base is never altered, and results are handed over through the output
 * parameters.
 */
#include "platform/soundeditor/SoundCombine.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/soundeditor/SoundLoader.h"

namespace soundeditor {

namespace {

// Channels remapped frame by frame.
std::vector<float> remapChannels(const std::vector<float>& in, int inChannels, int outChannels)
{
    if (inChannels == outChannels)
        return in;
    // Past the early return the counts differ, so with mono and stereo as the only counts one side
    // is 1 and the other 2. The fixed strides of 2 below rely on that.
    const size_t frames = in.size() / static_cast<size_t>(inChannels);
    std::vector<float> out(frames * static_cast<size_t>(outChannels));
    for (size_t f = 0; f < frames; ++f) {
        if (inChannels == 1) {
            out[f * 2] = in[f];
            out[f * 2 + 1] = in[f];
        } else {
            // The mean keeps the level of a signal present on both sides: 0.2 and 0.6 give 0.4.
            out[f] = 0.5f * (in[f * 2] + in[f * 2 + 1]);
        }
    }
    return out;
}

// Changes the rate only: the same layout and float format are given for input and output, so
// channels must already be mapped.
bool resample(const std::vector<float>& in, int channels, int inRate, int outRate, std::vector<float>& out)
{
    SwrContext* swr = nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    const int made = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, outRate, &layout,
                                         AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (made < 0 || !swr || swr_init(swr) < 0) {
        swr_free(&swr);
        return false;
    }
    const int64_t inFrames = static_cast<int64_t>(in.size()) / channels;
    // The output length rounded up, plus a margin of 256 frames: 44100 frames from 44100 to 48000
    // Hz get room for 48256.
    const int64_t room = av_rescale_rnd(inFrames, outRate, inRate, AV_ROUND_UP) + 256;
    out.assign(static_cast<size_t>(room * channels), 0.0f);
    int64_t produced = 0;
    bool ok = true;
    // In stretches: swr_convert takes an int count.
    constexpr int64_t kStretch = 1 << 20;
    for (int64_t at = 0; at < inFrames && ok; at += kStretch) {
        // 2,500,000 frames go in as 1048576, 1048576 and 402848. The converter keeps its filter
        // state between calls, so the stretches join without a seam.
        const int n = static_cast<int>(std::min(kStretch, inFrames - at));
        const auto* src = reinterpret_cast<const uint8_t*>(in.data() + at * channels);
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + produced * channels);
        // The capacity passed shrinks by what was already produced, which keeps the converter from
        // writing past out.
        const int r = swr_convert(swr, &dst, static_cast<int>(room - produced), &src, n);
        ok = r >= 0;
        // An error code is negative and must not move the write position back.
        produced += std::max(r, 0);
    }
    // What the filter still holds.
    while (ok) {
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + produced * channels);
        const int r = swr_convert(swr, &dst, static_cast<int>(room - produced), nullptr, 0);
        if (r <= 0)
            break;
        produced += r;
    }
    swr_free(&swr);
    // Drops the unused part of the room, which would otherwise end the sound with silence.
    out.resize(static_cast<size_t>(produced * channels));
    return ok;
}

}  // namespace

// The work is done from mapped, a separate vector, so out may be the same object as in.
bool convertSamples(const std::vector<float>& in,
                    int inRate,
                    int inChannels,
                    int outRate,
                    int outChannels,
                    std::vector<float>& out)
{
    std::vector<float> mapped = remapChannels(in, inChannels, outChannels);
    if (inRate == outRate) {
        out = std::move(mapped);
        return true;
    }
    return resample(mapped, outChannels, inRate, outRate, out);
}

int32_t matchChannels(const Sound& base,
                      std::shared_ptr<const Sound>& added,
                      const std::shared_ptr<TempStore>& store)
{
    if (added->channels() == base.channels())
        return 0;
    const int64_t frames = added->frames();
    // Counts the samples read plus twice the mapped size: 1,000,000 mono frames for a stereo base
    // ask for 1,000,000 * (1 + 4) * 4 = 20,000,000 bytes.
    const int64_t bytes =
        frames * (added->channels() + 2 * base.channels()) * static_cast<int64_t>(sizeof(float));
    if (!memoryCanHold(bytes))
        return -2;
    std::vector<float> samples(static_cast<size_t>(frames * added->channels()));
    added->read(0, frames, samples.data());
    const std::vector<float> mapped = remapChannels(samples, added->channels(), base.channels());
    samples = {};
    bool ok = true;
    std::vector<Piece> pieces = piecesFromSamples(base.channels(), mapped, store, ok);
    if (!ok)
        return -2;
    // The new sound is labelled with the base's rate without any resampling, so added must already
    // be at that rate. The caller's pointer changes only here, after every step that can return
    // -2.
    added = std::make_shared<const Sound>(base.rate(), base.channels(), std::move(pieces));
    return 0;
}

int32_t combineSounds(const Sound& base,
                      const Sound& added,
                      const CombineTarget& target,
                      const std::shared_ptr<TempStore>& store,
                      std::shared_ptr<const Sound>& result)
{
    switch (target.mode) {
        case LoadAppend:
            // An empty range at the end, so nothing of the base is replaced.
            result = base.withRangeReplaced(base.frames(), base.frames(), added.pieces());
            return 0;
        case LoadInsert:
            result = base.withRangeReplaced(target.from, target.from, added.pieces());
            return 0;
        case LoadOverwrite:
            result = base.withRangeReplaced(target.from, target.to, added.pieces());
            return 0;
        default:
            // A mode not listed above goes on to the mix.
            break;
    }
    // Mix: the range's samples with the second sound's added at its volume, from the range's
    // begin, once or repeated, never past the range: the sound keeps its length.
    const int ch = base.channels();
    const int64_t frames = target.to - target.from;
    // mixed and part together use at most two of the three shares asked for.
    if (!memoryCanHold(frames * ch * 3 * static_cast<int64_t>(sizeof(float))))
        return -2;
    std::vector<float> mixed(static_cast<size_t>(frames * ch));
    base.read(target.from, frames, mixed.data());
    const int64_t length = added.frames();
    const float gain = target.volume / 100.0f;
    // An empty second sound must be kept out of the loop: its step would be 0 and a looped mix
    // would never end.
    if (length > 0 && gain != 0.0f) {
        std::vector<float> part(static_cast<size_t>(std::min(frames, length) * ch));
        for (int64_t at = 0; at < frames; at += length) {
            // With a range of 250 frames and a looped sound of 100, the passes start at 0, 100 and
            // 200 and take 100, 100 and 50 frames.
            const int64_t n = std::min(length, frames - at);
            added.read(0, n, part.data());
            float* dst = mixed.data() + at * ch;
            for (int64_t i = 0; i < n * ch; ++i)
                dst[i] += gain * part[static_cast<size_t>(i)];
            if (!target.loop)
                break;
        }
    }
    bool ok = true;
    std::vector<Piece> pieces = piecesFromSamples(ch, mixed, store, ok);
    if (!ok)
        return -2;
    result = base.withRangeReplaced(target.from, target.to, std::move(pieces));
    return 0;
}

}  // namespace soundeditor
