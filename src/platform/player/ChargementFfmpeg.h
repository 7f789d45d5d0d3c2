#pragma once

// FFmpeg is opened at run time rather than by the program loader. Its five libraries pull in about
// a hundred others (codecs, network, graphics); loading them all before main() used to be the
// largest part of the start-up, while nothing decodes before the first cart. The program loads
// them on the thread that reads the audio devices, once they are read, and the first FFmpeg call
// waits for it (RelaisFfmpeg.cpp relays each function the program calls to the loaded library).

class QString;

namespace player {

// Loads FFmpeg now, or waits for a load under way on another thread; later calls do nothing.
void chargerFfmpeg();

// The address of an FFmpeg function, the libraries loaded first if they are not yet (waiting for
// a load under way on another thread). A library or a function that cannot be found ends the
// process with the loader's exit status, as a missing library did when the loader opened them:
// the program cannot run without its decoders.
void* symboleFfmpeg(const char* nom);

// The fault tests inject into every touch of a sound or video file: every call of a demuxer
// or a decoder, and every open, stat, seek and read of a file's bytes, its tags' and its pages'
// included (KX7_TEST_FFMPEG_LENTEUR, see RelaisFfmpeg.cpp): waits before the touch of the file
// fichier (nullptr or empty: the call names none; it is then a call on the file a decoder of this
// thread works on, if any, see FichierEnTravail). Nothing without the variable: the first test is
// the variable's, read once, before any name is made.
void lenteurInjectee(const char* fichier);
void lenteurInjectee(const QString& fichier);

// While it lives, the file a sound decoder works on for the calls of this thread that name none (its
// codec's, a read through its own reader): the injected fault takes them for calls on that file, so
// that a test can slow some files down whole and let others read at once. SoundDecoder sets one in
// each of its methods; one set inside another counts until it goes.
class FichierEnTravail {
public:
    explicit FichierEnTravail(const char* fichier);
    ~FichierEnTravail();
    FichierEnTravail(const FichierEnTravail&) = delete;
    FichierEnTravail& operator=(const FichierEnTravail&) = delete;

private:
    const char* avant_;
};

}  // namespace player
