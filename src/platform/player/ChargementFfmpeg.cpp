#include "platform/player/ChargementFfmpeg.h"

#include <dlfcn.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace player {

namespace {

// The libraries of the FFmpeg the program was built with, each before the ones that use it.
constexpr std::array<const char*, 5> kBibliotheques = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

std::once_flag g_chargement;
std::array<void*, kBibliotheques.size()> g_poignees{};
std::string g_erreur;

[[noreturn]] void abandonner(const std::string& raison)
{
    std::fprintf(stderr, "KX7_Trelvin: FFmpeg: %s\n", raison.c_str());
    std::fflush(stderr);
    std::_Exit(127);
}

// The libraries' own messages ("[vorbis @ 0x...] Could not update timestamps for discarded
// samples.", "[mp3float @ 0x...] Header missing"): a damaged file or a web stream gives them by the
// dozen on the decoding threads, and their default handler writes them to the terminal. What the
// program needs of a failure comes back as a result code; the messages go nowhere, as the audio
// libraries' do. Called by the library on any thread: it must touch nothing.
void taire(void*, int, const char*, va_list) {}

void charger()
{
    for (size_t i = 0; i < kBibliotheques.size(); ++i) {
        // Every symbol bound now, on the loading thread, so that no later call pays for it.
        g_poignees[i] = ::dlopen(kBibliotheques[i], RTLD_NOW | RTLD_LOCAL);
        if (!g_poignees[i]) {
            const char* erreur = ::dlerror();
            g_erreur = erreur ? erreur : kBibliotheques[i];
            return;
        }
    }
    // Before any function of the libraries is called through the relays.
    using Rappel = void (*)(void*, int, const char*, va_list);
    if (void* installer = ::dlsym(g_poignees[0], "av_log_set_callback"))
        reinterpret_cast<void (*)(Rappel)>(installer)(&taire);
}

}  // namespace

void chargerFfmpeg()
{
    std::call_once(g_chargement, charger);
}

void* symboleFfmpeg(const char* nom)
{
    std::call_once(g_chargement, charger);
    if (!g_erreur.empty())
        abandonner(g_erreur);
    for (void* poignee : g_poignees) {
        if (void* adresse = ::dlsym(poignee, nom))
            return adresse;
    }
    abandonner(std::string("function not found: ") + nom);
}

}  // namespace player
