// WaveformRenderer: turns one sound file into one waveform picture (a BMP file), standing where
// the hidden instance of the outside sound-editor component stood.
//
// Why a worker thread: reading a whole sound to find its peaks takes from a few milliseconds to
// seconds; the user-interface thread keeps handling its events meanwhile (the caller waits with
// a bound). The worker owns the decoder and its own peak table while it runs and hands them back
// with one queued call; the user-interface thread never touches them before that. Cancelling
// (time-out, destruction) only raises an atomic flag the worker reads between pieces; the
// destructor then joins it, which is short because a piece is short.
//
// Event order, as the caller relies on it: loadSound() answers at once (0 or -6) and a
// successful load is followed by soundLoadingDone(true), posted; analyze() starts the reading of
// the whole sound on the worker and waveAnalysisDone() is posted when the peaks are known. Events
// are never raised inside the call that caused them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QImage>
#include <QObject>
#include <QRgb>
#include <QString>

namespace player {
class SoundDecoder;
}

namespace waveform {

// Result codes, from the component's own table: 0 success, negative a failure.
constexpr int32_t kOk = 0;
constexpr int32_t kErrBadParameter = -3;  // a size or a path that cannot be used
constexpr int32_t kErrInvalidFile = -6;   // missing or unreadable sound file
constexpr int32_t kErrWrite = -8;         // the picture could not be written, or its name is taken
constexpr int32_t kErrNoSound = -20;      // nothing loaded, or not analysed yet
constexpr int32_t kErrBusy = -24;         // an analysis is already running

// The peaks of a whole sound: the lowest and highest sample of each block of frames (every
// channel counted), in -1..1.
struct Peaks {
    std::vector<float> low;
    std::vector<float> high;
};

class WaveformRenderer : public QObject {
    Q_OBJECT
public:
    explicit WaveformRenderer(QObject* parent = nullptr);
    ~WaveformRenderer() override;

    // Opens the file (probed by content, "file" protocol only): 0 and soundLoadingDone(true)
    // posted, or -6 at once. A running analysis of an earlier sound is abandoned.
    int32_t loadSound(const QString& path);
    // The two halves of loadSound, so that the file is opened beside the user-interface thread:
    // openSound on any thread (empty for a file that cannot be read), then loadOpened with what it
    // gave, which answers as loadSound does.
    static std::unique_ptr<player::SoundDecoder> openSound(const QString& path);
    int32_t loadOpened(std::unique_ptr<player::SoundDecoder> decoder);

    // Reads the whole loaded sound on the worker; waveAnalysisDone() is posted at its end.
    int32_t analyze();

    // Abandons a running analysis (no waveAnalysisDone follows).
    void cancel();

    bool analysed() const { return analysed_; }
    const Peaks& peaks() const { return peaks_; }

    // Colours of the picture.
    void setColours(QRgb wave, QRgb background);

    // Writes the waveform of the whole analysed sound as a BMP of width x height pixels. The
    // picture is written beside its path first and then renamed into place, so a half-written
    // picture never has the name, and an existing file of that name is never replaced.
    int32_t exportBitmap(const QString& path, int width, int height) const;
    // The same export as a job that holds its own copy of the peaks and colours, to run on any
    // thread (the file is written beside the user-interface thread); it answers as exportBitmap.
    std::function<int32_t()> exportJob(const QString& path, int width, int height) const;

    // Draws the peaks into a picture of that size (also used by the export).
    static QImage draw(const Peaks& peaks, int width, int height, QRgb wave, QRgb background);

    // Tests: runs on the worker at the start of each analysis, with the flag it must watch to
    // stop. Lets a test hold an analysis that "never ends" without relying on file sizes.
    using WorkerHook = std::function<void(const std::atomic<bool>& cancelled)>;
    static void setWorkerHook(WorkerHook hook);

signals:
    void soundLoadingDone(bool success);
    void waveAnalysisDone();

private:
    struct Job;
    void stopWorker();
    void finishAnalysis(std::shared_ptr<Job> job);
    static int32_t writeBitmap(const QString& path, const QImage& image);

    std::unique_ptr<player::SoundDecoder> decoder_;
    std::shared_ptr<Job> job_;
    std::thread worker_;
    Peaks peaks_;
    bool analysed_ = false;
    QRgb wave_ = qRgb(103, 0, 1);
    QRgb background_ = qRgb(0, 0, 0);
};

}  // namespace waveform
