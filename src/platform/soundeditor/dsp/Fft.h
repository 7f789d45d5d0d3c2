// The complex FFT of the editor's effects (filters by fast convolution, the short-time analyses
// of the hiss and voice removals), on FFmpeg's transforms. Double precision: the long filters sum
// tens of thousands of products, where float rounding would show in the stop band.
//
// Threads: an Fft is built and used by one thread (the control's worker).
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

struct AVTXContext;

namespace soundeditor::dsp {

using Complex = std::complex<double>;

class Fft {
public:
    // size: a power of two, 2 or more. Throws std::bad_alloc when the transform cannot be made.
    explicit Fft(size_t size);
    ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;
    size_t size() const { return size_; }
    // In place; the inverse is scaled by 1 / size, so that inverse(forward(x)) == x.
    void forward(std::vector<Complex>& data) const;
    void inverse(std::vector<Complex>& data) const;

private:
    using Transform = void (*)(AVTXContext*, void*, void*, ptrdiff_t);
    size_t size_;
    AVTXContext* forward_ = nullptr;
    AVTXContext* inverse_ = nullptr;
    Transform runForward_ = nullptr;
    Transform runInverse_ = nullptr;
    mutable std::vector<Complex> scratch_;
};

// The smallest power of two at least n (and at least 2).
size_t powerOfTwoAtLeast(size_t n);

}  // namespace soundeditor::dsp
