// The sound editor's costs (offscreen, null audio):
// - BM_LoadAndDraw/<minutes>/<mode>: a 5- or 60-minute stereo 44.1 kHz 192 kb/s MP3 in memory
//   (mode 0) or file (mode 1) storage, from LoadSound to a 1167 x 508 view painted with the whole
//   analysed sound; prints load_draw_ms=<median> minutes=<m> store_mode=<mode>.
// - BM_Repaint60Min: a 60-minute stereo sound (file mode): one repaint of the 1167 x 508 view
//   showing it whole, and one draw of the 10-second strip; prints repaint_view_ms and
//   repaint_strip_ms (medians).
// - BM_Memory5Min: the 5-minute sound's memory in each storage mode.
// - BM_OpenCycle: the editor opened on a cart holding the 5-minute MP3, from the number button's
//   opening (Frm_Main::Btn_No_Cart_Load_Editor) to the end of the analysis that follows the load
//   (the reload timer's 100 ms included); prints open_cycle_ms=<median>.
// The edits and the export, on the layer with memory storage, over 5 minutes of a 440 Hz sine at
// -12 dBFS on both channels (stereo, 44.1 kHz):
// - BM_NormaliseExportMp3: NormalizationSimpleApply on the whole sound, then its export to MP3
//   (44100 Hz stereo), from the request to SoundExportDone; prints normalise_export_mp3_ms.
// - BM_Tempo: TempoApply +10 % on the whole sound to its done event; prints tempo_ms.
// - BM_DeleteUndo: DeleteRange of 10 s in the middle, then Undo, each to its done event; prints
//   delete_undo_ms.
// - BM_ExportFormats: the sound exported in each format row; prints export_<row>_ms.
// With KX7_BENCH_OUT naming a folder, the files are left there: normalise.mp3, tempo.wav,
// wav_<b>.wav, aif_<b>.aiff, au_<b>.au (b = 8, 16, 32, 32f), mp3.mp3, wma.wma, ogg.ogg, aac.aac,
// acm.acm, wav_16_22050_mono.wav.
// The media are made with the ffmpeg program at start (the 60-minute one when its bench runs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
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

using soundeditor::ExportSettingsRecord;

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

QString sixtyMinutes()
{
    static const QString path = [] {
        const QString p = g_dir->filePath("soixante.mp3");
        return makeSound(p, 3600, {"-c:a", "libmp3lame", "-b:a", "192k"}) ? p : QString();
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
    const auto minutes = static_cast<int>(state.range(0));
    const auto mode = static_cast<int32_t>(state.range(1));
    const QString path = minutes == 60 ? sixtyMinutes() : fiveMinutes();
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the sound");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        QWidget window;
        window.resize(1180, 520);
        ActiveSoundEditor e;
        e.SetStoreMode(mode);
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
    std::printf("load_draw_ms=%.1f minutes=%d store_mode=%d\n", median(times), minutes, mode);
    state.counters["load_draw_ms"] = median(times);
}
BENCHMARK(BM_LoadAndDraw)
    ->Args({5, 0})
    ->Args({5, 1})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDraw)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

// --- Edits and export ---------------------------------------------------------------------------

QString sineMinus12()
{
    static const QString path = [] {
        const QString p = g_dir->filePath("sinus.wav");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "aevalsrc=exprs='0.25119*sin(2*PI*440*t)|0.25119*sin(2*PI*440*t)':s=44100:d=300",
                                 "-c:a", "pcm_f32le", p});
        return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0 ? p : QString();
    }();
    return path;
}

// Where the files go: KX7_BENCH_OUT when it names a folder, the bench's temporary folder otherwise.
QString sortie(const QString& name)
{
    const QByteArray out = qgetenv("KX7_BENCH_OUT");
    if (!out.isEmpty() && QDir().mkpath(QString::fromLocal8Bit(out)))
        return QDir(QString::fromLocal8Bit(out)).filePath(name);
    return g_dir->filePath(name);
}

// The 5-minute sine loaded in memory, or nullptr (the bench is then skipped with the reason).
std::unique_ptr<ActiveSoundEditor> sineEditor(benchmark::State& state)
{
    const QString path = sineMinus12();
    auto e = std::make_unique<ActiveSoundEditor>();
    e->SetStoreMode(0);
    if (path.isEmpty() || !loadWhole(*e, path)) {
        state.SkipWithError("the 5-minute sine could not be made or loaded");
        return nullptr;
    }
    return e;
}

// Runs an edit started by start and waits for its done event: its result, or -1 when it did not
// start (the start's code is kept in code).
int32_t editAndWait(ActiveSoundEditor& e, const std::function<int32_t()>& start, int32_t& code)
{
    bool done = false;
    int32_t result = -1;
    auto c = QObject::connect(&e, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t r) {
        result = r;
        done = true;
    });
    code = start();
    if (code == 0)
        waitFor(done);
    QObject::disconnect(c);
    return result;
}

// Exports the whole sound with the settings and waits for SoundExportDone: its result, or the
// refusal's code.
int32_t exportAndWait(ActiveSoundEditor& e,
                      const ExportSettingsRecord& settings,
                      int32_t rate,
                      int32_t channels,
                      const QString& path)
{
    bool done = false;
    int32_t result = 0;
    auto c = QObject::connect(&e, &ActiveSoundEditor::SoundExportDone, [&](int32_t r) {
        result = r;
        done = true;
    });
    e.ExportSettings = settings;
    const int32_t code = e.ExportToFile(rate, channels, 0, 0, -1, path);
    if (code == 0)
        waitFor(done);
    QObject::disconnect(c);
    return code == 0 ? result : code;
}

ExportSettingsRecord mp3Settings()
{
    ExportSettingsRecord s;
    s.Format = 2;
    s.Mp3 = {0, 1};  // 192 kbit/s
    return s;
}

void BM_NormaliseExportMp3(benchmark::State& state)
{
    auto e = sineEditor(state);
    if (!e)
        return;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t code = 0;
        if (editAndWait(*e, [&] { return e->Effects.NormalizationSimpleApply(0, -1); }, code) != 1) {
            state.SkipWithError(("NormalizationSimpleApply failed: " + std::to_string(code)).c_str());
            return;
        }
        if (exportAndWait(*e, mp3Settings(), 44100, 2, sortie("normalise.mp3")) != 0) {
            state.SkipWithError("the mp3 export failed");
            return;
        }
        const double t = ms(start);
        state.SetIterationTime(t / 1000.0);
        times.push_back(t);
        editAndWait(*e, [&] { return e->Undo(); }, code);
    }
    std::printf("normalise_export_mp3_ms=%.1f\n", median(times));
    state.counters["normalise_export_mp3_ms"] = median(times);
}
BENCHMARK(BM_NormaliseExportMp3)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Tempo(benchmark::State& state)
{
    auto e = sineEditor(state);
    if (!e)
        return;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t code = 0;
        if (editAndWait(*e, [&] { return e->Effects.TempoApply(0, -1, 10.0f); }, code) != 1) {
            state.SkipWithError(("TempoApply failed: " + std::to_string(code)).c_str());
            return;
        }
        const double t = ms(start);
        state.SetIterationTime(t / 1000.0);
        times.push_back(t);
        state.PauseTiming();
        ExportSettingsRecord wav16;
        exportAndWait(*e, wav16, 44100, 2, sortie("tempo.wav"));
        editAndWait(*e, [&] { return e->Undo(); }, code);
        state.ResumeTiming();
    }
    std::printf("tempo_ms=%.1f\n", median(times));
    state.counters["tempo_ms"] = median(times);
}
BENCHMARK(BM_Tempo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeleteUndo(benchmark::State& state)
{
    auto e = sineEditor(state);
    if (!e)
        return;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t code = 0;
        if (editAndWait(*e, [&] { return e->DeleteRange(145000, 155000); }, code) != 1 ||
            editAndWait(*e, [&] { return e->Undo(); }, code) != 1) {
            state.SkipWithError(("DeleteRange or Undo failed: " + std::to_string(code)).c_str());
            return;
        }
        const double t = ms(start);
        state.SetIterationTime(t / 1000.0);
        times.push_back(t);
    }
    std::printf("delete_undo_ms=%.1f\n", median(times));
    state.counters["delete_undo_ms"] = median(times);
}
BENCHMARK(BM_DeleteUndo)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportFormats(benchmark::State& state)
{
    auto e = sineEditor(state);
    if (!e)
        return;
    struct Row {
        const char* file;
        std::function<void(ExportSettingsRecord&)> set;
        int32_t rate;
        int32_t channels;
    };
    auto pcm = [](int32_t format, int32_t code) {
        return [format, code](ExportSettingsRecord& s) {
            s.Format = format;
            (format == 1 ? s.Wav : format == 8 ? s.Aiff : s.Au).SampleFormat = code;
        };
    };
    const Row rows[] = {
        {"wav_8.wav", pcm(1, 0), 44100, 2},
        {"wav_16.wav", pcm(1, 1), 44100, 2},
        {"wav_32.wav", pcm(1, 3), 44100, 2},
        {"wav_32f.wav", pcm(1, 4), 44100, 2},
        {"aif_8.aiff", pcm(8, 0), 44100, 2},
        {"aif_16.aiff", pcm(8, 2), 44100, 2},
        {"aif_32.aiff", pcm(8, 4), 44100, 2},
        {"aif_32f.aiff", pcm(8, 5), 44100, 2},
        {"au_8.au", pcm(9, 0), 44100, 2},
        {"au_16.au", pcm(9, 1), 44100, 2},
        {"au_32.au", pcm(9, 3), 44100, 2},
        {"au_32f.au", pcm(9, 4), 44100, 2},
        {"mp3.mp3", [](ExportSettingsRecord& s) { s = mp3Settings(); }, 44100, 2},
        {"wma.wma", [](ExportSettingsRecord& s) { s.Format = 3, s.Wma = {1, 128000}; }, 44100, 2},
        {"ogg.ogg", [](ExportSettingsRecord& s) { s.Format = 4, s.Ogg = {0, 5}; }, 44100, 2},
        {"aac.aac", [](ExportSettingsRecord& s) { s.Format = 6, s.Aac = {0, 100}; }, 44100, 2},
        {"acm.acm", [](ExportSettingsRecord& s) { s.Format = 7, s.Acm = {0, 0, 0}; }, 0, 0},
        {"wav_16_22050_mono.wav", pcm(1, 1), 22050, 1},
    };
    for (auto _ : state) {
        double total = 0;
        for (const Row& row : rows) {
            ExportSettingsRecord settings;
            row.set(settings);
            const auto start = std::chrono::steady_clock::now();
            if (exportAndWait(*e, settings, row.rate, row.channels, sortie(QString::fromLatin1(row.file))) != 0) {
                state.SkipWithError((std::string("the export failed: ") + row.file).c_str());
                return;
            }
            const double t = ms(start);
            total += t;
            const std::string name = std::string(row.file).substr(0, std::string(row.file).find('.'));
            std::printf("export_%s_ms=%.1f\n", name.c_str(), t);
            state.counters["export_" + name + "_ms"] = t;
        }
        state.SetIterationTime(total / 1000.0);
    }
}
BENCHMARK(BM_ExportFormats)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
