// The energy envelope of a sound: one level per 768-byte block of the sound file, kept in an
// energy file (".gpx") of 4096-byte records, drawn as a row of bars on the cart's picture with
// the cue-point lines over it.
#include <algorithm>
#include <cmath>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/PathMap.h"
#include "common/TextFile.h"
#include "common/WinColor.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Trelvin.h"
#include "database/LigneControle.h"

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
        if (std::abs(int64_t(dureeEnregistree(*energie)) - lSoundDuration) <= kEcartDureeMax)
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

void EnergieAffiche(PictureBox& picture,
                    int32_t lNbPoints,
                    float& sgPixelsParPoint,
                    int32_t lOffset,
                    const std::vector<uint8_t>& tEnergie,
                    int32_t lCouleur)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:EnergieAffiche"));
    if (lNbPoints < 1)
        return;
    err.Pas(10, [&] {
        const int32_t largeur = picture.ScaleWidth();
        const int32_t hauteur = picture.ScaleHeight();
        const auto milieu = static_cast<int32_t>(std::nearbyint(hauteur / 2.0));
        float p = static_cast<float>(largeur) / static_cast<float>(lNbPoints);
        if (p == 0)
            p = 1;
        sgPixelsParPoint = p;
        picture.Cls();
        int32_t premier = 1;
        auto dernier = static_cast<int32_t>(std::nearbyint(double(largeur) + lOffset));
        if (dernier > lNbPoints) {
            premier = std::max<int32_t>(static_cast<int32_t>(std::nearbyint(double(dernier) - largeur)), 1);
            dernier = std::max(dernier, premier);
        }
        const double hauteurTwips = Twips::fromPixels(picture.height());
        const double h = std::nearbyint(hauteurTwips / 650.0);
        const double g = (h - 1) * 0.15 + 1;
        int32_t derniers[3] = {0, 0, 0};
        int32_t nbDerniers = 0;
        int32_t colonne = 0;
        for (int32_t x = premier; x <= dernier; ++x) {
            const auto i = static_cast<int64_t>(std::nearbyint(double(x) / p));
            if (i > lNbPoints || i >= static_cast<int64_t>(tEnergie.size()))
                break;
            int32_t v = tEnergie[static_cast<size_t>(i)];
            if (v != 1)
                v = static_cast<int32_t>(std::nearbyint(hauteur * double(v) / (100.0 / g)));
            // Smoothing over the last three values (fewer at the start), rounded toward zero.
            derniers[nbDerniers % 3] = v;
            ++nbDerniers;
            const int32_t n = std::min(nbDerniers, 3);
            int32_t somme = 0;
            for (int32_t j = 0; j < n; ++j)
                somme += derniers[j];
            v = somme / n;
            ++colonne;
            picture.LigneBoite(colonne, milieu - v, colonne, milieu + v, lCouleur);
        }
    });
}

void PointeurAffiche(PictureBox& picture, int16_t nCartouche)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:PointeurAffiche"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const auto c = static_cast<size_t>(nCartouche);
    Frm_Main* wall = Frm_Main::instance();
    // The four lines of the cart, made over its picture the first time they are needed.
    auto ligne = [&](std::array<LigneControle*, 24>& lignes, int32_t couleur) -> LigneControle& {
        if (!lignes[c] || lignes[c]->parentWidget() != &picture) {
            delete lignes[c];
            lignes[c] = new LigneControle(couleur, &picture);
        }
        return *lignes[c];
    };
    LigneControle& debut = ligne(wall->LineStartPosBMP, 0x0000FF);
    LigneControle& intro = ligne(wall->LineIntroBMP, 0x00FF00);
    LigneControle& fin = ligne(wall->LineEndPosBMP, 0x0000FF);
    LigneControle& suivant = ligne(wall->LineStartNextBMP, 0xFF80FF);
    for (LigneControle* l : {&debut, &intro, &fin, &suivant})
        l->hide();
    const TypeCartouche& cart = Cartouches[c];
    if (cart.SoundDuration < 1)
        return;
    const float k = static_cast<float>(picture.ScaleWidth()) / static_cast<float>(cart.SoundDuration);
    const int32_t bas = picture.ScaleHeight();
    auto x = [&](int64_t position) {
        return static_cast<int32_t>(std::nearbyint(double(k) * double(position)));
    };
    auto placer = [&](LigneControle& l, int32_t xHaut, int32_t xBas) {
        l.X1 = xHaut;
        l.Y1 = 0;
        l.X2 = xBas;
        l.Y2 = bas;
        l.Placer();
        l.show();
    };
    err.Pas(10, [&] {
        if (cart.FadeInPosition > 0)
            placer(debut, x(int64_t(cart.FadeInPosition) + cart.FadeInDuration), x(cart.FadeInPosition));
    });
    err.Pas(20, [&] {
        if (cart.IntroPosition > 0)
            placer(intro, x(cart.IntroPosition), x(cart.IntroPosition));
    });
    err.Pas(30, [&] {
        const bool fusion = cart.FadeOutAndStartNextPosition >= 1;
        const int32_t fondu = fusion ? cart.FadeOutAndStartNextPosition : cart.FadeOutPosition;
        const int32_t enchaine = fusion ? cart.FadeOutAndStartNextPosition : cart.StartNextPosition;
        if (fondu > 0)
            placer(fin, x(fondu), x(int64_t(fondu) + cart.FadeOutDuration));
        if (enchaine > 0)
            placer(suivant, x(enchaine), x(enchaine));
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
