// The closer's start: it has no window to show, only the work its start step does before the
// program ends.
#pragma once

#include <string>

#include "closer/Lib_Trelvin_Kill.h"

class Frm_Trelvin_Kill {
public:
    Frm_Trelvin_Kill(Lib_Trelvin_Kill::WindowSystem& windows, Lib_Trelvin_Kill::Clock& clock)
        : windows_(windows), clock_(clock)
    {
    }

    // Waits one second, then closes the windows with `caption` unless it is empty or only spaces.
    void Form_Load(const std::string& caption);

private:
    Lib_Trelvin_Kill::WindowSystem& windows_;
    Lib_Trelvin_Kill::Clock& clock_;
};
