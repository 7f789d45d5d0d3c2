// Fire latency from the studio's devices: a Launchpad Mini's Play pad (the JACK cycle that carries
// the note-on) and a RAMI console's key (the TCP write), to the first non-silent sample the engine
// writes for the JACK device, through the real MIDI input, the console's socket and parser, the
// cart wall's play handler and the engine. The Launchpad is a JACK MIDI client of that name made
// here, the console a TCP server on 127.0.0.2; A1 of bank 1 plays on the JACK server's "system".
//
// It needs a JACK server; start one by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/Peripheriques_fire_bench
// Without a server it is skipped. The sound is made with the ffmpeg program at start.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "../tests/devices/ClientMidi.h"
#include "../tests/devices/ConsoleFactice.h"
#include "BancCommun.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "settings/FrmSetup.h"

using BancCommun::jackDevice;
using BancCommun::percentile;

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<ClientMidi> g_launchpad;
std::unique_ptr<ConsoleFactice> g_console;
int g_device = -1;
QString g_erreur;
const int kNbDeparts = qEnvironmentVariableIntValue("KX7_BENCH_DEPARTS") > 0
                           ? qEnvironmentVariableIntValue("KX7_BENCH_DEPARTS")
                           : 100;

QString statut()
{
    return FrmDirectX::instance()->LabelCartStatus[0]->Caption();
}

int64_t maintenantNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool preparer()
{
    g_device = jackDevice();
    if (g_device < 0) {
        g_erreur = QStringLiteral("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        return false;
    }
    g_launchpad = std::make_unique<ClientMidi>("Launchpad Mini");
    g_console = std::make_unique<ConsoleFactice>();
    if (!g_launchpad->ouvert() || !g_console->ecoute()) {
        g_erreur = QStringLiteral("no Launchpad client or no console");
        return false;
    }
    g_dir = std::make_unique<QTemporaryDir>();
    if (!BancCommun::chargerA1SurJack(
            g_dir->path() + QStringLiteral("/"), g_device,
            {QStringLiteral("[MIDI_In]"), QStringLiteral("ProductLib=Launchpad Mini"),
             QStringLiteral("[MIDI_Out]"), QStringLiteral("ProductLib=Launchpad Mini")},
            g_erreur))
        return false;
    FrmSetup* setup = FrmSetup::instance();
    setup->CheckMIDI[0]->setValue(1);
    setup->CheckRAMICART[0]->setValue(1);
    setup->TexteRAMICartII[0]->setText(QStringLiteral("127.0.0.2"));
    setup->TexteRAMICartII[1]->setText(QString::number(g_console->port()));
    setup->CommandRAMICartII_Click(0);
    if (!PbBMIDIConnecte || !g_console->attendreConnexion() ||
        !attendreQue([] { return ConnexionRAMI; }, 10000)) {
        g_erreur = QStringLiteral("the Launchpad or the console did not connect");
        return false;
    }
    return true;
}

// 100 fires of A1 from stopped: `tirer` gives the device the order and answers the time it left
// (-1 when it did not); each latency runs from there to the first non-silent sample on the device.
void mesurer(benchmark::State& state, const std::function<int64_t()>& tirer)
{
    if (!g_erreur.isEmpty()) {
        state.SkipWithError(g_erreur.toUtf8().constData());
        for (auto _ : state) {
        }
        return;
    }
    Frm_Main* mur = Frm_Main::instance();
    std::vector<double> latences;
    for (auto _ : state) {
        for (int i = 0; i < kNbDeparts; ++i) {
            if (statut() != QStringLiteral("1")) {
                mur->Btn_Stop_Click(0, QStringLiteral("Bench"));
                attendreQue([] { return statut() == QStringLiteral("1"); }, 2000);
            }
            // A start at any moment of the device period.
            laisserPasser(5 + (i * 7) % 11);
            player::armSoundDetector(static_cast<int16_t>(g_device));
            const int64_t envoye = tirer();
            attendreQue([] { return player::deviceStats(static_cast<int16_t>(g_device)).firstSoundNs >= 0; },
                        1000);
            const int64_t entendu = player::deviceStats(static_cast<int16_t>(g_device)).firstSoundNs;
            if (envoye >= 0 && entendu >= 0)
                latences.push_back(static_cast<double>(entendu - envoye) / 1e6);
        }
    }
    if (latences.empty()) {
        state.SkipWithError("no sound reached the device");
        return;
    }
    state.counters["median_ms"] = percentile(latences, 0.5);
    state.counters["p95_ms"] = percentile(latences, 0.95);
    state.counters["max_ms"] = percentile(latences, 1.0);
    state.counters["period_ms"] = 256.0 / 48.0;
    state.counters["fires"] = static_cast<double>(latences.size());
}

void BM_FireLatencyLaunchpadPad(benchmark::State& state)
{
    mesurer(state, [] {
        const int64_t avant = g_launchpad->joueNs();
        g_launchpad->jouer(QByteArray::fromHex("90017f"));  // A1's Play pad
        // The note-on leaves with the next cycle of the Launchpad's client.
        const bool parti = attendreQue([&] { return g_launchpad->joueNs() != avant; }, 1000);
        return parti ? g_launchpad->joueNs() : int64_t{-1};
    });
}
BENCHMARK(BM_FireLatencyLaunchpadPad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FireLatencyConsoleKey(benchmark::State& state)
{
    mesurer(state, [] {
        const int64_t ecrit = maintenantNs();
        g_console->envoyer(octets("81 15 21"));  // A1's key
        return ecrit;
    });
}
BENCHMARK(BM_FireLatencyConsoleKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, false);
    preparer();
    BancCommun::Application::executer(argc, argv);
    g_console.reset();
    g_launchpad.reset();
    g_dir.reset();
    return 0;
}
