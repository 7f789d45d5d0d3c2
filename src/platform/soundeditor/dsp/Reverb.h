// The studio reverb of the editor (effect kind 8): a network of eight damped feedback combs and
// four all-passes per channel, the comb feedback set from the reverb time (60 dB of decay) and
// their damping from the ratio of the high-frequency reverb time to it. The network starts
// silent at every run: nothing of an earlier apply rings into the next.
//
// Threads: the control's worker.
#pragma once

#include <vector>

#include "platform/soundeditor/dsp/Progress.h"

namespace soundeditor::dsp {

struct ReverbSettings {
    double inGainDb = 0;       // on the input, dry and reverberated alike
    double mixDb = 0;          // level of the reverberation; -96 dB or less: none
    double timeMs = 1000;      // time for the reverberation to fall by 60 dB
    double highRatio = 0.001;  // high-frequency reverb time / reverb time, 0.001..0.999
};

// Output = in gain x (input + mix x reverberation). False when cancelled.
bool runReverb(std::vector<float>& samples,
               int channels,
               int rate,
               const ReverbSettings& settings,
               const StepProgress& progress);

}  // namespace soundeditor::dsp
