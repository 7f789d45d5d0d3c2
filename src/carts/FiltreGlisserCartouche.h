// The drag and drop of the widgets of one cart (of the wall) or of one slot (of the playlist window),
// which show the same six widgets and name their handlers alike: a press and a move start a Qt drag
// in the wall's private format whose data names the origin ("C:n", "L:n"), drags in that format
// entering, moving, leaving and dropping run the window's drag-over and drop handlers, and releases
// run its mouse-up handlers. Every other event, file drops included, goes on to the widget untouched.
// Everything runs on the user-interface thread.
#pragma once

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "carts/Frm_Main.h"
#include "common/VirtualKey.h"

namespace GlisserCartouche {

// VB's drag-over states.
inline constexpr int16_t kEntree = 0;
inline constexpr int16_t kSortie = 1;
inline constexpr int16_t kDessus = 2;

// Which widget of a cart or slot a filter serves.
enum class Element { Panneau, Pochette, Titre, Artiste, Chrono, Graphe };

// What sets one window's drags apart from the other's.
struct Regles {
    // The letter of the origin a drag carries: 'C' cart, 'L' playlist slot.
    char origine;
    // A press starts a drag only on a widget in automatic drag mode ("DragMode" 1), never on the
    // waveform, which keeps its presses for the clicked start.
    bool modeAutomatique;
    // Drags in the private format that do not come from this program are ignored.
    bool interneSeulement;
    // The first enter of a drag records the origin it carries in PbSDragSource when none is: that
    // enter is on its own widget, so this is the cart (or slot) where it began.
    bool noteOrigine;
};

// A drag in the private format started inside this program.
inline bool glisserInterne(const QDropEvent* e)
{
    return e->mimeData()->hasFormat(Frm_Main::FormatGlisserCartouche()) && e->source() != nullptr;
}

// The window runs a handler when the waveform of a cart is released.
template <class Fenetre>
concept GrapheRelache = requires(Fenetre* f, int16_t n, float x)
{
    f->PictureBMPCartouche_MouseUp(n, n, n, x, x);
};

// Fenetre has the handlers <widget>_MouseUp, <widget>_DragOver and <widget>_DragDrop of the six
// widgets; a window without PictureBMPCartouche_MouseUp leaves the waveform's releases alone.
template <class Fenetre>
class Filtre : public QObject {
public:
    Filtre(Fenetre* fenetre, int16_t nIndex, Element element, const Regles& regles, QObject* parent)
        : QObject(parent), fenetre_(fenetre), index_(nIndex), element_(element), regles_(regles)
    {
    }

    bool eventFilter(QObject* objet, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(objet);
        if (!widget)
            return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                appui_ = e->button() == Qt::LeftButton && !DragDropTitre &&
                         (!regles_.modeAutomatique ||
                          (element_ != Element::Graphe && widget->property("DragMode").toInt() == 1));
                depart_ = e->position().toPoint();
                return false;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!appui_ || !(e->buttons() & Qt::LeftButton) ||
                    (e->position().toPoint() - depart_).manhattanLength() < QApplication::startDragDistance())
                    return false;
                appui_ = false;
                glisser(widget);
                return true;
            }
            case QEvent::MouseButtonRelease:
                appui_ = false;
                relacher(static_cast<QMouseEvent*>(event));
                return false;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* e = static_cast<QDragMoveEvent*>(event);
                if (!accepte(e))
                    return false;
                const bool entree = event->type() == QEvent::DragEnter;
                if (entree && regles_.noteOrigine && PbSDragSource.isEmpty())
                    PbSDragSource =
                        QString::fromLatin1(e->mimeData()->data(Frm_Main::FormatGlisserCartouche()));
                survol(entree ? kEntree : kDessus);
                e->acceptProposedAction();
                return true;
            }
            case QEvent::DragLeave:
                survol(kSortie);
                return false;
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                if (!accepte(e))
                    return false;
                e->acceptProposedAction();
                deposer();
                return true;
            }
            default:
                return false;
        }
    }

private:
    bool accepte(const QDropEvent* e) const
    {
        return regles_.interneSeulement ? glisserInterne(e)
                                        : e->mimeData()->hasFormat(Frm_Main::FormatGlisserCartouche());
    }

    void glisser(QWidget* widget)
    {
        auto* donnees = new QMimeData();
        donnees->setData(Frm_Main::FormatGlisserCartouche(),
                         QStringLiteral("%1:%2").arg(QLatin1Char(regles_.origine)).arg(index_).toLatin1());
        QPointer<QDrag> drag = new QDrag(widget);
        drag->setMimeData(donnees);
        drag->exec(Qt::MoveAction);
        // The drag is over, wherever it was released: its origin does not wait for the next one.
        PbSDragSource.clear();
    }

    void relacher(QMouseEvent* e)
    {
        const auto bouton = static_cast<int16_t>(VirtualKey::mouseButton(e->button()));
        const auto shift = static_cast<int16_t>(VirtualKey::shiftMask(e->modifiers()));
        const auto x = static_cast<float>(e->position().x());
        const auto y = static_cast<float>(e->position().y());
        switch (element_) {
            case Element::Panneau:
                fenetre_->PictureCartouche_MouseUp(index_, bouton, shift, x, y);
                break;
            case Element::Pochette:
                fenetre_->ImagePochette_MouseUp(index_, bouton, shift, x, y);
                break;
            case Element::Titre:
                fenetre_->LabelCartoucheTitre_MouseUp(index_, bouton, shift, x, y);
                break;
            case Element::Artiste:
                fenetre_->LabelCartoucheArtiste_MouseUp(index_, bouton, shift, x, y);
                break;
            case Element::Chrono:
                fenetre_->LabelCartoucheChrono_MouseUp(index_, bouton, shift, x, y);
                break;
            case Element::Graphe:
                if constexpr (GrapheRelache<Fenetre>)
                    fenetre_->PictureBMPCartouche_MouseUp(index_, bouton, shift, x, y);
                break;
        }
    }

    void survol(int16_t nEtat)
    {
        switch (element_) {
            case Element::Panneau:
                fenetre_->PictureCartouche_DragOver(index_, nEtat);
                break;
            case Element::Pochette:
                fenetre_->ImagePochette_DragOver(index_, nEtat);
                break;
            case Element::Titre:
                fenetre_->LabelCartoucheTitre_DragOver(index_, nEtat);
                break;
            case Element::Artiste:
                fenetre_->LabelCartoucheArtiste_DragOver(index_, nEtat);
                break;
            case Element::Chrono:
                fenetre_->LabelCartoucheChrono_DragOver(index_, nEtat);
                break;
            case Element::Graphe:
                fenetre_->PictureBMPCartouche_DragOver(index_, nEtat);
                break;
        }
    }

    void deposer()
    {
        switch (element_) {
            case Element::Panneau:
                fenetre_->PictureCartouche_DragDrop(index_);
                break;
            case Element::Pochette:
                fenetre_->ImagePochette_DragDrop(index_);
                break;
            case Element::Titre:
                fenetre_->LabelCartoucheTitre_DragDrop(index_);
                break;
            case Element::Artiste:
                fenetre_->LabelCartoucheArtiste_DragDrop(index_);
                break;
            case Element::Chrono:
                fenetre_->LabelCartoucheChrono_DragDrop(index_);
                break;
            case Element::Graphe:
                fenetre_->PictureBMPCartouche_DragDrop(index_);
                break;
        }
    }

    Fenetre* fenetre_;
    int16_t index_;
    Element element_;
    Regles regles_;
    bool appui_ = false;
    QPoint depart_;
};

}  // namespace GlisserCartouche
