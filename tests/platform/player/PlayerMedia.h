// Sound files for the player tests, made at test time with the ffmpeg program in a temporary
// folder. The "ramp" files hold, at every instant t (seconds), the sample value t / 10 on the
// left channel and -t / 10 on the right, as 32-bit float: a sample read from the output tells
// exactly which position of the file was played.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace player_test {

// Runs ffmpeg with a lavfi source and the output arguments; true when the file was made.
inline bool makeMedia(const QString& path, const QString& source, const QStringList& output)
{
    QProcess ffmpeg;
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"),    QStringLiteral("-y"),           QStringLiteral("-f"),
                     QStringLiteral("lavfi"),    QStringLiteral("-i"),           source};
    args << output << path;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

// A stereo float WAV ramp of `seconds` at `rate`.
inline bool makeRamp(const QString& path, double seconds, int rate = 48000)
{
    return makeMedia(path, QStringLiteral("aevalsrc=exprs='t/10|-t/10':s=%1:d=%2").arg(rate).arg(seconds),
                     {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// A constant level (both channels, or one channel when mono), float WAV.
inline bool makeLevel(const QString& path, double level, double seconds, bool mono = false)
{
    const QString exprs = mono ? QString::number(level) : QStringLiteral("%1|%1").arg(level);
    return makeMedia(path, QStringLiteral("aevalsrc=exprs='%1':s=48000:d=%2").arg(exprs).arg(seconds),
                     {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

// A stereo sine, compressed with the given codec arguments.
inline bool makeSine(const QString& path, double seconds, const QStringList& codec, int rate = 48000)
{
    return makeMedia(path,
                     QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
                     QStringList{QStringLiteral("-ac"), QStringLiteral("2")} + codec);
}

}  // namespace player_test
