// The restorations of the editor: click removal (clicks found where a short-term prediction of
// the waveform fails, then rebuilt), hiss removal (a noise profile learnt from a stretch of the
// sound, then a spectral gate), and the removal of what is centred in a stereo sound (the voice
// of most mixes). The last two work on short-time spectra: frames of a window, overlapping by
// three quarters, put back together by a weighted overlap-add.
//
// Threads: the control's worker.
#pragma once

#include <complex>
#include <functional>
#include <vector>

#include "platform/soundeditor/dsp/Filters.h"
#include "platform/soundeditor/dsp/Progress.h"

namespace soundeditor::dsp {

struct DeClickSettings {
    int sensitivity = 99;      // 1..100 (0: nothing is done)
    int grouping = 0;          // 0..100: clicks this close (up to 10 ms) are rebuilt as one
    bool recoverPitch = true;  // rebuild by prediction from both sides; otherwise a straight line
};
bool runDeClick(std::vector<float>& samples,
                int channels,
                int rate,
                const DeClickSettings& settings,
                const StepProgress& progress);

struct DeNoiseSettings {
    WindowKind window = WindowKind::Hanning;
    size_t windowSize = 1024;     // samples, 32..65536
    double noiseGainDb = -40;     // what is left of the noise, -100..0
    double smoothingHz = 370;     // width over which the signal-to-noise ratio is averaged
    double attackDecaySec = 0.2;  // time a gain takes to close once the signal is gone
};
// noise: interleaved samples (same channels) the noise profile is learnt from.
bool runDeNoise(std::vector<float>& samples,
                int channels,
                int rate,
                const std::vector<float>& noise,
                const DeNoiseSettings& settings,
                const StepProgress& progress);

struct CentreSettings {
    double attenuation = 1;  // 0..1 of the centred content removed
    double gain = 1;         // on the whole result
    double cutoffHz = 200;   // only above this frequency
};
// Stereo samples only.
bool runCentreRemoval(std::vector<float>& samples,
                      int rate,
                      const CentreSettings& settings,
                      const StepProgress& progress);

}  // namespace soundeditor::dsp
