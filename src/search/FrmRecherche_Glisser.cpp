// The hand-over of a listed title to a cart or a playlist slot (and, once it registers, a video
// player), and the node drag of the data tree with its mouse handlers.
//
// No platform drag and drop: a press on a row arms the hand-over (DragDropTitre, the code in
// Frm_MainBis.LabelCodeMorceauSelectionne, the drag pointer) and the target completes it in its
// mouse-up. Qt sends the release of a press to the widget where the press began, so the list's
// release hands it to the control under the pointer: a registered target's mouse-up, a cancel
// point's mouse-up, or nothing (the hand-over then stays armed until a target or a cancel point
// sees a release).
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>

#include "carts/AutoSizeLabel.h"
#include "carts/MurCartouches.h"
#include "carts/PictureBox.h"
#include "common/Lib_Public.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "playlist/FrmListeDiffusion.h"
#include "search/ArbreNoeuds.h"
#include "search/FrmRecherche.h"
#include "search/FrmRecherche_Interne.h"
#include "search/Lib_Trelvin.h"
#include "settings/VbControls.h"

// True while a tree node is being dragged. It is separate from DragDropTitre, which stands for a
// title taken from a result list.
bool DragDropNoeud = false;
// One flag per tree index, set by a left press on a node. MouseMove starts no drag without it.
std::array<bool, 5> AppuiTreeViewDonnees{};

using Lib_Public::GestionErreur;
using namespace RechercheInterne;

namespace {

// The map is built at first use, so a target can register whatever the order in which the
// program's static objects are set up.
QHash<QWidget*, FrmRecherche::MouseUpCible>& cibles()
{
    static QHash<QWidget*, FrmRecherche::MouseUpCible> c;
    return c;
}

// The hot spot 0, 0 puts the picture's top left corner on the point being aimed at.
QCursor pointeurGlisser()
{
    return QCursor(Frm_MainBis::instance()->ImageDragAndDrop(), 0, 0);
}

// The walk starts at w itself, so a widget counts as inside itself. A null w gives false.
bool dans(const QWidget* w, const QWidget* conteneur)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == conteneur)
            return true;
    return false;
}

// The cart wall's widgets complete a hand-over on their cart.
void enregistrerCartouches()
{
    static bool fait = false;
    if (fait)
        return;
    // Set before the loop, so the wall is gone through a single time. The cart controls must exist
    // by then, as one found null is passed over and not looked up again.
    fait = true;
    MurCartouches* mur = MurCartouches::instance();
    using Controle = MurCartouches::Controle;
    for (int16_t n = 0; n < 24; ++n) {
        for (const Controle controle : {Controle::Panneau, Controle::Pochette, Controle::Titre,
                                        Controle::Artiste, Controle::Chrono, Controle::Graphe}) {
            QWidget* widget = mur->ControleCartouche(controle, n);
            if (!widget)
                continue;
            // The cover, title, artist and chrono hand their release to the panel's; the waveform
            // has its own.
            QPointer<QWidget> pMur(mur->Fenetre());
            FrmRecherche::EnregistrerCibleTitre(
                widget, [pMur, mur, controle, n](int16_t b, int16_t s, float x, float y) {
                    // The pointer turns null when the wall's window is destroyed, and the handler
                    // then returns before it touches mur.
                    if (!pMur)
                        return;
                    if (controle == Controle::Graphe)
                        mur->PictureBMPCartouche_MouseUp(n, b, s, x, y);
                    else
                        mur->PictureCartouche_MouseUp(n, b, s, x, y);
                });
        }
    }
}

}  // namespace

// Makes a widget a place where a title can be dropped. Registering it again replaces its handler.
// The destroyed signal is connected the first time alone and removes the entry, so the map keeps
// no pointer to a deleted widget.
void FrmRecherche::EnregistrerCibleTitre(QWidget* cible, MouseUpCible mouseUp)
{
    if (!cible)
        return;
    if (!cibles().contains(cible))
        QObject::connect(cible, &QObject::destroyed, [cible] { cibles().remove(cible); });
    cibles().insert(cible, std::move(mouseUp));
}

// The cursor is set on each window apart, as the pointer must keep its look while it crosses from
// the search to the wall or the playlist. The playlist is touched only when it is open.
void FrmRecherche::montrerPointeurGlisser(bool bListeDiffusion)
{
    MurCartouches::instance()->Fenetre()->setCursor(pointeurGlisser());
    setCursor(pointeurGlisser());
    if (bListeDiffusion && PbBFrmListeDiffusionOuverte)
        FrmListeDiffusion::instance()->setCursor(pointeurGlisser());
}

// Undoes montrerPointeurGlisser for the three windows. It does not need to know whether the
// playlist had been given the pointer, since unsetting a cursor that was never set changes
// nothing.
void FrmRecherche::restaurerPointeurs()
{
    MurCartouches::instance()->Fenetre()->unsetCursor();
    unsetCursor();
    if (PbBFrmListeDiffusionOuverte)
        FrmListeDiffusion::instance()->unsetCursor();
}

// ---- Result lists ---------------------------------------------------------------------------------

void FrmRecherche::ListViewMainTitres_MouseDown(int16_t Index,
                                                int16_t Button,
                                                int16_t /*Shift*/,
                                                float X,
                                                float Y)
{
    GestionErreur err(QStringLiteral("FrmRecherche:ListViewMainTitres_MouseDown"));
    const int16_t base = BaseCourante;
    // Button 1 is the left one, and 0 to 5 are the six result lists. The test also protects the
    // unchecked array access below.
    if (Button != 1 || Index < 0 || Index > 5)
        return;
    enregistrerCartouches();
    ListeTitres* liste = ListViewMainTitres[static_cast<size_t>(Index)];
    const int ligne = liste->RangeeA(QPoint(static_cast<int>(X), static_cast<int>(Y)));
    // No row under the pointer: nothing is armed.
    if (ligne < 0)
        return;
    err.Pas(30, [&] { liste->ChoisirRangee(ligne); });
    // Arms the hand-over: the flag says a title is under way, and the caption, one per base, says
    // which. Column 4 holds the title code, as ligneRecherche fills it.
    err.Pas(60, [&] {
        DragDropTitre = true;
        Frm_MainBis::instance()
            ->LabelCodeMorceauSelectionne.at(static_cast<size_t>(base))
            .setCaption(liste->Texte(ligne, 4));
    });
    err.Pas(70, [&] { montrerPointeurGlisser(true); });
}

// A release over the list where the press began is a plain click, so the hand-over is cancelled.
// The caption keeps the last code; DragDropTitre alone tells whether it is armed.
void FrmRecherche::ListViewMainTitres_MouseUp(int16_t /*Index*/, int16_t, int16_t, float, float)
{
    GestionErreur err(QStringLiteral("FrmRecherche:ListViewMainTitres_MouseUp"));
    err.Pas(10, [&] {
        DragDropTitre = false;
        restaurerPointeurs();
    });
}

// Lets a row chosen from the keyboard be handed over too. It arms like a mouse press but leaves
// the pointers alone, and without a chosen row it changes nothing.
void FrmRecherche::ListViewMainTitres_KeyUp(int16_t Index, int16_t /*KeyCode*/, int16_t /*Shift*/)
{
    GestionErreur err(QStringLiteral("FrmRecherche:ListViewMainTitres_KeyUp"));
    const int16_t base = BaseCourante;
    err.Pas(10, [&] {
        ListeTitres* liste = ListViewMainTitres.at(static_cast<size_t>(Index));
        const int ligne = liste->RangeeChoisie();
        if (ligne < 0)
            return;
        enregistrerCartouches();
        DragDropTitre = true;
        Frm_MainBis::instance()
            ->LabelCodeMorceauSelectionne.at(static_cast<size_t>(base))
            .setCaption(liste->Texte(ligne, 4));
    });
}

// Plays a whole hand-over in one go: finds a cart, arms the title, then calls the cart's mouse-up
// as if the title had been dropped there.
void FrmRecherche::ListViewMainTitres_DblClick(int16_t Index)
{
    GestionErreur err(QStringLiteral("FrmRecherche:ListViewMainTitres_DblClick"));
    const int16_t base = BaseCourante;
    int16_t cartouche = -1;
    err.Pas(10, [&] {
        FrmDirectX* hote = FrmDirectX::instance();
        // The first cart whose status caption is "0" is taken: if carts 0 and 1 show something
        // else and cart 2 shows "0", cartouche becomes 2. The return leaves just the lambda, and
        // -1 afterwards means no cart was found.
        for (int16_t n = 0; n < 24; ++n)
            if (hote->LabelCartStatus[static_cast<size_t>(n)]->Caption() == QStringLiteral("0")) {
                cartouche = n;
                return;
            }
    });
    if (cartouche < 0)
        return;
    QString code;
    bool choisie = false;
    err.Pas(30, [&] {
        const ListeTitres* liste = ListViewMainTitres.at(static_cast<size_t>(Index));
        const int ligne = liste->RangeeChoisie();
        choisie = ligne >= 0;
        code = liste->Texte(ligne, 4);
    });
    // Nothing has been armed up to here, so leaving without a chosen row needs no clean-up.
    if (!choisie)
        return;
    err.Pas(40, [&] {
        DragDropTitre = true;
        Frm_MainBis::instance()->LabelCodeMorceauSelectionne.at(static_cast<size_t>(base)).setCaption(code);
        montrerPointeurGlisser(false);
    });
    // Must follow the arming step, which sets the flag and the code. Button 1 stands for a left
    // release.
    err.Pas(50, [&] { MurCartouches::instance()->PictureCartouche_MouseUp(cartouche, 1, 0, 0, 0); });
}

// Finds who gets the release of a press made on a result list. The order is the list itself, then
// registered targets, the check-trees and the data tree; the first match ends the search.
void FrmRecherche::dispatcherRelachement(QObject* source, int16_t Button, int16_t Shift, const QPoint& global)
{
    int16_t index = -1;
    for (int16_t i = 0; i < 6; ++i)
        if (source == ListViewMainTitres[static_cast<size_t>(i)])
            index = i;
    QWidget* w = QApplication::widgetAt(global);
    auto* liste = qobject_cast<QWidget*>(source);
    if (!w || (liste && dans(w, liste))) {
        // Over the list itself (or where no widget of the program is): the list's own release.
        if (!w) {
            // Released outside every window of the program: the hand-over stays armed.
            return;
        }
        const QPoint p = liste->mapFromGlobal(global);
        ListViewMainTitres_MouseUp(index, Button, Shift, static_cast<float>(p.x()),
                                   static_cast<float>(p.y()));
        return;
    }
    // Climbs from the innermost widget to its parents, so a release on a child of a registered
    // panel reaches the panel, and the nearest registered widget wins.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        auto it = cibles().constFind(p);
        if (it != cibles().constEnd()) {
            const QPoint local = p->mapFromGlobal(global);
            // A copy, because the handler may register or destroy targets, which would change the
            // map and leave the iterator pointing at nothing valid.
            const MouseUpCible cible = it.value();
            cible(Button, Shift, static_cast<float>(local.x()), static_cast<float>(local.y()));
            return;
        }
    }
    for (int16_t k = 0; k < 2; ++k)
        if (dans(w, TreeViewRecherche[static_cast<size_t>(k)])) {
            // The check-trees do nothing but cancel, so the position is passed as 0, 0.
            TreeViewRecherche_MouseUp(k, Button, Shift, 0, 0);
            return;
        }
    if (dans(w, TreeViewDonnees[0])) {
        const QPoint p = TreeViewDonnees[0]->viewport()->mapFromGlobal(global);
        TreeViewDonnees_MouseUp(0, Button, Shift, static_cast<float>(p.x()), static_cast<float>(p.y()));
    }
    // Anywhere else the hand-over stays armed with its pointer.
}

// ---- Check-trees --------------------------------------------------------------------------------------

void FrmRecherche::TreeViewRecherche_MouseUp(int16_t /*Index*/, int16_t, int16_t, float, float)
{
    GestionErreur err(QStringLiteral("FrmRecherche:TreeViewRecherche_MouseUp"));
    err.Pas(10, [&] {
        DragDropTitre = false;
        restaurerPointeurs();
    });
}

// ---- Data tree ----------------------------------------------------------------------------------------

void FrmRecherche::TreeViewDonnees_MouseDown(int16_t Index,
                                             int16_t Button,
                                             int16_t /*Shift*/,
                                             float X,
                                             float Y)
{
    GestionErreur err(QStringLiteral("FrmRecherche:TreeViewDonnees_MouseDown"), Index);
    if (SftTabsLV->currentIndex() == 5) {
        MessageOngletConducteur();
        return;
    }
    if (Index != 0)
        return;
    // A title can still be armed here when its release fell on a place that handles none. Pressing
    // in the tree cancels it, so a title and a node are not dragged together.
    err.Pas(20, [&] {
        if (!DragDropTitre)
            return;
        DragDropTitre = false;
        restaurerPointeurs();
    });
    ArbreNoeuds* arbre = TreeViewDonnees[0];
    QTreeWidgetItem* noeud = arbre->itemAt(QPoint(static_cast<int>(X), static_cast<int>(Y)));
    if (!noeud) {
        // A left press on empty space clears the flag; otherwise a move could drag the node that
        // is still current from before.
        if (Button == 1)
            AppuiTreeViewDonnees[0] = false;
        else if (Button != 2)
            return;
    } else {
        // Comes before the load and the drag, as MouseMove takes its node from currentItem.
        err.Pas(30, [&] { arbre->setCurrentItem(noeud); });
        if (Button == 1) {
            err.Pas(40, [&] {
                AppuiTreeViewDonnees[0] = true;
                Lib_Trelvin::TreeViewChargerDonnees(*arbre, Index, StationCourante, -1, true);
                arbre->setFocus();
            });
        }
    }
    err.Pas(50, [&] { AnnulerDragDropRecherche(); });
}

// Starts a node drag at the first move with the left button held, if the node stands for a real
// item and not for a heading. A move with no button held ends the drag state.
void FrmRecherche::TreeViewDonnees_MouseMove(int16_t Index, int16_t Button, int16_t /*Shift*/, float, float)
{
    if (Button == 2)
        return;
    if (Button != 1) {
        DragDropNoeud = false;
        return;
    }
    if (Index < 0 || Index > 4 || !AppuiTreeViewDonnees[static_cast<size_t>(Index)] || Index != 0)
        return;
    QTreeWidgetItem* noeud = TreeViewDonnees[0]->currentItem();
    if (!noeud)
        return;
    const QString s = ArbreNoeuds::Cle(noeud).trimmed();
    if (ArbreNoeuds::Marque(noeud).trimmed().isEmpty() || s.isEmpty())
        return;
    // Characters 3 to 5 of the key give the class, and each class has its own place for the item's
    // code. "000CatMus00012" reads as "Cat", kind "Mus", code "00012" and can be dragged;
    // "000CatMus" has no code and cannot. The offsets count from the trimmed key, so its first
    // character must not be a space.
    const QString classe = s.mid(3, 3);
    bool qualifie = false;
    if (classe == QStringLiteral("Tit"))
        qualifie = !s.mid(9, 5).trimmed().isEmpty();
    else if (classe == QStringLiteral("Dur"))
        qualifie = !s.mid(6, 10).trimmed().isEmpty();
    else if (classe == QStringLiteral("Bnk"))
        qualifie = !s.mid(11, 5).trimmed().isEmpty();
    else if (classe == QStringLiteral("Art"))
        qualifie = !s.mid(9, 5).trimmed().isEmpty();
    else if (classe == QStringLiteral("Cat")) {
        bool genre = false;
        for (const Genre& g : kGenres)
            genre = genre || s.mid(6, 3) == QLatin1String(g.code);
        qualifie = genre && !s.mid(9, 5).trimmed().isEmpty();
    }
    // The second test keeps the cursor from being set again at each further move.
    if (qualifie && !DragDropNoeud) {
        DragDropNoeud = true;
        setCursor(pointeurGlisser());
    }
}

// A left release ends a node drag. A title hand-over is cancelled whatever the button, which makes
// the tree a cancel point for dispatcherRelachement too.
void FrmRecherche::TreeViewDonnees_MouseUp(int16_t Index, int16_t Button, int16_t /*Shift*/, float, float)
{
    GestionErreur err(QStringLiteral("FrmRecherche:TreeViewDonnees_MouseUp"), Index);
    if (Button == 1) {
        // With false, TestFinDragAndDrop acts only if a node drag is under way.
        bool force = false;
        err.Pas(10, [&] { TestFinDragAndDrop(Index, force); });
    }
    err.Pas(20, [&] {
        if (!DragDropTitre)
            return;
        DragDropTitre = false;
        restaurerPointeurs();
    });
}

// Ends a node drag: state first, pointers after. With neither bForce nor a drag it returns at once
// and leaves the press flag as it is. bForce is read but not changed.
void FrmRecherche::TestFinDragAndDrop(int16_t nArbre, bool& bForce)
{
    GestionErreur err(QStringLiteral("FrmRecherche:TestFinDragAndDrop"), nArbre);
    if (!bForce && !DragDropNoeud)
        return;
    DragDropNoeud = false;
    err.Pas(20, [&] {
        // Raised before the array is indexed, as the access below does no check of its own.
        if (nArbre < 0 || nArbre > 4)
            Lib_Public::Err_Raise(9);
        AppuiTreeViewDonnees[static_cast<size_t>(nArbre)] = false;
    });
    err.Pas(30, [&] {
        SablierOff();
        // There is no active window when another program has the focus, hence the test.
        if (QWidget* active = QApplication::activeWindow())
            active->unsetCursor();
    });
}

// Takes back this window's pointer alone. The drag flags and the cursors of the wall and the
// playlist stay as they are.
void FrmRecherche::AnnulerDragDropRecherche()
{
    GestionErreur err(QStringLiteral("FrmRecherche:AnnulerDragDropRecherche"));
    err.Pas(10, [&] { unsetCursor(); });
}
