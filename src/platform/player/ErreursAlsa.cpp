#include "platform/player/ErreursAlsa.h"

#include <alsa/asoundlib.h>

namespace player {

namespace {

// Called by ALSA on whichever thread probes a device; it must not touch anything of the program.
void ignorer(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void silenceAlsaMessages()
{
    snd_lib_error_set_handler(&ignorer);
}

}  // namespace player
