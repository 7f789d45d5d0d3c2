// What bounding samples to full scale costs where it runs: over one JACK period of the device
// (256 stereo frames, 5.3 ms of sound, in the audio callback after the sum) and over one piece a
// player's decoding side writes to its ring (4096 stereo frames). Sound as it should be (a sine at
// half scale): the bound's usual case. Run by hand: build/bench/PleineEchelle_bench.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/player/PleineEchelle.h"

namespace {

std::vector<float> sine(size_t count)
{
    std::vector<float> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / 48000));
    return s;
}

void BM_Bound(benchmark::State& state)
{
    std::vector<float> samples = sine(static_cast<size_t>(state.range(0)) * 2);
    for (auto _ : state) {
        player::ramenerAPleineEchelle(samples.data(), samples.size());
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}
BENCHMARK(BM_Bound)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
