// Reading and writing a bank-sized text file: decoding and encoding cost per line.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "common/TextFile.h"

static void BM_EncodeLines(benchmark::State& state)
{
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("Titre_%1=Café déjà vu – “live” €").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::encodeLines(lines));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeLines)->Arg(1000);

static void BM_DecodeAndSplit(benchmark::State& state)
{
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("Titre_%1=Café déjà vu – “live” €").arg(i));
    const QByteArray bytes = TextFile::encodeLines(lines);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::splitLines(TextFile::decode(bytes)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeAndSplit)->Arg(1000);

// The reader's path: a Windows-1252 file is read line by line (any line could be UTF-8), a mixed
// one too.
static void BM_DecodeLines(benchmark::State& state)
{
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("Titre_%1=Café déjà vu – “live” €").arg(i));
    QByteArray bytes = TextFile::encodeLines(lines);
    if (state.range(1) != 0)
        bytes += QStringLiteral("Titre=Привет мир\r\n").toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::decodeLines(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeLines)->Args({1000, 0})->Args({1000, 1});

// The writer's path for a file that needs UTF-8, its previous content a mixed file.
static void BM_EncodeFileLines(benchmark::State& state)
{
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines.append(QStringLiteral("Titre_%1=Café déjà vu – “live” €").arg(i));
    const QByteArray previous =
        TextFile::encodeLines(lines) + QStringLiteral("Titre=Привет мир\r\n").toUtf8();
    lines.append(QStringLiteral("Titre=Привет мир"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextFile::encodeFileLines(lines, previous));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeFileLines)->Arg(1000);

BENCHMARK_MAIN();
