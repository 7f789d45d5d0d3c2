// The sound the editor puts on the clipboard and takes back from it: a WAV file in memory.
//
// Why WAV: every audio program of the desktop reads it, and a 32-bit float WAV carries the
// editor's samples exactly, so a copy pasted back gives the very samples copied. What is read
// back is checked before a sample is taken: a payload from another program whose header is
// damaged, or whose sizes run past its bytes, is refused whole.
//
// Threads: pure functions on the data given; the clipboard itself is touched by the control on
// the interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QStringList>

namespace soundeditor {

class Sound;

// The MIME types the editor writes and accepts, the first one preferred.
QStringList clipboardSoundTypes();

// Bytes of the WAV file of frames [from, to) of sound (32-bit float, the sound's rate and
// channels), without making it.
int64_t wavPayloadBytes(const Sound& sound, int64_t from, int64_t to);
// The WAV file of frames [from, to) of sound.
QByteArray wavFromSound(const Sound& sound, int64_t from, int64_t to);

// What the header of a WAV payload tells, once checked.
struct WavInfo {
    int rate = 0;
    int channels = 0;
    bool isFloat = false;
    int bits = 0;  // per sample: 8, 16, 24 or 32
    int64_t dataOffset = 0;
    int64_t frames = 0;  // whole frames in the data chunk
};

// Checks the header of payload: 0 and info, or -6 (not RIFF/WAVE, a chunk or the data running
// past the payload, a format other than PCM 8/16/24/32 bits or float 32 bits, channels other
// than 1 or 2, no data or no frame).
int32_t readWavHeader(const QByteArray& payload, WavInfo& info);
// The samples of a checked payload, interleaved floats.
std::vector<float> wavSamples(const QByteArray& payload, const WavInfo& info);

}  // namespace soundeditor
