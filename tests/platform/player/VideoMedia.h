// Videos for the video player tests, made at test time by the ffmpeg program: small pictures whose
// colour tells the time ("red then blue": red for the first second, blue after), with a sine
// sound or without sound.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/player/PlayerMedia.h"

namespace player_test {

// A video from a lavfi picture source, with a stereo sine (440 Hz unless told, peak about 0.088)
// of `seconds` unless silent, encoded with the codec arguments given (they name the sound codec
// too when there is sound).
inline bool makeVideoFrom(const QString& path,
                          const QString& pictures,
                          double seconds,
                          bool withSound,
                          const QStringList& codecs,
                          int timeoutMs = 60000,
                          int frequency = 440)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),    QStringLiteral("-y"),           QStringLiteral("-f"),
                     QStringLiteral("lavfi"),    QStringLiteral("-i"),           pictures};
    if (withSound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(frequency).arg(seconds)
             << QStringLiteral("-ac") << QStringLiteral("2");
    args << codecs << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(timeoutMs) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// seconds of 64 x 48 pictures at 25 per second in the colours of the geq expressions r, g, b
// (of T, the time in seconds), in a Matroska file (MPEG-4 pictures, PCM sound).
inline bool makeVideo(const QString& path,
                      double seconds,
                      const QString& r,
                      const QString& g,
                      const QString& b,
                      bool withSound = true)
{
    return makeVideoFrom(
        path, QStringLiteral("nullsrc=s=64x48:r=25:d=%1,geq=r='%2':g='%3':b='%4'").arg(seconds).arg(r, g, b),
        seconds, withSound,
        {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
         QStringLiteral("-q:v"), QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// Red for the first second, blue after.
inline bool makeRedThenBlue(const QString& path, double seconds, bool withSound = true)
{
    return makeVideo(path, seconds, QStringLiteral("if(lt(T,1),255,0)"), QStringLiteral("0"),
                     QStringLiteral("if(lt(T,1),0,255)"), withSound);
}

// One colour all along.
inline bool makePlain(const QString& path, double seconds, int r, int g, int b, bool withSound = true)
{
    return makeVideo(path, seconds, QString::number(r), QString::number(g), QString::number(b), withSound);
}

}  // namespace player_test
