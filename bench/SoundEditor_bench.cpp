// The sound editor's costs (offscreen, null audio):
// - BM_LoadAndDraw: a 5-minute stereo 44.1 kHz 192 kb/s MP3, from LoadSound to a 1167 x 508
//   view painted with the whole analysed sound; prints load_draw_ms=<median>.
// - BM_Repaint60Min: a 60-minute stereo sound (file mode): one repaint of the 1167 x 508 view
//   showing it whole, and one draw of the 10-second strip; prints repaint_view_ms and
//   repaint_strip_ms (medians).
// - BM_Memory5Min: the 5-minute sound's memory in each storage mode.
// - BM_OpenCycle: the editor opened on a cart holding the 5-minute MP3, from the number button's
//   opening (Frm_Main::Btn_No_Cart_Load_Editor) to the end of the analysis that follows the load
//   (the reload timer's 100 ms included); prints open_cycle_ms=<median>.
// The media are made with the ffmpeg program at start (the 60-minute one when its bench runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "BancCommun.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/soundeditor/ActiveSoundEditor.h"

namespace {

QTemporaryDir* g_dir = nullptr;

bool makeSound(const QString& path, int seconds, const QStringList& codec)
{
    QProcess ffmpeg;
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{
            "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=%1").arg(seconds),
            "-ac", "2"} +
            codec + QStringList{path});
    return ffmpeg.waitForFinished(1800000) && ffmpeg.exitCode() == 0;
}

QString fiveMinutes()
{
    static const QString path = [] {
        const QString p = g_dir->filePath("cinq.mp3");
        return makeSound(p, 300, {"-c:a", "libmp3lame", "-b:a", "192k"}) ? p : QString();
    }();
    return path;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Waits on the event loop until flag is set, sleeping between events as the program's loop
// does (a spinning wait would take a core from the decoding).
void waitFor(const bool& flag)
{
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool loadWhole(ActiveSoundEditor& e, const QString& path)
{
    bool loaded = false;
    int32_t result = 0;
    auto c1 = QObject::connect(&e, &ActiveSoundEditor::SoundLoadingDone, [&](int32_t r) {
        result = r;
        loaded = true;
    });
    if (e.LoadSound(path) != 0)
        return false;
    waitFor(loaded);
    QObject::disconnect(c1);
    if (result != 1)
        return false;
    bool analysed = false;
    auto c2 = QObject::connect(&e, &ActiveSoundEditor::WaveAnalysisDone,
                               [&](int32_t, int32_t, int32_t, int32_t) { analysed = true; });
    e.WaveformAnalyzer.AnalyzeFullSound();
    waitFor(analysed);
    QObject::disconnect(c2);
    return true;
}

double statusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix(key);
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}

void BM_LoadAndDraw(benchmark::State& state)
{
    const QString path = fiveMinutes();
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the sound");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        QWidget window;
        window.resize(1180, 520);
        ActiveSoundEditor e;
        e.WaveformAnalyzer.Create(&window, 0, 0, 1167, 508);
        window.show();
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        if (!loadWhole(e, path)) {
            state.SkipWithError("the sound did not load");
            return;
        }
        const QPixmap painted = e.WaveformAnalyzer.view()->grab();
        const double t = ms(start);
        benchmark::DoNotOptimize(painted.cacheKey());
        state.SetIterationTime(t / 1000.0);
        times.push_back(t);
    }
    std::printf("load_draw_ms=%.1f\n", median(times));
    state.counters["load_draw_ms"] = median(times);
}
BENCHMARK(BM_LoadAndDraw)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Repaint60Min(benchmark::State& state)
{
    const QString path = g_dir->filePath("soixante.wav");
    if (!QFile::exists(path) && !makeSound(path, 3600, {"-c:a", "pcm_s16le"})) {
        state.SkipWithError("ffmpeg could not make the sound");
        return;
    }
    QWidget window;
    window.resize(1180, 520);
    ActiveSoundEditor e;
    e.SetStoreMode(1);
    e.WaveformAnalyzer.Create(&window, 0, 0, 1167, 508);
    window.show();
    if (!loadWhole(e, path)) {
        state.SkipWithError("the sound did not load");
        return;
    }
    QWidget* view = e.WaveformAnalyzer.view();
    QImage image(view->size(), QImage::Format_RGB32);
    QImage strip(1167, 60, QImage::Format_RGB32);
    std::vector<double> viewTimes;
    std::vector<double> stripTimes;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        view->render(&image);
        viewTimes.push_back(ms(start));
        start = std::chrono::steady_clock::now();
        QPainter p(&strip);
        int32_t begin = 1800000 - 5000;
        int32_t end = 1800000 + 5000;
        e.WaveformAnalyzer.BitmapViewDrawToHdc(p, 0, 0, 1167, 60, 3, 1, 1, begin, end);
        p.end();
        stripTimes.push_back(ms(start));
        state.SetIterationTime((viewTimes.back() + stripTimes.back()) / 1000.0);
    }
    std::printf("repaint_view_ms=%.2f repaint_strip_ms=%.2f\n", median(viewTimes), median(stripTimes));
    state.counters["repaint_view_ms"] = median(viewTimes);
    state.counters["repaint_strip_ms"] = median(stripTimes);
}
BENCHMARK(BM_Repaint60Min)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Memory5Min(benchmark::State& state)
{
    const QString path = fiveMinutes();
    for (auto _ : state) {
        for (int mode : {0, 1}) {
            const double before = statusMb("RssAnon:");
            ActiveSoundEditor e;
            e.SetStoreMode(mode);
            if (!loadWhole(e, path)) {
                state.SkipWithError("the sound did not load");
                return;
            }
            const double after = statusMb("RssAnon:");
            std::printf("store_mode=%d rss_anon_mb=%.1f memory_buffer_mb=%.1f temp_file_mb=%.1f\n", mode,
                        after - before, e.GetMemoryBufferSize() / 1048576.0, e.GetTempFileSize() / 1048576.0);
            state.counters[mode == 0 ? "memory_mode_rss_mb" : "file_mode_rss_mb"] = after - before;
        }
    }
}
BENCHMARK(BM_Memory5Min)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenCycle(benchmark::State& state)
{
    const QString path = fiveMinutes();
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the sound");
        return;
    }
    TypeCartouche& a1 = Cartouches[0];
    a1.File.Sound = path;
    a1.ArtistLib = QStringLiteral("Artiste");
    a1.SongLib = QStringLiteral("Cinq minutes");
    a1.SoundDuration = 300000;
    a1.FadeOutPosition = 290000;
    a1.FadeOutDuration = 5000;
    std::vector<double> times;
    for (auto _ : state) {
        Frm_Main_Editor* e = Frm_Main_Editor::existe() ? Frm_Main_Editor::instance() : nullptr;
        const int avant = e != nullptr ? e->PvIAnalysesTerminees : 0;
        const auto start = std::chrono::steady_clock::now();
        Frm_Main::instance()->Btn_No_Cart_Load_Editor(0);
        e = Frm_Main_Editor::instance();
        if (e == nullptr) {
            state.SkipWithError("the editor did not open");
            return;
        }
        while (e->PvIAnalysesTerminees == avant || PbBEditeurAnalyseEnCours)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double t = ms(start);
        state.SetIterationTime(t / 1000.0);
        times.push_back(t);
        // Lets the reload tick end before the next opening.
        while (e->TimerReload->isActive() || PbBEditeurChargementEnCours)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("open_cycle_ms=%.1f\n", median(times));
    state.counters["open_cycle_ms"] = median(times);
    Frm_Main_Editor::Decharger();
}
BENCHMARK(BM_OpenCycle)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, true);
    QTemporaryDir dir;
    g_dir = &dir;
    BancCommun::Application::executer(argc, argv);
    g_dir = nullptr;
    return 0;
}
