// What a source may hand the mix. A damaged file (a flipped bit, a cut) decodes to samples that are
// not numbers, infinite, or thousands of times full scale: heard, they are a crack into the
// transmitter chain, and a value that is not a number, once on a JACK port, poisons every client
// behind the program (a recorder, a processor) that filters or sums it. So every source bounds its
// frames where they enter its buffer (on its decoding thread, never on the audio callback), and
// each mixer bounds its sum once more before the device: several sources at full scale add up
// beyond it.
//
// The bound is a hard one: a sample within full scale passes bit for bit, so sound as it should be
// plays at unity gain exactly as before, and only what lies beyond is touched.
#pragma once

#include <cmath>
#include <cstddef>

namespace player {

// A sample that is not a number, or infinite, is silence; one beyond full scale is full scale, of
// its sign; any other is itself. Real-time safe.
inline float pleineEchelle(float x)
{
    if (std::fabs(x) <= 1.0f)  // never true for a value that is not a number
        return x;
    if (!std::isfinite(x))
        return 0.0f;
    return x > 0.0f ? 1.0f : -1.0f;
}

// Every sample of samples[0, count) bounded so. Real-time safe: no lock, allocation or call out.
inline void ramenerAPleineEchelle(float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] = pleineEchelle(samples[i]);
}

}  // namespace player
