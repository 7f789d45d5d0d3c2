// The ALSA library writes every failed probe to the terminal ("ALSA lib ... cannot find card '0'",
// "Unknown PCM ..."): PortAudio asks for every card and plug-in ALSA's configuration names, and on
// a machine without a sound card (a JACK-only studio, a server) each start would print some sixty
// lines. The device list the program reads is what counts; the probes' messages are dropped.
#pragma once

namespace player {

// Installs the quiet handler of ALSA's messages for the whole process. Call it before the audio
// devices are first read (PortAudio, MIDI). Any thread.
void silenceAlsaMessages();

}  // namespace player
