// What the open of a long mono file costs, now that an MPEG audio or ADTS AAC file that starts mono
// is walked frame header after frame header for a stereo piece joined further on: an hour of mono
// MP3 at 64 kb/s and of mono ADTS AAC (a piece of ten minutes encoded once, joined six times), and
// an hour of stereo MP3 (never walked) beside them. Run by hand: build/bench/TramesJointes_bench.
// The media are made with the ffmpeg program at start.
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/player/SoundDecoder.h"

namespace {

QString g_mp3Mono;
QString g_aacMono;
QString g_mp3Stereo;

// Ten minutes of a tone, joined six times into path.
bool hour(const QString& path, const QStringList& codec)
{
    const QString piece = path + QStringLiteral(".piece.") + QFileInfo(path).suffix();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=1000:sample_rate=48000:duration=600"} +
                     codec + QStringList{piece});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return false;
    QFile in(piece);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    for (int i = 0; i < 6; ++i)
        out.write(bytes);
    return true;
}

void open(benchmark::State& state, const QString& path)
{
    int channels = 0;
    for (auto _ : state) {
        std::unique_ptr<player::SoundDecoder> decoder;
        if (player::SoundDecoder::open(path, decoder) != 0) {
            state.SkipWithError("the file does not open");
            return;
        }
        channels = decoder->channels();
    }
    state.counters["channels"] = channels;
}

void BM_OpenMonoMp3Hour(benchmark::State& state)
{
    open(state, g_mp3Mono);
}
BENCHMARK(BM_OpenMonoMp3Hour)->Unit(benchmark::kMillisecond);

void BM_OpenMonoAdtsHour(benchmark::State& state)
{
    open(state, g_aacMono);
}
BENCHMARK(BM_OpenMonoAdtsHour)->Unit(benchmark::kMillisecond);

void BM_OpenStereoMp3Hour(benchmark::State& state)
{
    open(state, g_mp3Stereo);
}
BENCHMARK(BM_OpenStereoMp3Hour)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_mp3Mono = dir.filePath(QStringLiteral("mono.mp3"));
    g_aacMono = dir.filePath(QStringLiteral("mono.aac"));
    g_mp3Stereo = dir.filePath(QStringLiteral("stereo.mp3"));
    if (!hour(g_mp3Mono, {"-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k"}) ||
        !hour(g_aacMono, {"-ac", "1", "-c:a", "aac", "-b:a", "64k", "-f", "adts"}) ||
        !hour(g_mp3Stereo, {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"})) {
        std::fprintf(stderr, "TramesJointes_bench: the media could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
