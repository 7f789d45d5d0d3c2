// Fire latency through the network: the datagram "<Do:Play><Cart:A1>" sent to UDP input line 0 by
// a peer socket, to the first non-silent sample the engine writes for the JACK device, through the
// real socket, the tag-message parser, the cart wall's play handler and the engine. The cart wall
// runs as in the program (options window, player host, bank 1 holding A1); column A plays on the
// JACK server's "system" device.
//
// It needs a JACK server; start one by hand and name it:
//   jackd --no-realtime -n kx7bench -d dummy -r 48000 -p 256 &
//   JACK_DEFAULT_SERVER=kx7bench build/bench/Reseau_fire_bench
// Without a server it is skipped. The sound is made with the ffmpeg program at start.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "BancCommun.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "engine/FrmDirectX.h"
#include "platform/player/AudioOutput.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

using BancCommun::jackDevice;
using BancCommun::percentile;

namespace {

QTemporaryDir* g_dir = nullptr;
int g_device = -1;
quint16 g_port = 0;
QString g_erreur;
const int kNbDeparts = qEnvironmentVariableIntValue("KX7_BENCH_DEPARTS") > 0
                           ? qEnvironmentVariableIntValue("KX7_BENCH_DEPARTS")
                           : 300;

template <class F>
bool attendre(int ms, F&& condition)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limite)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

QString statut()
{
    return FrmDirectX::instance()->LabelCartStatus[0]->Caption();
}

bool preparer()
{
    g_device = jackDevice();
    if (g_device < 0) {
        g_erreur = QStringLiteral("no JACK server (start jackd and set JACK_DEFAULT_SERVER)");
        return false;
    }
    g_dir = new QTemporaryDir();
    QUdpSocket libre;
    libre.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    g_port = libre.localPort();
    libre.close();
    return BancCommun::chargerA1SurJack(
        g_dir->path() + QStringLiteral("/"), g_device,
        {QStringLiteral("[UDP_IN]"), QStringLiteral("IP_0=127.0.0.2"),
         QStringLiteral("Port_0=%1").arg(g_port), QStringLiteral("Actif_0=1")},
        g_erreur);
}

void BM_FireLatencyUdpJack(benchmark::State& state)
{
    if (!g_erreur.isEmpty()) {
        state.SkipWithError(g_erreur.toUtf8().constData());
        for (auto _ : state) {
        }
        return;
    }
    QUdpSocket regie;
    regie.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
    Frm_Main* mur = Frm_Main::instance();
    std::vector<double> latences;
    for (auto _ : state) {
        for (int i = 0; i < kNbDeparts; ++i) {
            if (statut() == QStringLiteral("3")) {
                mur->Btn_Stop_Click(0, QStringLiteral("Bench"));
                attendre(2000, [] { return statut() == QStringLiteral("1"); });
            }
            // A start at any moment of the device period; each order its own text (no repeat rule).
            attendre(5 + (i * 7) % 11, [] { return false; });
            player::armSoundDetector(static_cast<int16_t>(g_device));
            const QByteArray ordre = "<Do:Play><Cart:A1><N:" + QByteArray::number(i) + ">";
            const int64_t envoye = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
            regie.writeDatagram(ordre, QHostAddress(QStringLiteral("127.0.0.2")), g_port);
            attendre(1000,
                     [] { return player::deviceStats(static_cast<int16_t>(g_device)).firstSoundNs >= 0; });
            const int64_t entendu = player::deviceStats(static_cast<int16_t>(g_device)).firstSoundNs;
            if (entendu >= 0)
                latences.push_back(static_cast<double>(entendu - envoye) / 1e6);
            if (qEnvironmentVariableIsSet("KX7_BENCH_DEBUG"))
                fprintf(stderr, "depart %d: statut %s entendu %lld\n", i, qPrintable(statut()),
                        static_cast<long long>(entendu));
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
BENCHMARK(BM_FireLatencyUdpJack)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, false);
    preparer();
    BancCommun::Application::executer(argc, argv);
    delete g_dir;
    return 0;
}
