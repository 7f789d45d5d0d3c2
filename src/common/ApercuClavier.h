// Key preview for one window: an application event filter that hands each key event of the window
// to the window's key handlers once, on its way to the control that has the focus (or to the
// window when none has), and never keeps it from that control.
#pragma once

#include <cstdint>
#include <functional>

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "common/VirtualKey.h"

class ApercuClavier : public QObject {
public:
    using Handler = std::function<void(int16_t KeyCode, int16_t Shift)>;
    ApercuClavier(QWidget* fenetre, Handler keyDown, Handler keyUp)
        : QObject(fenetre), fenetre_(fenetre), keyDown_(std::move(keyDown)), keyUp_(std::move(keyUp))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const VirtualKey::Key touche = VirtualKey::firstStopInWindow(objet, event, fenetre_);
        if (touche.KeyCode == 0)
            return false;
        const auto code = static_cast<int16_t>(touche.KeyCode);
        const auto shift = static_cast<int16_t>(touche.Shift);
        if (event->type() == QEvent::KeyPress)
            keyDown_(code, shift);
        else
            keyUp_(code, shift);
        return false;
    }

private:
    QPointer<QWidget> fenetre_;
    Handler keyDown_;
    Handler keyUp_;
};
