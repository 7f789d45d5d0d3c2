// A complex radix-2 FFT of the editor's effects (filters by fast convolution, the short-time
// analyses of the hiss and voice removals). Double precision: the long filters sum tens of
// thousands of products, where float rounding would show in the stop band.
//
// Threads: an Fft is built and used by one thread (the control's worker).
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace soundeditor::dsp {

using Complex = std::complex<double>;

class Fft {
public:
    // size: a power of two, 2 or more.
    explicit Fft(size_t size);
    size_t size() const { return size_; }
    // In place; the inverse is scaled by 1 / size, so that inverse(forward(x)) == x.
    void forward(std::vector<Complex>& data) const { transform(data, false); }
    void inverse(std::vector<Complex>& data) const;

private:
    void transform(std::vector<Complex>& data, bool inverse) const;

    size_t size_;
    std::vector<size_t> reversed_;
    std::vector<Complex> twiddles_;  // e^(-2 pi i k / size), k < size / 2
};

// The smallest power of two at least n (and at least 2).
size_t powerOfTwoAtLeast(size_t n);

}  // namespace soundeditor::dsp
