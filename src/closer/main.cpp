// KX7_Trelvin_Kill: closes a running program by the caption of its window, given on the command line.
// It reads, writes and shows nothing; without a display it says so in one line and fails.
#include <csignal>
#include <cstdio>
#include <string>

#include "closer/Frm_Trelvin_Kill.h"
#include "closer/Lib_Trelvin_Kill.h"
#include "closer/XcbWindows.h"

int main(int argc, char* argv[])
{
    // A display that goes away during a wait must not end the closer by a broken pipe: its searches
    // then simply find nothing.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    const std::unique_ptr<XcbWindows> windows = XcbWindows::Open(error);
    if (!windows) {
        std::fprintf(stderr, "KX7_Trelvin_Kill : %s\n", error.c_str());
        return 1;
    }

    Lib_Trelvin_Kill::SystemTicks ticks;
    Lib_Trelvin_Kill::Clock clock(ticks);
    Frm_Trelvin_Kill form(*windows, clock);
    form.Form_Load(Lib_Trelvin_Kill::LegendeDeLaLigneDeCommande(argc, argv));
    return 0;
}
