// Chained Ogg files of an hour (six parts of ten minutes, stereo: Vorbis at 44.1 kHz, Opus at
// 48 kHz): the time a decoder takes to open one and give its length, and the time from a seek to
// 50:00 to the first frames read there (what a start there, or each pass of a loop there, waits
// for). Run by hand: build/bench/ChaineOgg_bench. The media are made with the ffmpeg program at
// start (a part encoded once, copied with serial numbers of its own).
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/player/SoundDecoder.h"

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_vorbis;
QString g_opus;

bool encode(const QString& path, const QStringList& codec)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=1000:sample_rate=48000:duration=600", "-ac", "2"} +
                     codec + QStringList{path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

uint32_t crcOgg(const QByteArray& page)
{
    uint32_t crc = 0;
    for (qsizetype i = 0; i < page.size(); ++i) {
        crc ^= static_cast<uint32_t>((i >= 22 && i < 26) ? 0 : static_cast<uint8_t>(page[i])) << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Six copies of the part, each with its own serial number: an hour of chained parts.
bool chain(const QString& part, const QString& path)
{
    QFile in(part);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray pages = in.readAll();
    for (uint32_t copy = 0; copy < 6; ++copy) {
        for (qsizetype at = 0; at + 27 <= pages.size();) {
            const int segments = static_cast<uint8_t>(pages[at + 26]);
            qsizetype size = 27 + segments;
            for (int i = 0; i < segments; ++i)
                size += static_cast<uint8_t>(pages[at + 27 + i]);
            QByteArray page = pages.mid(at, size);
            for (int i = 0; i < 4; ++i)
                page[14 + i] = static_cast<char>(((0x6B783700u + copy) >> (8 * i)) & 0xFF);
            const uint32_t crc = crcOgg(page);
            for (int i = 0; i < 4; ++i)
                page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
            out.write(page);
            at += size;
        }
    }
    return true;
}

void open(benchmark::State& state, const QString& path)
{
    int64_t length = 0;
    for (auto _ : state) {
        std::unique_ptr<player::SoundDecoder> decoder;
        if (player::SoundDecoder::open(path, decoder) != 0) {
            state.SkipWithError("the file does not open");
            return;
        }
        length = decoder->durationMs();
    }
    state.counters["length_ms"] = static_cast<double>(length);
}

void seekToFirstSound(benchmark::State& state, const QString& path)
{
    std::unique_ptr<player::SoundDecoder> decoder;
    if (player::SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(48000)) {
        state.SkipWithError("the file does not open");
        return;
    }
    std::vector<float> frames(1024 * 2);
    for (auto _ : state) {
        // 50:00, as a start or a loop's pass there asks.
        if (!decoder->seek(int64_t{48000} * 3000) || decoder->read(frames.data(), 1024) != 1024) {
            state.SkipWithError("nothing read at 50:00");
            return;
        }
    }
}

void BM_OpenChainedVorbisHour(benchmark::State& state)
{
    open(state, g_vorbis);
}
BENCHMARK(BM_OpenChainedVorbisHour)->Unit(benchmark::kMillisecond);

void BM_OpenChainedOpusHour(benchmark::State& state)
{
    open(state, g_opus);
}
BENCHMARK(BM_OpenChainedOpusHour)->Unit(benchmark::kMillisecond);

void BM_SeekToFirstSoundChainedVorbisHour(benchmark::State& state)
{
    seekToFirstSound(state, g_vorbis);
}
BENCHMARK(BM_SeekToFirstSoundChainedVorbisHour)->Unit(benchmark::kMillisecond);

void BM_SeekToFirstSoundChainedOpusHour(benchmark::State& state)
{
    seekToFirstSound(state, g_opus);
}
BENCHMARK(BM_SeekToFirstSoundChainedOpusHour)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_dir = new QTemporaryDir;
    const QString vorbisPart = g_dir->filePath(QStringLiteral("part.ogg"));
    const QString opusPart = g_dir->filePath(QStringLiteral("part.opus"));
    g_vorbis = g_dir->filePath(QStringLiteral("hour.ogg"));
    g_opus = g_dir->filePath(QStringLiteral("hour.opus"));
    if (!encode(vorbisPart, {"-ar", "44100", "-c:a", "libvorbis"}) ||
        !encode(opusPart, {"-c:a", "libopus"}) || !chain(vorbisPart, g_vorbis) || !chain(opusPart, g_opus)) {
        std::fprintf(stderr, "ChaineOgg_bench: the media could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_dir;
    return 0;
}
