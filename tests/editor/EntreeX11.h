// Input through the X server, as the user gives it, for the editor's tests on the Xvfb display:
// xdotool moves the one pointer and types, and the test's events run while the input arrives.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/Attente.h"

namespace entree_x11 {

inline QString xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(borne(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Where the keyboard goes, for the message of a test whose keys had no effect: the X focus,
// the window under the pointer, and the program's active, modal and popup windows and focus widget.
inline QString etatClavier()
{
    const auto nom = [](const QWidget* w) {
        return w == nullptr ? QStringLiteral("none")
                            : QStringLiteral("%1 \"%2\" (%3)")
                                  .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                  .arg(w->winId());
    };
    return QStringLiteral("X focus %1, under the pointer %2, modifiers held 0x%3; active %4, modal %5, "
                          "popup %6, focus %7")
        .arg(xdotool({QStringLiteral("getwindowfocus")}), xdotool({QStringLiteral("getmouselocation")}),
             QString::number(QGuiApplication::queryKeyboardModifiers().toInt(), 16),
             nom(QApplication::activeWindow()), nom(QApplication::activeModalWidget()),
             nom(QApplication::activePopupWidget()), nom(QApplication::focusWidget()));
}

// A modal window that takes no input, or one the test did not expect, would hold the test in its
// event loop until CTest's limit. Past `ms` (stretched as the waits are), each modal window still
// up is reported with where the keyboard went, and closed, so the test fails and goes on.
class GardeModale {
public:
    explicit GardeModale(int ms = 60000)
    {
        depuis_.start();
        limite_ = ms;
        QObject::connect(&minuterie_, &QTimer::timeout, [this] {
            QWidget* modale = QApplication::activeModalWidget();
            if (modale == nullptr || depuis_.elapsed() < borne(limite_))
                return;
            ADD_FAILURE() << "a modal window was still up after " << limite_ / 1000 << " s: "
                          << modale->metaObject()->className() << " \"" << modale->windowTitle().toStdString()
                          << "\"; " << etatClavier().toStdString();
            modale->close();
        });
        minuterie_.start(1000);
    }

private:
    QElapsedTimer depuis_;
    int limite_ = 0;
    QTimer minuterie_;
};

inline void pomper(int ms = 100)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A left click at a point of the screen, given time to arrive.
inline void cliquer(const QPoint& p)
{
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    pomper(200);
}

inline void touche(const QString& nom, int ms = 300)
{
    xdotool({QStringLiteral("key"), nom});
    pomper(ms);
}

inline QPoint centre(QWidget* w)
{
    return w->mapToGlobal(w->rect().center());
}

// A drag with the left button from a to b on the screen, in a few steps, given time to arrive.
inline void glisser(const QPoint& a, const QPoint& b)
{
    xdotool({QStringLiteral("mousemove"), QString::number(a.x()), QString::number(a.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 5; ++k)
        xdotool({QStringLiteral("mousemove"), QString::number(a.x() + (b.x() - a.x()) * k / 5),
                 QString::number(a.y() + (b.y() - a.y()) * k / 5)});
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    pomper(300);
}

// Where the view draws the time ms when it shows begin..end, half way up, on the screen: the
// waveform fills the view's contents rectangle, between its rulers.
inline QPoint pointDuTemps(QWidget* vue, int32_t ms, int32_t debut, int32_t fin)
{
    const QRect onde = vue->contentsRect();
    return vue->mapToGlobal(
        QPoint(onde.left() + static_cast<int>(onde.width() * double(ms - debut) / (fin - debut)),
               onde.center().y()));
}

// An item chosen with the mouse: its menu opened from the menu bar, then its submenu when it
// lies in one, then the item. False when a menu did not open.
inline bool choisirDansMenus(QMenuBar* barre, QMenu* menu, QAction* article)
{
    const auto ouvert = [](QMenu* m) {
        QElapsedTimer t;
        t.start();
        while (!m->isVisible() && t.elapsed() < borne(5000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m->isVisible();
    };
    cliquer(barre->mapToGlobal(barre->actionGeometry(menu->menuAction()).center()));
    QMenu* dernier = menu;
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->actions().contains(article)) {
            if (!ouvert(menu))
                return false;
            cliquer(menu->mapToGlobal(menu->actionGeometry(a).center()));
            dernier = a->menu();
            break;
        }
    if (!ouvert(dernier))
        return false;
    cliquer(dernier->mapToGlobal(dernier->actionGeometry(article).center()));
    return true;
}

}  // namespace entree_x11
