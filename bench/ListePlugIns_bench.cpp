// What opening the list of installed plug-ins costs the thread that opens it, with the LV2
// plug-ins installed on the machine (no LV2_PATH):
// - BM_FirstListing: the run's first plugins::Listing, as the editor's list window makes it:
//   the time its making holds the calling thread, the longest time a 5 ms timer of that thread
//   waits between two ticks until the list is done, and the time to the list; prints
//   listing_hold_ms, longest_gap_ms, list_ms and plugins.
// - BM_LaterListing: later listings of the same run (medians of the same figures).
// The trials are kept in KX7_BENCH_CACHE (a folder of the temporary folder when unset). With
// KX7_BENCH_COLD=1 the kept trials are removed and the plug-ins' files dropped from the system's
// page cache first: run it once so, then once without, for the cold and the warm figures.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "platform/soundeditor/PluginHost.h"

namespace {

struct Figures {
    double holdMs = 0;
    double longestGapMs = 0;
    double listMs = 0;
    size_t plugins = 0;
};

// One listing made on this thread, its event loop run until the list is done.
Figures oneListing()
{
    Figures f;
    QObject context;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        f.longestGapMs = std::max<double>(f.longestGapMs, static_cast<double>(now - last));
        last = now;
    });
    clock.start();
    tick.start();
    const auto listing = std::make_unique<soundeditor::plugins::Listing>(
        &context, nullptr, [&](std::vector<std::pair<QString, QString>> list) {
            f.plugins = list.size();
            f.listMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        });
    f.holdMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    f.longestGapMs = std::max(f.longestGapMs, f.holdMs);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    return f;
}

void report(benchmark::State& state, const char* what, const Figures& f)
{
    state.counters["listing_hold_ms"] = f.holdMs;
    state.counters["longest_gap_ms"] = f.longestGapMs;
    state.counters["list_ms"] = f.listMs;
    state.counters["plugins"] = static_cast<double>(f.plugins);
    std::printf("%s listing_hold_ms=%.1f longest_gap_ms=%.1f list_ms=%.1f plugins=%zu\n", what, f.holdMs,
                f.longestGapMs, f.listMs, f.plugins);
}

void BM_FirstListing(benchmark::State& state)
{
    Figures f;
    for (auto _ : state) {
        f = oneListing();
        state.SetIterationTime(f.holdMs / 1000.0);
    }
    report(state, "first", f);
}
BENCHMARK(BM_FirstListing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LaterListing(benchmark::State& state)
{
    std::vector<Figures> all;
    for (auto _ : state) {
        all.push_back(oneListing());
        state.SetIterationTime(all.back().holdMs / 1000.0);
    }
    const auto median = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : all)
            v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    Figures m;
    m.holdMs = median(&Figures::holdMs);
    m.longestGapMs = median(&Figures::longestGapMs);
    m.listMs = median(&Figures::listMs);
    m.plugins = all.back().plugins;
    report(state, "later", m);
}
BENCHMARK(BM_LaterListing)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Drops every file under the LV2 folders from the page cache.
void dropLv2Files()
{
    for (const char* folder : {"/usr/lib/lv2", "/usr/lib/x86_64-linux-gnu/lv2", "/usr/local/lib/lv2"}) {
        QDirIterator it(QString::fromLatin1(folder), QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::unsetenv("LV2_PATH");
    const char* given = std::getenv("KX7_BENCH_CACHE");
    const QString cache = given != nullptr ? QString::fromLocal8Bit(given)
                                           : QDir::temp().filePath(QStringLiteral("kx7-bench-plugins-cache"));
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(cache).constData(), 1);
    const char* cold = std::getenv("KX7_BENCH_COLD");
    if (cold != nullptr && std::string(cold) == "1") {
        QDir(cache).removeRecursively();
        dropLv2Files();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
