/*
 * Finds the low and high peaks of a sound on a worker thread, then draws them and saves the
 * picture as BMP. A load puts an opened decoder in decoder_; analyze() moves it into a Job, the
 * worker fills the Job's peaks, and a queued finishAnalysis() moves those into peaks_. The decoder
 * is used up on the way, so a second analysis needs a new load. Exports are refused until
 * analysed_ is set.
 */
#include "platform/waveform/WaveformRenderer.h"

#include <algorithm>
#include <mutex>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QRandomGenerator>

#include "platform/player/SoundDecoder.h"

namespace waveform {

namespace {

// Blocks never longer than 10 ms, and fine enough that a short sound still has a few thousand.
constexpr int kBlocksWanted = 8192;
constexpr int kMinBlockFrames = 16;
// Also sets how soon a cancel is noticed: the flag is read once per piece, about 93 ms of sound at
// 44100 Hz.
constexpr int kReadFrames = 4096;

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

WaveformRenderer::WorkerHook& hook()
{
    static WaveformRenderer::WorkerHook h;
    return h;
}

}  // namespace

// Shared by the renderer and the worker's lambda, so it lives until the last of them lets go.
// While the worker runs, cancelled is the only member both sides touch.
struct WaveformRenderer::Job {
    std::unique_ptr<player::SoundDecoder> decoder;
    std::atomic<bool> cancelled{false};
    Peaks peaks;
};

WaveformRenderer::WaveformRenderer(QObject* parent) : QObject(parent) {}

WaveformRenderer::~WaveformRenderer()
{
    stopWorker();
}

void WaveformRenderer::setWorkerHook(WorkerHook h)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
}

// The flag goes up before the join, or the join would wait for the whole sound. Clearing job_
// makes a result already posted fail the test in finishAnalysis().
void WaveformRenderer::stopWorker()
{
    if (job_)
        job_->cancelled = true;
    if (worker_.joinable())
        worker_.join();
    job_.reset();
}

void WaveformRenderer::cancel()
{
    stopWorker();
}

std::unique_ptr<player::SoundDecoder> WaveformRenderer::openSound(const QString& path)
{
    std::unique_ptr<player::SoundDecoder> decoder;
    if (player::SoundDecoder::open(path, decoder) != 0 || !decoder->setOutputRate(decoder->sourceRate()))
        decoder.reset();
    return decoder;
}

int32_t WaveformRenderer::loadSound(const QString& path)
{
    return loadOpened(openSound(path));
}

int32_t WaveformRenderer::loadOpened(std::unique_ptr<player::SoundDecoder> decoder)
{
    stopWorker();
    decoder_ = std::move(decoder);
    // Cleared even when the load fails, so an export then answers kErrNoSound and not with the
    // previous sound's picture.
    peaks_ = Peaks();
    analysed_ = false;
    if (!decoder_)
        return kErrInvalidFile;
    QMetaObject::invokeMethod(
        this, [this] { emit soundLoadingDone(true); }, Qt::QueuedConnection);
    return kOk;
}

int32_t WaveformRenderer::analyze()
{
    // job_ stays set until finishAnalysis() has run, so an ended worker whose queued call is still
    // waiting counts as busy.
    if (job_)
        return kErrBusy;
    if (!decoder_)
        return kErrNoSound;
    if (worker_.joinable())
        worker_.join();

    auto job = std::make_shared<Job>();
    job->decoder = std::move(decoder_);
    job_ = job;
    WorkerHook h;
    {
        // Copied under the lock and called outside it, so a hook that blocks does not block
        // setWorkerHook().
        std::lock_guard<std::mutex> lock(hookMutex());
        h = hook();
    }
    worker_ = std::thread([this, job, h] {
        if (h)
            h(job->cancelled);
        player::SoundDecoder& d = *job->decoder;
        const int channels = d.channels();
        const int64_t frames = d.durationMs() * d.outputRate() / 1000;
        // The frame count only serves to choose the block; reading ends when read() gives nothing.
        // At 44100 Hz, three minutes are 7938000 frames, / 8192 = 968, cut to 441; two seconds
        // give 10, raised to 16. The inner max keeps the upper limit from falling below the lower
        // one, which std::clamp does not allow.
        const int64_t block = std::clamp<int64_t>(frames / kBlocksWanted, kMinBlockFrames,
                                                  std::max(kMinBlockFrames, d.outputRate() / 100));
        std::vector<float> buffer(static_cast<size_t>(kReadFrames) * channels);
        // Starting from 0 makes each block touch the middle line: samples between 0.2 and 0.5 give
        // 0 and 0.5. inBlock carries over between reads, as a block need not end where a read
        // does.
        float low = 0, high = 0;
        int64_t inBlock = 0;
        while (!job->cancelled) {
            const int n = d.read(buffer.data(), kReadFrames);
            if (n <= 0)
                break;
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    const float v = buffer[static_cast<size_t>(i) * channels + c];
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
                if (++inBlock == block) {
                    job->peaks.low.push_back(low);
                    job->peaks.high.push_back(high);
                    low = high = 0;
                    inBlock = 0;
                }
            }
        }
        // The last, shorter block is kept so that the end of the sound is drawn too.
        if (inBlock > 0) {
            job->peaks.low.push_back(low);
            job->peaks.high.push_back(high);
        }
        job->decoder.reset();
        if (job->cancelled)
            return;
        // The renderer outlives this thread (its destructor joins it); a call posted to it is
        // dropped by Qt if it is gone by the time the event loop runs.
        QMetaObject::invokeMethod(
            this, [this, job] { finishAnalysis(job); }, Qt::QueuedConnection);
    });
    return kOk;
}

void WaveformRenderer::finishAnalysis(std::shared_ptr<Job> job)
{
    // An analysis abandoned or replaced meanwhile says nothing.
    if (job != job_ || job->cancelled)
        return;
    // The worker posted this call as its last step, so the join is short. The state is complete
    // before the signal, so a slot may export or load at once.
    if (worker_.joinable())
        worker_.join();
    job_.reset();
    peaks_ = std::move(job->peaks);
    analysed_ = true;
    emit waveAnalysisDone();
}

void WaveformRenderer::setColours(QRgb wave, QRgb background)
{
    wave_ = wave;
    background_ = background;
}

QImage WaveformRenderer::draw(const Peaks& peaks, int width, int height, QRgb wave, QRgb background)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    const size_t n = peaks.high.size();
    if (n == 0)
        return image;
    QPainter painter(&image);
    painter.setPen(QColor::fromRgb(wave));
    const double middle = (height - 1) / 2.0;
    for (int x = 0; x < width; ++x) {
        // The blocks under this column of pixels, at least one.
        size_t first = static_cast<size_t>(static_cast<double>(x) * n / width);
        // With 1000 blocks on 300 pixels, column 0 takes blocks 0 to 2 and column 1 takes 3 to 5.
        // With 2 blocks on 4 pixels, columns 0 and 1 share block 0.
        size_t last = std::max(first + 1, static_cast<size_t>(static_cast<double>(x + 1) * n / width));
        first = std::min(first, n - 1);
        last = std::min(last, n);
        float low = 0, high = 0;
        for (size_t i = first; i < last; ++i) {
            low = std::min(low, peaks.low[i]);
            high = std::max(high, peaks.high[i]);
        }
        // At height 101 the middle is 50: a high of 0.5 lands on row 25, a low of -0.25 on row 63
        // (62.5 rounded). Clamping keeps samples beyond full scale inside the picture.
        const int top = static_cast<int>(std::lround(middle - std::clamp(high, -1.0f, 1.0f) * middle));
        const int bottom = static_cast<int>(std::lround(middle - std::clamp(low, -1.0f, 1.0f) * middle));
        painter.drawLine(x, top, x, bottom);
    }
    return image;
}

int32_t WaveformRenderer::exportBitmap(const QString& path, int width, int height) const
{
    return exportJob(path, width, height)();
}

std::function<int32_t()> WaveformRenderer::exportJob(const QString& path, int width, int height) const
{
    // Refusals are returned as jobs too, so the result can be run without testing it. The state is
    // judged here, not when the job runs.
    if (width <= 0 || height <= 0 || path.trimmed().isEmpty())
        return [] { return kErrBadParameter; };
    if (!analysed_)
        return [] { return kErrNoSound; };
    // Captures copies and not this, so the job still works after the renderer loads another sound
    // or is destroyed.
    return [path, width, height, peaks = peaks_, wave = wave_, background = background_] {
        return writeBitmap(path, draw(peaks, width, height, wave, background));
    };
}

int32_t WaveformRenderer::writeBitmap(const QString& path, const QImage& image)
{
    const QFileInfo target(path);
    // exists() follows links and is false for a link to nothing, hence the second test.
    if (target.exists() || target.isSymLink())
        return kErrWrite;

    // The temporary file is made like every other file the program writes (0666 less the umask),
    // not private to its owner, and keeps that mode through the rename: stations that read the
    // folder through a share can read the picture.
    QFile temporary;
    // A taken name makes the open fail and another random one is tried, 16 times at most. Staying
    // in the target's folder spares the rename a move between file systems.
    for (int attempt = 0; attempt < 16 && !temporary.isOpen(); ++attempt) {
        temporary.setFileName(target.absolutePath() + QStringLiteral("/.kx7-waveform-") +
                              QString::number(QRandomGenerator::global()->generate64(), 36) +
                              QStringLiteral(".bmp"));
        temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!temporary.isOpen())
        return kErrWrite;
    const QString written = temporary.fileName();
    const bool saved = image.save(&temporary, "BMP") && temporary.flush();
    temporary.close();
    // The rename never replaces a file; the temporary file is removed whenever it fails.
    if (!saved || !QFile::rename(written, path)) {
        QFile::remove(written);
        return kErrWrite;
    }
    return kOk;
}

}  // namespace waveform
