// The cost of applying a plug-in to a long sound in the sound-editor layer (memory storage, null
// audio): a stereo 48 kHz sound of <minutes> (pink noise), the whole range, from the request to the
// edit's done event.
// - BM_EnProcessus/<minutes>: the same gain as the plug-in below (level 1) run in this process, as
//   an internal DSP callback: the in-process time an application of a plug-in is held to.
// - BM_PlugIn/<minutes>: the tests' LV2 stereo gain ("urn:kx7:test:stereo-gain", level 1), run in
//   its render process (tests/lv2 of the build folder on LV2_PATH).
// - BM_PlugIn/0: the same on one second of sound: what loading the plug-in's world and starting
//   its render process cost, whatever the sound's length.
// Each prints apply_ms, sound_mb (the sound's samples), peak_mb (this process's peak resident
// memory during the application, VmHWM reset once the sound is loaded; the program holds the sound
// once, at most 1.2 times sound_mb) and child_peak_mb (the
// largest VmHWM of a process below this one during the application, the render process for a plug-in,
// read every 10 ms once it runs as one: the rusage of children would count this process's own
// memory, which a child shares until it starts its program). The peak is the process's: run one benchmark per
// invocation (--benchmark_filter), e.g.
//   ApplicationPlugIn_bench --benchmark_filter='BM_PlugIn/60/'
// The sound is made with the ffmpeg program in a temporary folder (KX7_BENCH_DIR to choose it).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "platform/soundeditor/ActiveSoundEditor.h"

namespace {

QTemporaryDir* g_dir = nullptr;

// A stereo 48 kHz 16-bit WAV of pink noise; empty when ffmpeg failed.
QString son(int secondes)
{
    const QString chemin = g_dir->filePath(QStringLiteral("bruit_%1.wav").arg(secondes));
    if (QFile::exists(chemin))
        return chemin;
    const int code = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=%1").arg(secondes),
         "-ac", "2", "-c:a", "pcm_s16le", chemin});
    return code == 0 ? chemin : QString();
}

// A value of the status of a process in MB ("VmHWM", "VmRSS"), 0 when it cannot be read.
double statusMb(const char* cle, const std::string& processus = "self")
{
    std::ifstream f("/proc/" + processus + "/status");
    std::string ligne;
    const std::string debut = std::string(cle) + ':';
    while (std::getline(f, ligne))
        if (ligne.rfind(debut, 0) == 0)
            return std::stod(ligne.substr(debut.size())) / 1024.0;
    return 0.0;
}

// Whether the child runs as a render or trial process: until then it shares this process's memory.
bool programmeEnfant(const QByteArray& pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid)));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray environnement = f.readAll();
    return environnement.contains("KX7_RENDU_LV2=") || environnement.contains("KX7_ESSAIS_LV2=");
}

// The largest VmHWM of the processes below this one (the render process runs below the guard the
// program starts), read every 10 ms until stop turns true.
class PicEnfants {
public:
    PicEnfants()
        : thread_([this] {
              while (!stop_) {
                  QList<QByteArray> parents{"self"};
                  while (!parents.isEmpty()) {
                      const QByteArray parent = parents.takeFirst();
                      for (const QFileInfo& tache :
                           QDir(QStringLiteral("/proc/%1/task").arg(QString::fromLatin1(parent)))
                               .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                          QFile f(tache.filePath() + QStringLiteral("/children"));
                          if (f.open(QIODevice::ReadOnly))
                              for (const QByteArray& pid : f.readAll().split(' '))
                                  if (pid.trimmed().toLongLong() > 0 && programmeEnfant(pid.trimmed())) {
                                      parents << pid.trimmed();
                                      pic_ = std::max(pic_.load(),
                                                      statusMb("VmHWM", pid.trimmed().toStdString()));
                                  }
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    double arreter()
    {
        stop_ = true;
        thread_.join();
        return pic_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> pic_{0.0};
    std::thread thread_;
};

// The peak of resident memory starts again from the current one.
void remettrePic()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the edit request and the event loop to its done event; its result, -1 when refused.
int editer(ActiveSoundEditor& e, const std::function<int32_t()>& demande)
{
    int resultat = -1;
    bool fini = false;
    const auto lien = QObject::connect(&e, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t r) {
        resultat = r;
        fini = true;
    });
    if (demande() != 0)
        fini = true;
    while (!fini)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(lien);
    return resultat;
}

bool charger(ActiveSoundEditor& e, const QString& chemin)
{
    bool fini = false;
    int resultat = 0;
    const auto lien = QObject::connect(&e, &ActiveSoundEditor::SoundLoadingDone, [&](int32_t r) {
        resultat = r;
        fini = true;
    });
    if (e.LoadSound(chemin) != 0)
        return false;
    while (!fini)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(lien);
    return resultat == 1;
}

// One application measured: the sound of the range's minutes (one second for 0) loaded, then
// applique over it.
void mesurer(benchmark::State& state,
             const std::function<int32_t(ActiveSoundEditor&)>& preparer,
             const std::function<int32_t(ActiveSoundEditor&, int32_t)>& applique)
{
    const int minutes = static_cast<int>(state.range(0));
    const QString chemin = son(minutes > 0 ? minutes * 60 : 1);
    if (chemin.isEmpty()) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    for (auto _ : state) {
        ActiveSoundEditor e;
        if (!charger(e, chemin)) {
            state.SkipWithError("the sound did not load");
            return;
        }
        const int32_t id = preparer(e);
        if (id <= 0) {
            state.SkipWithError("the effect did not load");
            return;
        }
        remettrePic();
        const double avant = statusMb("VmRSS");
        PicEnfants picEnfants;
        const auto debut = std::chrono::steady_clock::now();
        const int r = editer(e, [&] { return applique(e, id); });
        const double enfants = picEnfants.arreter();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
        state.SetIterationTime(ms / 1000.0);
        if (r != 1) {
            state.SkipWithError("the application failed");
            return;
        }
        const double sonMb = e.GetChannelCount() * 48000.0 * (minutes > 0 ? minutes * 60 : 1) * 4 / 1048576.0;
        state.counters["apply_ms"] = ms;
        state.counters["sound_mb"] = sonMb;
        state.counters["rss_before_mb"] = avant;
        state.counters["peak_mb"] = statusMb("VmHWM");
        state.counters["child_peak_mb"] = enfants;
        std::printf(
            "minutes=%d apply_ms=%.0f sound_mb=%.0f rss_before_mb=%.0f peak_mb=%.0f child_peak_mb=%.0f\n",
            minutes, ms, sonMb, avant, statusMb("VmHWM"), enfants);
    }
}

void BM_EnProcessus(benchmark::State& state)
{
    mesurer(
        state,
        [](ActiveSoundEditor& e) {
            const int32_t h = e.Effects.CustomDspInternalCreate();
            e.Effects.CustomDspInternalSetCallback(h, [](float* buffer, int32_t bytes, int32_t) {
                const int32_t n = bytes / static_cast<int32_t>(sizeof(float));
                for (int32_t i = 0; i < n; ++i)
                    buffer[i] *= 1.0f;
            });
            return h;
        },
        [](ActiveSoundEditor& e, int32_t h) { return e.Effects.CustomDspApply(0, -1, h, 0); });
}
BENCHMARK(BM_EnProcessus)->Arg(60)->Arg(180)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PlugIn(benchmark::State& state)
{
    mesurer(
        state,
        [](ActiveSoundEditor& e) { return e.Effects.VstLoad(QStringLiteral("urn:kx7:test:stereo-gain")); },
        [](ActiveSoundEditor& e, int32_t id) { return e.Effects.VstApply(0, -1, id); });
}
BENCHMARK(BM_PlugIn)->Arg(0)->Arg(60)->Arg(180)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The tests' own plug-ins, beside the benches in the build folder.
    const QString lv2 =
        QDir(QString::fromLocal8Bit(argv[0])).absoluteFilePath(QStringLiteral("../../tests/lv2"));
    ::setenv("LV2_PATH", QDir::cleanPath(lv2).toLocal8Bit().constData(), 1);
    const QByteArray dossier = qgetenv("KX7_BENCH_DIR");
    BancCommun::Application application(argc, argv, true);
    QTemporaryDir dir(dossier.isEmpty()
                          ? QDir::tempPath() + QStringLiteral("/kx7-bench-XXXXXX")
                          : QString::fromLocal8Bit(dossier) + QStringLiteral("/kx7-bench-XXXXXX"));
    g_dir = &dir;
    // A cache of plug-in trials of the bench's own.
    ::setenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit().constData(), 1);
    BancCommun::Application::executer(argc, argv);
    g_dir = nullptr;
    return 0;
}
