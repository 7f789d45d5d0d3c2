// Input through the X server, as the user gives it, for the editor's tests on the Xvfb display:
// xdotool moves the one pointer and types, and the test's events run while the input arrives.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace entree_x11 {

inline QString xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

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

}  // namespace entree_x11
