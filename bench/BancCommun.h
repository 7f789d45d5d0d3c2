// What the bench programs share: the program's own set-up around the benchmarks, the sounds the
// ffmpeg program makes for them, and the JACK device and percentiles of the latency benches. Each
// bench is its own program: everything here is inline.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "engine/FrmDirectX.h"
#include "platform/player/AudioOutput.h"
#include "settings/VbControls.h"

namespace BancCommun {

// A bench of the program's windows: offscreen, on the null audio backend unless the bench plays
// on a device or KX7_AUDIO says otherwise, under the program's name, and no box waits for an
// answer (one shows its default answer and goes on).
class Application {
public:
    Application(int& argc, char** argv, bool audioNul) : environnement_(audioNul), application_(argc, argv)
    {
        QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
        Vb::SuppressBoxes();
        Frm_Main::InstallerHote();  // as the program does at its start
    }

    // Runs the benchmarks the command line names; the program is quitting after them.
    static void executer(int& argc, char** argv)
    {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        PbBQuitterApplication = true;
    }

private:
    // Set before the application is made, which reads them.
    struct Environnement {
        explicit Environnement(bool audioNul)
        {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
            if (audioNul)
                ::setenv("KX7_AUDIO", "null", 0);
        }
    };

    Environnement environnement_;
    QApplication application_;
};

// A 3-minute stereo MP3 (a 440 Hz tone at 192 kb/s); false when ffmpeg failed.
inline bool faireMp3(const QString& chemin)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                            "sine=frequency=440:sample_rate=44100:duration=180", "-ac", "2",
                                            "-c:a", "libmp3lame", "-b:a", "192k", chemin});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

// Switches to PortAudio and finds the JACK server's own playback device ("system"); -1 without
// a server.
inline int jackDevice()
{
    jack_client_t* probe = jack_client_open("kx7-bench-probe", JackNoStartServer, nullptr);
    if (!probe)
        return -1;
    jack_client_close(probe);
    player::useBackend(player::Backend::PortAudio);
    const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].driverType == 1 && devices[i].description == QLatin1String("system"))
            return static_cast<int>(i);
    return -1;
}

// Cart A1 of bank 1 ready on the JACK device `device` for the latency benches: a 30-second 440 Hz
// tone made in `racine` (ending with "/"), the settings file with column A on that device followed
// by `reglages`, bank 1 loaded. False with `erreur` when the tone or the load failed.
inline bool chargerA1SurJack(const QString& racine, int device, const QStringList& reglages, QString& erreur)
{
    DossierSettings = racine;
    DossierBanques = racine;
    const QString son = racine + QStringLiteral("a1.wav");
    if (QProcess::execute(QStringLiteral("ffmpeg"),
                          {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=30", son}) != 0) {
        erreur = QStringLiteral("ffmpeg failed");
        return false;
    }
    QDir().mkpath(racine + QStringLiteral("KX7_Trelvin"));
    TextFile::writeLines(racine + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini"),
                         QStringList{QStringLiteral("[Start]"), QStringLiteral("Largeur=1"),
                                     QStringLiteral("[Cart_A]"), QStringLiteral("Device=%1").arg(device)} +
                             reglages);
    TextFile::writeLines(FichierBanque::NomFichier(1),
                         {QStringLiteral("00:File.Sound=") + son, QStringLiteral("00:SongLib=A1"),
                          QStringLiteral("00:SoundDuration=30000"), QStringLiteral("00:PlayDuration=30000"),
                          QStringLiteral("00:Fin=1")});
    FrmDirectX::Load();
    NoBanqueCourante = 1;
    bool abandon = false;
    Frm_Main::instance()->GestionDesBanques(0, 1, abandon, 0, -1);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FrmDirectX::instance()->LabelCartStatus[0]->Caption() != QStringLiteral("1")) {
        if (std::chrono::steady_clock::now() > limite) {
            erreur = QStringLiteral("A1 did not load");
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The p-quantile (0..1) of the values, the nearest rank.
inline double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5))];
}

// True when all 24 status labels read "1" (loaded).
inline bool tousAUn(const std::array<StateLabel*, 24>& statuts)
{
    for (StateLabel* statut : statuts)
        if (!statut || statut->Caption() != QStringLiteral("1"))
            return false;
    return true;
}

// The change of bank as the operator asks it, banks 1 and 2 taking turns: each iteration's time
// runs from Frm_Main::MnuBanqueLoad_Click to `charges` holding (at most 30 seconds, or the
// benchmark stops with `echec`).
template <class F>
void mesurerChangementDeBanque(benchmark::State& state, F&& charges, const char* echec)
{
    Frm_Main* mur = Frm_Main::instance();
    for (auto _ : state) {
        const int16_t cible = NoBanqueCourante == 1 ? 2 : 1;
        const auto debut = std::chrono::steady_clock::now();
        mur->MnuBanqueLoad_Click(cible);
        const auto limite = debut + std::chrono::seconds(30);
        while (!charges() && std::chrono::steady_clock::now() < limite)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto fin = std::chrono::steady_clock::now();
        if (!charges() || NoBanqueCourante != cible) {
            state.SkipWithError(echec);
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
    }
}

}  // namespace BancCommun
