// The player layer's costs: load time of a 5-minute MP3, memory of 24 loaded carts, and, on a
// running JACK server, the fire latency (play call to the first non-silent sample written into
// the device buffer) and the audio thread's time for 24 carts playing at once.
//
// The JACK measures need a server; start one by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/Amp3dj_bench
// Without a server they are skipped. The media are made with the ffmpeg program at start.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"

using BancCommun::jackDevice;
using BancCommun::percentile;

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_song;  // 5 minutes, stereo, 48 kHz, MP3

bool makeSong(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=300", "-ac", "2", "-c:a",
                  "libmp3lame", "-b:a", "192k", path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// A line of /proc/self/status in MB: VmRSS (all resident memory), RssAnon (the process's own
// memory), RssShmem (shared memory mapped in: a JACK client maps the server's, about 100 MB).
double statusMb(const char* key = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix(key);
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0;
}

double residentMb()
{
    return statusMb();
}

void memoryCounters(benchmark::State& state, double before)
{
    state.counters["rss_total_MB"] = residentMb();
    state.counters["rss_own_MB"] = statusMb("RssAnon:") + statusMb("RssFile:");
    state.counters["rss_shared_MB"] = statusMb("RssShmem:");
    state.counters["rss_added_MB"] = residentMb() - before;
}

// Lets the control's queued events and the engine's pump run.
void pumpEvents(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
}

void BM_LoadSoundFast5MinMp3(benchmark::State& state)
{
    player::NullAudio::use({player::NullAudio::Device{}});
    Amp3dj control;
    control.InitDJSystem(1, 0, 0, 0, 0, 0);
    for (auto _ : state) {
        if (control.LoadSoundFast(0, g_song) != 0)
            state.SkipWithError("load failed");
        state.PauseTiming();
        control.CloseSound(0);
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSoundFast5MinMp3)->Unit(benchmark::kMillisecond);

void BM_Memory24CartsLoaded(benchmark::State& state)
{
    for (auto _ : state) {
        player::NullAudio::use({player::NullAudio::Device{}});
        const double before = residentMb();
        std::vector<std::unique_ptr<Amp3dj>> carts;
        for (int i = 0; i < 24; ++i) {
            carts.push_back(std::make_unique<Amp3dj>());
            carts.back()->InitDJSystem(2, 0, 0, 0, 0, 0);
            if (carts.back()->LoadSoundFast(0, g_song) != 0)
                state.SkipWithError("load failed");
        }
        // Playing a while (the buffers full) does not grow it.
        for (auto& cart : carts)
            cart->PlaySound(0);
        player::NullAudio::advance(3000);
        memoryCounters(state, before);
    }
}
BENCHMARK(BM_Memory24CartsLoaded)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FireLatencyJack(benchmark::State& state)
{
    const int device = jackDevice();
    if (device < 0) {
        state.SkipWithError("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        for (auto _ : state) {
        }
        return;
    }
    Amp3dj control;
    control.InitDJSystem(1, 0, device, device, device, device);
    control.LoadSoundFast(0, g_song);
    pumpEvents(200);
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {
            control.StopSound(0);
            // A start at any moment of the device period.
            pumpEvents(5 + (i * 7) % 11);
            player::armSoundDetector(static_cast<int16_t>(device));
            const int64_t asked = monotonicNs();
            control.PlaySound(0);
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (player::deviceStats(static_cast<int16_t>(device)).firstSoundNs < 0 &&
                   std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            const int64_t heard = player::deviceStats(static_cast<int16_t>(device)).firstSoundNs;
            if (heard >= 0)
                latencies.push_back(static_cast<double>(heard - asked) / 1e6);
        }
    }
    control.CloseSound(0);
    if (latencies.empty()) {
        state.SkipWithError("no sound reached the device");
        return;
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["max_ms"] = percentile(latencies, 1.0);
    state.counters["period_ms"] = 256.0 / 48.0;
    state.counters["fires"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_FireLatencyJack)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Mix24CartsJack(benchmark::State& state)
{
    const int device = jackDevice();
    if (device < 0) {
        state.SkipWithError("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        for (auto _ : state) {
        }
        return;
    }
    const double rssBefore = residentMb();
    std::vector<std::unique_ptr<Amp3dj>> carts;
    for (int i = 0; i < 24; ++i) {
        carts.push_back(std::make_unique<Amp3dj>());
        // Two players per cart, as the engine sets them up; player 0 plays.
        carts.back()->InitDJSystem(2, 0, device, device, device, device);
        carts.back()->LoadSoundFast(0, g_song);
        carts.back()->StreamVolumeSet(0, 4, 0);
    }
    for (auto& cart : carts)
        cart->PlaySound(0);
    pumpEvents(1000);
    for (auto _ : state) {
        const player::DeviceStats start = player::deviceStats(static_cast<int16_t>(device));
        const uint64_t decodeStart = player::decoderCpuNs();
        pumpEvents(10000);
        const player::DeviceStats end = player::deviceStats(static_cast<int16_t>(device));
        const double audioSeconds = static_cast<double>(end.framesMixed - start.framesMixed) / 48000.0;
        const double mixSeconds = static_cast<double>(end.callbackCpuNs - start.callbackCpuNs) / 1e9;
        const double decodeSeconds = static_cast<double>(player::decoderCpuNs() - decodeStart) / 1e9;
        state.counters["audio_s"] = audioSeconds;
        state.counters["callback_cpu_pct"] = 100.0 * mixSeconds / audioSeconds;
        state.counters["decoder_cpu_pct"] = 100.0 * decodeSeconds / audioSeconds;
        state.counters["underruns"] = static_cast<double>(end.underruns - start.underruns);
        memoryCounters(state, rssBefore);
    }
    carts.clear();
}
BENCHMARK(BM_Mix24CartsJack)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    g_song = dir.filePath(QStringLiteral("song5min.mp3"));
    if (!makeSong(g_song)) {
        std::fprintf(stderr, "ffmpeg could not make the test song\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    player::useBackend(player::Backend::Null);
    return 0;
}
