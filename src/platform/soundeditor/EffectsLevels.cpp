// Level, time and pitch effects of the sound-editor control, and its silence removal.
//
// Every effect checks its values on the interface thread (-110 busy and -111 no sound first, then
// -3 for a value it cannot use, -2 for a result too long for the control's time scale) and hands
// its work to the shared runner, which reads the range on the worker, splices the result in,
// raises the edit events and keeps the undo entry.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/soundeditor/ActiveSoundEditor.h"
#include "platform/soundeditor/EditorCore.h"
#include "platform/soundeditor/TimeStretch.h"

namespace soundeditor {

namespace {

// Widest change of tempo or rate (percent) and of pitch (semitones) the effects take: the range
// of their dialogs' sliders. -100 % would make the sound last forever.
constexpr float kMaxChangePercent = 100.0f;
// At the limits the frequency factor in PitchApply is 2^(50/12), about 18, or its inverse.
constexpr float kMaxSemitones = 50.0f;
// Full scale of the normalisation to the highest peak.
constexpr float kFullScale = 1.0f;
// Full scale of the silence threshold (a 16-bit sample amplitude).
constexpr double kThresholdScale = 32767.0;
// Frames handled between two looks at the cancel flag and the progress.
constexpr int64_t kPaceFrames = 1 << 16;

// Has to pass before an effect touches sound(): the methods below dereference it in their range
// checks, and only this guards against a missing one. The order matters too, since a busy control
// is reported as busy whether or not it holds a sound.
int32_t readiness(const EditorCore& core)
{
    if (core.busy())
        return ErrBusy;
    // A sound of zero frames counts as no sound, so the effects do not start on an empty one.
    if (!core.sound || core.sound->frames() == 0)
        return ErrNoSoundInEditor;
    return Ok;
}

// False when a result growth times the sound's length would no longer fit the control's time
// scale (milliseconds in 32 bits).
bool durationFits(const Sound& sound, double growth)
{
    // The growth is applied to the whole sound even when the effect covers only a part of it, so
    // the estimate errs on the long side. A factor below 1 is raised to 1, because a short range
    // that shrinks leaves the rest at its length. Six hours at a growth of 100 give 2,160,000,000
    // ms, just over the limit of 2,147,483,647, and are refused.
    const double ms = static_cast<double>(sound.frames()) * std::max(growth, 1.0) * 1000.0 / sound.rate();
    return ms < static_cast<double>(INT32_MAX);
}

// The channels an effect changes: 0 both, 1 left, 2 right. A mono sound has its one channel
// whatever is asked.
bool channelSpan(int32_t nChannels, int channels, int& first, int& last)
{
    // On a refusal first and last are left untouched, so a caller may use them only after true.
    if (nChannels < 0 || nChannels > 2)
        return false;
    // The default span is all channels, which serves 0 and any mono sound. In stereo, 1 pulls last
    // down to 0 (span 0..0) and 2 pushes first up to 1 (span 1..1).
    first = 0;
    last = channels - 1;
    if (channels == 2 && nChannels == 1)
        last = 0;
    if (channels == 2 && nChannels == 2)
        first = 1;
    return true;
}

// Multiplies channels first..last of every frame by gain(frame).
template <class Gain>
int32_t scaleFrames(std::vector<float>& s, int channels, int first, int last, Gain gain, EffectPacer& pacer)
{
    // The samples are interleaved, so a frame is one value per channel and sample c of frame f
    // lies at f * channels + c.
    const int64_t frames = static_cast<int64_t>(s.size()) / channels;
    for (int64_t f = 0; f < frames; ++f) {
        // The first look comes at frame 0, then one every 65536 frames. Stopping here leaves the
        // earlier frames already scaled, so the buffer is of no use once the code is not Ok.
        if (f % kPaceFrames == 0 && !pacer.step(f, frames))
            return ErrUnknown;
        // gain is called exactly once per frame, in rising order. VolumeAutomationApply depends on
        // that, as its gain function carries a position forward from one call to the next.
        const float g = static_cast<float>(gain(f));
        float* frame = s.data() + f * channels;
        for (int c = first; c <= last; ++c)
            frame[c] *= g;
    }
    // Reports the work as complete. The answer is ignored: all frames are scaled by now, so a
    // cancel this late does not turn the result into a failure.
    pacer.step(1, 1);
    return Ok;
}

// One peak over all channels together, so that a gain derived from it keeps the balance between
// left and right. An empty buffer gives 0, which callers must test before dividing by it.
float peakOf(const std::vector<float>& s)
{
    float peak = 0.0f;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// Subtracts from each channel its mean over the samples.
void removeDc(std::vector<float>& s, int channels)
{
    // Each channel gets its own mean, as left and right can be offset differently. Samples 0.5 and
    // 0.1 have the mean 0.3 and become 0.2 and -0.2.
    const int64_t frames = static_cast<int64_t>(s.size()) / channels;
    // Without this the mean would be a division by zero.
    if (frames == 0)
        return;
    for (int c = 0; c < channels; ++c) {
        // Summed in double: over millions of frames a float total would grow too coarse to take in
        // small samples.
        double sum = 0.0;
        for (int64_t f = 0; f < frames; ++f)
            sum += s[static_cast<size_t>(f * channels + c)];
        const float mean = static_cast<float>(sum / static_cast<double>(frames));
        for (int64_t f = 0; f < frames; ++f)
            s[static_cast<size_t>(f * channels + c)] -= mean;
    }
}

// Needed beside the range tests, because NaN compares false with everything: a test such as fLevel
// < 0 alone would let it through.
bool finite(float v)
{
    return std::isfinite(v);
}

}  // namespace

// The level is a percentage of the present amplitude: 100 changes nothing, 50 halves, 0 silences,
// 200 doubles. The last parameter is not used.
int32_t SoundEffects::VolumeFlatApply(int32_t nBegin, int32_t nEnd, int32_t nChannels, float fLevel, int32_t)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    int first = 0;
    int last = 0;
    // channelSpan is called here only for its verdict, so that a bad channel choice is refused
    // before any work starts. The span itself is worked out again inside the transform, from the
    // channel count it is handed.
    if (!finite(fLevel) || fLevel < 0.0f || !channelSpan(nChannels, sound()->channels(), first, last))
        return refuse(ErrOutOfRange);
    const double gain = fLevel / 100.0;
    // The transform runs on the worker, so it captures plain values and no reference to this
    // method's locals.
    return runRange(CmdVolumeFlat, nBegin, nEnd, 1.0,
                    [nChannels, gain](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                                      const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        int a = 0;
                        int b = 0;
                        channelSpan(nChannels, channels, a, b);
                        return scaleFrames(s, channels, a, b, [gain](int64_t) { return gain; }, pacer);
                    });
}

// Both levels are percentages, as in VolumeFlatApply, and the ramp between them is linear in
// amplitude, not in decibels.
int32_t SoundEffects::VolumeSlidingApply(int32_t nBegin,
                                         int32_t nEnd,
                                         int32_t nChannels,
                                         float fInitial,
                                         float fFinal,
                                         int32_t)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    int first = 0;
    int last = 0;
    if (!finite(fInitial) || !finite(fFinal) || fInitial < 0.0f || fFinal < 0.0f ||
        !channelSpan(nChannels, sound()->channels(), first, last))
        return refuse(ErrOutOfRange);
    const double from = fInitial / 100.0;
    const double to = fFinal / 100.0;
    return runRange(CmdVolumeSliding, nBegin, nEnd, 1.0,
                    [nChannels, from, to](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                                          const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        int a = 0;
                        int b = 0;
                        channelSpan(nChannels, channels, a, b);
                        // The ramp reaches both levels exactly: the first frame at the initial
                        // one, the last at the final one.
                        const double span = std::max<double>(1.0, static_cast<double>(s.size() / channels) - 1.0);
                        // For five frames going from 0 to 100 %, span is 4 and the gains are 0,
                        // 0.25, 0.5, 0.75 and 1. A range of one frame has its span held at 1,
                        // which avoids 0 / 0 and gives the frame the initial level.
                        return scaleFrames(
                            s, channels, a, b,
                            [from, to, span](int64_t f) { return from + (to - from) * (static_cast<double>(f) / span); },
                            pacer);
                    });
}

// Point positions are milliseconds counted from the start of the range, not of the sound, since
// they are compared with frame numbers inside the range's own buffer.
int32_t SoundEffects::VolumeAutomationApply(int32_t nBegin,
                                            int32_t nEnd,
                                            int32_t nChannels,
                                            const std::vector<VolumePoint>& points)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    int first = 0;
    int last = 0;
    // The gain function reads the envelope's front and back, so at least one point is required.
    if (points.empty() || !channelSpan(nChannels, sound()->channels(), first, last))
        return refuse(ErrOutOfRange);
    for (const VolumePoint& p : points)
        if (p.nPosition < 0 || !finite(p.fLevel) || p.fLevel < 0.0f)
            return refuse(ErrOutOfRange);
    std::vector<VolumePoint> envelope = points;
    // The search below needs rising positions. The sort is stable so that points at the same
    // position keep the caller's order, which makes a jump: with 20 and then 80 both at 500 ms,
    // the level runs towards 20 and is 80 from that frame on.
    std::stable_sort(envelope.begin(), envelope.end(),
                     [](const VolumePoint& a, const VolumePoint& b) { return a.nPosition < b.nPosition; });
    return runRange(
        CmdVolumeAutomation, nBegin, nEnd, 1.0,
        [nChannels, envelope](std::vector<float>& s, int channels, int rate, const std::atomic<bool>& cancel,
                              const std::function<void(int)>& progress) {
            EffectPacer pacer(cancel, progress);
            int a = 0;
            int b = 0;
            channelSpan(nChannels, channels, a, b);
            // The level between two points is a straight line; before the first point and after
            // the last one it stays at theirs.
            std::vector<double> at(envelope.size());
            // Positions become fractional frame numbers: 500 ms at 44100 Hz is 22050.
            for (size_t i = 0; i < envelope.size(); ++i)
                at[i] = static_cast<double>(envelope[i].nPosition) * rate / 1000.0;
            // The number of points at or before the current frame. It only moves forward, so the
            // whole envelope is walked once instead of being searched for every frame.
            size_t next = 0;
            return scaleFrames(
                s, channels, a, b,
                [&](int64_t f) {
                    const double x = static_cast<double>(f);
                    // Passing points equal to x as well leaves at[next - 1] <= x < at[next]. The
                    // two are therefore never equal below, even with duplicate positions, and the
                    // division by x1 - x0 cannot be by zero.
                    while (next < at.size() && at[next] <= x)
                        ++next;
                    if (next == 0)
                        return envelope.front().fLevel / 100.0;
                    if (next == at.size())
                        return envelope.back().fLevel / 100.0;
                    // With 100 at 0 ms and 50 at 1000 ms, frame 22050 at 44100 Hz gives (100 - 50
                    // * 0.5) / 100 = 0.75.
                    const double x0 = at[next - 1];
                    const double x1 = at[next];
                    const double l0 = envelope[next - 1].fLevel;
                    const double l1 = envelope[next].fLevel;
                    return (l0 + (l1 - l0) * (x - x0) / (x1 - x0)) / 100.0;
                },
                pacer);
        });
}

int32_t SoundEffects::TempoApply(int32_t nBegin, int32_t nEnd, float fPercent)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    // The lower bound is excluded and the upper one allowed: -100 would make the divisor below
    // zero, while +100 gives a ratio of 0.5.
    if (!finite(fPercent) || fPercent <= -kMaxChangePercent || fPercent > kMaxChangePercent)
        return refuse(ErrOutOfRange);
    // +10 % plays 10 % faster: the range lasts 1 / 1.1 of its length.
    const double ratio = 1.0 / (1.0 + fPercent / 100.0);
    if (!durationFits(*sound(), ratio))
        return refuse(ErrNotEnoughMemory);
    return runRange(CmdTempo, nBegin, nEnd, ratio * 1.1,
                    [ratio, fPercent](std::vector<float>& s, int channels, int rate, const std::atomic<bool>& cancel,
                                      const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        // No change asked: the samples are left exactly as they are instead of
                        // going through the stretcher.
                        if (fPercent == 0.0f) {
                            pacer.step(1, 1);
                            return int32_t{Ok};
                        }
                        // Only the duration factor is set here and the pitch factor stays 1.
                        // PitchApply makes the same call with the roles reversed.
                        return stretchSamples(s, channels, rate, ratio, 1.0, pacer);
                    });
}

// Resampling moves length and pitch together, unlike TempoApply: +100 % halves the length and
// raises the sound by an octave.
int32_t SoundEffects::PlaybackRateApply(int32_t nBegin, int32_t nEnd, float fPercent)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    if (!finite(fPercent) || fPercent <= -kMaxChangePercent || fPercent > kMaxChangePercent)
        return refuse(ErrOutOfRange);
    // Above zero thanks to the excluded lower bound, so 1 / speed is finite.
    const double speed = 1.0 + fPercent / 100.0;
    if (!durationFits(*sound(), 1.0 / speed))
        return refuse(ErrNotEnoughMemory);
    return runRange(CmdPlaybackRate, nBegin, nEnd, 1.0 / speed,
                    [speed, fPercent](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                                      const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        if (fPercent == 0.0f) {
                            pacer.step(1, 1);
                            return int32_t{Ok};
                        }
                        return resampleSamples(s, channels, speed, pacer);
                    });
}

int32_t SoundEffects::PitchApply(int32_t nBegin, int32_t nEnd, float fSemitones)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    if (!finite(fSemitones) || std::fabs(fSemitones) > kMaxSemitones)
        return refuse(ErrOutOfRange);
    // Twelve semitones make an octave: +12 gives 2, -12 gives 0.5, +1 about 1.0595. The duration
    // factor passed on is 1, which is why there is no durationFits check here.
    const double scale = std::pow(2.0, fSemitones / 12.0);
    return runRange(CmdPitch, nBegin, nEnd, 1.1,
                    [scale, fSemitones](std::vector<float>& s, int channels, int rate, const std::atomic<bool>& cancel,
                                        const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        if (fSemitones == 0.0f) {
                            pacer.step(1, 1);
                            return int32_t{Ok};
                        }
                        return stretchSamples(s, channels, rate, 1.0, scale, pacer);
                    });
}

int32_t SoundEffects::ReverseApply(int32_t nBegin, int32_t nEnd)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    return runRange(CmdReverse, nBegin, nEnd, 1.0,
                    [](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                       const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        const int64_t frames = static_cast<int64_t>(s.size()) / channels;
                        // Each step swaps a frame with its mirror image, so half the frames
                        // suffice; going further would undo the work. Of five frames, 0 swaps with
                        // 4 and 1 with 3, and the middle one stays.
                        for (int64_t f = 0; f < frames / 2; ++f) {
                            if (f % kPaceFrames == 0 && !pacer.step(f, frames / 2))
                                return int32_t{ErrUnknown};
                            // Whole frames are swapped, not single samples, which would exchange
                            // left and right as well.
                            std::swap_ranges(s.begin() + f * channels, s.begin() + (f + 1) * channels,
                                             s.begin() + (frames - 1 - f) * channels);
                        }
                        pacer.step(1, 1);
                        return int32_t{Ok};
                    });
}

int32_t SoundEffects::NormalizationSimpleApply(int32_t nBegin, int32_t nEnd)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    return runRange(CmdNormalizationSimple, nBegin, nEnd, 1.0,
                    [](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                       const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        const float peak = peakOf(s);
                        // A silent range has no peak to bring up: it stays as it is.
                        if (peak <= 0.0f) {
                            pacer.step(1, 1);
                            return int32_t{Ok};
                        }
                        // A peak of 0.25 gives a gain of 4. A peak above full scale is brought
                        // down the same way: 2.0 gives 0.5.
                        const double gain = kFullScale / peak;
                        return scaleFrames(s, channels, 0, channels - 1, [gain](int64_t) { return gain; }, pacer);
                    });
}

int32_t SoundEffects::NormalizationAdvancedApply(int32_t nBegin,
                                                 int32_t nEnd,
                                                 float fTarget,
                                                 float fBelow,
                                                 float fAbove,
                                                 int32_t bRemoveDC)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    // A target of 0 or less would silence the range.
    if (!finite(fTarget) || fTarget <= 0.0f || !finite(fBelow) || !finite(fAbove) || (bRemoveDC != 0 && bRemoveDC != 1))
        return refuse(ErrOutOfRange);
    return runRange(
        CmdNormalizationAdvanced, nBegin, nEnd, 1.0,
        [fTarget, fBelow, fAbove, bRemoveDC](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                                             const std::function<void(int)>& progress) {
            EffectPacer pacer(cancel, progress);
            // Comes before the peak is measured, since taking out the offset changes the peak. It
            // also holds when the level then proves acceptable: the range keeps its gain but has
            // lost its offset.
            if (bRemoveDC == 1)
                removeDc(s, channels);
            // Levels in percent of full scale; only a peak outside below..above is changed.
            const float peak = peakOf(s);
            const double level = peak * 100.0;
            // Both bounds count as inside. With fBelow greater than fAbove no level can be inside,
            // so any range that is not silent is brought to the target.
            if (peak <= 0.0f || (level >= fBelow && level <= fAbove)) {
                pacer.step(1, 1);
                return int32_t{Ok};
            }
            // With a target of 90 and bounds 80 and 95, a peak of 0.85 is left alone, while one of
            // 0.5 gets 0.9 / 0.5 = 1.8.
            const double gain = fTarget / 100.0 / peak;
            return scaleFrames(s, channels, 0, channels - 1, [gain](int64_t) { return gain; }, pacer);
        });
}

int32_t SoundEffects::DcOffsetRemovalApply()
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    return runRange(CmdDcOffsetRemoval, 0, -1, 1.0,
                    [](std::vector<float>& s, int channels, int, const std::atomic<bool>& cancel,
                       const std::function<void(int)>& progress) {
                        EffectPacer pacer(cancel, progress);
                        removeDc(s, channels);
                        // removeDc does not look at the cancel flag, so this one step is where a
                        // cancel takes effect, and its answer decides the code.
                        return pacer.step(1, 1) ? int32_t{Ok} : int32_t{ErrUnknown};
                    });
}

int32_t SoundEffects::removeSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength)
{
    if (const int32_t code = readiness(*owner_.core_); code != Ok)
        return refuse(code);
    // nThreshold is an amplitude from 0 to 32767 and nMinLength a time in milliseconds.
    if (nThreshold < 0 || nMinLength <= 0)
        return refuse(ErrOutOfRange);
    // Brought to the scale of the float samples, 32767 becoming 1.0. A threshold of 0 removes
    // nothing, as no absolute value is below 0.
    const float threshold = static_cast<float>(nThreshold / kThresholdScale);
    return runRange(
        CmdRemoveSilence, nBegin, nEnd, 1.0,
        [threshold, nMinLength](std::vector<float>& s, int channels, int rate, const std::atomic<bool>& cancel,
                                const std::function<void(int)>& progress) {
            EffectPacer pacer(cancel, progress);
            const int64_t frames = static_cast<int64_t>(s.size()) / channels;
            // Widened before the multiplication: 100000 ms at 44100 Hz is 4.41 billion, too much
            // for 32 bits. 100 ms at that rate is 4410 frames.
            const int64_t minFrames = std::max<int64_t>(1, static_cast<int64_t>(nMinLength) * rate / 1000);
            // A frame is silent when every channel stays under the threshold. Runs of silent
            // frames of the minimum length or longer go; the rest is packed in place.
            int64_t write = 0;
            // First frame of the silent run in progress, or -1 outside one.
            int64_t runStart = -1;
            // Frames are kept in rising order and write never passes from, so a forward copy is
            // right even when the areas overlap, and frames still to be examined are not
            // overwritten. Equal positions are skipped because std::copy does not allow a
            // destination that starts inside its source.
            auto keep = [&](int64_t from, int64_t to) {
                if (from != write)
                    std::copy(s.begin() + from * channels, s.begin() + to * channels, s.begin() + write * channels);
                write += to - from;
            };
            for (int64_t f = 0; f < frames; ++f) {
                if (f % kPaceFrames == 0 && !pacer.step(f, frames))
                    return int32_t{ErrUnknown};
                bool silent = true;
                // Stops at the first channel that reaches the threshold: one loud channel keeps
                // the frame for all of them.
                for (int c = 0; c < channels && silent; ++c)
                    silent = std::fabs(s[static_cast<size_t>(f * channels + c)]) < threshold;
                if (silent) {
                    if (runStart < 0)
                        runStart = f;
                    continue;
                }
                // A run is judged only when sound returns. A short one is kept before frame f to
                // preserve the order; a long one is dropped whole, not cut down to the minimum.
                // With a minimum of 3, sound, 2 silent, sound, 3 silent, sound packs 8 frames into
                // 5.
                if (runStart >= 0 && f - runStart < minFrames)
                    keep(runStart, f);
                runStart = -1;
                keep(f, f + 1);
            }
            // A run that reaches the end has no following sound to settle it, so it is settled
            // here.
            if (runStart >= 0 && frames - runStart < minFrames)
                keep(runStart, frames);
            // Cuts off what remains behind the packed frames. If everything was silent for long
            // enough, write is 0 and the range comes back empty.
            s.resize(static_cast<size_t>(write * channels));
            pacer.step(1, 1);
            return int32_t{Ok};
        });
}

}  // namespace soundeditor
