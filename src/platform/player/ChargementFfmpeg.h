#pragma once

// FFmpeg is opened at run time rather than by the program loader. Its five libraries pull in about
// a hundred others (codecs, network, graphics); loading them all before main() used to be the
// largest part of the start-up, while nothing decodes before the first cart. The program loads
// them on the thread that reads the audio devices, once they are read, and the first FFmpeg call
// waits for it (RelaisFfmpeg.cpp relays each function the program calls to the loaded library).

namespace player {

// Loads FFmpeg now, or waits for a load under way on another thread; later calls do nothing.
void chargerFfmpeg();

// The address of an FFmpeg function, the libraries loaded first if they are not yet (waiting for
// a load under way on another thread). A library or a function that cannot be found ends the
// process with the loader's exit status, as a missing library did when the loader opened them:
// the program cannot run without its decoders.
void* symboleFfmpeg(const char* nom);

// The fault tests inject into every call of a demuxer or a decoder and every read of a file's bytes,
// its tags' included (KX7_TEST_FFMPEG_LENTEUR, see RelaisFfmpeg.cpp): waits before the call on the file fichier (nullptr:
// the call names none). Nothing without the variable.
void lenteurInjectee(const char* fichier);

}  // namespace player
