// External sound files on carts: the loader (a sound file dropped from the file manager or given
// by the bank import) and the file drops on the cart panels.
//
// The loader reads, measures, converts and draws its file beside the interface thread, whose waits
// handle window events meanwhile, so drops, timers and network commands run in the middle of a
// load. The services it uses are single
// shared instances, so one load runs at a time: a drop that arrives meanwhile is run after the
// load, a direct call is refused and traced. Before the record is written the cart is checked
// again: a cart that was filled during the waits is never overwritten.
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QCryptographicHash>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "carts/FrmMontage.h"
#include "carts/FrmMsg.h"
#include "carts/FrmTagExtractPicture.h"
#include "carts/Frm_Main.h"
#include "carts/Lib_Convert.h"
#include "carts/PictureBox.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/WinColor.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/ChargementFfmpeg.h"
#include "platform/tags/TagReader.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

QString PbSDernierDossierSon;

using Lib_Public::GestionErreur;

namespace {

const QString kTag = QStringLiteral("Frm_Main:ChargerFichierSonExterne");

bool g_chargementEnCours = false;
// Drops that arrived while a load waited: cart and file, run in order once it ends.
std::deque<std::pair<int16_t, QString>> g_depotsEnAttente;

QString statutCartouche(int16_t n)
{
    StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(n)];
    return statut ? statut->Caption() : QString();
}

// What the run of drops (or the import) whose notice still stands has brought so far: its notice
// lists it all. A run ends when the operator closes its notice; the next drop starts another.
struct SerieDeDepots {
    QStringList NomsRefuses;
    QStringList PlacesNoms;
    QStringList PlacesTextes;
};
SerieDeDepots& serieDeDepots()
{
    static SerieDeDepots serie;
    if (!Vb::NoticeStands(MurCartouches::SerieDepots()))
        serie = {};
    return serie;
}

void trace(const QString& texte)
{
    Lib_Public::TraceLog(-1, -1, 0, texte, false, -1, QString(), false);
}

// A base name as part of a file name we make: no control character, no separator, never "." or
// "..". The names are then kept inside their folder.
QString baseSure(const QString& sBase)
{
    QString b = Frm_Main::TexteSansControle(sBase);
    b.replace(u'/', u'_');
    b.replace(u'\\', u'_');
    if (b.trimmed().isEmpty() || b == QLatin1String(".") || b == QLatin1String(".."))
        b = QStringLiteral("Son");
    return b;
}

// The same bytes in both files.
bool copieVerifiee(const QString& sSource, const QString& sCopie)
{
    QFile a(sSource);
    QFile b(sCopie);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size() || a.size() == 0)
        return false;
    while (!a.atEnd()) {
        if (a.read(1 << 16) != b.read(1 << 16))
            return false;
    }
    return true;
}

// How often drops that wait for a bank load look again.
constexpr int kAttenteBanqueMs = 50;

// Runs the drops that waited, one after the other, from the event loop. A drop that starts a load
// hands the rest on when that load ends; one that loads nothing (a folder, a file gone, a "No" to
// the question) hands them on at once, so no drop is left waiting for a load that never comes.
void lancerDepotsEnAttente()
{
    if (g_depotsEnAttente.empty())
        return;
    QTimer::singleShot(0, Frm_Main::instance(), [] {
        if (g_chargementEnCours || g_depotsEnAttente.empty())
            return;
        // A bank is being changed or loaded: the drops wait for the wall to hold it whole.
        if (Frm_Main::ChangementBanqueEnCours()) {
            QTimer::singleShot(kAttenteBanqueMs, Frm_Main::instance(), [] { lancerDepotsEnAttente(); });
            return;
        }
        const auto [n, chemin] = g_depotsEnAttente.front();
        g_depotsEnAttente.pop_front();
        QMimeData donnees;
        donnees.setUrls({QUrl::fromLocalFile(chemin)});
        Frm_Main::instance()->PictureCartouche_OLEDragDrop(n, &donnees, 0, 0, 0, 0, 0);
        if (!g_chargementEnCours)
            lancerDepotsEnAttente();
    });
}

// Marks the load under way for its whole run; at its end the drops that waited are posted.
class GardeChargement {
public:
    GardeChargement() { g_chargementEnCours = true; }
    ~GardeChargement()
    {
        g_chargementEnCours = false;
        lancerDepotsEnAttente();
    }
};

// The local files of a drop, in order.
QStringList fichiersLocaux(const QMimeData* data)
{
    QStringList fichiers;
    if (!data || !data->hasUrls())
        return fichiers;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            fichiers << url.toLocalFile();
    }
    return fichiers;
}

// Turns the file drops on one cart panel into PictureCartouche_OLEDragDrop. Drags of carts and
// playlist slots (the private format) go on to their own handler untouched. A panel whose drop
// mode is off ("OLEDropMode" 0: the cart holds a sound) refuses file drags.
class DepotFichiers : public QObject {
public:
    DepotFichiers(Frm_Main* fenetre, int16_t nCartouche, QObject* parent)
        : QObject(parent), fenetre_(fenetre), cartouche_(nCartouche)
    {
    }

    bool eventFilter(QObject* objet, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDragMoveEvent*>(event);
                if (!estDepotFichiers(objet, e->mimeData()))
                    return false;
                e->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                if (!estDepotFichiers(objet, e->mimeData()))
                    return false;
                e->acceptProposedAction();
                // The load waits and may ask questions: it runs after the drop has ended, so the
                // file manager is not kept waiting for the end of its drag.
                const QStringList fichiers = fichiersLocaux(e->mimeData());
                QTimer::singleShot(0, fenetre_, [fenetre = fenetre_, n = cartouche_, fichiers] {
                    QMimeData donnees;
                    QList<QUrl> urls;
                    for (const QString& f : fichiers)
                        urls << QUrl::fromLocalFile(f);
                    donnees.setUrls(urls);
                    fenetre->PictureCartouche_OLEDragDrop(n, &donnees, 0, 0, 0, 0, 0);
                });
                return true;
            }
            default:
                return false;
        }
    }

private:
    static bool estDepotFichiers(QObject* objet, const QMimeData* data)
    {
        if (!data || data->hasFormat(Frm_Main::FormatGlisserCartouche()))
            return false;
        const QVariant mode = objet->property("OLEDropMode");
        if (mode.isValid() && mode.toInt() == 0)
            return false;
        return !fichiersLocaux(data).isEmpty();
    }

    Frm_Main* fenetre_;
    int16_t cartouche_;
};

}  // namespace

bool Frm_Main::ChargementFichierExterneEnCours()
{
    return g_chargementEnCours;
}

void Frm_Main::NomsDepuisNomFichier(const QString& sBase, QString& sTitre, QString& sArtiste, bool bRemplacer)
{
    auto poser = [bRemplacer](QString& champ, const QString& valeur) {
        if (bRemplacer || champ.isEmpty())
            champ = valeur;
    };
    // A separator at the first character does not count.
    for (const QString& separateur : {QStringLiteral(" - "), QStringLiteral("-"), QStringLiteral("_")}) {
        const qsizetype p = sBase.indexOf(separateur);
        if (p > 0) {
            poser(sArtiste, sBase.left(p).trimmed());
            poser(sTitre, sBase.mid(p + separateur.size()).trimmed());
            return;
        }
    }
    poser(sTitre, sBase);
}

QString Frm_Main::NomPochetteImages(const QString& sFichierSon)
{
    const QFileInfo info(sFichierSon.trimmed());
    const QByteArray cle =
        QCryptographicHash::hash(QDir::cleanPath(info.absoluteFilePath()).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return DossierImages + baseSure(info.completeBaseName()) + QStringLiteral("_") +
           QString::fromLatin1(cle) + QStringLiteral(".jpg");
}

void Frm_Main::ChargerFichierSonExterne(int16_t nCartouche,
                                        const QString& sFichier,
                                        const QString& sTitre,
                                        const QString& sArtiste)
{
    GestionErreur err(kTag);
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    if (PbBQuitterApplication)
        return;
    if (g_chargementEnCours) {
        trace(QStringLiteral("ChargerFichierSonExterne: refused, another file is being loaded |Cartouche: ") +
              QString::number(nCartouche) + QStringLiteral(" |File: ") + TexteSansControle(sFichier));
        return;
    }
    // A path the bank file cannot hold would not come back from it: such a sound never goes on a cart.
    if (!NomTenuParBanque(sFichier)) {
        trace(QStringLiteral("ChargerFichierSonExterne: refused, the file name has characters a bank file "
                             "cannot hold |Cartouche: ") +
              QString::number(nCartouche) + QStringLiteral(" |File: ") + TexteSansControle(sFichier));
        return;
    }
    GardeChargement garde;
    const auto n = static_cast<size_t>(nCartouche);
    // The loader fills empty carts only; the callers empty a cart first (after their question). A
    // cart whose sound is on its way is not empty.
    if (statutCartouche(nCartouche) != QStringLiteral("0") || ChargementAttendu(nCartouche)) {
        trace(QStringLiteral("ChargerFichierSonExterne: refused, the cart holds a sound |Cartouche: ") +
              QString::number(nCartouche));
        return;
    }

    // The bank the file was meant for: a change of bank during the waits takes the cart away.
    const int16_t banque = NoBanqueCourante;
    QString S = sFichier;
    QString titre = sTitre;
    QString artiste = sArtiste;
    const QString caption = windowTitle();
    const int style = Vb::vbExclamation + Vb::vbMsgBoxSetForeground;
    ::Amp3dj* preEcoute = FrmDirectX::instance()->Amp3djPreEcoute;

    // The cart's sound is on its way: a Play ordered for it meanwhile is kept until it is loaded.
    const AttenteChargement attente(nCartouche);

    // 1. Duration probe and limits. The file is opened and measured beside the interface thread,
    // which serves the wall's orders meanwhile.
    int32_t D = 0;
    bool fin = true;
    err.Pas(10, [&] {
        if (!preEcoute)
            Lib_Public::Err_Raise(91);
        const std::optional<int32_t> duree =
            Lib_DirectX::AttendreACote<int32_t>([S] { return ::Amp3dj::FileDurationMs(S); });
        if (!duree)
            return;
        D = *duree;
        if (D < 0) {
            const int32_t E = D;
            if (E == ::Amp3dj::ErrInvalidSoundFile)
                Vb::Notice(QStringLiteral("Fichier son non valide:\r\n\r\n") + S, style, caption,
                           SerieDepots());
            else
                Lib_DirectX::AfficherErreurVODeveve(E, -1, -1, QStringLiteral("GetSoundFileDuration"), kTag,
                                                    true);
        } else if (D == 0) {
            Vb::Notice(QStringLiteral("Durée nulle pour le fichier:\r\n\r\n") + S, style, caption,
                       SerieDepots());
        } else if (D <= 200) {
            Vb::Notice(QStringLiteral("Durée trop faible (") + QString::number(D) +
                           QStringLiteral(" ms) pour le fichier:\r\n\r\n") + S,
                       style, caption, SerieDepots());
        } else {
            fin = false;
        }
    });
    if (fin)
        return;

    // 2. Load check in the pre-listen player (the sound stays loaded there).
    fin = true;
    err.Pas(20, [&] {
        const int32_t R = Lib_DirectX::ChargerSansLireIci(preEcoute, 0, S);
        if (PbBQuitterApplication)
            return;
        trace(QStringLiteral("Amp3djPreEcoute.LoadSoundFast"));
        if (R != 0)
            Lib_DirectX::AfficherErreurVODeveve(R, 0, 0, QStringLiteral("LoadSoundFast: ") + S, kTag,
                                                R != ::Amp3dj::ErrInvalidSoundFile);
        else
            fin = false;
    });
    if (fin)
        return;

    // 3. The folder, base name and extension of the sound as given.
    QString dossier;
    QString B;
    QString extension;
    err.Pas(30, [&] {
        Lib_Public::EclateRepFicExt(S);
        dossier = PbTRepFicExt.Rep;
        B = PbTRepFicExt.Fic;
        extension = PbTRepFicExt.Ext;
        PbSDernierDossierSon = dossier;
    });
    const QString Bsur = baseSure(B);

    // 4. Tags: title and artist, then the cover (6).
    bool avecTag = false;
    std::shared_ptr<const tags::TagReader> lecteurTags;
    err.Pas(40, [&] {
        // Read beside the interface thread too: a file whose tags tell no length is measured.
        struct Lecture {
            std::shared_ptr<tags::TagReader> lecteur = std::make_shared<tags::TagReader>();
            int32_t K = 0;
            int32_t R = 0;
        };
        const std::optional<Lecture> lu = Lib_DirectX::AttendreACote<Lecture>([S] {
            Lecture l;
            l.R = l.lecteur->IsTagAvailable(S, l.K);
            return l;
        });
        if (!lu)
            return;
        lecteurTags = lu->lecteur;
        const tags::TagReader& lecteur = *lu->lecteur;
        const int32_t K = lu->K;
        const int32_t R = lu->R;
        trace(QStringLiteral("Amp3djPreEcoute.IsTagAvailable"));
        if (R < 0) {
            Lib_DirectX::AfficherErreurVODeveve(R, 0, 0, QStringLiteral("IsTagAvailable: ") + S, kTag, true);
            return;
        }
        if (lecteur.kindMask() == 0) {
            NomsDepuisNomFichier(B, titre, artiste, false);
            return;
        }
        avecTag = true;
        if (K >= 0 && K <= 7) {
            titre = TexteSansControle(lecteur.field(tags::FieldTitle));
            artiste = TexteSansControle(lecteur.field(tags::FieldArtist));
        }
        if (artiste.trimmed().isEmpty())
            artiste = TexteSansControle(lecteur.field(tags::FieldAlbumArtist));
    });

    // 6. Cover: beside the sound, else the cached copy of this very file in the images folder,
    // else the picture of the tags, extracted beside the sound and moved to the images folder.
    QString C;
    if (avecTag) {
        const QString J1 = dossier + Bsur + QStringLiteral(".jpg");
        const QString J2 = NomPochetteImages(S);
        bool extraite = false;
        err.Pas(61, [&] {
            if (TitreCartouche::existeACote(J1, kTag, false))
                C = J1;
            else if (TitreCartouche::existeACote(J2, kTag, false))
                C = J2;
        });
        if (C.isEmpty() && lecteurTags) {
            err.Pas(63, [&] {
                // The picture the tag window would show first, taken from the tags read above and
                // written beside the interface thread.
                const uint16_t genre = FrmTagExtractPicture::GenreImagesMontrees(*lecteurTags);
                if (genre == 0)
                    return;
                const std::optional<int32_t> ecrite = Lib_DirectX::AttendreACote<int32_t>(
                    [lecteurTags, genre, J1] { return lecteurTags->writePictureJpeg(genre, 0, J1, 100); });
                if (ecrite && *ecrite == 0 && TitreCartouche::existeACote(J1, kTag, false)) {
                    C = J1;
                    extraite = true;
                }
            });
        }
        if (extraite) {
            // The picture beside the sound is deleted only once its copy holds the same bytes;
            // otherwise it stays the cover. The copy never replaces a file.
            err.Pas(64, [&] {
                QDir().mkpath(DossierImages);
                const QString copie = Lib_Convert::NomFichierLibre(J2);
                if (QFile::copy(J1, copie) && copieVerifiee(J1, copie)) {
                    C = copie;
                    Lib_Systeme::File_Delete(J1, kTag, 0, this);
                } else {
                    if (QFile::exists(copie) && !copieVerifiee(J1, copie))
                        QFile::remove(copie);
                    trace(QStringLiteral("Err: cover copy failed |") + J1 + QStringLiteral(" |") + copie +
                          QStringLiteral(" |Sub: ") + kTag);
                }
            });
        }
    }

    // 7. Names from the file name when neither is known.
    err.Pas(70, [&] {
        if (titre.trimmed().isEmpty() && artiste.trimmed().isEmpty())
            NomsDepuisNomFichier(B, titre, artiste, true);
    });

    // 8. Conversion (with its energy file) or waveform picture, as the column's options say.
    QString E;
    QString P;
    err.Pas(80, [&] {
        const QString ext = extension.toLower();
        if (ext == QLatin1String(".mp4") || ext == QLatin1String(".m4v"))
            return;
        const auto c = static_cast<size_t>(Lib_Trelvin::DetermineNoCol(nCartouche));
        const Reglages::Store& reglages = Reglages::Courants();
        const QString T =
            Lib_Public::Date2StringEx(Lib_Public::Maintenant(), QStringLiteral("yyyyMMdd_hhmmss"));
        const int16_t convertir = reglages.cart[c].convertirSons;
        if (convertir == 1) {
            const QString V = Lib_Convert::NomFichierLibre(DossierConvert + Bsur + QStringLiteral("_") + T +
                                                           QStringLiteral(".mp2"));
            Lib_Public::AfficherFrmMsg(-1, kTag);
            if (PbBFrmMsgOuverte != 0)
                FrmMsg::instance()->LabelMsgInit->setText(QStringLiteral("Trelvin: Conversion du son"));
            const bool converti = Lib_Convert::ConvertSon(S, V, QStringLiteral("1"), QStringLiteral("48000"),
                                                          QStringLiteral("256"), QStringLiteral("0"),
                                                          QStringLiteral("0"), true);
            if (converti && TitreCartouche::existeACote(V, kTag, false)) {
                S = V;
                // The energy file takes the converted file's own name, as unique as it is.
                E = DossierConvert + QFileInfo(V).completeBaseName() + QStringLiteral(".gpx");
                // The energy file is built beside the interface thread (it reads the whole sound);
                // its points are then read here, as the cart's display reads them.
                const std::function<bool()> preparer = Lib_Trelvin::EnergieAPreparer(S, E, D);
                bool echec = !preparer || !Lib_DirectX::AttendreACote<bool>(preparer).value_or(false);
                if (echec) {
                    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("Err: Path: ") + S, false, -1, QString(),
                                         true);
                } else {
                    int32_t nbPoints = 0;
                    std::vector<uint8_t> energie;
                    Lib_Trelvin::EnergieLit(nbPoints, S, E, D, energie, echec);
                }
                if (echec)
                    E.clear();
            }
            Lib_Public::AfficherFrmMsg(0, kTag);
        } else if (convertir == 0 && reglages.cart[c].genererGraphique == 1) {
            Lib_Public::AfficherFrmMsg(-1, kTag);
            if (PbBFrmMsgOuverte != 0)
                FrmMsg::instance()->LabelMsgInit->setText(QStringLiteral("Trelvin: Génération du graphique"));
            P = Lib_Convert::NomFichierLibre(DossierConvert + Bsur + QStringLiteral("_") + T +
                                             QStringLiteral(".bmp"));
            FrmMontage* montage = FrmMontage::instance();
            int32_t couleur = reglages.couleurs[2].texte;
            montage->InitSettingEditeurMix(couleur);
            if (montage->ChargerFichierSon(S)) {
                PictureBox* graphe = PictureBMPCartouche[n];
                const int32_t w = Twips::fromPixels(graphe->width());
                const int32_t h = Twips::fromPixels(graphe->height());
                montage->ExporterFichierBMP(P, w, h);
            }
            FrmMontage::Unload();
            Lib_Public::AfficherFrmMsg(0, kTag);
            if (!TitreCartouche::existeACote(P, kTag, true))
                P.clear();
        }
    });

    // 9. The record, unless the bank changed or the cart was filled while the load waited: the
    // file must not land on a cart of another bank.
    if (NoBanqueCourante != banque) {
        trace(QStringLiteral(
                  "ChargerFichierSonExterne: the bank changed meanwhile, nothing changed |Cartouche: ") +
              QString::number(nCartouche) + QStringLiteral(" |File: ") + TexteSansControle(sFichier));
        return;
    }
    if (statutCartouche(nCartouche) != QStringLiteral("0")) {
        trace(QStringLiteral(
                  "ChargerFichierSonExterne: the cart was filled meanwhile, nothing changed |Cartouche: ") +
              QString::number(nCartouche));
        return;
    }
    titre = TexteSansControle(titre);
    artiste = TexteSansControle(artiste);
    const bool rempli = err.Pas(90, [&] {
        int16_t cartouche = nCartouche;
        FrmDirectX::instance()->InitCartouche(cartouche);
        TypeCartouche& r = Cartouches[n];
        r.File.Sound = S;
        r.File.SoundImage = C;
        r.File.Spectre = E;
        r.File.SpectreBMP = P;
        r.File.Video.clear();
        r.File.VideoImage.clear();
        r.SongLib = titre;
        r.ArtistLib = artiste;
        r.StartNextPosition = D - 100;
        r.SoundDuration = D;
        r.PlayDuration = r.StartNextPosition;
    });
    if (!rempli)
        return;

    // 10. Shown and loaded.
    err.Pas(100, [&] { ChargerCartouche(nCartouche); });

    // 11. A title or an artist Windows-1252 cannot hold (a tag in another script) stays as it is, and
    // its line of the bank is written in UTF-8. The operator is told here, at the drop
    // that brought it, once: the loads of the bank only trace it. The notice holds nothing, for the
    // drop may come on air: the keys, the pads and the network go on firing carts while it stands.
    err.Pas(110, [&] {
        const AvisUtf8 avis = AvisTextesUtf8(FichierBanque::LignesCartouche(nCartouche, Cartouches[n], {}),
                                             QStringLiteral("bank"), QStringLiteral("cette banque"),
                                             [](int16_t nCart) { return Lib_Trelvin::LibNoCart(nCart); });
        for (const auto& [cartouche, texte] : avis.Traces)
            trace(QStringLiteral("Warning: ") + texte + QStringLiteral(" |Sub: ") + kTag);
        if (avis.Message.isEmpty() || PbBQuitterApplication)
            return;
        // The notice of the run lists every cart the run has brought such a text to.
        SerieDeDepots& serie = serieDeDepots();
        for (const QString& place : avis.PlacesNoms)
            if (!serie.PlacesNoms.contains(place))
                serie.PlacesNoms << place;
        for (const QString& place : avis.PlacesTextes)
            if (!serie.PlacesTextes.contains(place))
                serie.PlacesTextes << place;
        QStringList paragraphes;
        if (!serie.PlacesNoms.isEmpty())
            paragraphes << MessageNomsGardes(QStringLiteral("cette banque"), serie.PlacesNoms);
        if (!serie.PlacesTextes.isEmpty())
            paragraphes << MessageTextesGardes(QStringLiteral("cette banque"), serie.PlacesTextes);
        Vb::Notice(paragraphes.join(QStringLiteral("\r\n\r\n")), style, caption, SerieDepots(),
                   QStringLiteral("textes"));
    });
}

void Frm_Main::PictureCartouche_OLEDragDrop(int16_t Index,
                                            const QMimeData* Data,
                                            int32_t /*Effect*/,
                                            int16_t /*Button*/,
                                            int16_t /*Shift*/,
                                            float /*X*/,
                                            float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:PictureCartouche_OLEDragDrop"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    QString chemin;
    err.Pas(5, [&] {
        const QStringList fichiers = fichiersLocaux(Data);
        if (!fichiers.isEmpty())
            chemin = fichiers.first();
    });
    if (chemin.isEmpty())
        return;
    // During a load or a change of bank (whose waits run this drop) the drop waits its turn: a
    // bank that loads must not have a file put on one of its carts halfway.
    auto attendreSonTour = [&] {
        if (!g_chargementEnCours && !ChangementBanqueEnCours())
            return false;
        g_depotsEnAttente.emplace_back(Index, chemin);
        if (!g_chargementEnCours)
            lancerDepotsEnAttente();
        return true;
    };
    if (attendreSonTour())
        return;
    // The dropped file is looked up beside the interface thread (it may lie on a share that hangs),
    // the load under way meanwhile: the drops that come then wait their turn.
    struct Fiche {
        bool existe = false;
        bool dossier = false;
    };
    Fiche fiche;
    {
        GardeChargement garde;
        fiche = Lib_DirectX::AttendreACote<Fiche>([chemin] {
                    player::lenteurInjectee(chemin);
                    const QFileInfo info(chemin);
                    return Fiche{info.exists(), info.isDir()};
                }).value_or(Fiche{true, true});
    }
    if (PbBQuitterApplication)
        return;
    bool fin = true;
    err.Pas(10, [&] {
        if (!fiche.existe) {
            Vb::Notice(QStringLiteral("Il y a un problème avec le nom de fichier. Veuillez le renommer."),
                       Vb::vbCritical + Vb::vbMsgBoxSetForeground, windowTitle(), SerieDepots());
            return;
        }
        if (fiche.dossier || chemin.trimmed().isEmpty())
            return;
        // The bank file keeps its paths in Windows-1252, one line each: a name it cannot hold
        // would come back as "?" or cut at its line end, and the cart would be lost at the next
        // start. The operator renames the file; the notice that says so holds no order meanwhile.
        if (!NomTenuParBanque(chemin)) {
            trace(QStringLiteral("Warning: Drop refused: the file name has characters a bank file cannot "
                                 "hold |Cartouche: ") +
                  QString::number(Index) + QStringLiteral(" |File: ") + TexteSansControle(chemin));
            SerieDeDepots& serie = serieDeDepots();
            if (!serie.NomsRefuses.contains(chemin))
                serie.NomsRefuses << chemin;
            Vb::Notice(MessageNomsHorsBanque(serie.NomsRefuses), Vb::vbCritical + Vb::vbMsgBoxSetForeground,
                       windowTitle(), SerieDepots(), QStringLiteral("noms"));
            return;
        }
        fin = false;
    });
    if (fin)
        return;
    // A load or a change of bank begun during the look-up comes first as well.
    if (attendreSonTour())
        return;
    // A cart that holds a sound is emptied first, after the question; a playing cart is left.
    err.Pas(20, [&] {
        const QString statut = statutCartouche(Index);
        if (statut == QStringLiteral("1") || statut == QStringLiteral("2")) {
            if (Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"),
                           Vb::vbQuestion + Vb::vbYesNo + Vb::vbMsgBoxSetForeground,
                           windowTitle()) == Vb::vbYes)
                Btn_Eject_Click(Index);
        }
        fin = statutCartouche(Index) != QStringLiteral("0");
    });
    if (fin)
        return;
    ChargerFichierSonExterne(Index, chemin, QString(), QString());
}

void Frm_Main::InstallerDepotFichiersCartouches()
{
    GestionErreur err(QStringLiteral("Frm_Main:InstallerDepotFichiersCartouches"));
    err.Pas(10, [&] {
        for (int16_t i = 0; i < 24; ++i) {
            QLabel* panneau = PictureCartouche[static_cast<size_t>(i)];
            if (!panneau || panneau->property("FiltreDepotFichiers").toBool())
                continue;
            panneau->setProperty("FiltreDepotFichiers", true);
            panneau->installEventFilter(new DepotFichiers(this, i, panneau));
            panneau->setAcceptDrops(true);
        }
    });
}
