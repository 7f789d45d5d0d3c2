// The JACK fixture server stopped, killed and started again through the fixture's own script, as
// a studio's audio server is restarted. A server stopped by a test, or started at another rate,
// is always started again as the fixture made it (48 kHz), so that the tests after it find it.
#pragma once

#include <chrono>
#include <csignal>
#include <thread>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "platform/player/JackReader.h"
#include "support/Attente.h"

namespace jack_test {

class ServeurFixture {
public:
    ~ServeurFixture()
    {
        if (change_)
            demarrer();
    }
    bool arreter()
    {
        change_ = true;
        return script({QStringLiteral("stop")});
    }
    // Started again at rate (frames per second); false when it did not answer.
    bool demarrer(int rate = kRate)
    {
        const bool ok = script({QStringLiteral("start"), QString::number(rate)});
        change_ = !ok || rate != kRate;
        return ok;
    }
    // The server's process, to kill it at once (as kill -9 does) from any thread; 0 if unknown.
    static pid_t processus()
    {
        QFile f(qEnvironmentVariable("KX7_JACK_FIXTURE_STATE") + QStringLiteral("/jackd.pid"));
        return f.open(QIODevice::ReadOnly) ? static_cast<pid_t>(f.readAll().trimmed().toLong()) : 0;
    }
    // Killed without warning (the next start cleans up after it); true once it is gone, within a
    // bound.
    bool tuer()
    {
        const pid_t pid = processus();
        change_ = true;
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(5000));
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ::kill(pid, 0) != 0;
    }

private:
    static bool script(QStringList arguments)
    {
        const QString chemin = qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT");
        if (chemin.isEmpty())
            return false;
        arguments.insert(1, qEnvironmentVariable("JACK_DEFAULT_SERVER"));
        arguments.insert(2, qEnvironmentVariable("KX7_JACK_FIXTURE_STATE"));
        return QProcess::execute(chemin, arguments) == 0;
    }
    bool change_ = false;
};

}  // namespace jack_test
