// Decoding of one sound file into the editor's blocks, on the worker of the control.
//
// Why stretches: a long compressed sound takes hundreds of milliseconds to decode on one core.
// The sound is cut into stretches decoded side by side, each by its own decoder that starts a
// little before its stretch (MP3 frames lean on the ones before them) and drops what comes
// before; the stretches are then joined, sample for sample as one decoder would have made them.
// The peaks are taken block by block as the samples come.
//
// Memory mode checks the system's available memory before decoding (against the size the sound
// will take), every 20 ms while decoding and once at the end, so that a sound too large for the
// machine fails with -2 instead of the process being killed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

struct LoadOptions {
    int storeMode = 0;  // 0 memory, 1 temporary file
    int stretches = 0;  // 0: as many as the machine offers (at most 4)
    // Rate of the decoded sound; 0 keeps the file's own (a sound combined with the one in the
    // editor takes the editor's rate).
    int rate = 0;
    // File mode: the temporary file to append to (the editor's own); a new one when empty.
    std::shared_ptr<TempStore> store;
    const std::atomic<bool>* cancel = nullptr;
    // Called on the decoding worker with 0..100, at least every 100 ms.
    std::function<void(int)> progress;
};

struct LoadResult {
    // 0, -2 memory, -6 not a sound (missing, empty, nothing the player's decoder can play), -100
    // cancelled or failed. A file cut short, or whose header announces another length, is the sound
    // the player's decoder gives of it, as the wall plays it.
    int32_t code = 0;
    std::shared_ptr<const Sound> sound;
    std::shared_ptr<TempStore> store;
};

// path is a local path (already through the path map).
LoadResult decodeSound(const QString& path, const LoadOptions& options);

// Bytes of memory the system can still give (MemAvailable); tests replace the probe.
int64_t availableMemoryBytes();
void setAvailableMemoryProbe(std::function<int64_t()> probe);
// True when bytes more can be taken from memory and still leave the system its reserve.
bool memoryCanHold(int64_t bytes);

}  // namespace soundeditor
