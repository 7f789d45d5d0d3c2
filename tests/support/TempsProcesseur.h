// The CPU time another process used, read from the kernel: how a test tells that a program or the
// window manager beside it stays idle.
#pragma once

#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The CPU time a process used so far (its user and system ticks), in seconds; -1 when unknown.
inline double tempsProcesseurDe(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's name, which ends with the last ')'.
    const QList<QByteArray> champs = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (champs.size() < 13)
        return -1;
    return static_cast<double>(champs[11].toLongLong() + champs[12].toLongLong()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}
