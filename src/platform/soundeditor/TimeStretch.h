// The time and pitch work of the editor's effects on interleaved float samples: the tempo and
// pitch changes through Rubber Band's offline engine, and the playback-rate change (duration and
// pitch together) through a windowed-sinc resampler of our own.
//
// Threads: called on the control's worker. stretch() runs long sounds in segments on threads of
// its own and returns once they have all ended; both functions poll cancel between blocks and
// report progress through the pacer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace soundeditor {

// The progress of an effect on the worker: a percentage reported when it changes, and again at
// least every 80 ms while it does not (so that a long effect shows it is alive), and the cancel
// flag of the edit.
class EffectPacer {
public:
    EffectPacer(const std::atomic<bool>& cancel, const std::function<void(int)>& progress);
    // Reports done of total mapped onto [from, to] percent; false once the edit is cancelled.
    bool step(int64_t done, int64_t total, int from = 0, int to = 100);
    bool cancelled() const { return cancel_.load(); }

private:
    const std::atomic<bool>& cancel_;
    const std::function<void(int)>& progress_;
    int last_ = -1;
    int64_t lastMs_ = 0;
};

// Rubber Band's offline engine with timeRatio (output duration / input duration) and
// pitchScale (output frequency / input frequency). The result replaces samples. Answers 0, or
// -100 when cancelled or when the engine failed.
int32_t stretchSamples(std::vector<float>& samples,
                       int channels,
                       int rate,
                       double timeRatio,
                       double pitchScale,
                       EffectPacer& pacer);

// Plays samples speed times faster: round(frames / speed) frames, every frequency times speed.
// Answers 0, or -100 when cancelled.
int32_t resampleSamples(std::vector<float>& samples, int channels, double speed, EffectPacer& pacer);

}  // namespace soundeditor
