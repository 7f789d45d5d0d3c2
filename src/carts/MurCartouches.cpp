#include "carts/MurCartouches.h"

#include <algorithm>
#include <cmath>

#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "common/Win1252.h"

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

struct EtatsFin {
    std::function<bool()> fermeture;
    std::function<bool()> quitter;
};

EtatsFin& etatsFin()
{
    static EtatsFin e;
    return e;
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

bool MurCartouches::FermetureEnCours()
{
    return etatsFin().fermeture && etatsFin().fermeture();
}

bool MurCartouches::QuitterEnCours()
{
    return etatsFin().quitter && etatsFin().quitter();
}

void MurCartouches::SetEtatsFin(std::function<bool()> fermeture, std::function<bool()> quitter)
{
    etatsFin() = EtatsFin{std::move(fermeture), std::move(quitter)};
}

void MurCartouches::TracerPendantFermeture(const QString& sTexte, bool bIncident, int16_t nCode1)
{
    const bool quitter = PbBQuitterApplication;
    PbBQuitterApplication = false;
    Lib_Public::TraceLog(-1, nCode1, -1, sTexte, bIncident, -1, QString(), true);
    PbBQuitterApplication = quitter;
}

int32_t MurCartouches::ValeursEnergie(int32_t lMs)
{
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(lMs) / 24));
}

std::vector<uint8_t> MurCartouches::EnveloppeParDefaut(int32_t lSoundDuration)
{
    const int32_t nombre = std::max(ValeursEnergie(lSoundDuration), 0);
    std::vector<uint8_t> energie(static_cast<size_t>(nombre) + 1, 0);
    for (int32_t i = 0; i <= nombre; ++i) {
        int32_t v = 30;
        if (i <= 30)
            v = i;
        else if (i >= nombre - 30)
            v = nombre - i;
        energie[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return energie;
}

QString MurCartouches::MessageNomHorsBanque(const QString& sChemin)
{
    return QStringLiteral(
               "Il y a un problème avec le nom de fichier. Veuillez le renommer.\r\n\r\n"
               "Son nom contient des caractères que les fichiers de banque ne peuvent pas "
               "enregistrer:\r\n\r\n") +
           sChemin;
}

QString MurCartouches::CheminHorsBanque(const QStringList& lignes)
{
    for (const QString& ligne : lignes) {
        const qsizetype egal = ligne.indexOf(u'=');
        if (egal > 3 && ligne.mid(3, egal - 3).startsWith(QLatin1String("File.")) &&
            !Win1252::canEncode(ligne.mid(egal + 1)))
            return ligne.mid(egal + 1);
    }
    return {};
}

bool MurCartouches::EcrireLignesBanque(const QString& sFichier, const QStringList& lignes, QString& sRaison)
{
    if (const QString chemin = CheminHorsBanque(lignes); !chemin.isEmpty()) {
        sRaison = QStringLiteral(
                      "Un nom de fichier contient des caractères que les fichiers de banque "
                      "ne peuvent pas enregistrer:\r\n\r\n") +
                  chemin;
        return false;
    }
    return TextFile::writeAtomic(sFichier, TextFile::encodeLines(lignes), &sRaison);
}

QString MurCartouches::TexteSansControle(const QString& sTexte)
{
    QString texte = sTexte;
    for (QChar& c : texte) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return texte;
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
