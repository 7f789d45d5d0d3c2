// The 40 banks of the wall: the bank file procedure (GestionDesBanques: load, save, and the two
// menu actions that are not available), the Banques menu and the change of bank
// (MnuBanqueLoad_Click), which every source of a change (menu, network, MIDI pads, the bank
// import) goes through.
//
// A bank load waits for each cart's player while handling window events, so a network command, a
// MIDI pad or a key may ask for another change in the middle of it. Such a change is queued and
// runs once the running one has ended, and no save runs while a load is under way: a bank file
// is only ever written with the carts of its own bank.
//
// A bank is saved from the cart records, not from the players: a cart whose sound could not be
// loaded this time (an offline share, a closed database) keeps its place in the file, and so does a
// cart whose file name or title Windows-1252 cannot hold (its line is UTF-8 then, see
// EcrireLignesBanque).
// The file is replaced atomically; a failed save keeps the old file and says so.
//
// A load reads the whole file first, then loads each cart's sound once, from what the cart's last
// block left in its record, checking the quit flag (PbBQuitterApplication) between two carts.
//
// A bank file is only ever replaced by a wall that holds that bank whole: the bank the last load
// read whole (g_banqueLueEntiere) is the only one a save writes. Before the start's first load the
// wall is empty, during a load it holds part of a bank, and after a read that failed (a read error,
// no line in a form the reader knows, a line that failed, the quit) it holds part of one: a save
// asked then, whatever asks it (the quit by the menu, the close box, a signal, the options window,
// a change of bank), keeps the file and says why in the trace.
//
// The flags of a change of bank, and who sets them:
//   idle --MnuBanqueLoad_Click--> g_changementEnCours --GestionDesBanques(0)--> g_chargementEnCours
//   a change asked meanwhile --MnuBanqueLoad_Click--> g_banqueEnAttente (run by lancerBanqueEnAttente)
//   a change asked meanwhile while a box waits for the operator, or queued before a box that
//   opened since --MnuBanqueLoad_Click / lancerBanqueEnAttente--> dropped and traced
//   start of a load --GestionDesBanques(0)--> g_banqueLueEntiere = -1 (the wall is emptied)
//   end of a load --GestionDesBanques(0)--> g_banqueLueEntiere = the bank when every line was read;
//   otherwise g_banqueNonLue = the bank (for the trace of the saves it refuses)
//   a title another station's lock held back --GestionDesBanques(0), or LaisserCartouche for a
//   network order's load--> g_laissees (emptied by the next load); the lock gone
//   --ReprendreBaseVerrouillee, run as a change (g_changementEnCours)--> each title on its cart
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/Frm_Main.h"
#include "carts/MurCartouches.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Public_Data.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;
using Lib_Public::N2S;
using TitreCartouche::baseMusicaleOuverte;

namespace {

// A change of bank is running (from its first step to its last).
bool g_changementEnCours = false;
// A bank file is being loaded into the wall.
bool g_chargementEnCours = false;
// The last change asked while another one ran (-1: none); it runs once the running one ends.
int16_t g_banqueEnAttente = -1;
// Vb::BoxesOpened() when that change was queued: a box opened since then held it for the
// operator's answer, and it is dropped rather than run that late.
unsigned long g_boitesALAttente = 0;
// Vb::OpenBoxes() when the running change or load began: a box opened since then and still open
// holds it (its event loop runs above the change's) until the operator answers.
int g_boitesAuDebut = 0;
// The bank the wall holds whole, read from its file (or with no file) by the last load that ended
// (-1: none, as at the start of the run and during a load). The only bank a save writes.
int16_t g_banqueLueEntiere = -1;
// The bank whose file the last load could not read whole (-1: none), for the trace.
int16_t g_banqueNonLue = -1;

// A database title of the bank the load could not put on its cart because another station held
// the database locked: its code, the lines of its block that follow (texts, times, level, in file
// order), whether the block had its "Fin" line, and its toggles. ReprendreBaseVerrouillee puts it
// on its cart once the database is free, unless the cart was used meanwhile.
struct CartoucheLaissee {
    int16_t cartouche = 0;
    int16_t banque = 0;
    QString code;
    QList<std::pair<QString, QString>> valeurs;
    bool fin = false;
    FichierBanque::TypeBoutons boutons;
};
// The titles left by the last load, in cart order of their first line.
std::vector<CartoucheLaissee> g_laissees;

CartoucheLaissee* laissee(int16_t nCartouche)
{
    for (CartoucheLaissee& l : g_laissees)
        if (l.cartouche == nCartouche)
            return &l;
    return nullptr;
}

// The cart's title left for later; a second block of the same cart replaces the first.
void laisser(int16_t nCartouche, int16_t nBanque, const QString& sCode)
{
    std::erase_if(g_laissees, [nCartouche](const CartoucheLaissee& l) { return l.cartouche == nCartouche; });
    CartoucheLaissee l;
    l.cartouche = nCartouche;
    l.banque = nBanque;
    l.code = sCode;
    g_laissees.push_back(std::move(l));
}

struct Drapeau {
    bool& d;
    explicit Drapeau(bool& drapeau) : d(drapeau) { d = true; }
    ~Drapeau() { d = false; }
    Drapeau(const Drapeau&) = delete;
    Drapeau& operator=(const Drapeau&) = delete;
};

QString nn(int n)
{
    return N2S(n, 2, 0, QStringLiteral("0"));
}

QString statutTexte(int16_t nCartouche)
{
    const StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)];
    return statut ? statut->Caption() : QString();
}

// The shutdown saves the bank: what goes wrong then must reach the trace log all the same.
void tracer(const QString& sTexte, int16_t nCode1 = -1)
{
    Frm_Main::TracerPendantFermeture(sTexte, false, nCode1);
}

// The playlist window around a change of bank: its unload writes the playlist of the bank still
// current, its load reads the playlist of the new one.
bool listeDiffusionOuverte()
{
    return PbBFrmListeDiffusionOuverte;
}
void fermerListeDiffusion()
{
    FrmListeDiffusion::Unload();
}
void ouvrirListeDiffusion()
{
    FrmListeDiffusion::Afficher();
}

// The Launchpad's bank pads: the old bank's pad off, the new one lit (banks 0..7 have pads).
void padsBanques(int16_t nAncienne, int16_t nNouvelle)
{
    Lib_MIDI::LaunchPad_Mini_CheckBanques(nAncienne, nNouvelle);
    Lib_MIDI::LaunchPad_Mini_SendChaineOut();
}

// A change asked while a load or another change ran is started once the handler that is running
// has returned, from the event loop, like the request it stands for. If something is still
// running then, it is queued again and the end of that run starts it.
void lancerBanqueEnAttente(Frm_Main* fenetre)
{
    if (g_banqueEnAttente < 0)
        return;
    QTimer::singleShot(0, fenetre, [fenetre] {
        const int16_t banque = g_banqueEnAttente;
        g_banqueEnAttente = -1;
        if (banque < 0)
            return;
        if (Vb::BoxesOpened() != g_boitesALAttente) {
            tracer(QStringLiteral("Warning: Bank change to ") + nn(banque) +
                   QStringLiteral(": dropped: it waited for a box to be answered"));
            return;
        }
        fenetre->MnuBanqueLoad_Click(banque);
    });
}

}  // namespace

// ---- Bank files --------------------------------------------------------------------------------

void Frm_Main::GestionDesBanques(int16_t nAction,
                                 int16_t nBanque,
                                 bool& bAbandon,
                                 int16_t /*nMode1*/,
                                 int16_t /*nMode2*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:GestionDesBanques"));
    bAbandon = false;
    if (nAction < 0 || nAction > 3)
        return;
    if (nBanque < 0 || nBanque > 39) {
        err.Signaler(9);
        return;
    }
    const int boite = Vb::vbExclamation + Vb::vbMsgBoxSetForeground;
    if (nAction == 2 || nAction == 3) {
        err.Pas(10, [&] { Vb::MsgBox(QStringLiteral("Non encore implémenté."), boite, windowTitle()); });
        return;
    }
    // Before the working folders are set there is no banks folder: a bank is never read from or
    // written to whatever folder the process happens to run in.
    if (DossierBanques.trimmed().isEmpty()) {
        tracer(QStringLiteral("Err: Bank ") + nn(nBanque) + QStringLiteral(": no banks folder"));
        return;
    }
    const QString fichier = FichierBanque::NomFichier(nBanque);
    // The wall holds half of the bank being loaded: neither a save nor a second load may run now.
    if (g_chargementEnCours) {
        tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) +
               (nAction == 1 ? QStringLiteral(": not saved: a bank is loading")
                             : QStringLiteral(": not loaded: a bank is loading")));
        return;
    }
    const int16_t nBase = BaseCourante;
    const int16_t nStation = StationCourante;

    if (nAction == 1) {
        if (nBanque != g_banqueLueEntiere) {
            if (nBanque == g_banqueNonLue)
                tracer(QStringLiteral("Err: Bank ") + nn(nBanque) + QStringLiteral(": not saved: ") +
                       fichier + QStringLiteral(": its last read was not whole: the file is kept"));
            else
                tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) + QStringLiteral(": not saved: ") +
                       (g_banqueLueEntiere < 0
                            ? QStringLiteral("the wall holds no bank read from its file yet")
                            : QStringLiteral("the wall holds bank ") + nn(g_banqueLueEntiere)) +
                       QStringLiteral(": the file is kept: ") + fichier);
            return;
        }
        // Every cart whose record names a sound is written, loaded or not; an empty wall gives an
        // empty file.
        QStringList lignes;
        for (int16_t i = 0; i < 24; ++i) {
            err.Pas(100 + i, [&] {
                const auto n = static_cast<size_t>(i);
                const TypeCartouche& cartouche = Cartouches[n];
                const QString statut = statutTexte(i);
                const bool charge = Vb::IsNumeric(statut) && Vb::Val(statut) >= 1 && Vb::Val(statut) <= 4;
                if (!charge && !ContientUnSon(cartouche))
                    return;
                FichierBanque::TypeBoutons b;
                b.Link = SftButtonLink[n] && SftButtonLink[n]->isChecked();
                b.Loop = SftButtonLoop[n] && SftButtonLoop[n]->isChecked();
                b.Hook = CheckHook[n] && CheckHook[n]->Value() == 1;
                b.Intro = CheckIntro[n] && CheckIntro[n]->Value() == 1;
                b.PtxOff = CheckPtxOff[n] && CheckPtxOff[n]->Value() == 1;
                lignes << FichierBanque::LignesCartouche(i, cartouche, b);
            });
        }
        err.Pas(200, [&] {
            QString raison;
            if (MurCartouches::EcrireLignesBanque(fichier, lignes, raison))
                return;
            tracer(QStringLiteral("Err: Bank ") + nn(nBanque) + QStringLiteral(": not saved: ") + fichier +
                   QStringLiteral(" |") + raison);
            // The system's reason (a full disk, a folder without rights) tells the operator what to
            // do about it.
            Vb::MsgBox(QStringLiteral("Sauvegarde de la Banque impossible.\r\n\r\nImpossible de remplacer le "
                                      "fichier:\r\n\r\n") +
                           fichier + QStringLiteral("\r\n\r\n") + raison,
                       boite, windowTitle());
        });
        return;
    }

    // Load.
    if (!g_changementEnCours)
        g_boitesAuDebut = Vb::OpenBoxes();
    {
        Drapeau chargement(g_chargementEnCours);
        bool present = false;
        // Something other than a file under the bank's name (a folder, a pipe) is no missing bank:
        // it is not read, and kept from the save. Looked up beside the interface thread (the banks
        // may lie on a share that hangs), the wall still whole: a quit meanwhile leaves it so.
        err.Pas(10, [&] {
            const QString tagEtape = err.Tag();
            present = Lib_DirectX::AttendreACote<bool>([fichier, tagEtape] {
                          return Lib_Systeme::File_Exist(fichier, tagEtape, true) ||
                                 TextFile::notARegularFile(fichier);
                      }).value_or(false);
        });
        if (PbBQuitterApplication)
            return;
        // The wall is emptied first: from here until the end of the read it holds no bank whole.
        g_banqueLueEntiere = -1;
        g_laissees.clear();
        bool verrouRencontre = false;
        // Every cart that holds a sound is emptied, whatever its Eject toggle shows: a toggle left
        // down (or disabled) must not keep a cart of the old bank on the wall.
        for (int16_t i = 0; i < 24; ++i) {
            err.Pas(20, [&] {
                QToolButton* eject = SftButtonEject[static_cast<size_t>(i)];
                if (!eject->isEnabled() && Vb::Val(statutTexte(i)) == 0)
                    return;
                eject->setChecked(true);
                SftButtonEject_Click(i);
            });
        }
        // A cart the eject left alone because it held no sound in its player may still hold a record
        // (a sound that could not be loaded): it must not follow the wall into the next bank. Nor
        // may a toggle or a box, hidden on an empty cart: only the file's lines set them again.
        for (int16_t i = 0; i < 24; ++i) {
            err.Pas(25, [&] {
                const auto n = static_cast<size_t>(i);
                if (Vb::Val(statutTexte(i)) != 0)
                    return;
                int16_t c = i;
                FrmDirectX::instance()->InitCartouche(c);
                SftButtonLink[n]->setChecked(false);
                SftButtonLoop[n]->setChecked(false);
                for (VbCheckBox* boite : {CheckHook[n], CheckIntro[n], CheckPtxOff[n]})
                    boite->setValue(0);
            });
        }
        // What the notices told of the old bank's carts is no longer on the wall.
        for (int16_t i = 0; i < 24; ++i)
            err.Pas(27, [&] { RetirerAvisCartouche(i); });
        // While the file and the database are read (the database's answers are waited for beside
        // the interface thread, which serves orders meanwhile), no cart of the new bank is known
        // yet: a Play ordered then is kept for whatever the cart gets.
        std::array<std::optional<AttenteChargement>, 24> lecture;
        for (int16_t i = 0; i < 24; ++i)
            lecture[static_cast<size_t>(i)].emplace(i);
        // The wall holds the whole bank only when every line of its file was read; otherwise the
        // file is kept from the next save.
        bool complet = true;
        QStringList lignes;
        if (present) {
            complet = err.Pas(30, [&] {
                QString raison;
                if (!TextFile::readLines(fichier, lignes, &raison))
                    Lib_Public::Err_Raise(75, raison + QStringLiteral(": ") + fichier);
            });
            if (complet && !FichierBanque::LignesReconnues(lignes)) {
                complet = false;
                tracer(QStringLiteral("Err: Bank ") + nn(nBanque) + QStringLiteral(": not read: ") + fichier +
                       QStringLiteral(": no line of a bank in a known form"));
                lignes.clear();
            }
        }
        const bool baseOuverte = baseMusicaleOuverte(nBase, nStation);
        // A cart's sound is loaded once, after the whole file is read, from what its last block
        // left in its record: a block repeated a thousand times costs one load. The toggles
        // follow the load, which puts them up.
        std::vector<int16_t> aCharger;
        std::array<FichierBanque::TypeBoutons, 24> boutons{};
        for (const QString& texte : lignes) {
            if (PbBQuitterApplication) {
                complet = false;
                break;
            }
            const bool lue = err.Pas(40, [&] {
                FichierBanque::TypeLigne ligne;
                if (!FichierBanque::DecouperLigne(texte, ligne))
                    return;
                if (ligne.Cartouche < 0 || ligne.Cartouche > 23) {
                    err.Signaler(9, QStringLiteral("Bank ") + nn(nBanque) +
                                        QStringLiteral(": cart out of range: ") +
                                        QString::number(ligne.Cartouche));
                    return;
                }
                const auto c = static_cast<int16_t>(ligne.Cartouche);
                const auto n = static_cast<size_t>(c);
                const bool un = ligne.Valeur == QStringLiteral("1");
                using FichierBanque::NatureCle;
                switch (FichierBanque::Nature(ligne.Cle)) {
                    case NatureCle::Inconnue:
                        return;
                    case NatureCle::Fin:
                        if (std::find(aCharger.begin(), aCharger.end(), c) == aCharger.end())
                            aCharger.push_back(c);
                        if (CartoucheLaissee* l = laissee(c))
                            l->fin = true;
                        return;
                    case NatureCle::SongId:
                        // Once another station's lock was met, the next titles wait for it too
                        // rather than each wait for the database's answer.
                        if (baseOuverte && !verrouRencontre) {
                            // The title is refreshed from the database as it is put on a cart,
                            // except that its sound file is taken unchecked (the cart's "Fin"
                            // line loads it, and a missing file leaves the cart empty without a
                            // message) and the cart is not loaded here. The fill's steps are
                            // numbered as sub-steps of this line's.
                            const int32_t base = err.Ligne();
                            const auto sousPas = [base](int32_t nPas) {
                                return nPas <= 60    ? base
                                       : nPas <= 80  ? base + 1
                                       : nPas <= 100 ? base + 2
                                       : nPas <= 120 ? base + 3
                                       : nPas <= 150 ? base + 4
                                                     : base + 5;
                            };
                            bool inconnu = false;
                            const bool lu = RemplirCartoucheMorceau(err, nBase, nStation, ligne.Valeur, c,
                                                                    false, sousPas, &inconnu);
                            if (!lu && !inconnu) {
                                // A title the database could not give this time (a locked file,
                                // a passing failure) stays on its cart, as with a closed base: the
                                // next save must not drop it from the bank. A title the database
                                // does not have any more leaves the bank.
                                int16_t vide = c;
                                FrmDirectX::instance()->InitCartouche(vide);
                                Cartouches[n].SongId = TexteLargeurFixe(ligne.Valeur, 8);
                                tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) +
                                           QStringLiteral(": SongId ") + ligne.Valeur +
                                           QStringLiteral(": kept: the title could not be read"),
                                       c);
                                // Another station's lock passes: the title comes once it is free.
                                if (Lib_Data_Pervasive::EstStatutVerrou(BtrStatus)) {
                                    laisser(c, nBanque, ligne.Valeur);
                                    verrouRencontre = true;
                                }
                            }
                        } else {
                            // Stand-alone or a closed base: the title stays on its cart for the next
                            // save; it cannot be played until the database is there.
                            int16_t vide = c;
                            FrmDirectX::instance()->InitCartouche(vide);
                            Cartouches[n].SongId = TexteLargeurFixe(ligne.Valeur, 8);
                            tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) +
                                       QStringLiteral(": SongId ") + ligne.Valeur +
                                       (verrouRencontre
                                            ? QStringLiteral(": kept: the music database is locked")
                                            : QStringLiteral(": kept: the music database is not open")),
                                   c);
                            // A base another station holds locked gives it once free.
                            if (verrouRencontre || BaseVerrouilleeEnAttente())
                                laisser(c, nBanque, ligne.Valeur);
                        }
                        return;
                    case NatureCle::Texte:
                    case NatureCle::Temps:
                    case NatureCle::Level:
                        if (!FichierBanque::AppliquerValeur(Cartouches[n], ligne.Cle, ligne.Valeur))
                            err.Signaler(6, QStringLiteral("Bank ") + nn(nBanque) + QStringLiteral(": ") +
                                                ligne.Cle + QStringLiteral("=") + ligne.Valeur);
                        else if (CartoucheLaissee* l = laissee(c))
                            l->valeurs.append({ligne.Cle, ligne.Valeur});
                        return;
                    case NatureCle::BtnLink:
                        boutons[n].Link = boutons[n].Link || un;
                        return;
                    case NatureCle::BtnLoop:
                        boutons[n].Loop = boutons[n].Loop || un;
                        return;
                    case NatureCle::BtnHook:
                        boutons[n].Hook = boutons[n].Hook || un;
                        return;
                    case NatureCle::BtnIntro:
                        boutons[n].Intro = boutons[n].Intro || un;
                        return;
                    case NatureCle::BtnPtxOff:
                        boutons[n].PtxOff = boutons[n].PtxOff || un;
                        return;
                }
            });
            if (!lue)
                complet = false;
        }
        // From here each cart's sound is on its way: a Play ordered for it is kept until it is
        // loaded.
        std::array<std::optional<AttenteChargement>, 24> attentes;
        for (const int16_t c : aCharger)
            attentes[static_cast<size_t>(c)].emplace(c);
        // A cart the file leaves empty plays nothing of a Play kept for it.
        for (auto& attente : lecture)
            attente.reset();
        // The carts' files are opened side by side, ahead of the loads that follow one by one;
        // what a load did not take is closed once they are done.
        err.Pas(44, [&] {
            for (const int16_t c : aCharger) {
                const auto n = static_cast<size_t>(c);
                ::Amp3dj* joueur = FrmDirectX::instance()->Amp3dj[n];
                if (joueur && Cartouches[n].SoundDuration > 0)
                    joueur->PrepareLoad(0, PathMap::toLocal(Cartouches[n].File.Sound.trimmed()));
            }
        });
        // The quit ends the load between two carts.
        const auto poserBoutons = [&](int16_t i) {
            err.Pas(47, [&] {
                const auto n = static_cast<size_t>(i);
                const FichierBanque::TypeBoutons& b = boutons[n];
                if (b.Link)
                    SftButtonLink[n]->setChecked(true);
                if (b.Loop)
                    SftButtonLoop[n]->setChecked(true);
                if (b.Hook)
                    CheckHook[n]->setValue(1);
                if (b.Intro)
                    CheckIntro[n]->setValue(1);
                if (b.PtxOff)
                    CheckPtxOff[n]->setValue(1);
            });
        };
        std::array<bool, 24> boutonsPoses{};
        for (const int16_t c : aCharger) {
            if (PbBQuitterApplication) {
                complet = false;
                break;
            }
            err.Pas(45, [&] { ChargerCartouche(c); });
            // The cart's toggles, before a Play kept during its load starts it.
            poserBoutons(c);
            boutonsPoses[static_cast<size_t>(c)] = true;
            attentes[static_cast<size_t>(c)].reset();
        }
        ::Amp3dj::ForgetPreparedLoads();
        for (int16_t i = 0; i < 24 && !PbBQuitterApplication; ++i)
            if (!boutonsPoses[static_cast<size_t>(i)])
                poserBoutons(i);
        for (CartoucheLaissee& l : g_laissees)
            l.boutons = boutons[static_cast<size_t>(l.cartouche)];
        if (verrouRencontre)
            err.Pas(48, [&] { LaisserBaseVerrouillee(nBase, PbINoPremiereStation, PbINbStation, false); });
        g_banqueLueEntiere = complet ? nBanque : -1;
        g_banqueNonLue = complet ? -1 : nBanque;
        if (!complet)
            tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) + QStringLiteral(": not read whole: ") +
                   fichier + QStringLiteral(": the file is kept from the next save"));
        for (int16_t i = 0; i < 24; ++i)
            err.Pas(50, [&] { InitAffichageButtonNoCartouche(i); });
        err.Pas(60, [&] {
            if (LabelBanque[0])
                LabelBanque[0]->setText(MnuBanqueLoad[static_cast<size_t>(nBanque)]->text());
        });
        // A name or a title the Windows-1252 file cannot hold (a UTF-8 bank made by hand, a tag
        // of a dropped file) stays on its cart and in the file, which stays UTF-8: the load traces
        // which carts hold such texts and shows nothing. The operator was told at the drop that
        // brought the text; a box here would come back at every start and every change to this
        // bank, and would hold an unattended start until someone answered it.
        err.Pas(70, [&] {
            const MurCartouches::AvisUtf8 avis = MurCartouches::AvisTextesUtf8(
                lignes, QStringLiteral("bank"), QStringLiteral("cette banque"), [](int16_t nCartouche) {
                    return QString(QChar(static_cast<char16_t>(u'A' + nCartouche / 6))) +
                           QString::number(nCartouche % 6 + 1);
                });
            for (const auto& [cartouche, texte] : avis.Traces)
                tracer(QStringLiteral("Warning: Bank ") + nn(nBanque) + QStringLiteral(": ") + texte,
                       cartouche);
        });
    }
    lancerBanqueEnAttente(this);
}

// ---- The titles a locked database held back ---------------------------------------------------

void Frm_Main::LaisserCartouche(int16_t nCartouche, const QString& sCode)
{
    GestionErreur err(QStringLiteral("Frm_Main:LaisserCartouche"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        // As a bank load leaves it: the code alone on the cart, which the next save keeps.
        int16_t vide = nCartouche;
        FrmDirectX::instance()->InitCartouche(vide);
        Cartouches[static_cast<size_t>(nCartouche)].SongId = TexteLargeurFixe(sCode, 8);
        laisser(nCartouche, NoBanqueCourante, sCode);
        laissee(nCartouche)->fin = true;
        tracer(QStringLiteral("Warning: Bank ") + nn(NoBanqueCourante) + QStringLiteral(": SongId ") + sCode +
                   QStringLiteral(": kept: the music database is locked"),
               nCartouche);
    });
    err.Pas(20, [&] { InitAffichageButtonNoCartouche(nCartouche); });
    err.Pas(30, [&] { LaisserBaseVerrouillee(BaseCourante, PbINoPremiereStation, PbINbStation, false); });
}

void Frm_Main::ReprendreBaseVerrouillee()
{
    GestionErreur err(QStringLiteral("Frm_Main:ReprendreBaseVerrouillee"));
    // A change of bank runs: the next check comes back after it.
    if (g_changementEnCours || g_chargementEnCours || PbBQuitterApplication)
        return;
    g_boitesAuDebut = Vb::OpenBoxes();
    bool fini = false;
    {
        // Taken as a change of bank: nobody attends it (its faults are notices and a lock is not
        // waited for), and a change of bank or a drop asked meanwhile waits for its end.
        Drapeau changement(g_changementEnCours);
        bool ouverte = false;
        err.Pas(10, [&] { ouverte = OuvrirBaseVerrouillee(); });
        bool verrou = !ouverte;
        while (!verrou && !g_laissees.empty() && !PbBQuitterApplication) {
            const CartoucheLaissee l = g_laissees.front();
            g_laissees.erase(g_laissees.begin());
            const auto n = static_cast<size_t>(l.cartouche);
            // A cart used meanwhile (a drop, an eject, another bank) keeps what the operator put there.
            if (l.banque != NoBanqueCourante || Vb::Val(statutTexte(l.cartouche)) != 0 ||
                Cartouches[n].SongId != TexteLargeurFixe(l.code, 8))
                continue;
            bool lu = false;
            bool inconnu = false;
            err.Pas(20, [&] {
                lu = RemplirCartoucheMorceau(err, BaseCourante, StationCourante, l.code, l.cartouche, false,
                                             {}, &inconnu);
            });
            if (!lu) {
                if (!inconnu && Lib_Data_Pervasive::EstStatutVerrou(BtrStatus)) {
                    // Locked again: the rest waits for the next check.
                    g_laissees.insert(g_laissees.begin(), l);
                    verrou = true;
                }
                continue;
            }
            err.Pas(30, [&] {
                for (const auto& [cle, valeur] : l.valeurs)
                    FichierBanque::AppliquerValeur(Cartouches[n], cle, valeur);
            });
            if (l.fin)
                err.Pas(40, [&] { ChargerCartouche(l.cartouche); });
            err.Pas(50, [&] {
                if (l.boutons.Link)
                    SftButtonLink[n]->setChecked(true);
                if (l.boutons.Loop)
                    SftButtonLoop[n]->setChecked(true);
                if (l.boutons.Hook)
                    CheckHook[n]->setValue(1);
                if (l.boutons.Intro)
                    CheckIntro[n]->setValue(1);
                if (l.boutons.PtxOff)
                    CheckPtxOff[n]->setValue(1);
                InitAffichageButtonNoCartouche(l.cartouche);
            });
        }
        fini = !verrou && !PbBQuitterApplication;
    }
    if (fini)
        FinBaseVerrouillee();
    lancerBanqueEnAttente(this);
}

// ---- Bank menu and change of bank ----------------------------------------------------------------

void Frm_Main::MnuBanque_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuBanque_Click"));
    if (Index < 1 || Index > 3)
        return;
    // The playlist is never written or read again under one of its own operations' waits.
    if (FrmListeDiffusion::Occupee()) {
        FrmListeDiffusion::ApresOperations([this, Index] { MnuBanque_Click(Index); });
        return;
    }
    bool abandon = false;
    err.Pas(10, [&] { GestionDesBanques(Index, NoBanqueCourante, abandon, 0, -1); });
    if (abandon)
        return;
    err.Pas(20, [&] {
        if (!listeDiffusionOuverte())
            return;
        fermerListeDiffusion();
        QCoreApplication::processEvents();
        ouvrirListeDiffusion();
    });
}

void Frm_Main::MnuBanqueLoad_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:MnuBanqueLoad_Click"));
    if (PbBQuitterApplication)
        return;
    if (Index < 0 || Index > 39) {
        err.Signaler(9);
        return;
    }
    // A change asked while another runs (a pad or a network command handled during the load's
    // waits) waits for it to end; only the last one asked is kept. One that the running change
    // could only take once the operator has answered its box would run seconds after it was
    // asked: it is dropped.
    if (g_changementEnCours || g_chargementEnCours) {
        if (Vb::OpenBoxes() > g_boitesAuDebut) {
            tracer(QStringLiteral("Warning: Bank change to ") + nn(Index) +
                   QStringLiteral(": dropped: a bank change waits for a box to be answered"));
            return;
        }
        g_banqueEnAttente = Index;
        g_boitesALAttente = Vb::BoxesOpened();
        tracer(QStringLiteral("Bank change to ") + nn(Index) + QStringLiteral(": queued: a bank is loading"));
        return;
    }
    // A change asked while the playlist window reads, fills, shows or swaps a slot runs once that
    // operation has returned: the playlist file of the old bank must get the whole playlist.
    if (FrmListeDiffusion::Occupee()) {
        FrmListeDiffusion::ApresOperations([this, Index] { MnuBanqueLoad_Click(Index); });
        return;
    }
    g_boitesAuDebut = Vb::OpenBoxes();
    {
        Drapeau changement(g_changementEnCours);
        const int boite = Vb::vbExclamation + Vb::vbMsgBoxSetForeground;
        bool refuse = false;
        err.Pas(10, [&] {
            for (int16_t i = 0; i < 24; ++i) {
                if (statutTexte(i) == QStringLiteral("3")) {
                    // A notice: the change is over when it shows, and a pad or a click made while
                    // the operator reads it is acted on at once.
                    Vb::Notice(QStringLiteral("Changement de banque impossible: Il y a au moins une "
                                              "cartouche en cours de jeu."),
                               boite, windowTitle());
                    refuse = true;
                    return;
                }
            }
        });
        if (!refuse) {
            err.Pas(20, [&] {
                if (Reglages::Courants().banques.motDePasse[static_cast<size_t>(Index)].isEmpty())
                    return;
                // The password itself never reaches the trace.
                tracer(QStringLiteral("PW: Bank ") + nn(Index) + QStringLiteral(": password asked"));
                QString saisie = Lib_Systeme::InputBoxPW(
                    QStringLiteral("Saisissez le mot de passe pour accéder à cette banque"),
                    QStringLiteral("Mot de passe"), QString());
                const bool correct = FrmSetup::instance()->MotDePasseBanqueCorrect(Index, saisie);
                saisie.fill(QChar(u'\0'));
                if (correct)
                    return;
                refuse = true;
                // A password kept in a form this station cannot read matches nothing typed here.
                if (FrmSetup::instance()->MotDePasseBanqueIllisible(Index)) {
                    tracer(QStringLiteral("PW: Bank ") + nn(Index) +
                           QStringLiteral(": refused: its password is in a form this station cannot read"));
                    Vb::MsgBox(QStringLiteral("Mot de passe incorrect.\r\n\r\n") +
                                   FrmSetup::TexteMotDePasseIllisible() +
                                   QStringLiteral("\r\nDonnez-lui un nouveau mot de passe dans les options "
                                                  "(onglet Banques, bouton \"Mot de passe...\")."),
                               boite, windowTitle());
                } else {
                    Vb::MsgBox(QStringLiteral("Mot de passe incorrect."), boite, windowTitle());
                }
            });
        }
        if (!refuse) {
            bool rouvrirListe = false;
            uint64_t fermetures = 0;
            err.Pas(30, [&] {
                if (listeDiffusionOuverte()) {
                    fermetures = FrmListeDiffusion::FermeturesDemandees();
                    fermerListeDiffusion();
                    rouvrirListe = true;
                }
            });
            bool abandon = false;
            err.Pas(40, [&] { GestionDesBanques(1, NoBanqueCourante, abandon, 0, -1); });
            if (!abandon)
                err.Pas(50, [&] { GestionDesBanques(0, Index, abandon, 0, -1); });
            if (!abandon) {
                err.Pas(60, [&] {
                    if (PbBMIDIConnecte)
                        padsBanques(NoBanqueCourante, Index);
                });
                err.Pas(70, [&] {
                    MnuBanqueLoad[static_cast<size_t>(NoBanqueCourante)]->setChecked(false);
                    NoBanqueCourante = Index;
                    QAction* item = MnuBanqueLoad[static_cast<size_t>(NoBanqueCourante)];
                    item->setCheckable(true);
                    item->setChecked(true);
                });
            }
            // A close the operator asked while the change ran is kept.
            if (rouvrirListe && FrmListeDiffusion::FermeturesDemandees() == fermetures)
                err.Pas(80, [&] { ouvrirListeDiffusion(); });
        }
    }
    lancerBanqueEnAttente(this);
}

bool Frm_Main::ChangementBanqueEnCours()
{
    return g_changementEnCours || g_chargementEnCours || g_banqueEnAttente >= 0;
}
