#include "carts/MurCartouches.h"

// The music database's base and station and the station range: the main window sets them, the
// database's sound lookups and the network's notices read them.
int16_t BaseCourante = 0;
int16_t StationCourante = 1;
int16_t PbINoPremiereStation = 1;
int16_t PbINbStation = 1;

namespace {

MurCartouches* g_mur = nullptr;

MurCartouches::Fabrique& fabrique()
{
    static MurCartouches::Fabrique f;
    return f;
}

std::function<bool(const QString&)>& regleEntrees()
{
    static std::function<bool(const QString&)> r;
    return r;
}

}  // namespace

bool MurCartouches::EntreeRefusee(const QString& sEntree)
{
    return regleEntrees() && regleEntrees()(sEntree);
}

void MurCartouches::SetRegleEntrees(std::function<bool(const QString&)> regle)
{
    regleEntrees() = std::move(regle);
}

const QString& SignauxMur::CartStatus(int16_t nCartouche) const
{
    static const QString vide;
    if (nCartouche < 0 || nCartouche > 23)
        return vide;
    return statuts_[static_cast<size_t>(nCartouche)];
}

void SignauxMur::NoterCartStatus(int16_t nCartouche, const QString& sStatut)
{
    if (nCartouche < 0 || nCartouche > 23)
        return;
    statuts_[static_cast<size_t>(nCartouche)] = sStatut;
    emit CartStatusChange(nCartouche, sStatut);
}

MurCartouches* MurCartouches::instance()
{
    if (!g_mur && fabrique())
        fabrique()();
    return g_mur;
}

void MurCartouches::Enregistrer(MurCartouches* mur)
{
    g_mur = mur;
}

void MurCartouches::SetFabrique(Fabrique f)
{
    fabrique() = std::move(f);
}

SignauxMur* MurCartouches::Signaux()
{
    static auto* signaux = new SignauxMur();
    return signaux;
}
