// The energy envelope of a sound: one level per 768-byte block of the sound file, kept in an
// energy file (".gpx") of 4096-byte records (drawn by carts/Lib_Trelvin_Affichage.cpp).
#include <algorithm>
#include <cmath>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/PathMap.h"
#include "common/TextFile.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Trelvin.h"

namespace Lib_Trelvin {

namespace {

constexpr int32_t kBloc = 768;
constexpr int32_t kEnregistrement = 4096;
constexpr int32_t kPointsParEnregistrement = 4000;
constexpr int32_t kEcartDureeMax = 48;

QString g_dossierEnergie;

// The last energy file read from disk.
struct CacheEnergie {
    QString nom;
    int32_t nbPoints = 0;
    std::vector<uint8_t> points;
};
CacheEnergie g_cache;

QString champ10(int64_t valeur)
{
    return QString::number(std::max<int64_t>(valeur, 0)).rightJustified(10, u'0').right(10);
}

// The local form of the energy file when it is a ".gpx" file inside one of the energy folders.
std::optional<QString> cheminEnergieAutorise(const QString& sFichierEnergie)
{
    const QString local = QDir::cleanPath(PathMap::toLocal(sFichierEnergie.trimmed()));
    if (local.isEmpty() || !local.endsWith(QStringLiteral(".gpx"), Qt::CaseInsensitive) ||
        sFichierEnergie.contains(QStringLiteral("..")))
        return std::nullopt;
    for (const QString& dossier : DossiersEnergie()) {
        const QString racine = QDir::cleanPath(PathMap::toLocal(dossier));
        if (racine.isEmpty() || racine == QStringLiteral("/"))
            continue;
        if (local.startsWith(racine + QStringLiteral("/")))
            return local;
    }
    return std::nullopt;
}

// Reads the duration recorded in the first record; 0 for a missing, empty or short file.
int32_t dureeEnregistree(const QString& sLocal)
{
    QFile fichier(sLocal);
    if (!fichier.open(QIODevice::ReadOnly))
        return 0;
    return EntierTexte(QString::fromLatin1(fichier.read(10)));
}

// One record: duration, point count, the points it holds, the points padded with blanks, filler.
QByteArray enregistrement(int32_t lDuree, int32_t lNbPoints, const QByteArray& points)
{
    QByteArray r = (champ10(lDuree) + champ10(lNbPoints) + champ10(points.size())).toLatin1();
    r.append(points);
    r.append(QByteArray(kEnregistrement - r.size(), ' '));
    return r;
}

// Builds the energy file from the sound file (read only). False when the sound cannot be read or
// the energy file cannot be written.
bool reconstruire(const QString& sSonLocal, const QString& sEnergieLocal, int32_t lSoundDuration)
{
    QFile son(sSonLocal);
    if (!QFileInfo(sSonLocal).isFile() || !son.open(QIODevice::ReadOnly))
        return false;
    const int64_t taille = son.size();
    const auto nbBlocs = static_cast<int64_t>(std::nearbyint(static_cast<double>(taille) / kBloc));
    QByteArray contenu;
    QByteArray points;
    auto ecrireEnregistrement = [&] {
        contenu.append(enregistrement(lSoundDuration, static_cast<int32_t>(nbBlocs), points));
        points.clear();
    };
    // The sound is read in large pieces; each block gives the five bytes at its end.
    constexpr int64_t kBlocsParLecture = 4096;
    for (int64_t premier = 0; premier < nbBlocs; premier += kBlocsParLecture) {
        const int64_t nombre = std::min(kBlocsParLecture, nbBlocs - premier);
        if (!son.seek(premier * kBloc))
            return false;
        QByteArray lu = son.read(nombre * kBloc);
        // Past the end of the file a block reads as zero bytes.
        lu.append(QByteArray(nombre * kBloc - lu.size(), '\0'));
        const auto* octets = reinterpret_cast<const uint8_t*>(lu.constData());
        for (int64_t k = 0; k < nombre; ++k) {
            const uint8_t* fin = octets + k * kBloc;
            const int32_t a = (fin[763] << 8) | fin[764];
            const int32_t b = (fin[766] << 8) | fin[767];
            const double valeur = std::nearbyint(((a + b) / 2.0) * 100.0 / 65535.0);
            points.append(static_cast<char>(std::clamp(valeur, 0.0, 255.0)));
            if (points.size() == kPointsParEnregistrement)
                ecrireEnregistrement();
        }
    }
    if (!points.isEmpty())
        ecrireEnregistrement();
    return TextFile::writeAtomic(sEnergieLocal, contenu);
}

// The energy file holds the points of a sound of that duration.
bool aJour(const QString& sEnergieLocal, int32_t lSoundDuration)
{
    return std::abs(int64_t(dureeEnregistree(sEnergieLocal)) - lSoundDuration) <= kEcartDureeMax;
}

void charger(const QString& sEnergieLocal, int32_t& lNbPoints, std::vector<uint8_t>& tEnergie)
{
    lNbPoints = 0;
    tEnergie.assign(1, 0);
    QFile fichier(sEnergieLocal);
    if (!fichier.open(QIODevice::ReadOnly))
        return;
    const QByteArray contenu = fichier.readAll();
    const auto nbEnregistrements =
        static_cast<int64_t>(std::nearbyint(static_cast<double>(contenu.size()) / kEnregistrement));
    // The count comes from the file: never more than its records can hold.
    const int64_t annonce = EntierTexte(QString::fromLatin1(contenu.mid(10, 10)));
    lNbPoints =
        static_cast<int32_t>(std::clamp<int64_t>(annonce, 0, nbEnregistrements * kPointsParEnregistrement));
    tEnergie.assign(static_cast<size_t>(lNbPoints) + 1, 0);
    int64_t index = 1;
    for (int64_t r = 0; r < nbEnregistrements && index <= lNbPoints; ++r) {
        const QByteArray rec = contenu.mid(r * kEnregistrement, kEnregistrement);
        const int32_t ici =
            std::clamp(EntierTexte(QString::fromLatin1(rec.mid(20, 10))), 0, kPointsParEnregistrement);
        const QByteArray pts = rec.mid(30, ici);
        for (qsizetype k = 0; k < pts.size() && index <= lNbPoints; ++k, ++index) {
            const auto v = static_cast<uint8_t>(pts[k]);
            tEnergie[static_cast<size_t>(index)] = v == 0 ? 1 : v;
        }
    }
}

}  // namespace

QStringList DossiersEnergie()
{
    QStringList dossiers = {DossierData, DossierConvert, DossierLocal, DossierShared};
    for (const auto& base : TabDossiersSons)
        for (const auto& nature : base)
            for (const QString& dossier : nature)
                if (!dossier.trimmed().isEmpty())
                    dossiers.append(dossier.trimmed());
    if (!g_dossierEnergie.isEmpty())
        dossiers.append(g_dossierEnergie);
    dossiers.removeAll(QString());
    return dossiers;
}

void SetDossierEnergie(const QString& sDossier)
{
    g_dossierEnergie = sDossier;
}

std::function<bool()> EnergieAPreparer(const QString& sFichierSon,
                                       const QString& sFichierEnergie,
                                       int32_t lSoundDuration)
{
    const auto energie = cheminEnergieAutorise(sFichierEnergie);
    if (!energie)
        return {};
    return [son = PathMap::toLocal(sFichierSon.trimmed()), energie = *energie, lSoundDuration] {
        return aJour(energie, lSoundDuration) || reconstruire(son, energie, lSoundDuration);
    };
}

void EnergieLit(int32_t& lNbPoints,
                const QString& sFichierSon,
                const QString& sFichierEnergie,
                int32_t lSoundDuration,
                std::vector<uint8_t>& tEnergie,
                bool& bEchec)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:EnergieLit"));
    bEchec = false;
    auto echec = [&] {
        Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("Err: Path: ") + sFichierSon, false, -1, QString(),
                             true);
        bEchec = true;
    };
    const auto energie = cheminEnergieAutorise(sFichierEnergie);
    if (!energie) {
        echec();
        return;
    }
    bool fait = true;
    err.Pas(10, [&] {
        if (aJour(*energie, lSoundDuration))
            return;
        fait = reconstruire(PathMap::toLocal(sFichierSon.trimmed()), *energie, lSoundDuration);
        // The points of a rebuilt file are read again from it.
        if (fait && g_cache.nom == sFichierEnergie)
            g_cache = CacheEnergie();
    });
    if (!fait) {
        echec();
        return;
    }
    err.Pas(20, [&] {
        if (!g_cache.nom.isEmpty() && g_cache.nom == sFichierEnergie) {
            lNbPoints = g_cache.nbPoints;
            tEnergie = g_cache.points;
            return;
        }
        charger(*energie, lNbPoints, tEnergie);
        g_cache.nom = sFichierEnergie;
        g_cache.nbPoints = lNbPoints;
        g_cache.points = tEnergie;
    });
}

void OublierCaches()
{
    g_cache = CacheEnergie();
    ListeSonss48.Clear();
    ListeSonswav.Clear();
    ListeArtisteCode.Clear();
    ListeArtisteLibelle.Clear();
    ListeArtisteLibelleExport.Clear();
    RechargementArtistesEnCours = false;
}

}  // namespace Lib_Trelvin
