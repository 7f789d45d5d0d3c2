#include "common/ModalAuDessus.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

const QWindow* ParentDe(const QWindow* w)
{
    const QWindow* p = w->parent();
    return p != nullptr ? p : w->transientParent();
}

QWindow* FenetreDuProgramme(uint32_t id)
{
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() != nullptr && w->winId() == id)
            return w;
    return nullptr;
}

class Guet : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || QGuiApplication::modalWindow() == nullptr)
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        uint32_t id = 0;
        switch (e->response_type & 0x7f) {
            case XCB_BUTTON_PRESS:
                id = reinterpret_cast<const xcb_button_press_event_t*>(e)->event;
                break;
            case XCB_FOCUS_IN: {
                const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
                // Focus that moves inside a window, or that a grab lends, is no activation.
                if (f->detail == XCB_NOTIFY_DETAIL_INFERIOR || f->mode == XCB_NOTIFY_MODE_GRAB ||
                    f->mode == XCB_NOTIFY_MODE_UNGRAB)
                    return false;
                id = f->event;
                break;
            }
            default:
                return false;
        }
        const QWindow* fenetre = FenetreDuProgramme(id);
        if (fenetre == nullptr || !ModalAuDessus::EstBloquee(fenetre, QGuiApplication::modalWindow()))
            return false;
        // After the window manager is done with the click (it raises the clicked window first).
        if (!enAttente_) {
            enAttente_ = true;
            QTimer::singleShot(0, qApp, [this] {
                enAttente_ = false;
                ModalAuDessus::RemonterModale();
            });
        }
        return false;
    }

private:
    bool enAttente_ = false;
};

}  // namespace

namespace ModalAuDessus {

void Installer()
{
    static Guet* guet = nullptr;
    if (guet != nullptr || QCoreApplication::instance() == nullptr)
        return;
    guet = new Guet;
    QCoreApplication::instance()->installNativeEventFilter(guet);
}

bool EstBloquee(const QWindow* fenetre, const QWindow* modale)
{
    if (fenetre == nullptr || modale == nullptr || fenetre == modale)
        return false;
    // The modal window's own children and transients are not blocked by it.
    for (const QWindow* p = ParentDe(fenetre); p != nullptr; p = ParentDe(p))
        if (p == modale)
            return false;
    if (modale->modality() == Qt::ApplicationModal)
        return true;
    if (modale->modality() != Qt::WindowModal)
        return false;
    for (const QWindow* w = fenetre; w != nullptr; w = ParentDe(w))
        for (const QWindow* m = ParentDe(modale); m != nullptr; m = ParentDe(m))
            if (m == w)
                return true;
    return false;
}

void RemonterModale()
{
    QWindow* modale = QGuiApplication::modalWindow();
    if (modale == nullptr || !modale->isVisible())
        return;
    // The chain it is transient for first, so that the window manager keeps the modal window on
    // top of it rather than lifting the chain over it.
    std::vector<QWindow*> chaine;
    for (const QWindow* p = ParentDe(modale); p != nullptr; p = ParentDe(p))
        chaine.insert(chaine.begin(), const_cast<QWindow*>(p));
    for (QWindow* w : chaine)
        if (w->isVisible())
            w->raise();
    modale->raise();
    modale->requestActivate();
}

}  // namespace ModalAuDessus
