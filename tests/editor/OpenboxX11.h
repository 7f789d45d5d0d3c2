// A real window manager for the editor's tests on the Xvfb display: openbox, started on the
// test's display for the life of an object, and what the window manager says of a window (xprop).
#pragma once

#include <sys/prctl.h>

#include <csignal>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "support/Attente.h"

namespace openbox_x11 {

inline QString xprop(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xprop"), arguments);
    p.waitForFinished(borne(10000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// openbox on the test's display for the life of the object; it ends with the test program even
// when the program dies first.
class Openbox {
public:
    Openbox()
    {
        QDir().mkpath(config_.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        p_.setProcessEnvironment(env);
        // A window manager that ended before (an earlier test's) may leave its check and its list
        // of windows on the root window: gone, it is not taken for this one being ready.
        for (const char* propriete : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"})
            xprop({QStringLiteral("-root"), QStringLiteral("-remove"), QString::fromLatin1(propriete)});
        p_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        p_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    ~Openbox()
    {
        if (p_.state() == QProcess::NotRunning)
            return;
        p_.terminate();
        if (!p_.waitForFinished(borne(5000)))
            p_.kill();
        p_.waitForFinished(borne(5000));
    }
    qint64 pid() const { return p_.processId(); }
    // Running and managing the display. openbox sets its check early in its start, and a window
    // shown between then and the end of its start was never managed nor shown on a loaded machine;
    // its list of windows, set once it took in those already there, says it is started.
    bool pret()
    {
        return attendre(
            [&] {
                return p_.state() == QProcess::Running &&
                       xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains(QStringLiteral("window id")) &&
                       xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                           .contains(QStringLiteral("window id"));
            },
            10000);
    }

private:
    QTemporaryDir config_;
    QProcess p_;
};

}  // namespace openbox_x11
