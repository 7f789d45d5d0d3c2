// Filling a slot from a title dragged out of the music search, and showing a slot from its record:
// the load check on the pre-listen player, the labels fitted left of the cover, the cover, the
// waveform with its four marker lines, and the chrono.
//
// The load check waits for the pre-listen player's own loaded event, handling window events, at
// most kDelaiChargementSonMs; a time-out is a failed load and the slot stays empty.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QToolButton>

#include "carts/Lib_Trelvin_Affichage.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbLabel.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "network/Frm_MainBis.h"
#include "platform/player/Amp3dj.h"
#include "playlist/FrmListeDiffusion.h"
#include "playlist/FrmListeDiffusion_Interne.h"
#include "search/FrmRecherche.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;
using namespace ListeDiffusion;

using namespace TitreCartouche;

namespace {

constexpr int kSlotSpectre = 2;      // background and envelope of the waveform
constexpr int kSlotChronoRepos = 3;  // chrono text

constexpr double kTaillesTitre[] = {22, 20, 18, 16, 14, 12, 11, 10, 9, 8};
constexpr double kTaillesArtiste[] = {14, 12, 11, 10, 9, 8};
constexpr double kTailleTitre = 24;
constexpr double kTailleArtiste = 16;

// The energy points, shared by every drawing of the window.
std::vector<uint8_t> g_energie;

int32_t texte(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].texte;
}

int32_t fond(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].fond;
}

void setPointSize(QWidget* w, double points)
{
    QFont police = w->font();
    police.setPointSizeF(points);
    w->setFont(police);
}

}  // namespace

// ---- A title from the music search -----------------------------------------------------------------

void FrmListeDiffusion::PictureCartouche_MouseUp(int16_t Index,
                                                 int16_t /*Button*/,
                                                 int16_t /*Shift*/,
                                                 float /*X*/,
                                                 float /*Y*/)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:PictureCartouche_MouseUp"));
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    if (!DragDropTitre)
        return;
    // The drag ends here, whatever becomes of the slot.
    err.Pas(20, [&] {
        DragDropTitre = false;
        MurCartouches::instance()->Fenetre()->unsetCursor();
        if (PbBFrmRechercheOuverte)
            FrmRecherche::instance()->unsetCursor();
        if (PbBFrmListeDiffusionOuverte)
            unsetCursor();
    });
    QString code;
    bool valide = false;
    err.Pas(50, [&] {
        const auto& codes = Frm_MainBis::instance()->LabelCodeMorceauSelectionne;
        if (Index < 0 || Index > 23 || base < 0 || static_cast<size_t>(base) >= codes.size())
            Lib_Public::Err_Raise(9);
        code = codes[static_cast<size_t>(base)].Caption();
        valide = true;
    });
    if (!valide)
        return;
    // A second fill waits for the first (and for any read or swap) to end.
    ApresOperations(
        [this, Index, base, station, code] { remplirDepuisRecherche(Index, base, station, code); });
}

void FrmListeDiffusion::remplirDepuisRecherche(int16_t n,
                                               int16_t nBase,
                                               int16_t nStation,
                                               const QString& sCode)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:PictureCartouche_MouseUp"));
    const QString tag = err.Tag();
    if (!PbBFrmListeDiffusionOuverte)
        return;
    Operation operation;
    err.Pas(30, [&] {
        const double s = valeurStatut(n);
        if (s != 1 && s != 2)
            return;
        const int reponse = Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"),
                                       Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                                       MurCartouches::instance()->Caption());
        if (reponse != Vb::vbYes)
            return;
        EjectLD(n);
        // An emptied slot forgets its record: it must not come back with the next write.
        int16_t k = n;
        FrmDirectX::instance()->InitLD(k);
    });
    if (valeurStatut(n) != 0)
        return;
    if (!baseMusicaleOuverte(nBase, nStation)) {
        tracer(QStringLiteral("Warning: Playlist: title ") + sCode +
                   QStringLiteral(" not loaded: the music database is not open |Sub: ") + tag,
               n);
        return;
    }
    bool rempli = false;
    err.Pas(60, [&] { rempli = RemplirLD(nBase, nStation, sCode, n, true, tag, nullptr); });
    if (rempli)
        err.Pas(210, [&] { ChargerLD(n); });
}

// ---- Showing a slot --------------------------------------------------------------------------------

void FrmListeDiffusion::ChargerLD(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:ChargerLD"));
    const QString tag = err.Tag();
    if (n < 0 || n > 23) {
        err.Signaler(9);
        return;
    }
    const auto k = static_cast<size_t>(n);
    if (statut(n) != QStringLiteral("0"))
        return;
    Operation operation;
    // The record as it is now: what the wait lets run cannot change what is shown.
    TypeCartouche slot = CartouchesLD[k];
    if (slot.SoundDuration <= 0)
        return;
    MurCartouches* mur = MurCartouches::instance();
    auto focus = [&] {
        err.Pas(130, [&] {
            if (isVisible() && !isMinimized())
                activateWindow();
        });
    };

    // The sound file and the waveform's files, looked up beside the interface thread: the
    // waveform's answer serves the draws of the slot's sound from then on.
    bool existe = false;
    err.Pas(30, [&] {
        existe = existeACote(slot.File.Sound, tag, false);
        if (existe)
            grapheACote(slot.File.Spectre, slot.File.SpectreBMP, tag);
    });
    if (PbBQuitterApplication)
        return;
    if (!existe) {
        focus();
        return;
    }

    bool charge = false;
    int32_t resultat = 0;
    const QString description = slot.ArtistLib + QStringLiteral(" - ") + slot.SongLib +
                                QStringLiteral("\n\nImpossible de charger le fichier son :\n\n") +
                                slot.File.Sound;
    err.Pas(40, [&] {
        const Prechargement p = precharger(FrmDirectX::instance()->Amp3djPreEcoute, slot.File.Sound, n,
                                           kDelaiChargementSonMs, this, mur->Fenetre(), nullptr, tag);
        resultat = p.resultat;
        charge = p.charge;
    });
    // A notice: the playlist's load goes on with the next slot, and nothing waits for an answer. A
    // player without an output yet says nothing of the file: the slot is shown again once the
    // outputs come.
    if (resultat != 0) {
        err.Pas(50, [&] {
            if (resultat != ::Amp3dj::ErrNotInitialised)
                Vb::Notice(description, Vb::vbCritical + Vb::vbMsgBoxSetForeground, mur->Caption());
            Lib_DirectX::AfficherErreurVODeveve(resultat, n, 0, QStringLiteral("LoadSoundFast"), tag, true);
        });
        focus();
        return;
    }
    if (PbBQuitterApplication)
        return;
    if (!charge) {
        err.Pas(55,
                [&] { Vb::Notice(description, Vb::vbCritical + Vb::vbMsgBoxSetForeground, mur->Caption()); });
        focus();
        return;
    }
    // A notice that still says this sound could not load is no longer true.
    err.Pas(56, [&] { Vb::CloseBoxes(description); });
    if (statut(n) != QStringLiteral("0"))
        return;
    // A file whose true length decoding found (a cart played it) is shown for that length. A length
    // the playlist file remembers that is not the file's (one replaced since by another of the same
    // name) is checked against the file's decoded sound, ahead: SonDureeReelle follows.
    err.Pas(60, [&] {
        const int32_t vraie = Amp3djLengths::TrueLengthMs(PathMap::toLocal(slot.File.Sound.trimmed()));
        if (vraie > 0) {
            if (DureeSonReelle(slot, vraie) && CartouchesLD[k].File.Sound == slot.File.Sound)
                DureeSonReelle(CartouchesLD[k], vraie);
            return;
        }
        ::Amp3dj* pre = FrmDirectX::instance()->Amp3djPreEcoute;
        const int32_t duree = pre->GetSoundDuration(0);
        if (duree > 0 && std::abs(duree - slot.SoundDuration) > Lib_DirectX::kEcartDureeRetenue) {
            tracer(QStringLiteral("SoundDuration %1 ms, the file announces %2 ms: decoded ahead")
                       .arg(slot.SoundDuration)
                       .arg(duree),
                   n);
            pre->PrepareTrueLength(0);
        }
    });

    err.Pas(70, [&] {
        SftButtonNoCartouche[k]->setEnabled(true);
        LabelCartoucheArtiste[k]->show();
        LabelCartoucheTitre[k]->show();
        PictureCartouche[k]->setProperty("OLEDropMode", 0);
    });
    // A " & " of the text shows as an ampersand; a lone "&" is a label's access-key mark.
    err.Pas(80, [&] { afficherTextes(LabelCartoucheArtiste[k], LabelCartoucheTitre[k], slot); });
    err.Pas(100, [&] { montrerPochette(ImagePochette[k], slot, mur->Caption()); });
    err.Pas(110, [&] {
        ChargerLDAfficherSpectre(n);
        setStatut(n, QStringLiteral("1"));
    });
    err.Pas(120, [&] {
        AfficherChrono(n,
                       static_cast<int32_t>(std::nearbyint(static_cast<double>(slot.PlayDuration) / 1000.0)));
        LabelCartoucheChrono[k]->show();
    });
    focus();
}

void FrmListeDiffusion::RechargerLDSansLecteur()
{
    // A slot is not changed in the middle of a fill, a swap or a read: after them.
    ApresOperations([this] {
        GestionErreur err(QStringLiteral("FrmListeDiffusion:RechargerLDSansLecteur"));
        for (int16_t n = 0; n < 24 && PbBFrmListeDiffusionOuverte && !PbBQuitterApplication; ++n) {
            err.Pas(10, [&] {
                const TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
                if (valeurStatut(n) == 0 && !slot.File.Sound.trimmed().isEmpty() && slot.SoundDuration > 0)
                    ChargerLD(n);
            });
        }
    });
}

void FrmListeDiffusion::SonDureeReelle(const QString& sFichier, int32_t lDuree)
{
    // A slot is not changed in the middle of a fill, a swap or a read: after them.
    ApresOperations([this, sFichier, lDuree] {
        GestionErreur err(QStringLiteral("FrmListeDiffusion:SonDureeReelle"));
        if (!PbBFrmListeDiffusionOuverte || PbBQuitterApplication)
            return;
        for (int16_t n = 0; n < 24; ++n) {
            err.Pas(10, [&] {
                TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
                if (statut(n) != QStringLiteral("1") || slot.File.Sound.trimmed().isEmpty() ||
                    PathMap::toLocal(slot.File.Sound.trimmed()) != sFichier || !DureeSonReelle(slot, lDuree))
                    return;
                tracer(QStringLiteral("SonDureeReelle: %1 ms: ").arg(lDuree) + slot.File.Sound, n);
                ChargerLDAfficherSpectre(n);
                AfficherChrono(
                    n, static_cast<int32_t>(std::nearbyint(static_cast<double>(slot.PlayDuration) / 1000.0)));
            });
        }
    });
}

// ---- Waveform and markers --------------------------------------------------------------------------

void FrmListeDiffusion::ChargerLDAfficherSpectre(int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:ChargerLDAfficherSpectre"));
    if (n < 0 || n > 23) {
        err.Signaler(9);
        return;
    }
    const auto k = static_cast<size_t>(n);
    const TypeCartouche& slot = CartouchesLD[k];
    PictureBox* graphe = PictureBMPCartouche[k];
    int32_t nombre = 0;
    bool energie = false;
    bool image = false;
    err.Pas(10, [&] {
        if (graphe->Tag == QStringLiteral("1")) {
            graphe->setPicture(QImage());
            graphe->Tag.clear();
        }
    });
    err.Pas(20, [&] {
        // Which file shows is known from the load, which looked it up beside the interface thread.
        const Graphe graphe = grapheRetenu(slot.File.Spectre, slot.File.SpectreBMP, err.Tag());
        if (graphe == Graphe::Energie) {
            bool echec = false;
            Lib_Trelvin::EnergieLit(nombre, slot.File.Sound, slot.File.Spectre, slot.SoundDuration, g_energie,
                                    echec);
            // An energy file that cannot be used gives the default envelope.
            energie = !echec;
        } else if (graphe == Graphe::Image) {
            image = true;
        }
    });
    err.Pas(30, [&] {
        if (image || energie)
            return;
        g_energie = MurCartouches::EnveloppeParDefaut(slot.SoundDuration);
        nombre = static_cast<int32_t>(g_energie.size()) - 1;
    });
    err.Pas(40, [&] {
        if (!image) {
            graphe->setVisible(true);
            graphe->setBackColor(fond(kSlotSpectre));
            ProprietesControles::setForeColor(LabelCartoucheChrono[k], texte(kSlotChronoRepos));
            float pixels = 0.0f;
            Lib_Trelvin::EnergieAffiche(*graphe, nombre, pixels, 0, g_energie, texte(kSlotSpectre));
        } else {
            // Shown at its own size from the top left corner.
            const QImage bitmap(PathMap::toLocal(slot.File.SpectreBMP.trimmed()));
            if (bitmap.isNull())
                Lib_Public::Err_Raise(481, slot.File.SpectreBMP);
            graphe->Tag = QStringLiteral("1");
            QImage fondNoir(graphe->size(), QImage::Format_RGB32);
            fondNoir.fill(WinColor::toQColor(graphe->BackColor()));
            QPainter peintre(&fondNoir);
            peintre.drawImage(0, 0, bitmap);
            peintre.end();
            graphe->setPicture(fondNoir);
            graphe->setVisible(true);
        }
    });
    err.Pas(50, [&] { PointeurAffiche(graphe, n); });
}

void FrmListeDiffusion::PointeurAffiche(PictureBox* picture, int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:PointeurAffiche"));
    if (n < 0 || n > 23 || !picture) {
        err.Signaler(9);
        return;
    }
    const auto k = static_cast<size_t>(n);
    LigneMarqueur* debut = LineStartPosBMP[k];
    LigneMarqueur* intro = LineIntroBMP[k];
    LigneMarqueur* fin = LineEndPosBMP[k];
    LigneMarqueur* suivant = LineStartNextBMP[k];
    err.Pas(10, [&] {
        for (LigneMarqueur* l : {debut, intro, fin, suivant})
            l->hide();
    });
    const TypeCartouche& slot = CartouchesLD[k];
    if (slot.SoundDuration < 1)
        return;
    const float pixelsParMs =
        static_cast<float>(picture->ScaleWidth()) / static_cast<float>(slot.SoundDuration);
    auto x = [&](int64_t position) { return pixelsParMs * static_cast<float>(position); };
    auto placer = [&](LigneMarqueur* l, float xHaut, float xBas) {
        l->X1 = xHaut;
        l->X2 = xBas;
        l->show();
    };
    err.Pas(20, [&] {
        if (slot.FadeInPosition > 0)
            placer(debut, x(int64_t(slot.FadeInPosition) + slot.FadeInDuration), x(slot.FadeInPosition));
    });
    err.Pas(30, [&] {
        if (slot.IntroPosition > 0)
            placer(intro, x(slot.IntroPosition), x(slot.IntroPosition));
    });
    err.Pas(40, [&] {
        const bool fusion = slot.FadeOutAndStartNextPosition > 0;
        const int32_t p = fusion ? slot.FadeOutAndStartNextPosition : slot.FadeOutPosition;
        const int32_t q = fusion ? slot.FadeOutAndStartNextPosition : slot.StartNextPosition;
        if (p > 0)
            placer(fin, x(p), x(int64_t(p) + slot.FadeOutDuration));
        if (q > 0)
            placer(suivant, x(q), x(q));
    });
    err.Pas(50, [&] {
        const auto bas = static_cast<float>(picture->ScaleHeight());
        for (LigneMarqueur* l : {debut, intro, fin, suivant}) {
            l->Y1 = 0;
            l->Y2 = bas;
            l->Placer();
        }
    });
}

// ---- Chrono and labels ------------------------------------------------------------------------------

void FrmListeDiffusion::AfficherChrono(int16_t n, int32_t lSecondes)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:AfficherChrono"));
    err.Pas(10, [&] {
        if (n < 0 || n > 23)
            Lib_Public::Err_Raise(9);
        QString texteChrono = QStringLiteral("00:00");
        if (lSecondes >= 0)
            texteChrono = QString::number(lSecondes / 60) + QStringLiteral(":") +
                          Lib_Public::N2S(lSecondes % 60, 2, 0, QStringLiteral("0"));
        LabelCartoucheChrono[static_cast<size_t>(n)]->setText(texteChrono);
    });
}

void FrmListeDiffusion::ajusterTexte(AutoSizeLabel* etiquette, int16_t n, bool bTitre)
{
    GestionErreur err(bTitre ? QStringLiteral("FrmListeDiffusion:LabelCartoucheTitre_Change")
                             : QStringLiteral("FrmListeDiffusion:LabelCartoucheArtiste_Change"));
    const double tailleDepart = bTitre ? kTailleTitre : kTailleArtiste;
    const double* tailles = bTitre ? kTaillesTitre : kTaillesArtiste;
    const size_t nbTailles = bTitre ? std::size(kTaillesTitre) : std::size(kTaillesArtiste);
    if (etiquette->text().isEmpty()) {
        err.Pas(10, [&] { setPointSize(etiquette, tailleDepart); });
        return;
    }
    int32_t place = 0;
    err.Pas(20, [&] {
        place =
            Twips::fromPixels(ImagePochette[static_cast<size_t>(n)]->x()) - Twips::fromPixels(etiquette->x());
        Lib_Public::CheckValiditeValeurMin(place, 0);
    });
    // The list is always tried from its first size, whatever size the label has now.
    size_t pas = 0;
    for (;;) {
        bool fini = true;
        err.Pas(30, [&] {
            // The label has the width of its text at its font (it sizes itself to it).
            if (Twips::fromPixels(etiquette->width()) <= place || pas >= nbTailles)
                return;
            setPointSize(etiquette, tailles[pas++]);
            fini = false;
        });
        if (fini)
            break;
    }
}

void FrmListeDiffusion::LabelCartoucheTitre_Change(int16_t n)
{
    if (n < 0 || n > 23) {
        GestionErreur(QStringLiteral("FrmListeDiffusion:LabelCartoucheTitre_Change")).Signaler(9);
        return;
    }
    ajusterTexte(LabelCartoucheTitre[static_cast<size_t>(n)], n, true);
}

void FrmListeDiffusion::LabelCartoucheArtiste_Change(int16_t n)
{
    if (n < 0 || n > 23) {
        GestionErreur(QStringLiteral("FrmListeDiffusion:LabelCartoucheArtiste_Change")).Signaler(9);
        return;
    }
    ajusterTexte(LabelCartoucheArtiste[static_cast<size_t>(n)], n, false);
}
