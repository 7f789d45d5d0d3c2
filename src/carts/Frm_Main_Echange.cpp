// Drops on the carts of the wall: another cart (the two carts change places), a playlist slot (its
// record is copied onto the cart) and a title picked in the search window (loaded from the music
// database at the next mouse release over a cart).
//
// Cart and slot drags are Qt drags in a private format whose data names the origin ("C:n" or
// "L:n"); the origin is also kept in PbSDragSource, which the playlist window shares, so that a
// drop knows where the drag began. A drag started on a cart forgets its origin when it ends,
// wherever it was released. Everything runs on the user-interface thread.
#include <QLabel>
#include <QToolButton>

#include "carts/FiltreGlisserCartouche.h"
#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "playlist/FrmListeDiffusion.h"
#include "search/FrmRecherche.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

QString PbSDragSource;
bool DragDropTitre = false;

namespace {

using GlisserCartouche::Element;
using GlisserCartouche::kEntree;

// The numeric value of a cart's status text: 0 empty, 1 (2, 4) loaded, 3 playing.
double valeurStatut(int16_t nCartouche)
{
    const StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)];
    return statut ? Vb::Val(statut->Caption()) : 0;
}

QString texteStatut(int16_t nCartouche)
{
    const StateLabel* statut = FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(nCartouche)];
    return statut ? statut->Caption() : QString();
}

// The button states a swap carries from one cart to the other.
struct EtatBoutons {
    bool pause = false, link = false, loop = false, level = false;
    bool pauseActif = false, linkActif = false, loopActif = false, levelActif = false;
    bool ptxOffVisible = false;
    int16_t ptxOff = 0;
};

// The wall's cart drags: they carry "C:n", start only on the widgets in automatic drag mode, take
// drags in the private format from anywhere, and record the origin a drag carries on its first enter.
constexpr GlisserCartouche::Regles kReglesGlisser{'C', true, false, true};

}  // namespace

QString Frm_Main::FormatGlisserCartouche()
{
    return QStringLiteral("application/x-kx7-trelvin-cartouche");
}

void Frm_Main::DragModeAutomatiqueCartouche(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:DragModeAutomatiqueCartouche"));
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        const auto n = static_cast<size_t>(nCartouche);
        const std::pair<QWidget*, Element> elements[] = {
            {PictureCartouche[n], Element::Panneau},    {ImagePochette[n], Element::Pochette},
            {LabelCartoucheTitre[n], Element::Titre},   {LabelCartoucheArtiste[n], Element::Artiste},
            {LabelCartoucheChrono[n], Element::Chrono}, {PictureBMPCartouche[n], Element::Graphe}};
        for (const auto& [widget, element] : elements) {
            // Once per widget, however often the start-up runs.
            if (widget->property("FiltreGlisser").toBool())
                continue;
            widget->setProperty("FiltreGlisser", true);
            widget->installEventFilter(
                new GlisserCartouche::Filtre<Frm_Main>(this, nCartouche, element, kReglesGlisser, widget));
            widget->setAcceptDrops(true);
            // The waveform picture keeps its presses for the clicked start.
            if (element != Element::Graphe)
                widget->setProperty("DragMode", 1);
        }
    });
}

// ---- Drag origin and drops -----------------------------------------------------------------------

void Frm_Main::PictureCartouche_DragOver(int16_t Index, int16_t State)
{
    GestionErreur err(QStringLiteral("Frm_Main:PictureCartouche_DragOver"));
    err.Pas(10, [&] {
        if (State == kEntree && PbSDragSource.isEmpty())
            PbSDragSource = QStringLiteral("C:") + QString::number(Index);
    });
}

void Frm_Main::PictureCartouche_DragDrop(int16_t Index)
{
    SwapCartouche(Index);
}

// ---- Swap or copy --------------------------------------------------------------------------------

void Frm_Main::SwapCartouche(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:SwapCartouche"));
    const QString tag = err.Tag();
    const int16_t d = nCartouche;
    QString genre;
    int16_t s = -1;
    bool agir = false;

    // 1. and 2. The kind of drag and its origin; a drag released on its own cart does nothing.
    err.Pas(10, [&] {
        if (d < 0 || d > 23)
            Lib_Public::Err_Raise(9);
        genre = PbSDragSource.left(2);
        if (genre != QStringLiteral("C:") && genre != QStringLiteral("L:"))
            return;
        const std::optional<int16_t> origine = Vb::CInt(Vb::Val(PbSDragSource.mid(2)));
        if (!origine || *origine < 0 || *origine > 23)
            Lib_Public::Err_Raise(9);
        s = *origine;
        // Slot s and cart s are different places: only a cart released on itself stays put.
        agir = !(genre == QStringLiteral("C:") && s == d);
    });
    const bool entreCartouches = genre == QStringLiteral("C:");

    // 3. Nothing moves while one of the carts plays (paused included): one message per drop.
    if (agir)
        err.Pas(30, [&] {
            if ((entreCartouches && valeurStatut(s) == 3) || valeurStatut(d) == 3) {
                agir = false;
                Vb::MsgBox(QStringLiteral("Impossible d'intervertir les cartouches.\n\nIl y a au moins une "
                                          "cartouche en cours de jeu."),
                           Vb::vbInformation + Vb::vbMsgBoxSetForeground, windowTitle());
            }
        });
    // A cart that holds a sound but cannot be ejected (its Eject button disabled) would keep its
    // sound under another record: nothing moves then.
    if (agir)
        err.Pas(35, [&] {
            for (int16_t c : entreCartouches ? QList<int16_t>{s, d} : QList<int16_t>{d}) {
                if (valeurStatut(c) != 0 && !SftButtonEject[static_cast<size_t>(c)]->isEnabled()) {
                    agir = false;
                    Lib_Public::TraceLog(
                        -1, c, 0,
                        QStringLiteral("Warning: Cart cannot be ejected: Swap refused |Sub: ") + tag);
                }
            }
        });

    if (agir) {
        const auto ns = static_cast<size_t>(s);
        const auto nd = static_cast<size_t>(d);
        auto fermerNiveau = [&](size_t c) {
            if (SftButtonLevel[c]->isChecked()) {
                SftButtonLevel[c]->setChecked(false);
                SftButtonLevel_Click(static_cast<int16_t>(c));
            }
        };
        // 4. Level windows closed.
        err.Pas(40, [&] {
            if (entreCartouches)
                fermerNiveau(ns);
            fermerNiveau(nd);
        });
        // 5. Copies of the two records.
        TypeCartouche source;
        TypeCartouche destination;
        err.Pas(50, [&] {
            source = entreCartouches ? Cartouches[ns] : CartouchesLD[ns];
            destination = Cartouches[nd];
        });
        // 6. Button states of both carts.
        auto lireBoutons = [&](size_t c) {
            EtatBoutons e;
            e.pause = SftButtonPause[c]->isChecked();
            e.link = SftButtonLink[c]->isChecked();
            e.loop = SftButtonLoop[c]->isChecked();
            e.level = SftButtonLevel[c]->isChecked();
            e.pauseActif = SftButtonPause[c]->isEnabled();
            e.linkActif = SftButtonLink[c]->isEnabled();
            e.loopActif = SftButtonLoop[c]->isEnabled();
            e.levelActif = SftButtonLevel[c]->isEnabled();
            e.ptxOffVisible = !CheckPtxOff[c]->isHidden();
            e.ptxOff = CheckPtxOff[c]->Value();
            return e;
        };
        EtatBoutons etatSource;
        EtatBoutons etatDestination;
        if (entreCartouches)
            err.Pas(60, [&] {
                etatSource = lireBoutons(ns);
                etatDestination = lireBoutons(nd);
            });
        // 7. Ejections, then the records. A cart that did not become empty keeps its record, and
        // a cart already emptied for the swap gets its own content back.
        bool ejectes = false;
        err.Pas(70, [&] {
            if (entreCartouches)
                Btn_Eject_Click(s);
            Btn_Eject_Click(d);
            ejectes = texteStatut(d) == QStringLiteral("0") &&
                      (!entreCartouches || texteStatut(s) == QStringLiteral("0"));
            if (!ejectes) {
                Lib_Public::TraceLog(
                    -1, d, 0, QStringLiteral("Warning: Cart not ejected: Swap abandoned |Sub: ") + tag);
                if (entreCartouches && texteStatut(s) == QStringLiteral("0")) {
                    Cartouches[ns] = source;
                    ChargerCartouche(s);
                }
                if (texteStatut(d) == QStringLiteral("0")) {
                    Cartouches[nd] = destination;
                    ChargerCartouche(d);
                }
                return;
            }
            if (entreCartouches) {
                Cartouches[ns] = destination;
                Cartouches[nd] = source;
            } else {
                Cartouches[nd] = source;
            }
        });
        if (ejectes) {
            // 8. Loads.
            err.Pas(80, [&] {
                if (entreCartouches)
                    ChargerCartouche(s);
                ChargerCartouche(d);
            });
            auto ecrireBoutons = [&](size_t c, const EtatBoutons& e) {
                SftButtonPause[c]->setChecked(e.pause);
                SftButtonLink[c]->setChecked(e.link);
                SftButtonLoop[c]->setChecked(e.loop);
                SftButtonLevel[c]->setChecked(e.level);
                SftButtonPause[c]->setEnabled(e.pauseActif);
                SftButtonLink[c]->setEnabled(e.linkActif);
                SftButtonLoop[c]->setEnabled(e.loopActif);
                SftButtonLevel[c]->setEnabled(e.levelActif);
                CheckPtxOff[c]->setVisible(e.ptxOffVisible);
                CheckPtxOff[c]->setValue(e.ptxOff);
                LabelCartouchePtxOff[c]->setVisible(e.ptxOffVisible);
            };
            if (entreCartouches) {
                // 9. Each cart takes the other's button states.
                err.Pas(90, [&] {
                    ecrireBoutons(ns, etatDestination);
                    ecrireBoutons(nd, etatSource);
                });
            } else {
                // 10. A slot has no buttons: the cart's follow the slot's cue points.
                err.Pas(100, [&] {
                    for (QToolButton* b :
                         {SftButtonPause[nd], SftButtonLink[nd], SftButtonLoop[nd], SftButtonLevel[nd]})
                        b->setEnabled(true);
                    SftButtonLoop[nd]->setEnabled(source.LoopStartPosition != 0 &&
                                                  source.LoopEndPosition != 0);
                    const bool hook = source.HookStartPosition != 0 && source.HookEndPosition != 0;
                    CheckHook[nd]->setVisible(hook);
                    if (!hook)
                        CheckHook[nd]->setValue(0);
                    LabelCartoucheHook[nd]->setVisible(hook);
                    const bool intro = source.IntroPosition != 0;
                    CheckIntro[nd]->setVisible(intro);
                    LabelCartoucheIntro[nd]->setVisible(intro);
                });
            }
            // 11. Number buttons redrawn.
            err.Pas(110, [&] {
                if (entreCartouches)
                    InitAffichageButtonNoCartouche(s);
                InitAffichageButtonNoCartouche(d);
            });
        }
    }
    // 12. After every drop, refused and ignored ones included.
    PbSDragSource.clear();
}

// ---- A title picked in the search window ---------------------------------------------------------

void Frm_Main::PictureCartouche_MouseUp(int16_t Index,
                                        int16_t /*Button*/,
                                        int16_t /*Shift*/,
                                        float /*X*/,
                                        float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:PictureCartouche_MouseUp"));
    // 1. Base and station as they are at the release.
    const int16_t base = BaseCourante;
    const int16_t station = StationCourante;
    // 2. An ordinary click on a cart.
    if (!DragDropTitre)
        return;
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    // 3. The pick is taken now, whatever happens to the cart: an event handled while the question
    // is open cannot take it a second time.
    err.Pas(30, [&] {
        DragDropTitre = false;
        unsetCursor();
        if (PbBFrmRechercheOuverte)
            FrmRecherche::instance()->unsetCursor();
        if (PbBFrmListeDiffusionOuverte)
            FrmListeDiffusion::instance()->unsetCursor();
    });
    // 4. and 5. A loaded cart is emptied only after a Yes; a playing cart is left alone.
    err.Pas(40, [&] {
        const double statut = valeurStatut(Index);
        if (statut == 1 || statut == 2 || statut == 4) {
            const int reponse =
                Vb::MsgBox(QStringLiteral("Voulez-vous vider la cartouche ?"),
                           Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground, windowTitle());
            if (reponse == Vb::vbYes)
                Btn_Eject_Click(Index);
        }
    });
    if (valeurStatut(Index) != 0)
        return;
    // 6. The picked title onto the cart.
    err.Pas(60, [&] {
        const auto& codes = Frm_MainBis::instance()->LabelCodeMorceauSelectionne;
        if (base < 0 || static_cast<size_t>(base) >= codes.size())
            Lib_Public::Err_Raise(9);
        ChargerSong(base, station, codes[static_cast<size_t>(base)].Caption(), Index);
    });
}

void Frm_Main::PictureBMPCartouche_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)
{
    PictureCartouche_MouseUp(Index, Button, Shift, X, Y);
}
