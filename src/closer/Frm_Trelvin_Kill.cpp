#include "closer/Frm_Trelvin_Kill.h"

namespace {
constexpr int64_t AttenteAuDemarrageMs = 1000;
}

void Frm_Trelvin_Kill::Form_Load(const std::string& caption)
{
    clock_.Attendre(AttenteAuDemarrageMs);
    // Only spaces count as blank, but the search gets the caption with its spaces kept.
    if (caption.find_first_not_of(' ') != std::string::npos) {
        Lib_Trelvin_Kill::FermerApplication(caption, windows_, clock_);
    }
}
