// The cart loaders of the wall: a music-database title put on a cart (ChargerSong), a filled record
// shown and loaded on its cart (ChargerCartouche, the step every loader ends with) and the eject
// that empties a cart (SftButtonEject_Click, Btn_Eject_Click).
//
// A cart holds a sound exactly while its status (FrmDirectX.LabelCartStatus) is not "0" or empty:
// no loader here writes a record over such a cart, so the record always describes what the
// player holds and what the bank file will save.
//
// The load waits for the cart's own player to report its sound loaded, handling window events
// meanwhile (timers, network and device handlers, drops may run); the wait is bounded on the
// millisecond clock and a cart already loading refuses a second load until the first ends. The
// sound file is opened and measured beside the interface thread while it waits so (however slow
// the file is to read, every order to another cart is acted at once), and an order to play a cart
// whose sound is on its way is kept until it is loaded (AttenteChargement).
#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "network/Frm_MainBis.h"
#include "platform/player/Amp3dj.h"
#include "search/FrmRecherche.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

using namespace TitreCartouche;

namespace {

// Carts whose load waits for their player: a second load of the same cart during the wait
// (a drop, a network command) is refused instead of mixing two sounds in one record.
std::array<bool, 24> g_chargementEnCours{};

// The marks of the carts whose sound is on its way (Frm_Main::AttenteChargement), and the Play kept
// for each until its sound is loaded.
std::array<int, 24> g_attentesChargement{};
std::array<bool, 24> g_jouerUneFoisCharge{};

// The notices told about each cart's content (Frm_Main::RetirerAvisCartouche).
std::array<QStringList, 24> g_avisCartouches{};

void avisCartouche(int16_t nCartouche, const QString& texte, int style, const QString& titre)
{
    QStringList& avis = g_avisCartouches[static_cast<size_t>(nCartouche)];
    if (!avis.contains(texte))
        avis << texte;
    Vb::Notice(texte, style, titre);
}

QString statutTexte(int16_t nCartouche)
{
    const StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)];
    return statut ? statut->Caption() : QString();
}

bool cartoucheValide(int16_t nCartouche)
{
    return nCartouche >= 0 && nCartouche <= 23;
}

}  // namespace

// ---- Sounds on their way -----------------------------------------------------------------------

Frm_Main::AttenteChargement::AttenteChargement(int16_t nCartouche) : cartouche_(nCartouche)
{
    if (cartoucheValide(cartouche_))
        ++g_attentesChargement[static_cast<size_t>(cartouche_)];
}

Frm_Main::AttenteChargement::~AttenteChargement()
{
    if (!cartoucheValide(cartouche_))
        return;
    const auto n = static_cast<size_t>(cartouche_);
    if (--g_attentesChargement[n] > 0 || !g_jouerUneFoisCharge[n])
        return;
    // Started from the event loop, as the order itself would have been: the loader that ends here
    // finishes its own steps first.
    QTimer::singleShot(0, Frm_Main::instance(), [c = cartouche_, n] {
        if (!g_jouerUneFoisCharge[n] || g_attentesChargement[n] > 0)
            return;
        g_jouerUneFoisCharge[n] = false;
        Frm_Main* mur = Frm_Main::instance();
        if (statutTexte(c) != QStringLiteral("1") || !mur->SftButtonPlay[n]->isEnabled()) {
            Lib_Public::TraceLog(-1, c, 0,
                                 QStringLiteral("Warning: Play kept for the load: the cart did not load"));
            return;
        }
        Lib_Public::TraceLog(-1, c, 0, QStringLiteral("Play kept for the load: cart loaded"));
        mur->SftButtonPlay[n]->setChecked(true);
        mur->Btn_Play_Click(c);
    });
}

bool Frm_Main::ChargementAttendu(int16_t nCartouche) const
{
    return cartoucheValide(nCartouche) && g_attentesChargement[static_cast<size_t>(nCartouche)] > 0;
}

bool Frm_Main::GarderJeuPendantChargement(int16_t nCartouche)
{
    if (!cartoucheValide(nCartouche) || g_attentesChargement[static_cast<size_t>(nCartouche)] <= 0)
        return false;
    g_jouerUneFoisCharge[static_cast<size_t>(nCartouche)] = true;
    Lib_Public::TraceLog(-1, nCartouche, 0, QStringLiteral("Play kept until the cart's sound is loaded"));
    return true;
}

void Frm_Main::RetirerJeuGarde(int16_t nCartouche)
{
    if (!cartoucheValide(nCartouche) || !g_jouerUneFoisCharge[static_cast<size_t>(nCartouche)])
        return;
    g_jouerUneFoisCharge[static_cast<size_t>(nCartouche)] = false;
    Lib_Public::TraceLog(-1, nCartouche, 0, QStringLiteral("Play kept for the load: withdrawn by a Stop"));
}

bool Frm_Main::JeuGarde(int16_t nCartouche)
{
    return cartoucheValide(nCartouche) && g_jouerUneFoisCharge[static_cast<size_t>(nCartouche)];
}

// ---- Loading a database title ------------------------------------------------------------------

void Frm_Main::ChargerSong(int16_t nBase, int16_t nStation, const QString& sCode, int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:ChargerSong"));
    const QString tag = err.Tag();
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(nCartouche);

    // A cart that holds a sound keeps it: its record must go on describing the sound its player
    // holds (the callers eject first, asking the user where their own command does).
    bool refuse = false;
    err.Pas(5, [&] {
        if (Vb::Val(statutTexte(nCartouche)) != 0 || g_chargementEnCours[n] ||
            ChargementAttendu(nCartouche)) {
            refuse = true;
            Lib_Public::TraceLog(-1, nCartouche, 0,
                                 QStringLiteral("Warning: Cart not empty: Load refused: ") + sCode +
                                     QStringLiteral(" |Sub: ") + tag);
        }
    });
    if (refuse)
        return;
    // The title's sound is measured beside the interface thread: a Play ordered meanwhile is kept.
    const AttenteChargement attente(nCartouche);

    // 1. to 17. The record, rebuilt from the title.
    bool inconnu = false;
    if (!RemplirCartoucheMorceau(err, nBase, nStation, sCode, nCartouche, true, {}, &inconnu)) {
        // Nobody attends this load (an order from the network): another station's lock passes,
        // and the title comes onto its cart once the base is free.
        if (!inconnu && Lib_Data_Pervasive::SansOperateur() && Lib_Data_Pervasive::EstStatutVerrou(BtrStatus))
            err.Pas(175, [&] { LaisserCartouche(nCartouche, sCode); });
        return;
    }

    // 18. Shown and loaded.
    err.Pas(180, [&] { ChargerCartouche(nCartouche); });
}

// ---- Filling a record from a database title ------------------------------------------------------

bool Frm_Main::RemplirCartoucheMorceau(GestionErreur& err,
                                       int16_t nBase,
                                       int16_t nStation,
                                       const QString& sCode,
                                       int16_t nCartouche,
                                       bool bControlerFichier,
                                       const std::function<int32_t(int32_t)>& numeroPas,
                                       bool* pbTitreInconnu)
{
    if (pbTitreInconnu)
        *pbTitreInconnu = false;
    const QString tag = err.Tag();
    const auto n = static_cast<size_t>(nCartouche);
    const auto pas = [&numeroPas](int32_t nPas) { return numeroPas ? numeroPas(nPas) : nPas; };

    // 1. The title's record.
    TypeEnrMorceau morceau;
    bool trouve = false;
    err.Pas(pas(10), [&] {
        const int16_t status = lireEgal(nBase, nStation, 22, sCode, tag);
        if (status == 0) {
            morceau = EnrMorceau;
            trouve = codeDuMorceauConforme(sCode, morceau.Code(), nCartouche, tag);
        } else if (status == 4) {
            if (pbTitreInconnu)
                *pbTitreInconnu = true;
            avisCartouche(nCartouche, QStringLiteral("Morceau non trouvé: ") + sCode,
                          Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
        } else if (status != Btrieve::Status::RecordManagerInactive) {
            // A closed file (stand-alone mode) was already reported by the call itself.
            Lib_Data_Pervasive_2::ErreurBTrieve(nBase, 22, BtrCle, tag);
        }
    });
    if (!trouve)
        return false;

    // 2. and 3. Its sound file, which must exist and not be empty when the caller checks it.
    QString fichier;
    bool sonPresent = false;
    err.Pas(pas(20), [&] {
        int32_t duree = 0;
        if (!Lib_Trelvin::ChargerDonneesSonMorceau(nBase, nStation, sCode, fichier, duree)) {
            avisCartouche(nCartouche,
                          QStringLiteral("Impossible de charger le fichier son pour le Morceau: ") + sCode,
                          Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        err.Etape(pas(30));
        if (bControlerFichier && !existeACote(fichier, tag, true, &g_chargementEnCours[n])) {
            if (!PbBImportBanquesEnCours)
                avisCartouche(nCartouche, QStringLiteral("Fichier son non trouvé:\n\n") + fichier,
                              Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
            return;
        }
        sonPresent = true;
    });
    if (!sonPresent)
        return false;

    // 4. to 8. From here on the record is rebuilt in full.
    QString dossierEtNom;
    err.Pas(pas(40), [&] {
        Lib_Public::EclateRepFicExt(fichier);
        dossierEtNom = PbTRepFicExt.Rep + PbTRepFicExt.Fic;
    });
    err.Pas(pas(50), [&] {
        int16_t c = nCartouche;
        FrmDirectX::instance()->InitCartouche(c);
    });
    TypeCartouche& cartouche = Cartouches[n];
    err.Pas(pas(60), [&] { cartouche.File.Sound = fichier; });
    err.Pas(pas(70), [&] {
        // The song's own picture, else its first artist's, else none.
        cartouche.File.SoundImage = imageDuMorceau(sCode, morceau.CodeArtiste1(), tag);
    });
    err.Pas(pas(80), [&] { cartouche.File.Spectre = dossierEtNom + QStringLiteral(".gpx"); });

    // 9. The video and its picture.
    err.Pas(pas(90), [&] {
        if (morceau.Video() != QStringLiteral("O"))
            return;
        if (lireEgal(nBase, nStation, 32, morceau.Code() + QStringLiteral("04"), tag) != 0)
            return;
        cartouche.File.Video =
            FichierBanque::SansControles(EnrRenseignement.TexteRenseignement().left(100).trimmed());
        bool* enCours = &g_chargementEnCours[n];
        if (existeACote(cartouche.File.Video, tag, true, enCours)) {
            bool bFlag = true;
            cartouche.VideoDuration = Lib_DirectX::VerificationDureeSon(cartouche.File.Video, tag, bFlag);
            cartouche.File.VideoImage = cartouche.File.Video + QStringLiteral(".jpg");
            if (!existeACote(cartouche.File.VideoImage, tag, true, enCours))
                cartouche.File.VideoImage.clear();
        } else if (!existeACote(cartouche.File.Video, tag, false, enCours)) {
            cartouche.File.Video.clear();
        }
    });

    // 10. to 15. Identity and texts. The texts lose their control characters: a title must never
    // add a line to a bank file or to a datagram.
    err.Pas(pas(100), [&] { cartouche.SongId = TexteLargeurFixe(morceau.Code(), 8); });
    err.Pas(pas(110), [&] {
        cartouche.SongLib = FichierBanque::SansControles(
            Lib_Public::TitreDuMorceau(morceau.TitreComplet(), morceau.Version(), -1, 0).trimmed());
    });
    err.Pas(pas(120), [&] {
        cartouche.ArtistLib = FichierBanque::SansControles(Lib_Public::NomArtiste(
            nBase, nStation, morceau.CodeArtiste1(), morceau.CodeArtiste2(), -1, 0, 0));
    });
    err.Pas(pas(130), [&] {
        if (morceau.TitreExport() != QStringLiteral("O"))
            return;
        if (lireEgal(nBase, nStation, 32, morceau.Code() + QStringLiteral("03"), tag) != 0)
            return;
        const QString texte = EnrRenseignement.TexteRenseignement();
        if (!texte.left(100).trimmed().isEmpty())
            cartouche.SongLibExport = FichierBanque::SansControles(texte.left(40).trimmed());
    });
    err.Pas(pas(140), [&] {
        cartouche.ArtistLibExport = FichierBanque::SansControles(Lib_Public::NomArtiste(
            nBase, nStation, morceau.CodeArtiste1(), morceau.CodeArtiste2(), -1, 0, -1));
    });
    err.Pas(pas(150), [&] { cartouche.CategoryId = TexteLargeurFixe(morceau.CodeCategorie(), 5); });

    // 16. and 17. Duration, cue points and play duration.
    err.Pas(pas(160), [&] {
        bool bFlag = true;
        cartouche.SoundDuration = Lib_DirectX::VerificationDureeSon(cartouche.File.Sound, tag, bFlag);
    });
    err.Pas(pas(170), [&] {
        TypePointeursMorceau p;
        int16_t nNoSend = 0;
        int32_t lSend = 0;
        int32_t lPitch = 0;
        Lib_Trelvin::MorceauChargerPointeur(
            nBase, nStation, sCode, cartouche.SoundDuration, p.FadeInPosition, p.FadeInDuration,
            p.IntroPosition, p.FadeOutPosition, p.FadeOutDuration, p.StartNextPosition, p.LoopStartPosition,
            p.LoopEndPosition, p.HookStartPosition, p.HookEndPosition, p.Level, nNoSend, lSend, lPitch, tag);
        FusionPointeurs(cartouche, p);
    });
    return true;
}

// ---- Showing and loading a cart ------------------------------------------------------------------

void Frm_Main::RetirerAvisCartouche(int16_t nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        return;
    const QStringList avis = std::exchange(g_avisCartouches[static_cast<size_t>(nCartouche)], {});
    for (const QString& texte : avis)
        if (std::none_of(g_avisCartouches.begin(), g_avisCartouches.end(),
                         [&](const QStringList& autres) { return autres.contains(texte); }))
            Vb::CloseBoxes(texte);
}

void Frm_Main::ChargerCartouche(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:ChargerCartouche"));
    const QString tag = err.Tag();
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(nCartouche);
    if (g_chargementEnCours[n]) {
        Lib_Public::TraceLog(-1, nCartouche, 0,
                             QStringLiteral("Warning: Cart already loading: No Action |Sub: ") + tag);
        return;
    }
    const AttenteChargement attente(nCartouche);

    // 1. and 2. Only an empty cart is shown and loaded. The loader's own Stop is no operator's: a
    // Play kept for this load stands.
    err.Pas(10, [&] {
        const bool garde = std::exchange(g_jouerUneFoisCharge[n], false);
        Btn_Stop_Click(nCartouche, tag + QStringLiteral(":A"));
        g_jouerUneFoisCharge[n] = garde;
    });
    if (statutTexte(nCartouche) != QStringLiteral("0"))
        return;
    const TypeCartouche& cartouche = Cartouches[n];
    // 3. A record without a sound of positive duration shows nothing.
    if (cartouche.SoundDuration <= 0)
        return;

    auto focus = [&] {
        // 15. and 16.
        err.Pas(150, [&] {
            if (isVisible() && !isMinimized()) {
                activateWindow();
                setFocus();
            }
        });
        err.Pas(160, [&] {
            // The music log keeps the keyboard when it is the search window's current list.
            if (PbBFrmRechercheOuverte) {
                FrmRecherche* recherche = FrmRecherche::instance();
                if (recherche->SftTabsLV->currentIndex() == 5 &&
                    recherche->ListViewMainTitres[5]->isVisible())
                    recherche->ListViewMainTitres[5]->setFocus();
            }
        });
    };

    // 4. A sound file that is gone leaves the cart empty, without a message. The file and the
    // waveform's files are looked up beside the interface thread, the load under way meanwhile; the
    // waveform's answer serves the draws of the cart's sound from then on (a Stop draws it again).
    bool existe = false;
    err.Pas(40, [&] {
        existe = existeACote(cartouche.File.Sound, tag, false, &g_chargementEnCours[n]);
        if (existe) {
            const bool avant = std::exchange(g_chargementEnCours[n], true);
            grapheACote(cartouche.File.Spectre, cartouche.File.SpectreBMP, tag);
            g_chargementEnCours[n] = avant;
        }
    });
    if (PbBQuitterApplication)
        return;
    if (!existe) {
        focus();
        return;
    }

    // 5. Pre-load into the cart's own player, and wait for that player's loaded event.
    bool charge = false;
    int32_t resultat = 0;
    const QString description = cartouche.ArtistLib + QStringLiteral(" - ") + cartouche.SongLib +
                                QStringLiteral("\n\nImpossible de charger le fichier son :\n\n") +
                                cartouche.File.Sound;
    err.Pas(50, [&] {
        const Prechargement p =
            precharger(FrmDirectX::instance()->Amp3dj[n], cartouche.File.Sound, nCartouche,
                       kDelaiChargementSonMs, this, this, &g_chargementEnCours[n], tag);
        resultat = p.resultat;
        charge = p.charge;
    });
    // A sound that does not load is told by a notice: a bank's load goes on with the next cart, and
    // the orders for the carts already loaded are acted while it stands. A player that has no output
    // yet (an audio server that comes after the program) says nothing of the file: the cart is
    // loaded once the outputs come (Lib_DirectX::Out_InitDirectX), and only the trace tells it.
    if (PbBQuitterApplication)
        return;
    if (resultat != 0) {
        err.Pas(55, [&] {
            if (resultat != ::Amp3dj::ErrNotInitialised)
                avisCartouche(nCartouche, description, Vb::vbCritical + Vb::vbMsgBoxSetForeground,
                              windowTitle());
            Lib_DirectX::AfficherErreurVODeveve(resultat, nCartouche, 0, QStringLiteral("LoadSoundFast"), tag,
                                                true);
        });
        focus();
        return;
    }
    if (!charge) {
        err.Pas(56, [&] {
            avisCartouche(nCartouche, description, Vb::vbCritical + Vb::vbMsgBoxSetForeground, windowTitle());
        });
        focus();
        return;
    }
    // A notice that still says this sound could not load is no longer true.
    err.Pas(57, [&] {
        RetirerAvisCartouche(nCartouche);
        Vb::CloseBoxes(description);
    });
    // Something that ran during the wait may have filled the cart meanwhile: it is not
    // shown twice.
    if (statutTexte(nCartouche) != QStringLiteral("0"))
        return;

    const Reglages::Store& reglages = Reglages::Courants();
    const int16_t colonne = Lib_Trelvin::DetermineNoCol(nCartouche);

    // 6. Buttons, all up and enabled (Loop only with both loop points).
    err.Pas(60, [&] {
        SftButtonNoCartouche[n]->setEnabled(true);
        for (QToolButton* b : {SftButtonStop[n], SftButtonPlay[n], SftButtonPause[n], SftButtonLink[n]}) {
            b->setChecked(false);
            b->setEnabled(true);
        }
        SftButtonLoop[n]->setChecked(false);
        SftButtonLoop[n]->setEnabled(cartouche.LoopStartPosition != 0 && cartouche.LoopEndPosition != 0);
    });
    err.Pas(61, [&] {
        if (SftButtonLevel[n]->isChecked()) {
            SftButtonLevel[n]->setChecked(false);
            SftButtonLevel_Click(nCartouche);
        }
        SftButtonLevel[n]->setEnabled(true);
    });
    err.Pas(62, [&] {
        if (reglages.cartouches.affichageReduit == 1) {
            SftButtonStop[n]->hide();
            SftButtonPlay[n]->show();
        }
        SftButtonEject[n]->setChecked(false);
        SftButtonEject[n]->setEnabled(true);
    });

    // 7. and 8. Texts and cue boxes.
    err.Pas(70, [&] {
        LabelCartoucheArtiste[n]->show();
        LabelCartoucheTitre[n]->show();
    });
    err.Pas(80, [&] {
        const bool hook = cartouche.HookStartPosition != 0 && cartouche.HookEndPosition != 0;
        CheckHook[n]->setVisible(hook);
        if (!hook)
            CheckHook[n]->setValue(0);
        LabelCartoucheHook[n]->setVisible(hook);
        const bool intro = cartouche.IntroPosition != 0;
        CheckIntro[n]->setVisible(intro);
        LabelCartoucheIntro[n]->setVisible(intro);
        CheckPtxOff[n]->show();
        CheckPtxOff[n]->setValue(0);
        LabelCartouchePtxOff[n]->show();
    });

    // 9. and 10. Caption colours of the cue boxes; the button strip shown; file drops off.
    err.Pas(90, [&] {
        const int16_t i = DetermineIndexCouleurCartoucheChargee(cartouche.SongId);
        const int32_t texte = reglages.couleurs[static_cast<size_t>(i)].texte;
        for (QLabel* l : {LabelCartoucheHook[n], LabelCartoucheIntro[n], LabelCartouchePtxOff[n]})
            setForeColor(l, texte);
    });
    err.Pas(100, [&] {
        PictureBoutons[n]->show();
        PictureCartouche[n]->setProperty("OLEDropMode", 0);
    });

    // 11. Title and artist: a " & " of the text shows as an ampersand; a lone "&" is a label's
    // access-key mark and does not show.
    err.Pas(110, [&] { afficherTextes(LabelCartoucheArtiste[n], LabelCartoucheTitre[n], cartouche); });

    // 12. Cover picture: the song's (or its artist's), else the program's default picture.
    err.Pas(120, [&] { montrerPochette(ImagePochette[n], cartouche, windowTitle()); });

    // 13. Colours of the loaded cart.
    err.Pas(130, [&] {
        PeindreCartouche(nCartouche, DetermineIndexCouleurCartoucheChargee(cartouche.SongId));
        CouleurFondBoutons(nCartouche);
    });

    // 14. The engine's load (status "1", graph and chrono).
    err.Pas(140, [&] {
        int32_t fonduSortie = 0;
        const auto niveau = static_cast<float>(reglages.cart[static_cast<size_t>(colonne)].analogLevel);
        Lib_DirectX::Out_LoadSound(nCartouche, 0, cartouche.File.Sound, cartouche.FadeInPosition,
                                   cartouche.FadeInDuration, niveau, tag, fonduSortie);
    });
    err.Pas(141, [&] {
        if (reglages.cart[static_cast<size_t>(colonne)].afficherDegrade == 1) {
            PictureCartouche[n]->setPixmap(QPixmap());
            InitAffichageButtonNoCartouche(nCartouche);
        }
    });
    focus();
}

// ---- Ejecting a cart -----------------------------------------------------------------------------

void Frm_Main::Btn_Eject_Click(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_Eject_Click"));
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        QToolButton* eject = SftButtonEject[static_cast<size_t>(nCartouche)];
        if (!eject->isEnabled())
            return;
        eject->setChecked(!eject->isChecked());
        SftButtonEject_Click(nCartouche);
    });
}

void Frm_Main::SftButtonEject_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonEject_Click"));
    const QString tag = err.Tag();
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    // 1. A click that releases the button does not eject.
    if (!SftButtonEject[n]->isChecked())
        return;
    // A playing cart (or one whose load still waits for its player) is never emptied under its
    // sound: the button goes back up and nothing else changes.
    if (Vb::Val(statutTexte(Index)) == 3 || g_chargementEnCours[n]) {
        err.Pas(5, [&] {
            SftButtonEject[n]->setChecked(false);
            Lib_Public::TraceLog(-1, Index, 0,
                                 QStringLiteral("Warning: Cart playing: Eject refused |Sub: ") + tag);
        });
        return;
    }

    err.Pas(20, [&] { FrmDirectX::instance()->LabelCartStatus[n]->setCaption(QStringLiteral("0")); });
    err.Pas(30, [&] { SftButtonStop[n]->setChecked(false); });
    err.Pas(40, [&] {
        Lib_Public::TraceLog(-1, Index, 0, QStringLiteral("Appel: SftButtonStop_Click: ") + tag);
        SftButtonStop_Click(Index);
    });
    err.Pas(50, [&] { SftButtonStop[n]->setEnabled(false); });
    err.Pas(60, [&] {
        for (QToolButton* b : {SftButtonPlay[n], SftButtonPause[n], SftButtonLink[n], SftButtonLoop[n]}) {
            b->setChecked(false);
            b->setEnabled(false);
        }
    });
    err.Pas(70, [&] {
        if (SftButtonLevel[n]->isChecked()) {
            SftButtonLevel[n]->setChecked(false);
            SftButtonLevel_Click(Index);
        }
        SftButtonLevel[n]->setEnabled(false);
    });
    err.Pas(80, [&] { Lib_DirectX::Out_CloseSound(Index, 0, tag); });
    err.Pas(90, [&] {
        SftButtonEject[n]->setChecked(false);
        SftButtonEject[n]->setEnabled(false);
    });
    err.Pas(100, [&] {
        LabelCartoucheArtiste[n]->clear();
        LabelCartoucheTitre[n]->clear();
        LabelCartoucheChrono[n]->setText(QStringLiteral("00:00"));
    });
    err.Pas(110, [&] {
        LabelCartoucheArtiste[n]->hide();
        LabelCartoucheTitre[n]->hide();
        LabelCartoucheChrono[n]->hide();
        CheckHook[n]->hide();
        CheckHook[n]->setValue(0);
        LabelCartoucheHook[n]->hide();
        // The Intro and Ptx Off boxes keep their ticks while hidden.
        CheckIntro[n]->hide();
        LabelCartoucheIntro[n]->hide();
        CheckPtxOff[n]->hide();
        LabelCartouchePtxOff[n]->hide();
        PictureBMPCartouche[n]->hide();
        PictureBMPIntro[n]->hide();
        oublierPochette(ImagePochette[n]);
        PictureBoutons[n]->hide();
    });
    err.Pas(120, [&] { PictureCartouche[n]->setProperty("OLEDropMode", 1); });
    err.Pas(130, [&] {
        const auto c = static_cast<size_t>(Lib_Trelvin::DetermineNoCol(Index));
        const Reglages::Store& reglages = Reglages::Courants();
        const int16_t degrade = reglages.cart[c].afficherDegrade;
        if (degrade == 1) {
            const int32_t k = reglages.cart[c].couleurDegrade;
            if (k < 0 || k >= Frm_MainBis::kNombreFondsCartouche)
                Lib_Public::Err_Raise(35600);
            PictureCartouche[n]->setPixmap(Frm_MainBis::instance()->ImageFondCartouche(k));
        } else if (degrade == 0) {
            const int32_t gris = 180 + 180 * 256 + 180 * 65536;
            setBackColor(PictureCartouche[n], gris);
            setBackColor(PictureBoutons[n], gris);
        }
    });
    err.Pas(140, [&] {
        SftButtonNoCartouche[n]->setEnabled(false);
        SftButtonNoCartouche[n]->show();
        SftButtonNoCartoucheRed[n]->hide();
        setTag(SftButtonNoCartoucheRed[n], QString());
    });
    err.Pas(145, [&] {
        // An empty cart shows no colour of the sound it held: its number buttons take back the look
        // of a cart never loaded, whose buttons follow the wall behind the panel.
        // The panel keeps the colour of the sound under its empty picture, so the buttons are
        // given the wall's colours explicitly rather than left to inherit the panel's.
        const QPalette mur = PictureCartouche[n]->parentWidget()->palette();
        for (QToolButton* b : {SftButtonNoCartouche[n], SftButtonNoCartoucheRed[n]}) {
            QPalette vide = b->palette();
            for (const QPalette::ColorGroup groupe :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
                    vide.setColor(groupe, role, mur.color(groupe, role));
            b->setProperty("BackColor", QVariant());
            b->setAutoFillBackground(false);
            b->setPalette(vide);
        }
    });
    err.Pas(150, [&] { InitAffichageButtonNoCartouche(Index); });
    err.Pas(160, [&] {
        int16_t c = Index;
        FrmDirectX::instance()->InitCartouche(c);
    });
    err.Pas(170, [&] {
        if (isVisible() && !isMinimized())
            setFocus();
    });
}
