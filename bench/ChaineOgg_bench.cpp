// Chained Ogg files of an hour (six parts of ten minutes, stereo: Vorbis at 44.1 kHz, Opus at
// 48 kHz), and recordings split track by track, of noise encoded at music's rates: four hours of
// Vorbis in 80 parts of three minutes (about 150 MB), a day of Opus at 16 kb/s in 480 parts of
// three minutes. The time a decoder takes to open one and
// give its length, and the time from a seek deep in it (50:00 in the hour, 3:50:00 in the four
// hours, 23:50:00 in the day) to the first frames read there (what a start there, or each pass of a
// loop there, waits for). And a file built to make the reading of its parts cost (10,001 parts of
// 20 ms): the time its open takes to give up the parts and read it as a whole. A day whose parts
// share one serial number, and a plain file of one part. And a recording of 300 Vorbis parts of 30 s
// (2.5 hours) with one page whose CRC byte flipped (a bit gone bad on a disk): its open, and a seek
// into its last part (2:29:45), which the reading of its parts keeps as cheap as in an undamaged
// chain. Run by hand:
// build/bench/ChaineOgg_bench. The media are made with the ffmpeg program at start (a part encoded
// once, copied with serial numbers of its own).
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
QString g_quatreHeures;
QString g_journee;
QString g_hostile;
QString g_journeeUneSerie;
QString g_simple;
QString g_abimee;

// A tone, or pink noise, which encodes at the rate music does (a tone takes a few kilobits).
bool encode(const QString& path, const QStringList& codec, double seconds = 600, bool noise = false)
{
    const QString source =
        noise
            ? QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=%1").arg(seconds)
            : QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1").arg(seconds);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
                                                       "-i", source, "-ac", "2"} +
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

// Copies of the part (six: an hour of ten-minute parts), each with its own serial number, or all
// with one (as a recorder may write them).
bool chain(const QString& part, const QString& path, uint32_t copies = 6, bool oneSerial = false)
{
    QFile in(part);
    QFile out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray pages = in.readAll();
    for (uint32_t copy = 0; copy < copies; ++copy) {
        for (qsizetype at = 0; at + 27 <= pages.size();) {
            const int segments = static_cast<uint8_t>(pages[at + 26]);
            qsizetype size = 27 + segments;
            for (int i = 0; i < segments; ++i)
                size += static_cast<uint8_t>(pages[at + 27 + i]);
            QByteArray page = pages.mid(at, size);
            for (int i = 0; i < 4; ++i)
                page[14 + i] = static_cast<char>(((0x6B783700u + (oneSerial ? 0 : copy)) >> (8 * i)) & 0xFF);
            const uint32_t crc = crcOgg(page);
            for (int i = 0; i < 4; ++i)
                page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
            out.write(page);
            at += size;
        }
    }
    return true;
}

// Flips the CRC byte of the page before the last one of the part `part` (a page of its sound, which
// the search for the part's end reads).
bool damage(const QString& path, uint32_t part)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray pages = file.readAll();
    qsizetype before = -1, last = -1;
    for (qsizetype at = 0; at + 27 <= pages.size();) {
        const int segments = static_cast<uint8_t>(pages[at + 26]);
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += static_cast<uint8_t>(pages[at + 27 + i]);
        const uint32_t serial = static_cast<uint8_t>(pages[at + 14]) |
                                static_cast<uint8_t>(pages[at + 15]) << 8 |
                                static_cast<uint8_t>(pages[at + 16]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(pages[at + 17])) << 24;
        if (serial == 0x6B783700u + part) {
            before = last;
            last = at;
        }
        at += size;
    }
    if (before < 0)
        return false;
    pages[before + 22] = static_cast<char>(pages[before + 22] ^ 0x5A);
    return file.seek(0) && file.write(pages) == pages.size();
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

void seekToFirstSound(benchmark::State& state, const QString& path, int64_t seconds = 3000)
{
    std::unique_ptr<player::SoundDecoder> decoder;
    if (player::SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(48000)) {
        state.SkipWithError("the file does not open");
        return;
    }
    std::vector<float> frames(1024 * 2);
    for (auto _ : state) {
        // As a start or a loop's pass there asks.
        if (!decoder->seek(int64_t{48000} * seconds) || decoder->read(frames.data(), 1024) != 1024) {
            state.SkipWithError("nothing read there");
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

void BM_OpenChainedVorbis80Parts(benchmark::State& state)
{
    open(state, g_quatreHeures);
}
BENCHMARK(BM_OpenChainedVorbis80Parts)->Unit(benchmark::kMillisecond);

void BM_SeekToFirstSoundChainedVorbis80Parts(benchmark::State& state)
{
    seekToFirstSound(state, g_quatreHeures, 13800);
}
BENCHMARK(BM_SeekToFirstSoundChainedVorbis80Parts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenChainedOpusDay480Parts(benchmark::State& state)
{
    open(state, g_journee);
}
BENCHMARK(BM_OpenChainedOpusDay480Parts)->Unit(benchmark::kMillisecond);

void BM_SeekToFirstSoundChainedOpusDay480Parts(benchmark::State& state)
{
    seekToFirstSound(state, g_journee, 85800);
}
BENCHMARK(BM_SeekToFirstSoundChainedOpusDay480Parts)->Unit(benchmark::kMillisecond)->Iterations(1);

// A day recorded track by track whose parts all have one serial number: its parts are found by
// walking every page.
void BM_OpenChainedOpusDay480PartsOneSerial(benchmark::State& state)
{
    open(state, g_journeeUneSerie);
}
BENCHMARK(BM_OpenChainedOpusDay480PartsOneSerial)->Unit(benchmark::kMillisecond);

// A plain Ogg file of ten minutes (no chain): what finding that it holds one part costs its open.
void BM_OpenPlainVorbisTenMinutes(benchmark::State& state)
{
    open(state, g_simple);
}
BENCHMARK(BM_OpenPlainVorbisTenMinutes)->Unit(benchmark::kMillisecond);

void BM_OpenDamagedVorbis300Parts(benchmark::State& state)
{
    open(state, g_abimee);
}
BENCHMARK(BM_OpenDamagedVorbis300Parts)->Unit(benchmark::kMillisecond);

void BM_SeekToFirstSoundDamagedVorbis300Parts(benchmark::State& state)
{
    seekToFirstSound(state, g_abimee, 8985);
}
BENCHMARK(BM_SeekToFirstSoundDamagedVorbis300Parts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenHostileTinyParts(benchmark::State& state)
{
    open(state, g_hostile);
}
BENCHMARK(BM_OpenHostileTinyParts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_dir = new QTemporaryDir;
    const QString vorbisPart = g_dir->filePath(QStringLiteral("part.ogg"));
    const QString opusPart = g_dir->filePath(QStringLiteral("part.opus"));
    g_vorbis = g_dir->filePath(QStringLiteral("hour.ogg"));
    g_opus = g_dir->filePath(QStringLiteral("hour.opus"));
    const QString trackVorbis = g_dir->filePath(QStringLiteral("track.ogg"));
    const QString trackOpus = g_dir->filePath(QStringLiteral("track.opus"));
    g_quatreHeures = g_dir->filePath(QStringLiteral("four hours.ogg"));
    g_journee = g_dir->filePath(QStringLiteral("day.opus"));
    const QString tinyOpus = g_dir->filePath(QStringLiteral("tiny.opus"));
    g_hostile = g_dir->filePath(QStringLiteral("hostile.opus"));
    g_journeeUneSerie = g_dir->filePath(QStringLiteral("day one serial.opus"));
    g_simple = vorbisPart;
    const QString halfMinute = g_dir->filePath(QStringLiteral("half minute.ogg"));
    g_abimee = g_dir->filePath(QStringLiteral("damaged.ogg"));
    if (!encode(vorbisPart, {"-ar", "44100", "-c:a", "libvorbis"}) ||
        !encode(opusPart, {"-c:a", "libopus"}) || !chain(vorbisPart, g_vorbis) || !chain(opusPart, g_opus) ||
        !encode(trackVorbis, {"-ar", "44100", "-c:a", "libvorbis", "-b:a", "80k"}, 180, true) ||
        !encode(trackOpus, {"-c:a", "libopus", "-b:a", "16k"}, 180, true) ||
        !chain(trackVorbis, g_quatreHeures, 80) || !chain(trackOpus, g_journee, 480) ||
        !chain(trackOpus, g_journeeUneSerie, 480, true) || !encode(tinyOpus, {"-c:a", "libopus"}, 0.02) ||
        !chain(tinyOpus, g_hostile, 10001) ||
        !encode(halfMinute, {"-ar", "44100", "-c:a", "libvorbis", "-b:a", "80k"}, 30, true) ||
        !chain(halfMinute, g_abimee, 300) || !damage(g_abimee, 150)) {
        std::fprintf(stderr, "ChaineOgg_bench: the media could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_dir;
    return 0;
}
