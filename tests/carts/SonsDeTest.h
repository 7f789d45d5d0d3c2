// Sound files made at test time by the ffmpeg program (no binary sample is kept in the tree).
#pragma once

#include "support/Attente.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace SonsDeTest {

// Writes a sound made by one lavfi source ("aevalsrc=...", "anullsrc=...") of the given length
// to path; extra output arguments (a codec, a format) may follow. True when the file is there.
inline bool generer(const QString& path,
                    const QString& source,
                    double secondes,
                    const QStringList& sortie = {})
{
    QProcess p;
    QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"),    QStringLiteral("-y"),
                        QStringLiteral("-f"),       QStringLiteral("lavfi"),
                        QStringLiteral("-i"),       source,
                        QStringLiteral("-t"),       QString::number(secondes)};
    args << sortie << path;
    p.start(QStringLiteral("ffmpeg"), args);
    if (!p.waitForFinished(borne(60000)) || p.exitCode() != 0)
        return false;
    return QFileInfo(path).size() > 0;
}

// A loud tone (0.8 of full scale, 440 Hz, mono, 48 kHz).
inline bool ton(const QString& path, double secondes = 1.0, const QStringList& sortie = {})
{
    return generer(path, QStringLiteral("aevalsrc=0.8*sin(2*PI*440*t):s=48000"), secondes, sortie);
}

// Digital silence (mono, 48 kHz).
inline bool silence(const QString& path, double secondes = 1.0)
{
    return generer(path, QStringLiteral("anullsrc=r=48000:cl=mono"), secondes);
}

}  // namespace SonsDeTest
