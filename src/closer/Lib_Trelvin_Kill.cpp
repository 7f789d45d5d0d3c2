#include "closer/Lib_Trelvin_Kill.h"

#include <ctime>

namespace Lib_Trelvin_Kill {

namespace {
constexpr int64_t TourDeCompteur = 4294967296;  // 2^32: one full turn of the 32-bit tick count
}

int32_t SystemTicks::GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
}

void SystemTicks::Sleep(int64_t milliseconds)
{
    if (milliseconds <= 0) {
        return;
    }
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(milliseconds / 1000);
    pause.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    // An interrupted sleep simply returns: the caller reads the clock again and sleeps what is left.
    clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
}

int64_t Clock::CompteurMilliSec()
{
    const int64_t t = ticks_.GetTickCount();
    const int64_t v = t < 0 ? t + TourDeCompteur : t;
    if (v < lastValue_) {
        wraps_ += TourDeCompteur;
    }
    lastValue_ = v;
    return wraps_ + v;
}

void Clock::Attendre(int64_t milliseconds)
{
    const int64_t start = CompteurMilliSec();
    for (;;) {
        const int64_t difference = CompteurMilliSec() - start;
        const int64_t elapsed = difference < 0 ? -difference : difference;
        if (elapsed >= milliseconds) {
            return;
        }
        ticks_.Sleep(milliseconds - elapsed);
    }
}

void FermerApplication(std::string caption, WindowSystem& windows, Clock& clock)
{
    // Two rounds: the caption as given, then the same caption with " *32" appended.
    for (int round = 0; round < 2; ++round) {
        while (const std::optional<WindowId> window = windows.FindWindowA(caption)) {
            windows.PostMessageA(*window);
            // The full wait is kept even when the window goes sooner: the program told to quit gets
            // that long to end in order before the next search.
            clock.Attendre(AttenteApresQuitMs);
        }
        caption += SuffixeLegende;
    }
}

std::string LegendeDeLaLigneDeCommande(int argc, const char* const* argv)
{
    std::string caption;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            caption += ' ';
        }
        caption += argv[i];
    }
    return caption;
}

}  // namespace Lib_Trelvin_Kill
