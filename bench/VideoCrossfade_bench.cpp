// Two 1080p25 H.264 videos with sound playing together, the crossfade at 50, onto a 1280 x 720
// video screen (offscreen), for KX7_BENCH_SECONDS seconds (60 by default): the pictures dropped,
// the CPU used by the whole process (decoders included) as a share of one core, and the resident
// memory at the start, after 5 s (queues and decoders filled) and at the end. The null audio
// backend's clock follows the wall clock.
#include <sys/resource.h>

#include <cstdlib>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "BancCommun.h"
#include "platform/player/Amp3djVideo.h"
#include "platform/player/VideoMedia.h"
#include "platform/player/VideoWidgets.h"

namespace {

bool video1080(const QString& path, int seconds, const char* source)
{
    return player_test::makeVideoFrom(
        path, QStringLiteral("%1=s=1920x1080:r=25:d=%2").arg(QLatin1String(source)).arg(seconds), seconds,
        true,
        {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
         QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac")},
        600000);
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024 * 1024) : 0;
}

void BM_TwoVideosCrossfaded(benchmark::State& state)
{
    const int seconds = std::getenv("KX7_BENCH_SECONDS") ? std::atoi(std::getenv("KX7_BENCH_SECONDS")) : 60;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mp4"));
    const QString b = dir.filePath(QStringLiteral("b.mp4"));
    if (!video1080(a, seconds + 2, "testsrc2") || !video1080(b, seconds + 2, "smptehdbars")) {
        state.SkipWithError("ffmpeg could not make the videos");
        return;
    }
    for (auto _ : state) {
        player::NullAudio::use({player::NullAudio::Device{}});
        QWidget screen;
        screen.resize(1280, 720);
        screen.show();
        Amp3djVideo video;
        video.InitDJSystem(2, 0, 0, 0, 0, 0);
        const int32_t id = video.VideoMixerCreate(&screen, 0, 0, 1280, 720, 0);
        for (int16_t p = 0; p < 2; ++p) {
            video.VideoPlayerAttachToMixer(p, id);
            video.VideoMixerTransparencySet(id, p, 50);
            video.StreamVolumeSet(p, 50, 0);
        }
        video.VideoPlayerLoadSync(0, a);
        video.VideoPlayerLoadSync(1, b);
        QCoreApplication::processEvents();
        const double memoryStart = residentMb();
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        video.VideoPlayerPlay(0);
        video.VideoPlayerPlay(1);
        int64_t clock = 0;
        double memoryWarm = 0;
        while (wall.elapsed() < seconds * 1000LL) {
            // The audio clock follows the wall clock, as a sound card's would.
            const int64_t now = wall.elapsed();
            if (now > clock) {
                player::NullAudio::advance(static_cast<int32_t>(now - clock));
                clock = now;
            }
            video.tick();
            QCoreApplication::processEvents();
            // Once the queues and the decoders have filled, memory must stay flat.
            if (memoryWarm == 0 && now >= 5000)
                memoryWarm = residentMb();
            QThread::msleep(5);
        }
        const double cpu = cpuSeconds() - cpuStart;
        state.counters["dropped"] = static_cast<double>(video.FramesDropped(0) + video.FramesDropped(1));
        state.counters["shown"] = static_cast<double>(video.FramesShown(0) + video.FramesShown(1));
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / (wall.elapsed() / 1000.0);
        state.counters["rss_start_mb"] = memoryStart;
        state.counters["rss_after_5s_mb"] = memoryWarm;
        state.counters["rss_end_mb"] = residentMb();
    }
}
BENCHMARK(BM_TwoVideosCrossfaded)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, true);
    BancCommun::Application::executer(argc, argv);
    return 0;
}
