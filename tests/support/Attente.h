// The bounded wait of the tests: the events of the test program are handled until a condition
// holds, never past a bound, so that no test depends on how fast the machine runs.
#pragma once

#include <cstdlib>

#include <QCoreApplication>
#include <QElapsedTimer>

// A bound on a wait, in milliseconds, stretched by KX7_TEST_WAIT_FACTOR where the build runs
// slower than a normal one (the sanitizer build sets it). Only for bounds: a figure a test
// asserts on, such as a latency, is never stretched.
inline int borne(int ms)
{
    static const double facteur = [] {
        const char* texte = std::getenv("KX7_TEST_WAIT_FACTOR");
        const double f = texte ? std::atof(texte) : 1.0;
        return f > 1.0 ? f : 1.0;
    }();
    return static_cast<int>(ms * facteur);
}

// True once the condition holds; false when ms milliseconds (stretched by borne()) have passed
// first.
template <class F>
bool attendre(F&& condition, int ms = 5000)
{
    const int limite = borne(ms);
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
