/*
 * Designs filters and runs them over interleaved float samples. A recursive design maps the poles
 * of an analog prototype into first- and second-order sections, and runIir steps the samples
 * through them with fresh state for each channel and chain. A linear-phase design gives an
 * odd-length kernel, either a windowed sinc or an equaliser curve turned into an impulse response
 * through Fft, and runFir applies it by block convolution. The kernel designs share makeWindow.
 * Both runs extend the range by its mirror image, report progress as they go and return false once
 * the callback does.
 */
#include "platform/soundeditor/dsp/Filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/soundeditor/dsp/Fft.h"

namespace soundeditor::dsp {

namespace {

constexpr double kPi = std::numbers::pi;
// The Kaiser window's shape: sidelobes near -80 dB, a transition about 5 / length wide.
constexpr double kKaiserBeta = 8.0;
// Frames run per progress report.
constexpr size_t kFramesPerReport = 8192;
// The equaliser's kernel lasts this many periods of its lowest band, within a longest length.
constexpr double kEqualizerBlurFraction = 40;
// Bands below 40 Hz reach this limit: 40 periods of 31 Hz would last 1.29 s.
constexpr double kEqualizerLongestSeconds = 1;
// FFmpeg's double transforms are fast up to 2^17 points and fall back to a plain DFT beyond: the
// design (four times the kernel) and the run (twice) stay within that.
constexpr size_t kEqualizerMostTaps = (1 << 15) - 1;

// Sums the power series of I0, deriving each term from the one before by the factor (x / 2k)^2.
// For x = 8 the terms grow until k = 4 and then shrink quickly; the loop ends once a term is too
// small to change the sum.
double besselI0(double x)
{
    double sum = 1;
    double term = 1;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Poles of the analog Bessel low pass of order n, -3 dB at 1 rad/s: the roots of the reverse
// Bessel polynomial (found by simultaneous iteration), scaled to that cut-off.
std::vector<Complex> besselPoles(int n)
{
    auto factorial = [](int k) {
        double f = 1;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    // Coefficients by rising power of s. For n = 2 they are 3, 3, 1, that is s^2 + 3s + 3. The
    // leading one, a[n], is 1 for any order.
    std::vector<double> a(static_cast<size_t>(n) + 1);
    for (int k = 0; k <= n; ++k)
        a[k] = factorial(2 * n - k) / (std::pow(2.0, n - k) * factorial(k) * factorial(n - k));
    auto poly = [&](Complex s) {
        Complex v = 0;
        for (int k = n; k >= 0; --k)
            v = v * s + a[k];
        return v;
    };
    // The starting points must differ from each other, or the product of differences below would
    // be zero. Powers of one complex number off both axes give such points without symmetry about
    // the real axis.
    std::vector<Complex> roots(n);
    for (int i = 0; i < n; ++i)
        roots[i] = std::pow(Complex(0.4, 0.9), i);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        double change = 0;
        // Each root is corrected by the polynomial's value there over the product of its distances
        // to the other estimates. Roots already moved in this round are used at once.
        for (int i = 0; i < n; ++i) {
            Complex den = a[n];
            for (int j = 0; j < n; ++j)
                if (j != i)
                    den *= roots[i] - roots[j];
            const Complex step = poly(roots[i]) / den;
            roots[i] -= step;
            change = std::max(change, std::abs(step));
        }
        if (change < 1e-14)
            break;
    }
    // The -3 dB frequency of this polynomial, by bisection on the falling magnitude.
    auto halfPower = [&](double w) { return std::norm(a[0] / poly(Complex(0, w))) - 0.5; };
    // The gain is 1 at 0 rad/s and falls with frequency, so low stays on the side above half power
    // and high on the other. The geometric mean halves the bracket on a log scale, which suits a
    // range of five decades.
    double low = 1e-3;
    double high = 100;
    for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(low * high);
        (halfPower(mid) > 0 ? low : high) = mid;
    }
    for (Complex& r : roots)
        r /= low;
    return roots;
}

// Poles evenly spaced on the left half of the unit circle, which already puts -3 dB at 1 rad/s.
// For n = 2 the angles are 135 and 225 degrees, giving -0.707 +/- 0.707i. For odd n the middle
// pole is real except for a rounding residue in its imaginary part.
std::vector<Complex> butterworthPoles(int n)
{
    std::vector<Complex> poles;
    for (int k = 0; k < n; ++k)
        poles.push_back(std::polar(1.0, kPi * (2.0 * k + n + 1) / (2.0 * n)));
    return poles;
}

// The running memory of one chain on one channel, two delay values per section. It keeps a
// reference to the chain, so the chain must outlive it.
struct ChainState {
    explicit ChainState(const BiquadChain& c) : chain(c), s1(c.size(), 0.0), s2(c.size(), 0.0) {}
    double step(double x)
    {
        for (size_t i = 0; i < chain.size(); ++i) {
            const Biquad& q = chain[i];
            const double y = q.b0 * x + s1[i];
            // s1 takes the s2 left by the previous sample, so it has to be updated before s2 is
            // overwritten.
            s1[i] = q.b1 * x - q.a1 * y + s2[i];
            s2[i] = q.b2 * x - q.a2 * y;
            x = y;
        }
        return x;
    }
    const BiquadChain& chain;
    std::vector<double> s1;
    std::vector<double> s2;
};

}  // namespace

std::vector<double> makeWindow(WindowKind kind, size_t length, bool symmetric)
{
    std::vector<double> w(length, 1.0);
    if (length < 2)
        return w;
    // A symmetric window of 5 samples x at 0, 0.25, 0.5, 0.75, 1, so both ends match. A periodic
    // one of 4 stops at 0.75, because the next frame's first value would stand at 1.
    const double span = static_cast<double>(symmetric ? length - 1 : length);
    for (size_t n = 0; n < length; ++n) {
        const double x = static_cast<double>(n) / span;
        const double c1 = std::cos(2 * kPi * x);
        const double c2 = std::cos(4 * kPi * x);
        const double c3 = std::cos(6 * kPi * x);
        const double centred = 2 * x - 1;
        switch (kind) {
            case WindowKind::Rectangular:
                w[n] = 1;
                break;
            case WindowKind::Bartlett:
                w[n] = 1 - std::fabs(centred);
                break;
            case WindowKind::Blackman:
                w[n] = 0.42 - 0.5 * c1 + 0.08 * c2;
                break;
            case WindowKind::Gaussian:
                w[n] = std::exp(-0.5 * (centred / 0.4) * (centred / 0.4));
                break;
            case WindowKind::Hamming:
                w[n] = 0.54 - 0.46 * c1;
                break;
            case WindowKind::Hanning:
                w[n] = 0.5 - 0.5 * c1;
                break;
            case WindowKind::Harris:
                w[n] = 0.35875 - 0.48829 * c1 + 0.14128 * c2 - 0.01168 * c3;
                break;
            case WindowKind::Welch:
                w[n] = 1 - centred * centred;
                break;
            case WindowKind::Kaiser:
                w[n] = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - centred * centred))) /
                       besselI0(kKaiserBeta);
                break;
        }
        // Rounding can leave a value that should be zero slightly negative, as at the ends of the
        // Blackman window, where 0.42 - 0.5 + 0.08 is formed.
        w[n] = std::max(0.0, w[n]);
    }
    return w;
}

// Scales each prototype pole to the cut-off, moves it to the z plane by the bilinear transform and
// builds one section per conjugate pair or real pole. Order 5 thus gives three sections, two of
// second order and one of first.
BiquadChain designIir(IirFamily family, int order, bool highPass, double frequency, double rate)
{
    const std::vector<Complex> prototype =
        family == IirFamily::Bessel ? besselPoles(order) : butterworthPoles(order);
    const double fs2 = 2 * rate;
    const double cutoff = fs2 * std::tan(kPi * frequency / rate);  // pre-warped
    BiquadChain chain;
    for (const Complex& p : prototype) {
        // The tolerance keeps a real pole with a tiny imaginary residue out of both pair tests, so
        // it ends up in the first-order branch.
        if (p.imag() < -1e-12)
            continue;  // the conjugate of a pole taken with its partner
        // A high pass inverts the pole, which flips the sign of its imaginary part. That does no
        // harm to a pair, since the section uses just the real part and squared magnitude of z,
        // the same for both partners.
        const Complex analog = highPass ? cutoff / p : p * cutoff;
        const Complex z = (fs2 + analog) / (fs2 - analog);
        Biquad q;
        if (p.imag() > 1e-12) {
            q.a1 = -2 * z.real();
            q.a2 = std::norm(z);
            // The zeros lie at z = -1 for a low pass and at z = 1 for a high pass. k sets each
            // section's gain to 1 at the far end of its pass band: at 0 Hz, where the numerator
            // sums to 4k, or at rate / 2 for the high pass.
            const double k = highPass ? (1 - q.a1 + q.a2) / 4 : (1 + q.a1 + q.a2) / 4;
            q.b0 = k;
            q.b1 = highPass ? -2 * k : 2 * k;
            q.b2 = k;
        } else {
            // A real pole needs one delay, so b2 and a2 keep their default 0.
            q.a1 = -z.real();
            const double k = highPass ? (1 - q.a1) / 2 : (1 + q.a1) / 2;
            q.b0 = k;
            q.b1 = highPass ? -k : k;
        }
        chain.push_back(q);
    }
    return chain;
}

namespace {

std::vector<EqualizerPoint> sortedBands(const std::vector<EqualizerPoint>& bands)
{
    std::vector<EqualizerPoint> sorted = bands;
    std::sort(sorted.begin(), sorted.end(),
              [](const EqualizerPoint& a, const EqualizerPoint& b) { return a.frequency < b.frequency; });
    return sorted;
}

// The curve over bands sorted by frequency.
double curveOfSorted(const std::vector<EqualizerPoint>& bands, double frequency)
{
    // The logarithms below need a positive frequency. Through this return the 0 Hz bin of
    // designEqualizer gets 0 dB.
    if (bands.empty() || frequency <= 0)
        return 0;
    // From 0 at t = 0 to 1 at t = 1, flat at both ends.
    auto ease = [](double t) { return (1 - std::cos(kPi * std::clamp(t, 0.0, 1.0))) / 2; };
    const EqualizerPoint& lowest = bands.front();
    const EqualizerPoint& highest = bands.back();
    // With a lowest band at 100 Hz, 6 dB and one octave wide, 70.7 Hz is half an octave down and
    // gets 3 dB, and from 50 Hz downwards the gain is 0 dB.
    if (frequency <= lowest.frequency)
        return lowest.gainDb * (1 - ease(std::log2(lowest.frequency / frequency) / lowest.bandwidthOctaves));
    if (frequency >= highest.frequency)
        return highest.gainDb *
               (1 - ease(std::log2(frequency / highest.frequency) / highest.bandwidthOctaves));
    size_t i = 1;
    // The highest band lies above frequency here, so the search ends within the vector, on the
    // first band at or above frequency.
    while (bands[i].frequency < frequency)
        ++i;
    const EqualizerPoint& below = bands[i - 1];
    const EqualizerPoint& above = bands[i];
    const double span = std::log2(above.frequency / below.frequency);
    const double t = span > 0 ? std::log2(frequency / below.frequency) / span : 1;
    return below.gainDb + (above.gainDb - below.gainDb) * ease(t);
}

}  // namespace

double equalizerCurveDb(const std::vector<EqualizerPoint>& bands, double frequency)
{
    return curveOfSorted(sortedBands(bands), frequency);
}

std::vector<double> designEqualizer(const std::vector<EqualizerPoint>& bands, double rate)
{
    const std::vector<EqualizerPoint> sorted = sortedBands(bands);
    // An empty list passes this test too, so front() below has a band to return.
    if (std::all_of(sorted.begin(), sorted.end(), [](const EqualizerPoint& b) { return b.gainDb == 0; }))
        return {1.0};
    // The window blurs the curve by about 3 / length Hz on each side: the kernel is long enough
    // for that to stay a small part of the lowest band's slopes.
    const double lowest = std::max(1.0, sorted.front().frequency);
    const double seconds = std::clamp(kEqualizerBlurFraction / lowest, 0.02, kEqualizerLongestSeconds);
    // Setting the lowest bit makes the count odd and cannot exceed the cap, which is odd itself. A
    // lowest band of 100 Hz at 44100 Hz gives 0.4 s, 17640 frames, hence 17641 taps and a
    // transform of 131072 points.
    const size_t taps = std::min(static_cast<size_t>(std::lround(seconds * rate)), kEqualizerMostTaps) | 1;
    const Fft fft(powerOfTwoAtLeast(4 * taps));
    const size_t size = fft.size();
    std::vector<Complex> response(size);
    for (size_t k = 0; k <= size / 2; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(size);
        const double gain = std::pow(10.0, curveOfSorted(sorted, f) / 20.0);
        response[k] = gain;
        // The upper half mirrors the lower, which makes the impulse response real and symmetric
        // about index 0. Bins 0 and size / 2 have no partner.
        if (k > 0 && k < size / 2)
            response[size - k] = gain;
    }
    fft.inverse(response);
    const std::vector<double> w = makeWindow(WindowKind::Blackman, taps, true);
    std::vector<double> kernel(taps);
    const size_t middle = taps / 2;
    // The response is centred on index 0 with its left half wrapped to the end of the array; this
    // turns it so that the peak lands on the middle tap. With 5 taps and size 32, the indices read
    // are 30, 31, 0, 1, 2.
    for (size_t n = 0; n < taps; ++n)
        kernel[n] = response[(n + size - middle) % size].real() * w[n];
    return kernel;
}

std::vector<double> designFir(WindowKind window,
                              FilterType type,
                              double frequency1,
                              double frequency2,
                              double rate,
                              size_t taps,
                              double gain)
{
    // An even count grows by one, so 100 gives 101 taps. The high pass and band stop below need a
    // tap exactly in the middle.
    taps |= 1;
    const std::vector<double> w = makeWindow(window, taps, true);
    const double middle = static_cast<double>(taps / 2);
    // A low pass at f, its sum (the gain at 0 Hz) made 1.
    auto lowPass = [&](double f) {
        std::vector<double> h(taps);
        const double fc = f / rate;
        double sum = 0;
        for (size_t n = 0; n < taps; ++n) {
            const double t = static_cast<double>(n) - middle;
            // At t = 0 the quotient would be 0 / 0; 2 * fc is its limit.
            const double sinc = t == 0 ? 2 * fc : std::sin(2 * kPi * fc * t) / (kPi * t);
            h[n] = sinc * w[n];
            sum += h[n];
        }
        if (sum != 0)
            for (double& v : h)
                v /= sum;
        return h;
    };
    std::vector<double> h;
    switch (type) {
        case FilterType::LowPass:
            h = lowPass(frequency1);
            break;
        case FilterType::HighPass:
            h = lowPass(frequency1);
            // A unit impulse at the middle tap minus the low pass leaves what the low pass
            // removes. As the low pass sums to 1, the result sums to 0 and blocks 0 Hz.
            for (double& v : h)
                v = -v;
            h[taps / 2] += 1;
            break;
        case FilterType::BandPass:
        case FilterType::BandStop: {
            // The wider low pass minus the narrower one keeps the span between them, so frequency1
            // is expected to be the lower. Band stop then subtracts that from a unit impulse, as
            // the high pass does.
            h = lowPass(frequency2);
            const std::vector<double> below = lowPass(frequency1);
            for (size_t n = 0; n < taps; ++n)
                h[n] -= below[n];
            if (type == FilterType::BandStop) {
                for (double& v : h)
                    v = -v;
                h[taps / 2] += 1;
            }
            break;
        }
    }
    for (double& v : h)
        v *= gain;
    return h;
}

// Folds any index, negative ones included, into the range without repeating the end samples. For n
// = 4 the period is 6, and the indices -2 to 5 map to 2, 1, 0, 1, 2, 3, 2, 1. A single sample is
// handled first because its period would be 0.
size_t mirrorIndex(long long i, size_t n)
{
    if (n < 2)
        return 0;
    const long long period = 2 * static_cast<long long>(n) - 2;
    long long r = i % period;
    if (r < 0)
        r += period;
    return static_cast<size_t>(r < static_cast<long long>(n) ? r : period - r);
}

bool runIir(std::vector<float>& samples,
            int channels,
            const std::vector<BiquadChain>& chains,
            const StepProgress& progress)
{
    FlushSubnormals flush;
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    if (frames == 0)
        return true;
    // The chains start from the state the mirror image before the range leaves them in.
    const size_t priming = std::min<size_t>(frames - 1, 1 << 15);
    const double total = static_cast<double>(frames) * channels * chains.size();
    double done = 0;
    // With several chains each must read the unfiltered channel, so their outputs gather here and
    // are written back after the last one. A single chain writes in place, which works because
    // priming has finished reading by then. Cancelling therefore leaves whatever was already
    // written in samples.
    std::vector<float> sum(chains.size() > 1 ? frames : 0);
    for (int c = 0; c < channels; ++c) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t k = 0; k < chains.size(); ++k) {
            ChainState state(chains[k]);
            for (size_t i = priming; i >= 1; --i)
                state.step(samples[i * channels + c]);
            for (size_t i = 0; i < frames; ++i) {
                const double y = state.step(samples[i * channels + c]);
                if (chains.size() > 1)
                    sum[i] += static_cast<float>(y);
                else
                    samples[i * channels + c] = static_cast<float>(y);
                if (i % kFramesPerReport == 0 && !progress((done + static_cast<double>(i)) / total))
                    return false;
            }
            done += static_cast<double>(frames);
        }
        if (chains.size() > 1)
            for (size_t i = 0; i < frames; ++i)
                samples[i * channels + c] = sum[i];
    }
    return progress(1.0);
}

bool runFir(std::vector<float>& samples,
            int channels,
            const std::vector<double>& kernel,
            const StepProgress& progress)
{
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t taps = kernel.size();
    if (frames == 0 || taps == 0)
        return true;
    const Fft fft(powerOfTwoAtLeast(std::max<size_t>(2 * taps, 4096)));
    const size_t size = fft.size();
    // The first taps - 1 outputs of each transform mix in wrapped-around products and are dropped;
    // the rest are valid. With 101 taps the size is 4096 and each block yields 3996 frames.
    const size_t block = size - taps + 1;
    std::vector<Complex> response(size);
    std::copy(kernel.begin(), kernel.end(), response.begin());
    fft.forward(response);
    // Neighbouring segments overlap and must read unfiltered input, so results go to a separate
    // buffer. It replaces samples at the very end, and a cancelled run leaves samples unchanged.
    std::vector<float> out(samples.size());
    std::vector<Complex> segment(size);
    const long long middle = static_cast<long long>(taps / 2);
    // Progress counts passes over channel pairs: three channels take two passes.
    const double total = static_cast<double>(frames) * ((channels + 1) / 2);
    double done = 0;
    // Two channels at once: one as the real part, the other as the imaginary part of the
    // signal, which a real kernel keeps apart.
    for (int c = 0; c < channels; c += 2) {
        const bool pair = c + 1 < channels;
        for (size_t start = 0; start < frames; start += block) {
            // Output frame start + p - (taps - 1) is the product of kernel and segment p - taps + 1 ..
            // p, centred: the segment starts half a kernel before the block.
            const long long from = static_cast<long long>(start) - middle;
            for (size_t i = 0; i < size; ++i) {
                const size_t m = mirrorIndex(from + static_cast<long long>(i), frames);
                segment[i] = Complex(samples[m * channels + c], pair ? samples[m * channels + c + 1] : 0.0f);
            }
            fft.forward(segment);
            for (size_t i = 0; i < size; ++i) {
                const Complex x = segment[i];
                const Complex h = response[i];
                segment[i] = Complex(x.real() * h.real() - x.imag() * h.imag(),
                                     x.real() * h.imag() + x.imag() * h.real());
            }
            fft.inverse(segment);
            // With 5 taps, the first valid output is p = 4, formed from segment values 0 to 4, the
            // input frames start - 2 to start + 2. It belongs to frame start, so the result is not
            // delayed.
            for (size_t p = taps - 1; p < size; ++p) {
                const size_t j = start + p - (taps - 1);
                // The last block usually reaches past the range; its surplus outputs are left out.
                if (j >= frames)
                    break;
                out[j * channels + c] = static_cast<float>(segment[p].real());
                if (pair)
                    out[j * channels + c + 1] = static_cast<float>(segment[p].imag());
            }
            if (!progress((done + static_cast<double>(start)) / total))
                return false;
        }
        done += static_cast<double>(frames);
    }
    samples.swap(out);
    return progress(1.0);
}

}  // namespace soundeditor::dsp
