// The tests' own LV2 plug-ins (tests/fixtures/lv2), built into the folder "lv2" of the test
// programs' build folder: LV2_PATH names it alone, so that the host sees no other plug-in. The
// plug-in that hangs has a folder of its own beside it, "lv2-bloque", for the tests of hangs, and
// so has the bundle of a dynamic manifest whose library ends the process that loads it,
// "lv2-dynamique".
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include "support/Attente.h"
#include "support/Signal.h"

inline QString DossierLv2Essai()
{
    QDir d(QCoreApplication::applicationDirPath());
    // The programs of a test folder with its own build file sit one level deeper.
    for (int i = 0; i < 3; ++i, d.cdUp())
        if (d.exists(QStringLiteral("lv2/kx7test.lv2")))
            return d.filePath(QStringLiteral("lv2"));
    return QString();
}

inline void UtiliserLv2Essai()
{
    qputenv("LV2_PATH", DossierLv2Essai().toLocal8Bit());
}

inline QString DossierLv2Bloque()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-bloque");
}

inline QString DossierLv2Dynamique()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-dynamique");
}

// The tests' own plug-ins and the one that hangs (which never comes back from its instantiation
// and appends its process id to the file named by KX7_ESSAI_BLOQUE first, when set).
inline void UtiliserLv2EssaiEtBloque()
{
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + DossierLv2Bloque()).toLocal8Bit());
}

// The stereo gains that crash or hang when applied at 44.1 kHz and the plug-in that aborts in its
// instantiation (tests/fixtures/lv2/kx7rendu.c).
inline QString DossierLv2Rendu()
{
    const QString lv2 = DossierLv2Essai();
    return lv2.isEmpty() ? lv2 : lv2 + QStringLiteral("-rendu");
}

// The processes below this one that still run: its threads' children, theirs, and so on (a
// plug-in's process runs below the guard the program starts).
inline QList<qint64> enfants()
{
    QList<qint64> pids;
    QStringList parents{QStringLiteral("self")};
    while (!parents.isEmpty()) {
        const QString parent = parents.takeFirst();
        for (const QFileInfo& tache : QDir(QStringLiteral("/proc/%1/task").arg(parent))
                                          .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tache.filePath() + QStringLiteral("/children"));
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray& pid : f.readAll().split(' '))
                    if (pid.trimmed().toLongLong() > 0 && !pids.contains(pid.trimmed().toLongLong())) {
                        pids << pid.trimmed().toLongLong();
                        parents << QString::fromLatin1(pid.trimmed());
                    }
        }
    }
    return pids;
}

// Whether a child of this process has the library mapped.
inline bool enfantAvec(const QString& bibliotheque)
{
    for (qint64 pid : enfants()) {
        QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bibliotheque.toUtf8()))
            return true;
    }
    return false;
}

// Whether the process runs (a zombie, ended and waiting for its reaper, does not).
inline bool vivant(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const qsizetype fin = stat.lastIndexOf(')');
    return fin > 0 && stat.size() > fin + 2 && stat[fin + 2] != 'Z';
}

// A watchdog on a wait for the render processes of the plug-ins of kx7rendu.so: once the bound has
// passed those still running are killed, so that a wait on them ends and the test fails instead of
// hanging.
class Garde {
public:
    explicit Garde(int ms)
        : thread_([this, ms] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (condition_.wait_for(lock, std::chrono::milliseconds(borne(ms)), [this] { return fini_; }))
                  return;
              declenchee_ = true;
              for (qint64 pid : enfants()) {
                  QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
                  if (f.open(QIODevice::ReadOnly) && f.readAll().contains("kx7rendu.so"))
                      signaler(pid, SIGKILL);
              }
          })
    {
    }
    ~Garde() { arreter(); }
    // Ends the watch; whether the bound passed first.
    bool arreter()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            fini_ = true;
        }
        condition_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return declenchee_;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool fini_ = false;
    bool declenchee_ = false;
    std::thread thread_;
};
