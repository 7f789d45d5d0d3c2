#include "platform/converter/FfmpegConverter.h"

#include <chrono>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/FichiersAbandonnes.h"
#include "platform/player/SoundDecoder.h"

namespace converter {

namespace {

// What the error output is cut to: enough to tell why, never a whole log.
constexpr int kMessagesMax = 20;
constexpr qint64 kMessagesBytesMax = 64 * 1024;
// How long one pass of the wait waits on the program before it looks at the abandon and the limit.
constexpr int kPasseMs = 20;

// A file descriptor closed at the end of its scope.
struct Descripteur {
    explicit Descripteur(int f) : fd(f) {}
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    ~Descripteur()
    {
        if (fd >= 0)
            ::close(fd);
    }
    const int fd;
};

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void addIfSet(QStringList& args, const char* option, int32_t value, const char* unit = "")
{
    if (value > 0)
        args << QLatin1String(option) << QString::number(value) + QLatin1String(unit);
}

QString pcmCodec(int32_t bits, bool bigEndian)
{
    switch (bits) {
        case 8:
            return bigEndian ? QStringLiteral("pcm_s8") : QStringLiteral("pcm_u8");
        case 24:
            return bigEndian ? QStringLiteral("pcm_s24be") : QStringLiteral("pcm_s24le");
        case 32:
            return bigEndian ? QStringLiteral("pcm_s32be") : QStringLiteral("pcm_s32le");
        default:
            return bigEndian ? QStringLiteral("pcm_s16be") : QStringLiteral("pcm_s16le");
    }
}

QString fileUrl(const QString& path)
{
    // An absolute path behind "file:": a name holding ':' or starting with '-' is never read as a
    // protocol or an option.
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

QStringList lastLines(const QString& logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > kMessagesBytesMax)
        file.seek(file.size() - kMessagesBytesMax);
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    if (lines.size() > kMessagesMax)
        lines = lines.mid(lines.size() - kMessagesMax);
    return lines;
}

// Kills the program and everything it started (it leads its own process group), then reaps it.
void killGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace

bool encoderArguments(const Format& f, QStringList& args)
{
    const int32_t channels = f.channels == 0 ? 2 : f.channels;
    switch (f.codec) {
        case 0:
        case 1:
            args << QStringLiteral("-c:a") << QStringLiteral("mp2");
            addIfSet(args, "-ar", f.sampleRate);
            addIfSet(args, "-b:a", f.bitRate, "k");
            addIfSet(args, "-ac", channels);
            args << QStringLiteral("-f") << QStringLiteral("mp2");
            return true;
        case 2:
            args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame");
            addIfSet(args, "-ar", f.sampleRate);
            addIfSet(args, "-b:a", f.bitRate, "k");
            addIfSet(args, "-ac", channels);
            args << QStringLiteral("-f") << QStringLiteral("mp3");
            return true;
        case 3:
            // Wave takes the sample width from the bit-rate setting and keeps the source's
            // channels, as the command line of the original converter did.
            args << QStringLiteral("-c:a") << pcmCodec(f.bitRate, false);
            addIfSet(args, "-ar", f.sampleRate);
            args << QStringLiteral("-f") << QStringLiteral("wav");
            return true;
        case 4:
            args << QStringLiteral("-c:a") << pcmCodec(f.bitRate, true);
            addIfSet(args, "-ar", f.sampleRate);
            addIfSet(args, "-ac", channels);
            args << QStringLiteral("-f") << QStringLiteral("aiff");
            return true;
        case 5:
            // A bit rate alone puts the Vorbis encoder in managed mode, which is what the
            // original asked its converter for.
            args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
            addIfSet(args, "-ar", f.sampleRate);
            addIfSet(args, "-b:a", f.bitRate, "k");
            args << QStringLiteral("-f") << QStringLiteral("ogg");
            return true;
        default:
            return false;
    }
}

QStringList arguments(const QString& source, const QString& output, const Format& format)
{
    QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                        QStringLiteral("-nostats"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"),    QStringLiteral("-protocol_whitelist"),
                        QStringLiteral("file")};
    const QString suffix = QFileInfo(source).suffix();
    if (suffix.compare(QLatin1String("s48"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QLatin1String("aud"), Qt::CaseInsensitive) == 0)
        args << QStringLiteral("-f") << QStringLiteral("mp3");
    args << QStringLiteral("-i") << fileUrl(source);
    // The first sound stream only: a cover picture or a video track has no place in a sound file.
    args << QStringLiteral("-map") << QStringLiteral("0:a:0");
    encoderArguments(format, args);
    args << QStringLiteral("-n") << fileUrl(output);
    return args;
}

Result convert(const Job& job)
{
    Result result;
    try {
        QStringList encoder;
        if (!encoderArguments(job.format, encoder)) {
            result.outcome = Outcome::UnknownCodec;
            return result;
        }
        const QFileInfo target(job.target);
        if (target.exists() || target.isSymLink()) {
            result.outcome = Outcome::TargetExists;
            return result;
        }

        // The work folders of conversions that a kill or a crash ended go first.
        FichiersAbandonnes::retirerDossiers(target.absolutePath(),
                                            QStringLiteral("\\.kx7-convert-[A-Za-z0-9]{6}"));
        // Beside the target, so that the finished file moves into place by a rename.
        QTemporaryDir work(target.absolutePath() + QStringLiteral("/.kx7-convert-XXXXXX"));
        if (!work.isValid()) {
            result.outcome = Outcome::NoWorkFolder;
            return result;
        }
        // Held as this conversion's while it runs; the system lets it go when the process ends.
        const Descripteur verrou{
            ::open(QFile::encodeName(work.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (!FichiersAbandonnes::reserver(verrou.fd, work.path())) {
            result.outcome = Outcome::NoWorkFolder;
            return result;
        }
        const QString output = work.filePath(target.fileName());
        const QString log = work.filePath(QStringLiteral("converter.log"));

        QProcess process;
        process.setProgram(job.program);
        process.setArguments(arguments(job.source, output, job.format));
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(log);
        // Its own process group: a time-out ends the program and anything it started.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start();
        if (!process.waitForStarted(10000)) {
            result.outcome = Outcome::StartFailed;
            result.messages << process.errorString();
            return result;
        }

        const auto clock = job.clock ? job.clock : std::function<int64_t()>(steadyMs);
        const int64_t start = clock();
        for (;;) {
            // Waiting a moment on the process itself is the pause between passes.
            if (process.state() == QProcess::NotRunning || process.waitForFinished(kPasseMs))
                break;
            if (job.abandon && job.abandon()) {
                killGroup(process);
                result.outcome = Outcome::Abandoned;
                return result;
            }
            if (std::llabs(clock() - start) > job.limitMs) {
                killGroup(process);
                result.outcome = Outcome::TimedOut;
                result.messages = lastLines(log);
                return result;
            }
        }

        result.messages = lastLines(log);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            result.outcome = Outcome::ExitFailed;
            return result;
        }
        result.exitCode = 0;
        const QFileInfo produced(output);
        if (!produced.isFile() || produced.size() == 0) {
            result.outcome = Outcome::EmptyOutput;
            return result;
        }
        std::unique_ptr<player::SoundDecoder> decoder;
        if (player::SoundDecoder::open(output, decoder) != 0 || decoder->durationMs() <= 0) {
            result.outcome = Outcome::Unreadable;
            return result;
        }
        decoder.reset();

        // The target may have appeared during the wait: the rename never replaces a file.
        if (QFileInfo::exists(job.target)) {
            result.outcome = Outcome::TargetExists;
            return result;
        }
        if (!QFile::rename(output, job.target)) {
            result.outcome = QFileInfo::exists(job.target) ? Outcome::TargetExists : Outcome::MoveFailed;
            return result;
        }
        result.outcome = Outcome::Converted;
    } catch (const std::exception& e) {
        result.outcome = Outcome::StartFailed;
        result.messages << QString::fromLocal8Bit(e.what());
    }
    return result;
}

}  // namespace converter
