#include "platform/soundeditor/dsp/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace soundeditor::dsp {

size_t powerOfTwoAtLeast(size_t n)
{
    size_t p = 2;
    while (p < n)
        p <<= 1;
    return p;
}

Fft::Fft(size_t size) : size_(size), reversed_(size), twiddles_(size / 2)
{
    int bits = 0;
    while ((size_t{1} << bits) < size)
        ++bits;
    for (size_t i = 0; i < size; ++i) {
        size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (size_t{1} << b))
                r |= size_t{1} << (bits - 1 - b);
        reversed_[i] = r;
    }
    for (size_t k = 0; k < size / 2; ++k)
        twiddles_[k] =
            std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size));
}

void Fft::inverse(std::vector<Complex>& data) const
{
    transform(data, true);
    const double scale = 1.0 / static_cast<double>(size_);
    for (Complex& v : data)
        v *= scale;
}

void Fft::transform(std::vector<Complex>& data, bool inverse) const
{
    for (size_t i = 0; i < size_; ++i)
        if (i < reversed_[i])
            std::swap(data[i], data[reversed_[i]]);
    for (size_t half = 1; half < size_; half <<= 1) {
        const size_t step = size_ / (half * 2);
        for (size_t start = 0; start < size_; start += half * 2) {
            for (size_t k = 0; k < half; ++k) {
                Complex w = twiddles_[k * step];
                if (inverse)
                    w = std::conj(w);
                const Complex a = data[start + k];
                const Complex b = data[start + k + half] * w;
                data[start + k] = a + b;
                data[start + k + half] = a - b;
            }
        }
    }
}

}  // namespace soundeditor::dsp
