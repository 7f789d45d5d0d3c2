// The playlist file of a bank, "Banque_LD_NN.txt" in the banks folder: for each slot that names a
// sound or a title, a block of "NN:Key=Value" lines in slot order, keys in the cart bank's order
// without its toggle lines, ended by "Fin=1"; a title keeps only its code and level and is filled
// again from the music database when the file is read. Untouched lines keep their bytes, a new
// line is Windows-1252 (UTF-8, that line alone, when it holds a character Windows-1252 cannot),
// CR LF, replaced atomically.
//
// A slot whose sound could not be shown this time (a share offline, a failed load, a closed
// database, a block without "Fin") keeps its block: only a title the database no longer has
// leaves the file. A write is refused when the slots do not hold the whole playlist of that bank
// (its read failed or has not ended), so that a file never receives another bank's slots or half
// of its own.
#include <map>
#include <utility>

#include <QStringList>

#include "carts/MurCartouches.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "playlist/FrmListeDiffusion.h"
#include "playlist/FrmListeDiffusion_Interne.h"
#include "settings/FrmSetup.h"

using Lib_Public::GestionErreur;
using namespace ListeDiffusion;

using namespace TitreCartouche;

namespace {

// The toggle lines a cart block ends with; a playlist block has none.
constexpr int kLignesBoutons = 5;

QString nn(int n)
{
    return Lib_Public::N2S(n, 2, 0, QStringLiteral("0"));
}

void reinitialiser(int16_t n)
{
    int16_t k = n;
    FrmDirectX::instance()->InitLD(k);
}

// A title kept as its code alone: its block stays in the file until the database can fill it.
void garderCode(int16_t n, const QString& sCode)
{
    reinitialiser(n);
    CartouchesLD[static_cast<size_t>(n)].SongId = TexteLargeurFixe(sCode, 8);
}

// A title the last read kept as its code alone (the music database closed, or held locked by
// another station): the bank read, its code, the lines of its block that follow it (in file
// order) and whether the block had its "Fin" line. RemplirLDLaissees fills it as the read would
// have once the database is open, unless the slot was used meanwhile.
struct SlotLaisse {
    int16_t banque = 0;
    QString code;
    QList<std::pair<QString, QString>> valeurs;
    bool fin = false;
};
// The titles left by the last read, by slot.
std::map<int16_t, SlotLaisse> g_laisses;

// A read of the playlist file or a fill of the titles it held back runs (FrmListeDiffusion::LectureEnCours).
int g_lectures = 0;
struct Lecture {
    Lecture() { ++g_lectures; }
    ~Lecture() { --g_lectures; }
    Lecture(const Lecture&) = delete;
    Lecture& operator=(const Lecture&) = delete;
};

// Another station's lock held a title back: the wall tries the database again and gives it then.
void verrouRencontre()
{
    MurCartouches::instance()->BaseVerrouilleeRencontree();
}

}  // namespace

bool FrmListeDiffusion::LectureEnCours()
{
    return g_lectures > 0;
}

QString FrmListeDiffusion::NomFichierLD(int16_t nBanque)
{
    return DossierBanques + QStringLiteral("Banque_LD_") + nn(nBanque) + QStringLiteral(".txt");
}

bool FrmListeDiffusion::RemplirLD(int16_t nBase,
                                  int16_t nStation,
                                  const QString& sCode,
                                  int16_t n,
                                  bool bControlerFichier,
                                  const QString& sTag,
                                  bool* pbInconnu)
{
    GestionErreur err(sTag);
    if (pbInconnu)
        *pbInconnu = false;
    // Messages of a fill from the search carry the wall's caption, those of a file read this one's.
    const QString titreBoite = bControlerFichier ? MurCartouches::instance()->Caption() : legende();
    const int boite = Vb::vbExclamation + Vb::vbMsgBoxSetForeground;

    TypeEnrMorceau morceau;
    bool trouve = false;
    err.Pas(60, [&] {
        const int16_t status = lireEgal(nBase, nStation, 22, sCode, sTag);
        if (status == 0) {
            morceau = EnrMorceau;
            trouve = codeDuMorceauConforme(sCode, morceau.Code(), n, sTag);
        } else if (status == 4) {
            if (pbInconnu)
                *pbInconnu = true;
            Vb::Notice(QStringLiteral("Morceau non trouvé: ") + sCode, boite, titreBoite);
        } else {
            Lib_Data_Pervasive_2::ErreurBTrieve(nBase, 22, BtrCle, sTag);
        }
    });
    if (!trouve)
        return false;

    QString fichier;
    bool sonPresent = false;
    err.Pas(70, [&] {
        int32_t duree = 0;
        if (!Lib_Trelvin::ChargerDonneesSonMorceau(nBase, nStation, sCode, fichier, duree)) {
            Vb::Notice(QStringLiteral("Impossible de charger le fichier son pour le Morceau: ") + sCode,
                       boite, titreBoite);
            return;
        }
        if (bControlerFichier && !existeACote(fichier, sTag, true)) {
            if (!PbBImportBanquesEnCours)
                Vb::Notice(QStringLiteral("Fichier son non trouvé:\n\n") + fichier, boite, titreBoite);
            return;
        }
        sonPresent = true;
    });
    if (!sonPresent)
        return false;

    QString dossierEtNom;
    err.Pas(90, [&] {
        Lib_Public::EclateRepFicExt(fichier);
        dossierEtNom = PbTRepFicExt.Rep + PbTRepFicExt.Fic;
    });
    err.Pas(100, [&] { reinitialiser(n); });
    TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
    err.Pas(100, [&] { slot.File.Sound = fichier; });
    err.Pas(110, [&] {
        // The song's own picture, else its first artist's, else none.
        slot.File.SoundImage = imageDuMorceau(sCode, morceau.CodeArtiste1(), sTag);
    });
    err.Pas(120, [&] { slot.File.Spectre = dossierEtNom + QStringLiteral(".gpx"); });
    err.Pas(130, [&] {
        if (morceau.Video() != QStringLiteral("O"))
            return;
        if (lireEgal(nBase, nStation, 32, morceau.Code() + QStringLiteral("04"), sTag) != 0)
            return;
        slot.File.Video =
            FichierBanque::SansControles(EnrRenseignement.TexteRenseignement().left(100).trimmed());
        if (existeACote(slot.File.Video, sTag, true)) {
            bool bFlag = false;
            slot.VideoDuration = Lib_DirectX::VerificationDureeSon(slot.File.Video, sTag, bFlag);
            slot.File.VideoImage = slot.File.Video + QStringLiteral(".jpg");
            if (!existeACote(slot.File.VideoImage, sTag, true))
                slot.File.VideoImage.clear();
        } else {
            slot.File.Video.clear();
        }
    });
    // The texts lose their control characters: a title never adds a line to the playlist file.
    err.Pas(140, [&] {
        slot.SongId = TexteLargeurFixe(morceau.Code(), 8);
        slot.SongLib = FichierBanque::SansControles(
            Lib_Public::TitreDuMorceau(morceau.TitreComplet(), morceau.Version(), -1, 0).trimmed());
        slot.ArtistLib = FichierBanque::SansControles(Lib_Public::NomArtiste(
            nBase, nStation, morceau.CodeArtiste1(), morceau.CodeArtiste2(), -1, 0, 0));
        slot.CategoryId = TexteLargeurFixe(morceau.CodeCategorie(), 5);
    });
    err.Pas(150, [&] {
        if (morceau.TitreExport() != QStringLiteral("O"))
            return;
        if (lireEgal(nBase, nStation, 32, morceau.Code() + QStringLiteral("03"), sTag) != 0)
            return;
        const QString texte = EnrRenseignement.TexteRenseignement();
        if (!texte.left(100).trimmed().isEmpty())
            slot.SongLibExport = FichierBanque::SansControles(texte.left(40).trimmed());
    });
    err.Pas(160, [&] {
        slot.ArtistLibExport = FichierBanque::SansControles(Lib_Public::NomArtiste(
            nBase, nStation, morceau.CodeArtiste1(), morceau.CodeArtiste2(), -1, 0, -1));
        bool bFlag = true;
        slot.SoundDuration = Lib_DirectX::VerificationDureeSon(slot.File.Sound, sTag, bFlag);
    });
    err.Pas(170, [&] {
        TypePointeursMorceau p;
        int16_t nNoSend = 0;
        int32_t lSend = 0;
        int32_t lPitch = 0;
        Lib_Trelvin::MorceauChargerPointeur(
            nBase, nStation, sCode, slot.SoundDuration, p.FadeInPosition, p.FadeInDuration, p.IntroPosition,
            p.FadeOutPosition, p.FadeOutDuration, p.StartNextPosition, p.LoopStartPosition, p.LoopEndPosition,
            p.HookStartPosition, p.HookEndPosition, p.Level, nNoSend, lSend, lPitch, sTag);
        FusionPointeurs(slot, p);
    });
    return true;
}

void FrmListeDiffusion::GestionDesBanquesLD(int16_t nIndex, int16_t nBanque)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:GestionDesBanquesLD"));
    const QString tag = err.Tag();
    if (nIndex != 0 && nIndex != 1)
        return;
    if (nBanque < 0 || nBanque > 39) {
        err.Signaler(9);
        return;
    }
    if (DossierBanques.trimmed().isEmpty()) {
        tracer(QStringLiteral("Err: Playlist ") + nn(nBanque) + QStringLiteral(": no banks folder |Sub: ") +
               tag);
        return;
    }
    const QString fichier = NomFichierLD(nBanque);

    if (nIndex == 1) {
        if (banqueLue_ != nBanque) {
            tracer(QStringLiteral("Warning: Playlist ") + nn(nBanque) + QStringLiteral(": not saved: ") +
                       fichier + QStringLiteral(": the slots do not hold this bank's whole playlist |Sub: ") +
                       tag,
                   -1, true);
            return;
        }
        QStringList lignes;
        for (int16_t i = 0; i < 24; ++i) {
            err.Pas(40, [&] {
                const TypeCartouche& slot = CartouchesLD[static_cast<size_t>(i)];
                const double statut = valeurStatut(i);
                if (!(statut >= 1 && statut <= 4) && !ContientUnSon(slot))
                    return;
                QStringList bloc = FichierBanque::LignesCartouche(i, slot, {});
                bloc.erase(bloc.end() - kLignesBoutons, bloc.end());
                lignes << bloc;
            });
        }
        err.Pas(50, [&] {
            QString raison;
            if (MurCartouches::EcrireLignesBanque(fichier, lignes, raison))
                return;
            tracer(QStringLiteral("Err: Playlist ") + nn(nBanque) + QStringLiteral(": not saved: ") +
                       fichier + QStringLiteral(" |") + raison + QStringLiteral(" |Sub: ") + tag,
                   -1, true);
            Vb::MsgBox(
                QStringLiteral("Sauvegarde de la Banque Liste de Diffusion impossible.\r\n\r\nImpossible de "
                               "remplacer le fichier:\r\n\r\n") +
                    fichier + QStringLiteral("\r\n\r\n") + raison,
                Vb::vbExclamation + Vb::vbMsgBoxSetForeground, legende());
        });
        return;
    }

    // Read.
    Operation operation;
    const Lecture lecture;
    bool verrou = false;
    banqueLue_ = -1;
    for (int16_t i = 0; i < 24; ++i) {
        err.Pas(20, [&] {
            EjectLD(i);
            reinitialiser(i);
        });
    }
    bool complet = true;
    QStringList lignes;
    err.Pas(30, [&] {
        // Something other than a file under the playlist's name (a folder, a pipe) is no missing
        // playlist: it is not read, and kept from the save.
        if (!Lib_Systeme::File_Exist(fichier, tag, true) && !TextFile::notARegularFile(fichier))
            return;
        QString raison;
        if (!TextFile::readLines(fichier, lignes, &raison)) {
            complet = false;
            Lib_Public::Err_Raise(75, raison + QStringLiteral(": ") + fichier);
        }
        if (!FichierBanque::LignesReconnues(lignes)) {
            complet = false;
            lignes.clear();
            tracer(QStringLiteral("Err: Playlist ") + nn(nBanque) + QStringLiteral(": not read: ") + fichier +
                       QStringLiteral(": no line of a playlist in a known form |Sub: ") + tag,
                   -1, true);
        }
    });
    const int16_t nBase = BaseCourante;
    const int16_t nStation = StationCourante;
    const bool baseOuverte = complet && baseMusicaleOuverte(nBase, nStation);
    g_laisses.clear();
    for (const QString& texte : lignes) {
        if (!complet)
            break;
        const bool ok = err.Pas(40, [&] {
            FichierBanque::TypeLigne ligne;
            if (!FichierBanque::DecouperLigne(texte, ligne))
                return;
            if (ligne.Cartouche < 0 || ligne.Cartouche > 23) {
                err.Signaler(9, QStringLiteral("Playlist ") + nn(nBanque) +
                                    QStringLiteral(": slot out of range: ") + texte.left(2));
                return;
            }
            const auto c = static_cast<int16_t>(ligne.Cartouche);
            TypeCartouche& slot = CartouchesLD[static_cast<size_t>(c)];
            using FichierBanque::NatureCle;
            switch (FichierBanque::Nature(ligne.Cle)) {
                case NatureCle::Fin:
                    if (const auto l = g_laisses.find(c); l != g_laisses.end())
                        l->second.fin = true;
                    ChargerLD(c);
                    return;
                case NatureCle::SongId:
                    // A second block of the slot replaces the first.
                    g_laisses.erase(c);
                    if (baseOuverte) {
                        bool inconnu = false;
                        if (RemplirLD(nBase, nStation, ligne.Valeur, c, false, tag, &inconnu))
                            return;
                        if (inconnu) {
                            // Gone from the database: the slot leaves the playlist.
                            reinitialiser(c);
                            return;
                        }
                        tracer(QStringLiteral("Warning: Playlist ") + nn(nBanque) +
                                   QStringLiteral(": SongId ") + ligne.Valeur +
                                   QStringLiteral(": kept: the title could not be read |Sub: ") + tag,
                               c);
                        verrou = verrou || Lib_Data_Pervasive::EstStatutVerrou(BtrStatus);
                    } else {
                        tracer(QStringLiteral("Warning: Playlist ") + nn(nBanque) +
                                   QStringLiteral(": SongId ") + ligne.Valeur +
                                   QStringLiteral(": kept: the music database is not open |Sub: ") + tag,
                               c);
                    }
                    garderCode(c, ligne.Valeur);
                    g_laisses[c] = SlotLaisse{nBanque, ligne.Valeur, {}, false};
                    return;
                case NatureCle::Texte:
                case NatureCle::Temps:
                case NatureCle::Level: {
                    QString valeur = ligne.Valeur;
                    if (ligne.Cle == QLatin1String("Level")) {
                        // Windows stations with regional commas wrote "-2,5".
                        const qsizetype virgule = valeur.indexOf(u',');
                        if (virgule >= 0 && !valeur.left(virgule).contains(u'.'))
                            valeur[virgule] = u'.';
                    }
                    if (!FichierBanque::AppliquerValeur(slot, ligne.Cle, valeur))
                        err.Signaler(6, QStringLiteral("Playlist ") + nn(nBanque) + QStringLiteral(": ") +
                                            ligne.Cle + QStringLiteral("=") + ligne.Valeur);
                    else if (const auto l = g_laisses.find(c); l != g_laisses.end())
                        l->second.valeurs.append({ligne.Cle, valeur});
                    return;
                }
                default:
                    return;
            }
        });
        // A read that failed part-way, or that the shutdown overtook, is not the whole playlist.
        if (!ok || PbBQuitterApplication)
            complet = false;
    }
    for (int16_t i = 0; i < 24; ++i)
        err.Pas(50, [&] { InitAffichageButtonNoLD(i); });
    if (complet)
        banqueLue_ = nBanque;
    if (verrou)
        err.Pas(55, [&] { verrouRencontre(); });
    // A name or a title the Windows-1252 file cannot hold (a UTF-8 playlist made by hand, a cart's
    // title dragged in) stays in its slot and in the file: the read traces which slots hold such
    // texts and shows nothing, so that no opening of this window and no change of bank waits for
    // an answer.
    err.Pas(60, [&] {
        const MurCartouches::AvisUtf8 avis = MurCartouches::AvisTextesUtf8(
            lignes, QStringLiteral("playlist"), QStringLiteral("cette liste de diffusion"),
            [this](int16_t nSlot) { return SftButtonNoCartouche[static_cast<size_t>(nSlot)]->text(); });
        for (const auto& [slot, texte] : avis.Traces)
            tracer(QStringLiteral("Warning: Playlist ") + nn(nBanque) + QStringLiteral(": ") + texte +
                       QStringLiteral(" |Sub: ") + tag,
                   slot);
    });
}

void FrmListeDiffusion::RemplirLDLaissees()
{
    // A slot is not changed in the middle of a fill, a swap or a read: after them.
    ApresOperations([this] {
        GestionErreur err(QStringLiteral("FrmListeDiffusion:RemplirLDLaissees"));
        const QString tag = err.Tag();
        const int16_t nBase = BaseCourante;
        const int16_t nStation = StationCourante;
        if (!PbBFrmListeDiffusionOuverte || PbBQuitterApplication || g_laisses.empty() ||
            !baseMusicaleOuverte(nBase, nStation))
            return;
        Operation operation;
        const Lecture lecture;
        bool verrou = false;
        const std::map<int16_t, SlotLaisse> laisses = std::exchange(g_laisses, {});
        for (const auto& [n, l] : laisses) {
            if (!PbBFrmListeDiffusionOuverte || PbBQuitterApplication) {
                g_laisses.emplace(n, l);
                continue;
            }
            const TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
            // A slot used meanwhile (a drop, a swap, another bank) keeps what the operator put there.
            if (valeurStatut(n) != 0 || !slot.File.Sound.trimmed().isEmpty() ||
                slot.SongId != TexteLargeurFixe(l.code, 8))
                continue;
            bool lu = false;
            bool inconnu = false;
            err.Pas(10, [&] { lu = RemplirLD(nBase, nStation, l.code, n, false, tag, &inconnu); });
            if (!lu) {
                // Gone from the database: the slot leaves the playlist, as at a read. A title that
                // still cannot be read keeps its code, and waits for the next time.
                if (inconnu) {
                    reinitialiser(n);
                } else {
                    g_laisses.emplace(n, l);
                    verrou = verrou || Lib_Data_Pervasive::EstStatutVerrou(BtrStatus);
                }
                err.Pas(20, [&] { InitAffichageButtonNoLD(n); });
                continue;
            }
            err.Pas(30, [&] {
                for (const auto& [cle, valeur] : l.valeurs)
                    FichierBanque::AppliquerValeur(CartouchesLD[static_cast<size_t>(n)], cle, valeur);
            });
            if (l.fin)
                err.Pas(40, [&] { ChargerLD(n); });
            err.Pas(50, [&] {
                InitAffichageButtonNoLD(n);
                tracer(QStringLiteral("Playlist ") + nn(l.banque) + QStringLiteral(": SongId ") + l.code +
                           QStringLiteral(": read from the music database, open again |Sub: ") + tag,
                       n);
            });
        }
        // Locked again since the wall found it free: the titles left wait for the next time.
        if (verrou)
            err.Pas(60, [&] { verrouRencontre(); });
    });
}
