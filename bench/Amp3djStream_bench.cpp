// The start of a web stream on a running JACK server: from the stream's opening to the first
// non-silent sample written into the device buffer, against a local ICY MP3 server that sends a
// 2-second burst and then the sound's own rate (as live servers do), 20 starts.
//
// Start a server by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/Amp3djStream_bench
// Without a server the bench is skipped.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "platform/player/Amp3djStream.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/ServeurRadio.h"

namespace {

QString g_mp3;

int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void BM_StreamStartJack(benchmark::State& state)
{
    const int device = BancCommun::jackDevice();
    if (device < 0) {
        state.SkipWithError("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        for (auto _ : state) {
        }
        return;
    }
    player_test::ServeurRadio serveur(g_mp3);
    serveur.setMeta("StreamTitle='Artiste - Titre';");
    Amp3djStream control;
    control.InitDJSystem(1, 0, device, 0, 0, 0);
    QObject::connect(&control, &Amp3djStream::StreamLoaded, [&](int16_t, int32_t r) {
        if (r == 1)
            control.PlaySound(0);
    });
    // A first start opens the device (its sound detector exists from then on); it is not counted.
    control.OpenURL(0, serveur.url(QStringLiteral("/direct")));
    const auto ouvert = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (control.GetPlayerStatus(0) != Amp3djStream::Playing && std::chrono::steady_clock::now() < ouvert) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<double> starts;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            control.StopSound(0);
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            player::armSoundDetector(static_cast<int16_t>(device));
            const int64_t asked = monotonicNs();
            control.OpenURL(0, serveur.url(QStringLiteral("/direct")));
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (player::deviceStats(static_cast<int16_t>(device)).firstSoundNs < 0 &&
                   std::chrono::steady_clock::now() < limit) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const int64_t heard = player::deviceStats(static_cast<int16_t>(device)).firstSoundNs;
            if (heard >= 0)
                starts.push_back(static_cast<double>(heard - asked) / 1e6);
            else
                std::fprintf(stderr, "start %d: no sound within 5 s (status %d)\n", i, control.GetPlayerStatus(0));
        }
    }
    control.StopSound(0);
    if (starts.empty()) {
        state.SkipWithError("no sound reached the device");
        return;
    }
    state.counters["median_ms"] = BancCommun::percentile(starts, 0.5);
    state.counters["max_ms"] = BancCommun::percentile(starts, 1.0);
    state.counters["starts"] = static_cast<double>(starts.size());
}
BENCHMARK(BM_StreamStartJack)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_mp3 = dir.filePath(QStringLiteral("radio.mp3"));
    if (!player_test::makeRadioMp3(g_mp3, 30)) {
        std::fprintf(stderr, "ffmpeg could not make the stream's sound\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    player::useBackend(player::Backend::Null);
    return 0;
}
