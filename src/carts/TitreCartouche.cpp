/*
 * Supports loading a title into a cart and showing it: reading its database record, finding its
 * waveform and cover files, preloading the sound into player 0, then filling the labels and the
 * cover box. Several file checks are handed to Lib_DirectX::AttendreACote, and an absent answer
 * counts as nothing found. Two globals outlive a call, the remembered waveform answers and the
 * count of cover requests; both are touched only by the calling side, not by the work handed over.
 */
#include "carts/TitreCartouche.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QThread>

#include "carts/AutoSizeLabel.h"
#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/FileStamp.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Data_Pervasive.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"
#include "platform/tags/ImageDisque.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

namespace TitreCartouche {
namespace {

// A picture file of the shared image folder named by a database code: the code is outside input,
// so it only ever names a file inside that folder.
QString imagePartagee(const QString& sSousDossier, const QString& sCode)
{
    // A blank code and a name refused by safeChildPath both give an empty string, which
    // imageDuMorceau takes as no picture. Code AB12 under Morceau becomes Image/Morceau/AB12.jpg
    // in the shared folder.
    const QString nom = sCode.trimmed();
    if (nom.isEmpty())
        return QString();
    const auto chemin = PathMap::safeChildPath(
        Lib_Public::CheckRep(DossierShared) + QStringLiteral("Image/") + sSousDossier + QStringLiteral("/"),
        nom + QStringLiteral(".jpg"));
    return chemin ? *chemin : QString();
}

// The name of the property that numbers a box's latest cover request or emptying, and their count.
constexpr const char* kDemandePochette = "kx7DemandePochette";
// One count serves all boxes and is raised before use, so the first number is 1; a box that has no
// such property yet reads as 0 and matches no request.
quint64 g_demandesPochette = 0;

// The paths a stored file name may stand for, as Lib_Systeme::File_Exist tries them: " ." glued
// back first, then the name as stored.
QStringList cheminsPossibles(const QString& sFichier)
{
    const QString garde = sFichier.trimmed();
    if (garde.isEmpty())
        return {};
    QString chemin = garde;
    // One pass takes a single space from before each dot, so a name with two spaces before .mp3
    // needs two passes.
    while (chemin.contains(QLatin1String(" .")))
        chemin.replace(QLatin1String(" ."), QLatin1String("."));
    QStringList chemins{PathMap::translate(chemin)};
    if (chemin != garde)
        chemins << PathMap::translate(garde);
    return chemins;
}

// The waveform files found for the paths of a sound's energy file and picture, as the last load
// (or draw) of a sound of those paths found them.
QHash<QString, Graphe> g_graphes;

QString cleGraphe(const QString& sSpectre, const QString& sSpectreBMP)
{
    // The line break keeps the paths apart: without it the pairs ab, c and a, bc would share one
    // key.
    return sSpectre + QLatin1Char('\n') + sSpectreBMP;
}

// The energy file wins; the picture is looked for only when there is none.
Graphe chercherGraphe(const QString& sSpectre, const QString& sSpectreBMP, const QString& sTag)
{
    if (Lib_Systeme::File_Exist(sSpectre, sTag, false))
        return Graphe::Energie;
    if (Lib_Systeme::File_Exist(sSpectreBMP, sTag, false))
        return Graphe::Image;
    return Graphe::Aucun;
}

void retenirGraphe(const QString& cle, Graphe graphe)
{
    // One answer per sound ever loaded is no weight, but a station that runs for months loads
    // thousands: the old answers go (a later draw asks again).
    if (g_graphes.size() >= 2000)
        g_graphes.clear();
    g_graphes.insert(cle, graphe);
}

// Disconnects a temporary connection however the procedure leaves.
struct ConnexionTemporaire {
    QMetaObject::Connection connexion;
    ~ConnexionTemporaire() { QObject::disconnect(connexion); }
};

}  // namespace

// Bases count from 0 and stations from 1, so station 0 is refused and station kNbStationsBTR
// accepted. Each of the four files must hold -1; one other value is enough to answer false.
bool baseMusicaleOuverte(int16_t nBase, int16_t nStation)
{
    if (BtrieveAbsent || nBase < 0 || nBase >= kNbBasesBTR || nStation < 1 || nStation > kNbStationsBTR)
        return false;
    const auto& ouverts = FichiersBTROuverts[static_cast<size_t>(nBase)][static_cast<size_t>(nStation)];
    for (int f : {22, 26, 31, 32})
        if (ouverts[static_cast<size_t>(f)] != -1)
            return false;
    return true;
}

// The request and its outcome travel through the shared Btr variables, so the next read overwrites
// them: use the result before calling again.
int16_t lireEgal(int16_t nBase, int16_t nStation, int16_t nFichier, const QString& sCle, const QString& sTag)
{
    BtrOP = kBtrGetEqual;
    BtrNoCle = 0;
    BtrNoFichier = nFichier;
    BtrCle = sCle;
    Lib_Data_Pervasive::BTRieve(nBase, BtrOP, BtrCle, BtrNoCle, BtrNoFichier, nStation, sTag);
    return BtrStatus;
}

bool codeDuMorceauConforme(const QString& sCodeDemande,
                           const QString& sCodeLu,
                           int16_t nIndex,
                           const QString& sTag)
{
    // Both codes get the same width and trimming, so padding and case do not count: ab12 asked for
    // matches AB12 followed by blanks in the record.
    const QString demande = TexteLargeurFixe(sCodeDemande, 8).trimmed();
    const QString lu = TexteLargeurFixe(sCodeLu, 8).trimmed();
    if (demande.compare(lu, Qt::CaseInsensitive) == 0)
        return true;
    Lib_Public::TraceLog(-1, nIndex, 0,
                         QStringLiteral("Err: Title ") + demande +
                             QStringLiteral(": its record holds the code ") + lu +
                             QStringLiteral(": damaged record, not read |Sub: ") + sTag);
    return false;
}

bool sansPochette(const QString& sSongId)
{
    static const QStringList prefixes = {QStringLiteral("JIN"), QStringLiteral("LIN"), QStringLiteral("RUB"),
                                         QStringLiteral("INF"), QStringLiteral("EMI"), QStringLiteral("ANN"),
                                         QStringLiteral("CHR"), QStringLiteral("SPE"), QStringLiteral("PUB")};
    // The comparison is case-sensitive and needs all three letters: JIN00042 is excluded from
    // covers, jin00042 is not.
    return prefixes.contains(sSongId.left(3));
}

QString imageDuMorceau(const QString& sCode, const QString& sCodeArtiste1, const QString& sTag)
{
    // Both paths are built before the wait, and the work receives copies of them. The title's own
    // picture comes first, the artist's is the fallback.
    const QString duMorceau = imagePartagee(QStringLiteral("Morceau"), sCode);
    const QString deLArtiste = imagePartagee(QStringLiteral("Artiste"), sCodeArtiste1);
    if (duMorceau.isEmpty() && deLArtiste.isEmpty())
        return QString();
    return Lib_DirectX::AttendreACote<QString>([duMorceau, deLArtiste, sTag] {
               for (const QString& image : {duMorceau, deLArtiste})
                   if (!image.isEmpty() && Lib_Systeme::File_Exist(image, sTag, true))
                       return image;
               return QString();
           })
        .value_or(QString());
}

bool existeACote(const QString& sFichier, const QString& sTag, bool bNonVide, bool* enCours)
{
    if (sFichier.trimmed().isEmpty())
        return false;
    const bool avant = enCours != nullptr && *enCours;
    if (enCours)
        *enCours = true;
    const std::optional<bool> existe = Lib_DirectX::AttendreACote<bool>(
        [sFichier, sTag, bNonVide] { return Lib_Systeme::File_Exist(sFichier, sTag, bNonVide); });
    // The earlier value is put back rather than false, so a caller that had already raised the
    // flag keeps it raised.
    if (enCours)
        *enCours = avant;
    return existe.value_or(false);
}

Graphe grapheACote(const QString& sSpectre, const QString& sSpectreBMP, const QString& sTag)
{
    const std::optional<Graphe> graphe = Lib_DirectX::AttendreACote<Graphe>(
        [sSpectre, sSpectreBMP, sTag] { return chercherGraphe(sSpectre, sSpectreBMP, sTag); });
    // No answer is not remembered as Aucun, so a later draw can still look for the files.
    if (!graphe)
        return Graphe::Aucun;
    retenirGraphe(cleGraphe(sSpectre, sSpectreBMP), *graphe);
    return *graphe;
}

// Looks on the calling thread, and only when the pair of paths has no remembered answer. Aucun is
// remembered too, so files that appear later go unseen until grapheACote asks again or the answers
// are emptied.
Graphe grapheRetenu(const QString& sSpectre, const QString& sSpectreBMP, const QString& sTag)
{
    const QString cle = cleGraphe(sSpectre, sSpectreBMP);
    const auto connu = g_graphes.constFind(cle);
    if (connu != g_graphes.constEnd())
        return *connu;
    const Graphe graphe = chercherGraphe(sSpectre, sSpectreBMP, sTag);
    retenirGraphe(cle, graphe);
    return graphe;
}

// The caller must test both fields: a non-zero resultat means the load did not start, while 0 with
// charge still false means it timed out or the application is quitting.
Prechargement precharger(Amp3dj* joueur,
                         const QString& sFichier,
                         int16_t nIndex,
                         int32_t nDelaiMs,
                         QObject* contexte,
                         QWidget* sablier,
                         bool* enCours,
                         const QString& sTag)
{
    Prechargement p;
    bool& charge = p.charge;
    // Declared after p, so it is destroyed first: the handler writing into p.charge is
    // disconnected before p goes away.
    ConnexionTemporaire attente;
    // Connected before the load starts, so a signal sent during the opening is not missed. Other
    // player numbers are ignored.
    attente.connexion =
        QObject::connect(joueur, &::Amp3dj::SoundLoaded, contexte, [&charge](int16_t nPlayer, int32_t) {
            if (nPlayer == 0)
                charge = true;
        });
    PbBSonCharge = false;
    // The file is opened beside the interface thread, which serves its events meanwhile: the load
    // is under way from here.
    if (enCours)
        *enCours = true;
    p.resultat = Lib_DirectX::ChargerSansLireIci(joueur, 0, PathMap::toLocal(sFichier.trimmed()));
    Lib_Public::TraceLog(-1, nIndex, 0, QStringLiteral("LoadSoundFast"));
    if (p.resultat != 0) {
        if (enCours)
            *enCours = false;
        return p;
    }
    Lib_Public::SablierOn(sablier);
    const int64_t debut = Lib_Systeme::CompteurMilliSec();
    // Events must be served here for a queued SoundLoaded to arrive, so other handlers can run
    // during the wait; enCours tells them a load is under way. With a delay of 5000, the loop
    // still turns at 5000 ms and stops at 5001.
    while (!charge && !PbBQuitterApplication && Lib_Systeme::CompteurMilliSec() - debut <= nDelaiMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!charge)
            QThread::msleep(1);
    }
    Lib_Public::SablierOff(sablier);
    if (enCours)
        *enCours = false;
    // Closing the sound on a time-out keeps a late load from staying in player 0. Quitting skips
    // both the trace and the closing.
    if (!charge && !PbBQuitterApplication) {
        Lib_Public::TraceLog(-1, nIndex, 0,
                             QStringLiteral("Err: LoadSoundFast: Time-out: %1 ms: ").arg(nDelaiMs) +
                                 sFichier + QStringLiteral(" |Sub: ") + sTag,
                             true);
        joueur->CloseSound(0);
    }
    return p;
}

void afficherTextes(AutoSizeLabel* artiste, AutoSizeLabel* titre, const TypeCartouche& cartouche)
{
    QString texteArtiste = cartouche.ArtistLib;
    // A caption shows a doubled ampersand as one: Rock & Roll is passed as Rock && Roll. The
    // change is made on a copy, so the cart keeps its text.
    texteArtiste.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    QString texteTitre = cartouche.SongLib;
    texteTitre.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    artiste->clear();
    Vb::SetLabelCaption(artiste, texteArtiste);
    titre->clear();
    Vb::SetLabelCaption(titre, texteTitre);
}

void montrerPochette(PictureBox* box, const TypeCartouche& cartouche, const QString& sTitreFenetre)
{
    // The number is taken before the early return, so even a title without a cover cancels the
    // box's pending request.
    const quint64 demande = ++g_demandesPochette;
    box->setProperty(kDemandePochette, demande);
    if (sansPochette(cartouche.SongId) || Reglages::Courants().cartouches.pochette != 1)
        return;
    // Order matters: the title's own image comes before the default cart picture.
    QStringList candidats = cheminsPossibles(cartouche.File.SoundImage);
    candidats << cheminsPossibles(DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp"));
    const QString imageTitre = cartouche.File.SoundImage;
    tags::lireAcote(candidats, box, [box, demande, imageTitre, sTitreFenetre](const tags::ImageLue& lue) {
        // The answer may come after the box has moved on. If request 7 is pending and
        // oublierPochette writes 8, the answer to 7 finds 8 and leaves the box alone.
        if (PbBQuitterApplication || box->property(kDemandePochette).toULongLong() != demande ||
            lue.chemin.isEmpty())
            return;
        if (lue.image.isNull()) {
            Vb::Notice(QStringLiteral("Image non valide pour le fichier:\n\n") + imageTitre,
                       Vb::vbCritical + Vb::vbMsgBoxSetForeground, sTitreFenetre);
            box->hide();
            return;
        }
        // The image is set before the box is shown, so the previous cover does not reappear.
        box->setPicture(lue.image);
        box->show();
    });
}

void oublierPochette(PictureBox* box)
{
    // Hiding alone would not be enough: a pending read would show the box again, and the new
    // number makes its answer stale.
    box->setProperty(kDemandePochette, ++g_demandesPochette);
    box->hide();
}

}  // namespace TitreCartouche
