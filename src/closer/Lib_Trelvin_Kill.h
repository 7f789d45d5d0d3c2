// The close loop of KX7_Trelvin_Kill and its own millisecond clock. The closer shares no code with
// the cart player, so it keeps a clock of its own; the tick count and the sleep behind it, and the
// window search and quit request, are interfaces so that the loop runs the same against the real
// system and against the fakes of the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Lib_Trelvin_Kill {

// The system's millisecond tick count, read as a signed 32-bit value as the closer always has (it
// wraps after about 49.7 days), and a way to let time pass while the closer waits.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual int32_t GetTickCount() = 0;
    // Sleeps about `milliseconds`; may return early, since every wait re-reads the clock.
    virtual void Sleep(int64_t milliseconds) = 0;
};

// The real ticks: the monotonic clock in milliseconds, cut to 32 bits like a Windows tick count.
class SystemTicks : public TickSource {
public:
    int32_t GetTickCount() override;
    void Sleep(int64_t milliseconds) override;
};

// Millisecond clock that never goes backwards while the process lives: the accumulated wraps and
// the last value read live as long as the clock object.
class Clock {
public:
    explicit Clock(TickSource& ticks) : ticks_(ticks) {}

    int64_t CompteurMilliSec();
    // Waits until the clock has moved at least `milliseconds` from its reading at the call; the test
    // comes before every sleep, so the wait ends at the first reading that far away.
    void Attendre(int64_t milliseconds);

private:
    TickSource& ticks_;
    int64_t wraps_ = 0;
    int64_t lastValue_ = 0;
};

// Identifies a window for the platform; 0 means none.
using WindowId = uint32_t;

// The window search by caption and the quit request to the window found.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // A top-level window whose caption is exactly `caption` (UTF-8), or nothing.
    virtual std::optional<WindowId> FindWindowA(const std::string& caption) = 0;
    // Asks the program behind `window` to quit; the outcome is not looked at.
    virtual void PostMessageA(WindowId window) = 0;
};

// The caption appended for the second round of searches.
inline constexpr const char* SuffixeLegende = " *32";
// Time left to the program told to quit before the next search.
inline constexpr int64_t AttenteApresQuitMs = 5000;

// Sends the quit request to every window with `caption`, then to every window with the caption
// followed by " *32", waiting 5000 ms after each request; returns once neither caption is found.
// There is no limit on the requests: a window that stays gets one every 5000 ms.
void FermerApplication(std::string caption, WindowSystem& windows, Clock& clock);

// The caption given on the command line: the arguments after the program's name joined by single
// spaces, every space inside an argument kept.
std::string LegendeDeLaLigneDeCommande(int argc, const char* const* argv);

}  // namespace Lib_Trelvin_Kill
