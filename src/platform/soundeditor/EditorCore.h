// The inside of the sound-editor control: the loaded sound, the worker that runs the long
// operations one at a time, the undo store, the playback, and the waveform view's state and
// widget. Everything here runs on the interface thread except the work handed to the worker,
// which returns its result in one posted call.
//
// A long operation's life:
//   accepted (busy set, started event posted) -> worker runs (progress posted at least every
//   100 ms) -> one posted call: busy cleared, result installed unless cancelled, done event.
// CloseSound and the destruction cancel a running operation (the destruction waits for it: a work
// looks at its cancel between short steps, and a plug-in's render ends its process at once, so
// that a quit never waits on a plug-in).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <QMargins>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "platform/soundeditor/ActiveSoundEditor.h"
#include "platform/soundeditor/EditorPlayer.h"
#include "platform/soundeditor/SoundBlocks.h"

namespace soundeditor {

struct VerticalLine {
    QString label;
    int32_t position = 0;
    int32_t color = 0;
    int32_t style = 0;
    bool movable = true;
};

struct GraphicItem {
    QString name;
    QString label;
    int32_t position = 0;
    GraphicItemLine line;
};

struct WaveformAnalyzer::State {
    bool selectionExists = false;
    int32_t selectionBegin = 0;  // also the cursor when no selection exists
    int32_t selectionEnd = 0;
    int32_t displayBegin = 0;
    int32_t displayEnd = 0;
    std::map<int16_t, VerticalLine> lines;
    std::map<int32_t, GraphicItem> items;
    WaveformSettings settings;
    SelectionColorsRecord selectionColors;
    SelectionBlendRecord selectionBlend;
    SelectionFrameRecord selectionFrame;
    bool scrollDuringPlayback = false;
};

// Draws the time range [beginMs, endMs) of sound into rect: background, then per channel the
// lowest and highest sample of each pixel column (silence outside the sound). sound may be null.
void drawWaveform(QPainter& painter,
                  const QRect& rect,
                  const Sound* sound,
                  double beginMs,
                  double endMs,
                  const WaveformSettings& look,
                  bool halfTintPeaks = false);

// The room the rulers (and the 3D edge) take around the waveform in the view, by side.
QMargins rulerMargins(const WaveformSettings& look);
// The look of the view over area (the view less its scroll bar), the waveform being drawn in rect,
// area less rulerMargins: level and time lines over the waveform, the rulers around it, the 3D
// edge around the whole (WaveformLook.cpp).
void drawLook(QPainter& painter,
              const QRect& area,
              const QRect& rect,
              const WaveformAnalyzer::State& state,
              int32_t durationMs);
// The selection over rect: see-through with the transparent-selection records, else plain.
void drawSelection(QPainter& painter, const QRect& rect, const WaveformAnalyzer::State& state);
// The pen style of a line type: 0 dotted, 1 dashed, 2 (and any other) solid.
Qt::PenStyle lineStyle(int32_t type);
// The scroll bar's colours.
void paintScrollBar(QWidget* scrollBar, const WaveformSettings& look);

class WaveformView : public QWidget {
    Q_OBJECT
public:
    WaveformView(WaveformAnalyzer& analyzer, QWidget* parent);
    void layoutScrollBar();
    void syncScrollBar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The view less its scroll bar, and the part of it where the waveform is drawn (its contents
    // rectangle: the area less the rulers).
    QRect area() const;
    QRect waveRect() const;
    int32_t msAt(int x) const;
    int xAt(int32_t ms) const;
    int32_t keys(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) const;
    void notify(int32_t action, QMouseEvent* event);

    WaveformAnalyzer& analyzer_;
    QScrollBar* scroll_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool afterDoubleClick_ = false;
    int pressX_ = 0;
    int32_t anchorMs_ = 0;
    int16_t movingLine_ = 0;  // 0: none
    bool syncing_ = false;
};

class EditorCore {
public:
    explicit EditorCore(ActiveSoundEditor& owner);
    ~EditorCore();

    struct Outcome {
        int32_t code = 0;
        std::shared_ptr<const Sound> sound;
        std::shared_ptr<TempStore> store;
    };
    using Work =
        std::function<Outcome(const std::atomic<bool>& cancel, const std::function<void(int)>& progress)>;
    // Runs work on the worker; progress(p) and finish(outcome, cancelled) are called posted on
    // the interface thread, finish exactly once.
    void run(Work work, std::function<void(int)> progress, std::function<void(const Outcome&, bool)> finish);
    // Cancels the running operation; its result, even when already made, is not installed.
    void cancel()
    {
        cancel_ = true;
        ++generation_;
    }
    bool busy() const { return busy_; }
    // Posts a call to the interface thread (dropped when the control is gone).
    void post(std::function<void()> call);

    // Replaces the loaded sound (playback stopped before); the view follows. inPostedCall: the
    // caller runs from the event loop, so the view's events are raised at once (before the
    // operation's done event) rather than posted.
    void install(std::shared_ptr<const Sound> sound, bool newSound, bool inPostedCall = false);
    // Stops the playback, raising SoundPlaybackStopped when something played.
    void stopPlayback();

    ActiveSoundEditor& q;
    std::shared_ptr<const Sound> sound;
    std::shared_ptr<TempStore> store;
    int storeMode = 0;
    int loadingMode = 0;
    // Where the next load in modes 1 to 4 goes (ms), and the mixing options, which serve one
    // mixing load only.
    int32_t insertPos = 0;
    int32_t mixBegin = 0;
    int32_t mixEnd = -1;
    bool mixLoop = false;
    float mixVolume = 100.0f;
    int32_t overwriteBegin = 0;
    int32_t overwriteEnd = -1;
    // The clipboard holds a sound (-1: not looked at since it last changed).
    int clipboardHasSound = -1;
    bool analysing = false;
    bool exporting = false;
    struct UndoEntry {
        std::shared_ptr<const Sound> sound;
        int32_t command = 0;
        bool loading = false;  // a load in modes 1 to 4: its undo reports as a load too
    };
    std::deque<UndoEntry> undo;
    EditorPlayer player;

private:
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool busy_ = false;
    uint64_t generation_ = 0;  // moved on by every cancel
};

}  // namespace soundeditor
