// The bounded wait of the tests: the events of the test program are handled until a condition
// holds, never past a bound, so that no test depends on how fast the machine runs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// True once the condition holds; false when ms milliseconds have passed first.
template <class F>
bool attendre(F&& condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
