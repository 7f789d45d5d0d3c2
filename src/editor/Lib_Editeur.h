// Lib_Editeur: the two effects of the sound editor that the program computes itself, handed to
// the sound-editor layer as custom processors. The layer calls a callback on its edit worker
// thread, one buffer at a time, with interleaved stereo 32-bit floats that the callback changes in
// place. One edit runs at a time (the edit lock keeps the menus off), so the callbacks take no lock;
// they touch no Qt object and allocate nothing.
#pragma once

#include <array>
#include <cstdint>

namespace Lib_Editeur {

// Frames of the reverb's delay line.
constexpr int32_t kReverbTrames = 1200;

// The reverb's delay line (column 0 the left outputs, column 1 the right outputs) and the frame
// read and written next. Within one application the echo runs on across buffers.
extern std::array<std::array<float, 2>, kReverbTrames> PbTReverbDelai;
extern int32_t PbLReverbIndex;

// Balance of the internal balance effect: -100 keeps only the left channel, 100 only the right.
extern int16_t PbIDspBalancePercentage;

// Clears the delay line and its index: the reverb command calls it before each application, so
// an application never replays the echo of an earlier one.
void ReverbReset();

// Cross-feedback echo: each channel gets half of the other channel's output of 1200 frames ago.
// nOctets is the buffer's length in bytes; a null buffer or fewer than 4 bytes does nothing. With
// an odd count of floats the last frame's right sample is taken as 0 and not written back.
// Runs on the layer's edit thread.
void ReverbCallback(void* pBuffer, int32_t nOctets, int32_t nInutilise);

// Lowers one channel by PbIDspBalancePercentage percent; 0 leaves the buffer untouched.
// Runs on the layer's edit thread.
void BalanceCallback(void* pBuffer, int32_t nOctets, int32_t nInutilise);

}  // namespace Lib_Editeur
