// What the operator does with filled slots: drag a slot onto another to swap the two, over the tab
// strip to reach another tab, onto a cart of the wall to play it there (the wall copies the
// record), and the number button that opens a slot in the sound editor.
//
// Slot drags are Qt drags in the wall's private format whose data is "L:n", the slot where the
// press began; that origin is kept in PbSDragSource, shared with the wall, and forgotten when the
// drag ends, wherever it ends. Drags in
// that format that do not come from this program are ignored, and so are file drops.
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolButton>

#include "carts/FiltreGlisserCartouche.h"
#include "carts/MurCartouches.h"
#include "carts/ProprietesControles.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "editor/Frm_Main_Editor.h"
#include "playlist/FrmListeDiffusion.h"
#include "playlist/FrmListeDiffusion_Interne.h"
#include "search/FrmRecherche.h"

using Lib_Public::GestionErreur;
using namespace ListeDiffusion;

namespace {

using GlisserCartouche::Element;
using GlisserCartouche::glisserInterne;
using GlisserCartouche::kEntree;

// The playlist's slot drags: they carry "L:n", start on any widget of a slot, and take only the
// drags in the private format that come from this program. The first enter records the origin the
// drag carries: a press near a slot's edge, or a fast move, may start the drag with the pointer
// already over the next slot, which must not become the origin.
constexpr GlisserCartouche::Regles kReglesGlisser{'L', false, true, true};

// The tab strip under a slot drag: every enter and move runs SftTabsLD_DragOver with the place in
// twips from the strip's left edge. Nothing is dropped there.
class FiltreOngletsLD : public QObject {
public:
    FiltreOngletsLD(FrmListeDiffusion* fenetre, QObject* parent) : QObject(parent), fenetre_(fenetre) {}

    bool eventFilter(QObject* /*objet*/, QEvent* event) override
    {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove)
            return false;
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!glisserInterne(e))
            return false;
        const int x = static_cast<int>(e->position().x()) + fenetre_->OngletsLD->x();
        fenetre_->SftTabsLD_DragOver(static_cast<float>(x * Twips::kPerPixel));
        e->acceptProposedAction();
        return true;
    }

private:
    FrmListeDiffusion* fenetre_;
};

}  // namespace

void FrmListeDiffusion::brancherGlisser()
{
    for (int16_t i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        const std::pair<QWidget*, Element> elements[] = {
            {PictureCartouche[n], Element::Panneau},    {ImagePochette[n], Element::Pochette},
            {LabelCartoucheTitre[n], Element::Titre},   {LabelCartoucheArtiste[n], Element::Artiste},
            {LabelCartoucheChrono[n], Element::Chrono}, {PictureBMPCartouche[n], Element::Graphe}};
        for (const auto& [widget, element] : elements) {
            widget->installEventFilter(
                new GlisserCartouche::Filtre<FrmListeDiffusion>(this, i, element, kReglesGlisser, widget));
            widget->setAcceptDrops(true);
        }
    }
    OngletsLD->installEventFilter(new FiltreOngletsLD(this, OngletsLD));

    // A title handed over from the search window ends in the mouse-up of the slot it is released
    // on (the search list keeps the mouse while its button is down, so it passes the release on).
    using Handler = void (FrmListeDiffusion::*)(int16_t, int16_t, int16_t, float, float);
    for (int16_t i = 0; i < 24; ++i) {
        const auto n = static_cast<size_t>(i);
        const std::pair<QWidget*, Handler> cibles[] = {
            {PictureCartouche[n], &FrmListeDiffusion::PictureCartouche_MouseUp},
            {ImagePochette[n], &FrmListeDiffusion::ImagePochette_MouseUp},
            {LabelCartoucheTitre[n], &FrmListeDiffusion::LabelCartoucheTitre_MouseUp},
            {LabelCartoucheArtiste[n], &FrmListeDiffusion::LabelCartoucheArtiste_MouseUp},
            {LabelCartoucheChrono[n], &FrmListeDiffusion::LabelCartoucheChrono_MouseUp}};
        for (const auto& [widget, handler] : cibles) {
            QPointer<FrmListeDiffusion> fenetre(this);
            FrmRecherche::EnregistrerCibleTitre(
                widget, [fenetre, handler, i](int16_t b, int16_t s, float x, float y) {
                    if (fenetre)
                        (fenetre.data()->*handler)(i, b, s, x, y);
                });
        }
    }
}

// ---- Drag origin and drops ------------------------------------------------------------------------

void FrmListeDiffusion::PictureCartouche_DragOver(int16_t Index, int16_t State)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:PictureCartouche_DragOver"));
    err.Pas(10, [&] {
        if (State == kEntree && PbSDragSource.isEmpty())
            PbSDragSource = QStringLiteral("L:") + QString::number(Index);
    });
}

void FrmListeDiffusion::PictureCartouche_DragDrop(int16_t Index)
{
    SwapLD(Index);
}

// ---- Swap ------------------------------------------------------------------------------------------

void FrmListeDiffusion::SwapLD(int16_t n)
{
    // The origin is taken now: the drop has ended the drag, and a swap asked while another
    // operation runs waits for it with its own origin.
    const QString source = PbSDragSource;
    PbSDragSource.clear();
    ApresOperations([this, source, n] { echanger(source, n); });
}

void FrmListeDiffusion::echanger(const QString& sSource, int16_t n)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:SwapLD"));
    if (!PbBFrmListeDiffusionOuverte)
        return;
    if (n < 0 || n > 23) {
        err.Signaler(9);
        return;
    }
    if (!sSource.startsWith(QStringLiteral("L:")))
        return;
    // Only a whole slot number 0..23 names a slot: anything else would empty a slot for nothing.
    static const QRegularExpression nombre(QStringLiteral("^[0-9]{1,2}$"));
    const QString texte = sSource.mid(2);
    if (!nombre.match(texte).hasMatch() || texte.toInt() > 23) {
        err.Signaler(9, QStringLiteral("Playlist: drag origin: ") + sSource);
        return;
    }
    const auto k = static_cast<int16_t>(texte.toInt());
    if (k == n)
        return;
    Operation operation;
    TypeCartouche copieK;
    TypeCartouche copieN;
    err.Pas(30, [&] {
        copieK = CartouchesLD[static_cast<size_t>(k)];
        copieN = CartouchesLD[static_cast<size_t>(n)];
    });
    err.Pas(40, [&] {
        EjectLD(k);
        EjectLD(n);
    });
    err.Pas(50, [&] {
        CartouchesLD[static_cast<size_t>(k)] = copieN;
        CartouchesLD[static_cast<size_t>(n)] = copieK;
    });
    err.Pas(60, [&] { ChargerLD(k); });
    err.Pas(61, [&] { ChargerLD(n); });
}

// ---- Tabs ------------------------------------------------------------------------------------------

void FrmListeDiffusion::SftTabsLD_DragOver(float X)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:SftTabsLD_DragOver"));
    err.Pas(10, [&] {
        if (PbSDragSource.trimmed().isEmpty() || !PbSDragSource.startsWith(QStringLiteral("L:")))
            return;
        const int nbOnglets = OngletsLD->count();
        if (nbOnglets < 1)
            return;
        const auto largeur = static_cast<float>(Twips::fromPixels(SftTabsLD->width()));
        const auto w = static_cast<float>(std::nearbyint(largeur / static_cast<float>(nbOnglets)));
        for (int i = 0; i < nbOnglets; ++i) {
            const float gauche = static_cast<float>(i) * w;
            if (gauche < X && gauche + w > X) {
                setCurrentTab(i);
                return;
            }
        }
    });
}

// ---- The sound editor --------------------------------------------------------------------------------

QString FrmListeDiffusion::LegendeEditeur(int16_t n) const
{
    const TypeCartouche& slot = CartouchesLD[static_cast<size_t>(n)];
    return QStringLiteral("Liste de Diffusion ") + OngletsLD->tabText(n / 6) + QString::number(n % 6 + 1) +
           QStringLiteral(" : ") + slot.ArtistLib + QStringLiteral(" - ") + slot.SongLib;
}

void FrmListeDiffusion::SftButtonNoCartouche_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("FrmListeDiffusion:SftButtonNoCartouche_Click"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    if (ProprietesControles::Tag(SftButtonNoCartouche[static_cast<size_t>(Index)]) == QStringLiteral("1"))
        return;
    err.Pas(20, [&] {
        InitAffichageButtonNoLD(Index);
        Frm_Main_Editor::OuvrirEnregistrement(QStringLiteral("L"), Index, LegendeEditeur(Index));
    });
}
