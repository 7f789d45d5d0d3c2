#include "platform/soundeditor/TimeStretch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <rubberband/RubberBandStretcher.h>

#include "platform/soundeditor/ActiveSoundEditor.h"

namespace soundeditor {

namespace {

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

EffectPacer::EffectPacer(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)
    : cancel_(cancel), progress_(progress), lastMs_(nowMs())
{
}

bool EffectPacer::step(int64_t done, int64_t total, int from, int to)
{
    if (cancel_.load())
        return false;
    const double share = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
    const int percent = from + static_cast<int>((to - from) * share);
    const int64_t now = nowMs();
    if (percent != last_ || now - lastMs_ >= 80) {
        last_ = percent;
        lastMs_ = now;
        if (progress_)
            progress_(percent);
    }
    return true;
}

// --- Rubber Band, in segments ----------------------------------------------------------------------
//
// The offline engine runs on one core. A long sound is cut into segments that run side by side,
// each with a second of the sound on either side so that its engine has settled at the joins. Two
// engines do not agree on the phase of what they make, so a plain cross-fade would cancel a tone
// at the join: each segment is shifted by up to 5 ms to where its waveform best matches the one
// before it, then the two are cross-faded over 20 ms. The shift of the last segment makes the
// result at most 5 ms shorter or longer than the exact ratio.

namespace {

constexpr int64_t kBlockFrames = 16384;

struct Segment {
    int64_t inFrom = 0;   // first input frame given to the engine
    int64_t inTo = 0;     // end of the input given to the engine
    int64_t outStart = 0; // output frame (of the whole result) of the engine's first frame
    int64_t shift = 0;    // frames of the engine's output skipped (negative: repeated) at the join
    std::vector<float> out;
    int32_t code = Ok;
};

void runSegment(const float* input,
                int channels,
                int rate,
                double timeRatio,
                double pitchScale,
                Segment& seg,
                std::atomic<int64_t>& work,
                const std::atomic<bool>& cancel)
{
    try {
        using RB = RubberBand::RubberBandStretcher;
        const RB::Options options = RB::OptionProcessOffline | RB::OptionEngineFaster | RB::OptionThreadingNever |
                                    RB::OptionTransientsCrisp | RB::OptionPhaseLaminar | RB::OptionWindowStandard |
                                    RB::OptionPitchHighQuality;
        RB engine(static_cast<size_t>(rate), static_cast<size_t>(channels), options, timeRatio, pitchScale);
        const int64_t frames = seg.inTo - seg.inFrom;
        engine.setExpectedInputDuration(static_cast<size_t>(frames));
        engine.setMaxProcessSize(static_cast<size_t>(kBlockFrames));

        std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(kBlockFrames));
        std::vector<float*> planePtr(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            planePtr[static_cast<size_t>(c)] = planes[static_cast<size_t>(c)].data();
        auto load = [&](int64_t at, int64_t n) {
            const float* from = input + (seg.inFrom + at) * channels;
            for (int64_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    planes[static_cast<size_t>(c)][static_cast<size_t>(f)] = from[f * channels + c];
        };
        seg.out.reserve(static_cast<size_t>(static_cast<double>(frames) * timeRatio * 1.01 + 64) *
                        static_cast<size_t>(channels));
        auto drain = [&]() -> int {
            int available = 0;
            while ((available = engine.available()) > 0) {
                const size_t n = engine.retrieve(planePtr.data(),
                                                 static_cast<size_t>(std::min<int64_t>(available, kBlockFrames)));
                for (size_t f = 0; f < n; ++f)
                    for (int c = 0; c < channels; ++c)
                        seg.out.push_back(planes[static_cast<size_t>(c)][f]);
            }
            return available;
        };

        for (int64_t at = 0; at < frames; at += kBlockFrames) {
            if (cancel.load()) {
                seg.code = ErrUnknown;
                return;
            }
            const int64_t n = std::min(kBlockFrames, frames - at);
            load(at, n);
            engine.study(planePtr.data(), static_cast<size_t>(n), at + n >= frames);
            work += n;
        }
        for (int64_t at = 0; at < frames; at += kBlockFrames) {
            if (cancel.load()) {
                seg.code = ErrUnknown;
                return;
            }
            const int64_t n = std::min(kBlockFrames, frames - at);
            load(at, n);
            engine.process(planePtr.data(), static_cast<size_t>(n), at + n >= frames);
            drain();
            work += n;
        }
        // What the engine still holds after the last block.
        while (drain() == 0) {
            if (cancel.load()) {
                seg.code = ErrUnknown;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const std::bad_alloc&) {
        seg.code = ErrNotEnoughMemory;
    } catch (...) {
        seg.code = ErrUnknown;
    }
}

// Sample of channel c of the segment at output frame t of the whole result (0 outside it).
inline float sampleAt(const Segment& seg, int channels, int64_t t, int c)
{
    const int64_t i = t - seg.outStart + seg.shift;
    if (i < 0 || i >= static_cast<int64_t>(seg.out.size()) / channels)
        return 0.0f;
    return seg.out[static_cast<size_t>(i * channels + c)];
}

// The shift of next (within +-maxShift) whose waveform around output frame join best matches the
// one of prev; 0 over silence.
int64_t bestShift(const Segment& prev, const Segment& next, int channels, int64_t join, int64_t window, int64_t maxShift)
{
    std::vector<double> a(static_cast<size_t>(window));
    double energyA = 0.0;
    for (int64_t k = 0; k < window; ++k) {
        double v = 0.0;
        for (int c = 0; c < channels; ++c)
            v += sampleAt(prev, channels, join - window / 2 + k, c);
        a[static_cast<size_t>(k)] = v;
        energyA += v * v;
    }
    if (energyA < 1e-12)
        return 0;
    int64_t best = 0;
    double bestScore = -2.0;
    const int64_t base = join - window / 2 - next.outStart;
    for (int64_t s = -maxShift; s <= maxShift; ++s) {
        double dot = 0.0;
        double energyB = 0.0;
        for (int64_t k = 0; k < window; ++k) {
            const int64_t i = base + k + s;
            double v = 0.0;
            if (i >= 0 && i < static_cast<int64_t>(next.out.size()) / channels)
                for (int c = 0; c < channels; ++c)
                    v += next.out[static_cast<size_t>(i * channels + c)];
            dot += a[static_cast<size_t>(k)] * v;
            energyB += v * v;
        }
        const double score = energyB > 0.0 ? dot / std::sqrt(energyA * energyB) : -1.0;
        if (score > bestScore + 1e-9 || (std::fabs(score - bestScore) <= 1e-9 && std::llabs(s) < std::llabs(best))) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

}  // namespace

int32_t stretchSamples(std::vector<float>& samples,
                       int channels,
                       int rate,
                       double timeRatio,
                       double pitchScale,
                       EffectPacer& pacer)
{
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    if (frames == 0)
        return Ok;
    const int64_t minSegment = static_cast<int64_t>(rate) * 10;
    const int64_t cores = std::clamp<int64_t>(std::thread::hardware_concurrency(), 1, 8);
    const int64_t count = std::clamp<int64_t>(frames / minSegment, 1, cores);
    const int64_t pad = rate;

    std::vector<Segment> segments(static_cast<size_t>(count));
    int64_t totalWork = 0;
    for (int64_t i = 0; i < count; ++i) {
        Segment& seg = segments[static_cast<size_t>(i)];
        const int64_t from = frames * i / count;
        const int64_t to = frames * (i + 1) / count;
        seg.inFrom = i == 0 ? 0 : std::max<int64_t>(0, from - pad);
        seg.inTo = i == count - 1 ? frames : std::min(frames, to + pad);
        seg.outStart = std::llround(static_cast<double>(seg.inFrom) * timeRatio);
        totalWork += 2 * (seg.inTo - seg.inFrom);
    }

    std::atomic<int64_t> work{0};
    std::atomic<bool> stop{false};
    // The engines stop on the edit's cancel and on a sibling's failure.
    std::atomic<int> running{static_cast<int>(count)};
    auto task = [&](Segment& seg) {
        runSegment(samples.data(), channels, rate, timeRatio, pitchScale, seg, work, stop);
        if (seg.code != Ok)
            stop = true;
        --running;
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < segments.size(); ++i) {
        try {
            threads.emplace_back(task, std::ref(segments[i]));
        } catch (const std::system_error&) {
            task(segments[i]);
        }
    }
    // The first segment runs here too; the other threads are watched for progress meanwhile by
    // a short helper, so that the progress keeps coming while this thread is busy.
    std::thread watcher([&] {
        while (running.load() > 0) {
            if (!pacer.step(work.load(), totalWork, 0, 95))
                stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    task(segments[0]);
    for (std::thread& t : threads)
        t.join();
    watcher.join();
    if (pacer.cancelled())
        return ErrUnknown;
    for (const Segment& seg : segments)
        if (seg.code != Ok)
            return seg.code;

    if (count == 1) {
        samples.swap(segments[0].out);
        pacer.step(1, 1);
        return Ok;
    }

    // Joins: each at the output frame of its segment's first own input frame.
    const int64_t fade = std::max<int64_t>(1, rate / 50);
    const int64_t maxShift = rate / 200;
    std::vector<int64_t> joins(static_cast<size_t>(count), 0);
    for (int64_t i = 1; i < count; ++i) {
        joins[static_cast<size_t>(i)] = std::llround(static_cast<double>(frames * i / count) * timeRatio);
        Segment& seg = segments[static_cast<size_t>(i)];
        seg.shift = bestShift(segments[static_cast<size_t>(i - 1)], seg, channels, joins[static_cast<size_t>(i)],
                              fade + 2 * maxShift, maxShift);
    }
    const int64_t resultFrames =
        std::max<int64_t>(1, std::llround(static_cast<double>(frames) * timeRatio) - segments.back().shift);
    std::vector<float> result(static_cast<size_t>(resultFrames * channels));
    size_t current = 0;
    for (int64_t t = 0; t < resultFrames; ++t) {
        while (current + 1 < segments.size() && t >= joins[current + 1] + fade / 2)
            ++current;
        float* frame = result.data() + t * channels;
        const int64_t fadeFrom = current + 1 < segments.size() ? joins[current + 1] - fade / 2 : resultFrames;
        if (t < fadeFrom) {
            for (int c = 0; c < channels; ++c)
                frame[c] = sampleAt(segments[current], channels, t, c);
        } else {
            const float w = static_cast<float>(static_cast<double>(t - fadeFrom) + 0.5) / static_cast<float>(fade);
            for (int c = 0; c < channels; ++c)
                frame[c] = (1.0f - w) * sampleAt(segments[current], channels, t, c) +
                           w * sampleAt(segments[current + 1], channels, t, c);
        }
        if ((t & 0xFFFF) == 0 && !pacer.step(t, resultFrames, 95, 100))
            return ErrUnknown;
    }
    samples.swap(result);
    pacer.step(1, 1);
    return Ok;
}

// --- Playback rate -----------------------------------------------------------------------------------

namespace {

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

}  // namespace

int32_t resampleSamples(std::vector<float>& samples, int channels, double speed, EffectPacer& pacer)
{
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    if (frames == 0)
        return Ok;
    const int64_t outFrames = std::max<int64_t>(1, std::llround(static_cast<double>(frames) / speed));
    const double step = static_cast<double>(frames) / static_cast<double>(outFrames);
    // A Kaiser-windowed sinc, its band cut at the lower of the two Nyquist frequencies so that
    // a faster playback folds nothing back; 16 zero crossings either side.
    const double cutoff = std::min(1.0, 1.0 / step);
    constexpr int kZeros = 16;
    constexpr int kResolution = 512;
    constexpr double kBeta = 8.6;
    const double half = kZeros / cutoff;
    const int64_t reach = static_cast<int64_t>(std::ceil(half));
    std::vector<float> table(static_cast<size_t>(reach * kResolution + 2), 0.0f);
    const double windowNorm = besselI0(kBeta);
    for (size_t i = 0; i < table.size(); ++i) {
        const double t = static_cast<double>(i) / kResolution;
        if (t >= half)
            break;
        const double x = M_PI * cutoff * t;
        const double sinc = t == 0.0 ? 1.0 : std::sin(x) / x;
        const double r = t / half;
        table[i] = static_cast<float>(cutoff * sinc * besselI0(kBeta * std::sqrt(1.0 - r * r)) / windowNorm);
    }

    std::vector<float> out(static_cast<size_t>(outFrames * channels));
    std::vector<double> acc(static_cast<size_t>(channels));
    for (int64_t j = 0; j < outFrames; ++j) {
        if ((j & 0x1FFF) == 0 && !pacer.step(j, outFrames))
            return ErrUnknown;
        // The centre of output frame j, in input frames.
        const double x = (static_cast<double>(j) + 0.5) * step - 0.5;
        const int64_t base = static_cast<int64_t>(std::floor(x));
        std::fill(acc.begin(), acc.end(), 0.0);
        double weights = 0.0;
        for (int64_t k = base - reach + 1; k <= base + reach; ++k) {
            const double pos = std::fabs(x - static_cast<double>(k)) * kResolution;
            const int64_t i = static_cast<int64_t>(pos);
            if (i + 1 >= static_cast<int64_t>(table.size()))
                continue;
            const double frac = pos - static_cast<double>(i);
            const double w = table[static_cast<size_t>(i)] +
                             (table[static_cast<size_t>(i + 1)] - table[static_cast<size_t>(i)]) * frac;
            // Beyond the range's ends its edge samples continue.
            const int64_t at = std::clamp<int64_t>(k, 0, frames - 1);
            const float* in = samples.data() + at * channels;
            for (int c = 0; c < channels; ++c)
                acc[static_cast<size_t>(c)] += w * in[c];
            weights += w;
        }
        float* o = out.data() + j * channels;
        for (int c = 0; c < channels; ++c)
            o[c] = static_cast<float>(weights != 0.0 ? acc[static_cast<size_t>(c)] / weights : 0.0);
    }
    samples.swap(out);
    pacer.step(1, 1);
    return Ok;
}

}  // namespace soundeditor
