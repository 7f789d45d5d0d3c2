#include "platform/player/ChargementFfmpeg.h"

#include <dlfcn.h>

#include <array>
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
