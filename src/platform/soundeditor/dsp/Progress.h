// Progress and cancel of an effect's loops on the control's worker: the loops tell how far they
// are, and learn whether the operation was cancelled. A report goes out when the percentage moves,
// and at least every 100 ms while the loops keep calling, so that the window's progress bar never
// looks stuck on a long step.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace soundeditor::dsp {

class Progress {
public:
    Progress(const std::atomic<bool>& cancel, const std::function<void(int)>& report)
        : cancel_(cancel), report_(report)
    {
    }
    // fraction: the share of the work done, 0..1. False once the operation is cancelled.
    bool at(double fraction)
    {
        const int percent = fraction <= 0 ? 0 : fraction >= 1 ? 100 : static_cast<int>(fraction * 100.0);
        const auto now = std::chrono::steady_clock::now();
        if (percent != last_ || now - lastTime_ >= std::chrono::milliseconds(100)) {
            last_ = percent;
            lastTime_ = now;
            report_(percent);
        }
        return !cancel_;
    }
    bool cancelled() const { return cancel_; }

private:
    const std::atomic<bool>& cancel_;
    const std::function<void(int)>& report_;
    int last_ = -1;
    std::chrono::steady_clock::time_point lastTime_{};
};

// The progress of one step of an operation: fraction 0..1 of the step; false once cancelled.
using StepProgress = std::function<bool(double)>;

// The step covering [from, to) of whole's progress.
inline StepProgress stepOf(Progress& whole, double from, double to)
{
    return [&whole, from, to](double fraction) { return whole.at(from + (to - from) * fraction); };
}

}  // namespace soundeditor::dsp
