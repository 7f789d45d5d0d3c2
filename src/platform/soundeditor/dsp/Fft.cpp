/*
 * Runs forward and inverse transforms through two FFmpeg contexts, made in the constructor and
 * released in the destructor. Both directions write into one scratch buffer and then swap it with
 * the caller's vector, so a vector passed in must hold size() values.
 */
#include "platform/soundeditor/dsp/Fft.h"

#include <new>

extern "C" {
#include <libavutil/tx.h>
}

namespace soundeditor::dsp {

static_assert(sizeof(Complex) == sizeof(AVComplexDouble), "the transforms read std::complex<double> arrays");

size_t powerOfTwoAtLeast(size_t n)
{
    size_t p = 2;
    while (p < n)
        p <<= 1;
    return p;
}

Fft::Fft(size_t size) : size_(size), scratch_(size)
{
    const int length = static_cast<int>(size);
    if (av_tx_init(&forward_, &runForward_, AV_TX_DOUBLE_FFT, 0, length, nullptr, AV_TX_UNALIGNED) < 0 ||
        av_tx_init(&inverse_, &runInverse_, AV_TX_DOUBLE_FFT, 1, length, nullptr, AV_TX_UNALIGNED) < 0) {
        // A throwing constructor never reaches the destructor, so a context that was made is
        // released here; av_tx_uninit ignores a null one.
        av_tx_uninit(&forward_);
        av_tx_uninit(&inverse_);
        throw std::bad_alloc();
    }
}

Fft::~Fft()
{
    av_tx_uninit(&forward_);
    av_tx_uninit(&inverse_);
}

void Fft::forward(std::vector<Complex>& data) const
{
    runForward_(forward_, scratch_.data(), data.data(), sizeof(Complex));
    data.swap(scratch_);
}

void Fft::inverse(std::vector<Complex>& data) const
{
    runInverse_(inverse_, scratch_.data(), data.data(), sizeof(Complex));
    data.swap(scratch_);
    const double scale = 1.0 / static_cast<double>(size_);
    for (Complex& v : data)
        v = Complex(v.real() * scale, v.imag() * scale);
}

}  // namespace soundeditor::dsp
