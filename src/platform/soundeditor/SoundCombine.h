// A second sound brought into the one in the editor: appended, mixed over a range, inserted at a
// position or written over a range (the control's loading modes 1 to 4), once it has been made
// to the editor's rate and channel count.
//
// Why whole or nothing: the combination is one new piece list built on the worker; the sound in
// the editor is replaced by it only when every step succeeded, so a failure (memory, a full
// temporary file, a cancel) leaves the sound as it was.
//
// Threads: run on the control's worker; the sounds given are immutable.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

// Loading modes of the control.
enum LoadingMode : int32_t {
    LoadNew = 0,
    LoadAppend = 1,
    LoadMix = 2,
    LoadInsert = 3,
    LoadOverwrite = 4,
};

// Where and how the second sound goes, in frames of the sound in the editor.
struct CombineTarget {
    int32_t mode = LoadAppend;
    int64_t from = 0;       // insert point, or begin of the mixing or overwrite range
    int64_t to = 0;         // end of the range (exclusive)
    bool loop = false;      // mix: the second sound repeats to fill the range
    float volume = 100.0f;  // mix: its level in percent
};

// Interleaved samples at inRate with inChannels made to outRate (swresample) and outChannels
// (mono to stereo: the same samples on both sides; stereo to mono: their mean). false when the
// converter fails.
bool convertSamples(const std::vector<float>& in,
                    int inRate,
                    int inChannels,
                    int outRate,
                    int outChannels,
                    std::vector<float>& out);

// added, at base's rate, made to base's channel count (its pieces kept when they already match).
// 0, -2 memory or a full temporary file.
int32_t matchChannels(const Sound& base,
                      std::shared_ptr<const Sound>& added,
                      const std::shared_ptr<TempStore>& store);

// base combined with added (same rate and channels) as target says: 0 and result, or -2.
int32_t combineSounds(const Sound& base,
                      const Sound& added,
                      const CombineTarget& target,
                      const std::shared_ptr<TempStore>& store,
                      std::shared_ptr<const Sound>& result);

}  // namespace soundeditor
