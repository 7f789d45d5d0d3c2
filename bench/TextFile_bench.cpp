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

BENCHMARK_MAIN();
