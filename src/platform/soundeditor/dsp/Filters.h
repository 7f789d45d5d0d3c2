// Filter designs and their runs over a range of the editor's sound: windows, Bessel and
// Butterworth low and high passes (bilinear transform of the analog prototypes, cut-off at -3 dB),
// the graphic equaliser's curve, windowed-sinc FIR kernels, and the runs of IIR cascades and of
// FIR kernels (fast convolution) over interleaved samples.
//
// Range edges: the samples before and after the range are not at hand, so the runs extend the
// range by its mirror image. A steady sound keeps its level up to the edges instead of fading
// in from silence as a zero extension would make it.
//
// Threads: the control's worker.
#pragma once

#include <cstddef>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "platform/soundeditor/dsp/Progress.h"

namespace soundeditor::dsp {

enum class WindowKind { Rectangular, Bartlett, Blackman, Gaussian, Hamming, Hanning, Harris, Welch, Kaiser };

// length values of the window. symmetric: both ends alike (FIR kernels); otherwise periodic
// (short-time analyses, whose frames overlap).
std::vector<double> makeWindow(WindowKind kind, size_t length, bool symmetric);

// One second-order section, a0 = 1.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};
// Sections run one after the other.
using BiquadChain = std::vector<Biquad>;

enum class IirFamily { Bessel, Butterworth };
// A low or high pass of the given order, -3 dB at frequency (0 < frequency < rate / 2).
BiquadChain designIir(IirFamily family, int order, bool highPass, double frequency, double rate);

// One band of a graphic equaliser: its centre, its width (octaves) and its gain there.
struct EqualizerPoint {
    double frequency = 0;
    double bandwidthOctaves = 1;
    double gainDb = 0;
};

// The curve of a graphic equaliser, in dB at frequency. Between two neighbouring centres the gain
// moves from one band's gain to the other's along a half cosine (in octaves), so it passes through
// each band's gain at its centre and never leaves the span of its two neighbours, however close
// the centres stand. Below the lowest centre and above the highest, the gain returns to 0 dB over
// that band's width. bands in any order.
double equalizerCurveDb(const std::vector<EqualizerPoint>& bands, double frequency);

// A linear-phase kernel (odd length) whose response follows equalizerCurveDb: the curve sampled
// on a fine grid, turned into its impulse response and cut by a Blackman window. One tap (unity)
// when every gain is 0.
std::vector<double> designEqualizer(const std::vector<EqualizerPoint>& bands, double rate);

// Response types of the filters.
enum class FilterType { LowPass = 0, HighPass = 1, BandPass = 2, BandStop = 3 };

// A linear-phase kernel of taps values (odd) for type: low and high pass cut at frequency1, band
// pass and band stop between frequency1 and frequency2; the whole scaled by gain.
std::vector<double> designFir(WindowKind window,
                              FilterType type,
                              double frequency1,
                              double frequency2,
                              double rate,
                              size_t taps,
                              double gain);

// Runs the chains over every channel of samples, fresh state, the outputs of the chains added
// (one chain: a plain cascade). False when cancelled.
bool runIir(std::vector<float>& samples,
            int channels,
            const std::vector<BiquadChain>& chains,
            const StepProgress& progress);

// Convolves every channel with kernel (odd length), centred so that nothing is delayed. False
// when cancelled.
bool runFir(std::vector<float>& samples,
            int channels,
            const std::vector<double>& kernel,
            const StepProgress& progress);

// A scope whose floating-point arithmetic flushes subnormal numbers to zero: the tails of the
// recursive filters and of the reverb decay into them, and they are slow on common processors.
class FlushSubnormals {
public:
#if defined(__x86_64__) || defined(__i386__)
    FlushSubnormals() : saved_(_mm_getcsr())
    {
        _mm_setcsr(saved_ | 0x8040);
    }
    ~FlushSubnormals()
    {
        _mm_setcsr(saved_);
    }
#else
    FlushSubnormals() = default;
#endif
    FlushSubnormals(const FlushSubnormals&) = delete;
    FlushSubnormals& operator=(const FlushSubnormals&) = delete;

private:
    [[maybe_unused]] unsigned int saved_ = 0;
};

// The index of a sample of an extension of n samples by their mirror image (n >= 1).
size_t mirrorIndex(long long i, size_t n);

}  // namespace soundeditor::dsp
