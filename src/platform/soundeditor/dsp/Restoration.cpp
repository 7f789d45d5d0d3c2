#include "platform/soundeditor/dsp/Restoration.h"

#include <algorithm>
#include <cmath>

#include "platform/soundeditor/dsp/Fft.h"

namespace soundeditor::dsp {

namespace {

using Spectra = std::vector<std::vector<Complex>>;

// Short-time analysis and resynthesis: frames of window.size() samples (a multiple of 4) every
// quarter window, windowed, transformed (fftSize), handed to frame (one spectrum per channel,
// bins 0..fftSize - 1), transformed back, windowed again and overlap-added. The frames start
// before the range so that every sample is covered alike; an unchanged spectrum gives the
// samples back.
bool runFrames(std::vector<float>& samples,
               int channels,
               const std::vector<double>& window,
               size_t fftSize,
               const std::function<void(Spectra&)>& frame,
               const StepProgress& progress)
{
    const long long length = static_cast<long long>(window.size());
    const long long hop = length / 4;
    const long long frames = static_cast<long long>(samples.size()) / channels;
    const Fft fft(fftSize);
    std::vector<double> weight(static_cast<size_t>(hop), 0.0);
    for (long long i = 0; i < length; ++i)
        weight[static_cast<size_t>(i % hop)] += window[i] * window[i];
    std::vector<float> out(samples.size(), 0.0f);
    Spectra spectra(static_cast<size_t>(channels), std::vector<Complex>(fftSize));
    for (long long t = hop - length; t < frames; t += hop) {
        for (int c = 0; c < channels; ++c) {
            std::vector<Complex>& s = spectra[c];
            std::fill(s.begin(), s.end(), Complex{});
            for (long long i = std::max(0LL, -t); i < length && t + i < frames; ++i)
                s[i] = samples[(t + i) * channels + c] * window[i];
            fft.forward(s);
        }
        frame(spectra);
        for (int c = 0; c < channels; ++c) {
            std::vector<Complex>& s = spectra[c];
            fft.inverse(s);
            for (long long i = std::max(0LL, -t); i < length && t + i < frames; ++i)
                out[(t + i) * channels + c] += static_cast<float>(s[i].real() * window[i]);
        }
        if (((t / hop) & 63) == 0 && !progress(static_cast<double>(t) / static_cast<double>(frames)))
            return false;
    }
    for (long long j = 0; j < frames; ++j) {
        const double w = weight[static_cast<size_t>(j % hop)];
        for (int c = 0; c < channels; ++c)
            out[j * channels + c] = w > 1e-12 ? static_cast<float>(out[j * channels + c] / w) : 0.0f;
    }
    samples.swap(out);
    return progress(1.0);
}

// Makes the upper half of a spectrum the mirror of the lower, as the spectrum of real samples.
void mirrorSpectrum(std::vector<Complex>& s)
{
    // Written on the parts (a complex array is an array of its parts): the compiler of the
    // build (GCC 12 at -O2) vectorises the loop on complex values wrongly and leaves the upper
    // half as it was.
    const size_t n = s.size();
    double* parts = reinterpret_cast<double*>(s.data());
    for (size_t k = 1; k < n / 2; ++k) {
        parts[2 * (n - k)] = parts[2 * k];
        parts[2 * (n - k) + 1] = -parts[2 * k + 1];
    }
}

// Coefficients a[1..order] of the prediction x[i] ~ sum a[k] x[i - k] from autocorrelation r
// (Levinson-Durbin); a[0] unused.
std::vector<double> predictor(std::vector<double> r, int order)
{
    std::vector<double> a(static_cast<size_t>(order) + 1, 0.0);
    // A little white noise keeps the system solvable for pure tones and silence.
    r[0] = r[0] * (1 + 1e-9) + 1e-20;
    double error = r[0];
    std::vector<double> previous(a.size());
    for (int i = 1; i <= order; ++i) {
        double acc = r[i];
        for (int j = 1; j < i; ++j)
            acc -= a[j] * r[i - j];
        const double k = acc / error;
        previous = a;
        a[i] = k;
        for (int j = 1; j < i; ++j)
            a[j] = previous[j] - k * previous[i - j];
        error *= 1 - k * k;
        if (error <= 0)
            break;
    }
    return a;
}

// Adds the autocorrelation (lags 0..order) of x[from, to), Hann-windowed, to r.
void addAutocorrelation(const std::vector<double>& x,
                        size_t from,
                        size_t to,
                        int order,
                        std::vector<double>& r)
{
    if (to <= from)
        return;
    const std::vector<double> w = makeWindow(WindowKind::Hanning, to - from, true);
    std::vector<double> y(to - from);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = x[from + i] * (y.size() > 2 ? w[i] : 1.0);
    for (int lag = 0; lag <= order; ++lag)
        for (size_t i = static_cast<size_t>(lag); i < y.size(); ++i)
            r[lag] += y[i] * y[i - lag];
}

constexpr int kClickOrder = 16;
constexpr size_t kClickBlock = 4096;

// Rebuilds x[from, to) from the waveform on both sides.
void rebuild(std::vector<double>& x, size_t from, size_t to, bool predict)
{
    const size_t n = x.size();
    const int p = kClickOrder;
    const size_t gap = to - from;
    const bool left = from >= static_cast<size_t>(p);
    const bool right = to + static_cast<size_t>(p) <= n;
    if (predict && (left || right)) {
        const size_t context = std::min<size_t>(1024, std::max<size_t>(8 * p, 4 * gap));
        std::vector<double> r(static_cast<size_t>(p) + 1, 0.0);
        addAutocorrelation(x, from - std::min(from, context), from, p, r);
        addAutocorrelation(x, to, std::min(n, to + context), p, r);
        const std::vector<double> a = predictor(r, p);
        std::vector<double> forward(gap, 0.0);
        std::vector<double> backward(gap, 0.0);
        auto at = [&](long long i, const std::vector<double>& made) {
            return i >= static_cast<long long>(from) && i < static_cast<long long>(to) ? made[i - from]
                                                                                       : x[i];
        };
        if (left)
            for (size_t i = 0; i < gap; ++i) {
                double v = 0;
                for (int k = 1; k <= p; ++k)
                    v += a[k] * at(static_cast<long long>(from + i) - k, forward);
                forward[i] = v;
            }
        if (right)
            for (size_t i = gap; i-- > 0;) {
                double v = 0;
                for (int k = 1; k <= p; ++k)
                    v += a[k] * at(static_cast<long long>(from + i) + k, backward);
                backward[i] = v;
            }
        for (size_t i = 0; i < gap; ++i) {
            const double w = static_cast<double>(i + 1) / static_cast<double>(gap + 1);
            x[from + i] = !right ? forward[i] : !left ? backward[i] : (1 - w) * forward[i] + w * backward[i];
        }
        return;
    }
    const double before = from > 0 ? x[from - 1] : to < n ? x[to] : 0.0;
    const double after = to < n ? x[to] : before;
    for (size_t i = 0; i < gap; ++i) {
        const double w = static_cast<double>(i + 1) / static_cast<double>(gap + 1);
        x[from + i] = (1 - w) * before + w * after;
    }
}

}  // namespace

bool runDeClick(std::vector<float>& samples,
                int channels,
                int rate,
                const DeClickSettings& settings,
                const StepProgress& progress)
{
    const size_t n = samples.size() / static_cast<size_t>(channels);
    if (settings.sensitivity <= 0 || n <= 2 * kClickOrder)
        return progress(1.0);
    // A click stands this many deviations of the prediction error out of it: 6 at the highest
    // sensitivity, about 36 at the lowest.
    const double threshold = 6.0 + 0.3 * (100 - settings.sensitivity);
    const size_t mergeGap =
        std::max<size_t>(3, static_cast<size_t>(settings.grouping / 100.0 * 0.010 * rate));
    const size_t longest = static_cast<size_t>(0.050 * rate);
    const size_t margin = 1;
    const int p = kClickOrder;
    std::vector<double> x(n);
    std::vector<double> errors;
    for (int c = 0; c < channels; ++c) {
        for (size_t i = 0; i < n; ++i)
            x[i] = samples[i * channels + c];
        // A sample is a click when neither the samples before it nor those after it predict it:
        // a click spoils the prediction of its followers too, but only forwards.
        std::vector<size_t> clicks;
        for (size_t b = 0; b < n; b += kClickBlock) {
            const size_t end = std::min(n, b + kClickBlock);
            std::vector<double> r(static_cast<size_t>(p) + 1, 0.0);
            addAutocorrelation(x, b >= kClickBlock / 2 ? b - kClickBlock / 2 : 0,
                               std::min(n, end + kClickBlock / 2), p, r);
            const std::vector<double> a = predictor(r, p);
            const size_t from = std::max<size_t>(b, static_cast<size_t>(p));
            const size_t to = std::min(end, n - static_cast<size_t>(p));
            if (from >= to)
                continue;
            errors.assign(to - from, 0.0);
            std::vector<double> backwardErrors(to - from, 0.0);
            for (size_t i = from; i < to; ++i) {
                double f = x[i];
                double g = x[i];
                for (int k = 1; k <= p; ++k) {
                    f -= a[k] * x[i - k];
                    g -= a[k] * x[i + k];
                }
                errors[i - from] = std::fabs(f);
                backwardErrors[i - from] = std::fabs(g);
            }
            std::vector<double> sorted = errors;
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const double deviation = sorted[sorted.size() / 2] / 0.6745;
            const double limit = std::max(threshold * deviation, 1e-4);
            for (size_t i = from; i < to; ++i)
                if (errors[i - from] > limit && backwardErrors[i - from] > limit)
                    clicks.push_back(i);
            if (!progress((c + 0.5 * static_cast<double>(end) / static_cast<double>(n)) / channels))
                return false;
        }
        // Clicks close together become one stretch to rebuild; a stretch longer than a click
        // can be is a sound of its own and stays.
        for (size_t k = 0; k < clicks.size();) {
            size_t last = k;
            while (last + 1 < clicks.size() && clicks[last + 1] - clicks[last] <= mergeGap)
                ++last;
            const size_t from = clicks[k] >= margin ? clicks[k] - margin : 0;
            const size_t to = std::min(n, clicks[last] + 1 + margin);
            if (to - from <= longest)
                rebuild(x, from, to, settings.recoverPitch);
            k = last + 1;
            if (!progress((c + 0.5 + 0.5 * static_cast<double>(k) / static_cast<double>(clicks.size())) /
                          channels))
                return false;
        }
        for (size_t i = 0; i < n; ++i)
            samples[i * channels + c] = static_cast<float>(x[i]);
    }
    return progress(1.0);
}

bool runDeNoise(std::vector<float>& samples,
                int channels,
                int rate,
                const std::vector<float>& noise,
                const DeNoiseSettings& settings,
                const StepProgress& progress)
{
    const size_t length = std::max<size_t>(32, settings.windowSize / 4 * 4);
    const size_t hop = length / 4;
    const size_t size = powerOfTwoAtLeast(length);
    const size_t bins = size / 2 + 1;
    const std::vector<double> window = makeWindow(settings.window, length, false);
    const Fft fft(size);

    // The noise profile: the mean power of each bin over the frames of the learning stretch.
    std::vector<std::vector<double>> profile(static_cast<size_t>(channels), std::vector<double>(bins, 0.0));
    const size_t noiseFrames = noise.size() / static_cast<size_t>(channels);
    std::vector<Complex> s(size);
    // The learning takes the first tenth of the progress.
    constexpr double kLearning = 0.1;
    for (int c = 0; c < channels; ++c) {
        int count = 0;
        for (size_t t = 0; t == 0 || t + length <= noiseFrames; t += hop) {
            std::fill(s.begin(), s.end(), Complex{});
            for (size_t i = 0; i < length && t + i < noiseFrames; ++i)
                s[i] = noise[(t + i) * channels + c] * window[i];
            fft.forward(s);
            for (size_t k = 0; k < bins; ++k)
                profile[c][k] += std::norm(s[k]);
            ++count;
            if ((count & 63) == 0 &&
                !progress(kLearning * (c + static_cast<double>(t) / static_cast<double>(noiseFrames)) /
                          channels))
                return false;
        }
        for (double& v : profile[c])
            v /= count;
    }

    // A bin stays open when its power, averaged with its neighbours, stands this far above the
    // noise's (6 dB); otherwise it falls to the noise gain.
    constexpr double kOpen = 4.0;
    const double floorDb = std::clamp(settings.noiseGainDb, -100.0, 0.0);
    const double floor = std::pow(10.0, floorDb / 20.0);
    const size_t halfWidth = std::min(
        bins - 1,
        static_cast<size_t>(std::lround(std::max(0.0, settings.smoothingHz) / 2.0 / (rate / double(size)))));
    // Gains open at once and close over the attack/decay time: from 0 dB down to the noise gain,
    // by the same number of dB each frame.
    const double hopSeconds = static_cast<double>(hop) / rate;
    const double closing =
        settings.attackDecaySec > 0 ? std::pow(floor, hopSeconds / settings.attackDecaySec) : 0.0;
    std::vector<std::vector<double>> held(static_cast<size_t>(channels), std::vector<double>(bins, floor));
    std::vector<double> sumSignal(bins + 1);
    std::vector<double> sumNoise(bins + 1);
    auto frame = [&](Spectra& spectra) {
        for (int c = 0; c < channels; ++c) {
            std::vector<Complex>& x = spectra[c];
            for (size_t k = 0; k < bins; ++k) {
                sumSignal[k + 1] = sumSignal[k] + std::norm(x[k]);
                sumNoise[k + 1] = sumNoise[k] + profile[c][k];
            }
            for (size_t k = 0; k < bins; ++k) {
                const size_t lo = k >= halfWidth ? k - halfWidth : 0;
                const size_t hi = std::min(bins, k + halfWidth + 1);
                const double signal = sumSignal[hi] - sumSignal[lo];
                const double noisePower = sumNoise[hi] - sumNoise[lo];
                double gain = 1;
                if (noisePower > 0)
                    gain = signal > kOpen * noisePower ? std::sqrt(1 - kOpen * noisePower / signal) : 0.0;
                gain = std::max({gain, floor, held[c][k] * closing});
                held[c][k] = gain;
                x[k] *= gain;
            }
            mirrorSpectrum(x);
        }
    };
    return runFrames(samples, channels, window, size, frame,
                     [&progress](double f) { return progress(kLearning + (1 - kLearning) * f); });
}

bool runCentreRemoval(std::vector<float>& samples,
                      int rate,
                      const CentreSettings& settings,
                      const StepProgress& progress)
{
    const size_t size = rate > 48000 ? 4096 : 2048;
    const std::vector<double> window = makeWindow(WindowKind::Hanning, size, false);
    const double binHz = static_cast<double>(rate) / static_cast<double>(size);
    auto frame = [&](Spectra& spectra) {
        std::vector<Complex>& left = spectra[0];
        std::vector<Complex>& right = spectra[1];
        for (size_t k = 0; k <= size / 2; ++k) {
            if (static_cast<double>(k) * binHz <= settings.cutoffHz)
                continue;
            // How much of the bin is the same on both sides: 1 for a centred sound, 0 for a
            // sound on one side only or in opposite phase.
            const Complex mid = (left[k] + right[k]) * 0.5;
            const Complex side = (left[k] - right[k]) * 0.5;
            const double m = std::norm(mid);
            const double d = std::norm(side);
            const double centred = m + d > 0 ? std::clamp((m - d) / (m + d), 0.0, 1.0) : 0.0;
            const Complex removed = mid * (centred * settings.attenuation);
            left[k] -= removed;
            right[k] -= removed;
        }
        mirrorSpectrum(left);
        mirrorSpectrum(right);
    };
    if (!runFrames(samples, 2, window, size, frame, progress))
        return false;
    if (settings.gain != 1.0)
        for (float& v : samples)
            v = static_cast<float>(v * settings.gain);
    return true;
}

}  // namespace soundeditor::dsp
