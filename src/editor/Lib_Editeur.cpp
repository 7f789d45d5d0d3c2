/*
 * Changes a buffer of float samples in place, either by mixing in a delayed copy of the opposite
 * channel or by scaling one channel down. The echo keeps its delay line and position in globals
 * between calls, while the balance depends only on the current percentage.
 */
#include "editor/Lib_Editeur.h"

namespace Lib_Editeur {

std::array<std::array<float, 2>, kReverbTrames> PbTReverbDelai{};
int32_t PbLReverbIndex = 0;
int16_t PbIDspBalancePercentage = 0;

void ReverbReset()
{
    for (auto& trame : PbTReverbDelai)
        trame = {0.0f, 0.0f};
    PbLReverbIndex = 0;
}

void ReverbCallback(void* pBuffer, int32_t nOctets, int32_t /*nInutilise*/)
{
    if (pBuffer == nullptr || nOctets < 4)
        return;
    float* echantillons = static_cast<float*>(pBuffer);
    const int32_t m = nOctets / 4;
    // Rounds up so that an odd float count keeps its last frame: 5 floats make 3 frames, the third
    // with a left sample only.
    const int32_t trames = (m + 1) / 2;
    int32_t k = PbLReverbIndex;
    if (k < 0 || k >= kReverbTrames)
        k = 0;
    for (int32_t j = 0; j < trames; ++j) {
        const bool droitePresente = 2 * j + 1 < m;
        const double gauche = echantillons[2 * j];
        const double droite = droitePresente ? echantillons[2 * j + 1] : 0.0;
        const float nouvelleGauche =
            static_cast<float>(static_cast<double>(PbTReverbDelai[k][1]) / 2.0 + gauche);
        const float nouvelleDroite =
            static_cast<float>(static_cast<double>(PbTReverbDelai[k][0]) / 2.0 + droite);
        // The row is overwritten only after both outputs are computed, because each one reads the
        // other channel's old value.
        PbTReverbDelai[k][0] = nouvelleGauche;
        PbTReverbDelai[k][1] = nouvelleDroite;
        echantillons[2 * j] = nouvelleGauche;
        if (droitePresente)
            echantillons[2 * j + 1] = nouvelleDroite;
        ++k;
        if (k == kReverbTrames)
            k = 0;
        PbLReverbIndex = k;
    }
}

void BalanceCallback(void* pBuffer, int32_t nOctets, int32_t /*nInutilise*/)
{
    const int32_t b = PbIDspBalancePercentage;
    if (b == 0 || pBuffer == nullptr || nOctets < 4)
        return;
    float* echantillons = static_cast<float*>(pBuffer);
    const int32_t m = nOctets / 4;
    // b < 0 lowers the right samples (odd positions), b > 0 the left ones (even positions).
    const int32_t debut = b < 0 ? 1 : 0;
    // At -30 the factor is 70, so a right sample of 0.5 becomes 0.35; at 100 it is 0 and the left
    // channel falls silent.
    const double facteur = b < 0 ? 100 + b : 100 - b;
    for (int32_t i = debut; i < m; i += 2)
        echantillons[i] = static_cast<float>(static_cast<double>(echantillons[i]) * facteur / 100.0);
}

}  // namespace Lib_Editeur
