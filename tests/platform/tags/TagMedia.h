// Sound files with tags and pictures, made at test time with the ffmpeg program in a folder the
// test owns. Shared by the tests of the tag layer, the tag window and the external-file loader.
#pragma once

#include "support/Attente.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tagmedia {

// Runs ffmpeg with the arguments (no shell); true on exit code 0 within 60 s.
inline bool ffmpeg(const QStringList& arguments)
{
    QProcess p;
    p.setProgram(QStringLiteral("ffmpeg"));
    p.setArguments(QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                               QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                   arguments);
    p.start();
    if (!p.waitForFinished(borne(60000))) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A one-colour picture of the given size; the extension picks the format (".png", ".jpg").
inline bool image(const QString& path, const QString& colour, int size = 32)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=%1:s=%2x%2").arg(colour).arg(size), QStringLiteral("-frames:v"),
                   QStringLiteral("1"), path});
}

// A sine sound of ms milliseconds. metadata: "key=value" pairs; pictures: files attached as cover
// pictures (formats that carry them: .mp3, .flac, .m4a). Without metadata the file carries no tag
// at all (no encoder note either).
inline bool son(const QString& path,
                int ms,
                const QStringList& metadata = {},
                const QStringList& pictures = {},
                bool id3v1 = false)
{
    QStringList a{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=%1").arg(ms / 1000.0, 0, 'f', 3)};
    for (const QString& p : pictures)
        a << QStringLiteral("-i") << p;
    a << QStringLiteral("-map") << QStringLiteral("0:a");
    for (int i = 0; i < pictures.size(); ++i)
        a << QStringLiteral("-map") << QStringLiteral("%1:v").arg(i + 1);
    const QString ext = path.section(u'.', -1).toLower();
    if (ext == QLatin1String("mp3"))
        a << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-write_xing")
          << QStringLiteral("0");
    else if (ext == QLatin1String("flac"))
        a << QStringLiteral("-c:a") << QStringLiteral("flac");
    else if (ext == QLatin1String("m4a") || ext == QLatin1String("mp4"))
        a << QStringLiteral("-c:a") << QStringLiteral("aac");
    else if (ext == QLatin1String("ogg"))
        a << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    else
        a << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    if (!pictures.isEmpty())
        a << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-disposition:v")
          << QStringLiteral("attached_pic");
    for (int i = 0; i < pictures.size(); ++i)
        a << QStringLiteral("-metadata:s:v:%1").arg(i) << QStringLiteral("comment=Picture %1").arg(i);
    if (metadata.isEmpty() && pictures.isEmpty()) {
        a << QStringLiteral("-map_metadata") << QStringLiteral("-1") << QStringLiteral("-fflags")
          << QStringLiteral("+bitexact");
        if (ext == QLatin1String("mp3"))
            a << QStringLiteral("-id3v2_version") << QStringLiteral("0");
    } else {
        for (const QString& m : metadata)
            a << QStringLiteral("-metadata") << m;
    }
    if (ext == QLatin1String("mp3"))
        a << QStringLiteral("-write_id3v1") << (id3v1 ? QStringLiteral("1") : QStringLiteral("0"));
    a << path;
    return ffmpeg(a);
}

}  // namespace tagmedia
