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
    std::vector<double> a(static_cast<size_t>(n) + 1);
    for (int k = 0; k <= n; ++k)
        a[k] = factorial(2 * n - k) / (std::pow(2.0, n - k) * factorial(k) * factorial(n - k));
    auto poly = [&](Complex s) {
        Complex v = 0;
        for (int k = n; k >= 0; --k)
            v = v * s + a[k];
        return v;
    };
    std::vector<Complex> roots(n);
    for (int i = 0; i < n; ++i)
        roots[i] = std::pow(Complex(0.4, 0.9), i);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        double change = 0;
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

std::vector<Complex> butterworthPoles(int n)
{
    std::vector<Complex> poles;
    for (int k = 0; k < n; ++k)
        poles.push_back(std::polar(1.0, kPi * (2.0 * k + n + 1) / (2.0 * n)));
    return poles;
}

struct ChainState {
    explicit ChainState(const BiquadChain& c) : chain(c), s1(c.size(), 0.0), s2(c.size(), 0.0) {}
    double step(double x)
    {
        for (size_t i = 0; i < chain.size(); ++i) {
            const Biquad& q = chain[i];
            const double y = q.b0 * x + s1[i];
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
        w[n] = std::max(0.0, w[n]);
    }
    return w;
}

BiquadChain designIir(IirFamily family, int order, bool highPass, double frequency, double rate)
{
    const std::vector<Complex> prototype =
        family == IirFamily::Bessel ? besselPoles(order) : butterworthPoles(order);
    const double fs2 = 2 * rate;
    const double cutoff = fs2 * std::tan(kPi * frequency / rate);  // pre-warped
    BiquadChain chain;
    for (const Complex& p : prototype) {
        if (p.imag() < -1e-12)
            continue;  // the conjugate of a pole taken with its partner
        const Complex analog = highPass ? cutoff / p : p * cutoff;
        const Complex z = (fs2 + analog) / (fs2 - analog);
        Biquad q;
        if (p.imag() > 1e-12) {
            q.a1 = -2 * z.real();
            q.a2 = std::norm(z);
            const double k = highPass ? (1 - q.a1 + q.a2) / 4 : (1 + q.a1 + q.a2) / 4;
            q.b0 = k;
            q.b1 = highPass ? -2 * k : 2 * k;
            q.b2 = k;
        } else {
            q.a1 = -z.real();
            const double k = highPass ? (1 - q.a1) / 2 : (1 + q.a1) / 2;
            q.b0 = k;
            q.b1 = highPass ? -k : k;
        }
        chain.push_back(q);
    }
    return chain;
}

Biquad peakingBand(double frequency, double bandwidthOctaves, double gainDb, double rate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2 * kPi * frequency / rate;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * bandwidthOctaves * w0 / std::sin(w0));
    const double a0 = 1 + alpha / a;
    Biquad q;
    q.b0 = (1 + alpha * a) / a0;
    q.b1 = -2 * std::cos(w0) / a0;
    q.b2 = (1 - alpha * a) / a0;
    q.a1 = q.b1;
    q.a2 = (1 - alpha / a) / a0;
    return q;
}

std::vector<double> designFir(WindowKind window,
                              FilterType type,
                              double frequency1,
                              double frequency2,
                              double rate,
                              size_t taps,
                              double gain)
{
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
            for (double& v : h)
                v = -v;
            h[taps / 2] += 1;
            break;
        case FilterType::BandPass:
        case FilterType::BandStop: {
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
    const size_t block = size - taps + 1;
    std::vector<Complex> response(size);
    std::copy(kernel.begin(), kernel.end(), response.begin());
    fft.forward(response);
    std::vector<float> out(samples.size());
    std::vector<Complex> segment(size);
    const long long middle = static_cast<long long>(taps / 2);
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
            for (size_t p = taps - 1; p < size; ++p) {
                const size_t j = start + p - (taps - 1);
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
