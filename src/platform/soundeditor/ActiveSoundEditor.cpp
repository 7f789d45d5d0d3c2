/*
 * Loads, combines, edits, undoes, plays, copies and exports one sound, and keeps the display
 * range, selection, lines and items of its waveform. A public method checks its arguments and the
 * state, returns a code at once, and leaves long work to EditorCore::run, whose single worker
 * thread computes an Outcome from shared pointers to constant sounds. The finish callback is
 * posted back to the owner's thread, where install swaps the new sound in and the done signal goes
 * out. Edits and combining loads pass through runEditWork, which also keeps the undo entries. The
 * busy flag must be tested before a run starts, because a run replaces the worker.
 */
#include "platform/soundeditor/ActiveSoundEditor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QStringList>

#include "common/PathMap.h"
#include "platform/soundeditor/EditorCore.h"
#include "platform/soundeditor/SoundExporter.h"
#include "platform/soundeditor/SoundClipboard.h"
#include "platform/soundeditor/SoundCombine.h"
#include "platform/soundeditor/SoundLoader.h"
#include "platform/soundeditor/TimeStretch.h"

using namespace soundeditor;

namespace {

// Shared by the whole process; while it is empty, create() builds the standard editor.
ActiveSoundEditor::Factory g_factory;

// Declared ahead because startCombiningLoad uses it before its definition further down.
bool framesOf(const Sound& s, int32_t begin, int32_t end, int64_t& from, int64_t& to);

}  // namespace

// --- EditorCore ------------------------------------------------------------------------------------

namespace soundeditor {

EditorCore::EditorCore(ActiveSoundEditor& owner) : q(owner)
{
    // The signal is posted rather than emitted here, so it goes out from the owner's event loop
    // whatever thread the player calls onDone on.
    player.onDone = [this] { post([this] { emit q.SoundPlaybackDone(); }); };
}

// The cancel flag is raised before the join so that the work can end early. The join cannot be
// left out: destroying a std::thread that is still joinable terminates the process.
EditorCore::~EditorCore()
{
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

// Runs the call later on the owner's thread, even when posted from that thread. Calls keep their
// posting order, and a method that posts a signal returns its code before the signal goes out. Qt
// drops the calls still queued when the owner is destroyed.
void EditorCore::post(std::function<void()> call)
{
    QMetaObject::invokeMethod(&q, std::move(call), Qt::QueuedConnection);
}

// Runs work on the worker thread, while progress and finish run on the owner's thread through
// post. The caller must have tested busy() first. finish gets the Outcome and a flag that is true
// when generation_ has moved since the start, meaning that the result is no longer wanted.
void EditorCore::run(Work work,
                     std::function<void(int)> progress,
                     std::function<void(const Outcome&, bool)> finish)
{
    // A finished run leaves its thread joinable, and assigning over a joinable std::thread
    // terminates the process. After a run that has delivered its finish call, this waits only for
    // the thread to exit.
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    cancel_ = false;
    // Copied on the calling thread, then compared in the finish call on the owner's thread.
    const uint64_t generation = generation_;
    worker_ = std::thread([this, generation, work = std::move(work), progress = std::move(progress),
                           finish = std::move(finish)] {
        // A thread may start with the wide vector registers marked dirty, which makes every
        // scalar maths call of the work pay a transition penalty.
        clearWideVectorState();
        auto report = [this, progress](int p) { post([progress, p] { progress(p); }); };
        Outcome outcome;
        try {
            outcome = work(cancel_, report);
        } catch (const std::bad_alloc&) {
            // An exception that left the thread function would terminate the process, so each
            // becomes an error code in an Outcome without a sound.
            outcome = Outcome{ErrNotEnoughMemory, nullptr, nullptr};
        } catch (...) {
            outcome = Outcome{ErrUnknown, nullptr, nullptr};
        }
        post([this, generation, finish, outcome = std::move(outcome)] {
            // Cleared before finish, so that a slot called by the done signal can start the next
            // load or edit at once.
            busy_ = false;
            finish(outcome, generation != generation_);
        });
    });
}

// The stopped signal is posted only when stop() answers true, so calling this as a precaution, as
// install does, announces nothing by itself.
void EditorCore::stopPlayback()
{
    if (player.stop())
        post([this] { emit q.SoundPlaybackStopped(); });
}

// Makes newSound, or nothing, the current sound and fits the view state to it. newLoad also
// forgets the selection and the cue items, while an edit keeps them and only trims the times.
// inPostedCall says that the caller already runs from the event loop, so the range signal is
// emitted directly and comes before the caller's done signal.
void EditorCore::install(std::shared_ptr<const Sound> newSound, bool newLoad, bool inPostedCall)
{
    // Playback ends before the sound is exchanged, so the player is not handed another sound while
    // it plays.
    stopPlayback();
    sound = std::move(newSound);
    player.setSound(sound);
    WaveformAnalyzer::State& s = q.WaveformAnalyzer.state();
    const int32_t duration = sound ? sound->durationMs() : 0;
    int32_t begin = s.displayBegin;
    int32_t end = s.displayEnd;
    // A new load shows the whole sound, and so does an edit when no valid range was displayed.
    if (newLoad || end <= begin) {
        begin = 0;
        end = duration;
    } else {
        // The kept range is cut to the new duration and stays at least 1 ms wide if the sound has
        // any length. With 5000 ms left, 2000 to 8000 becomes 2000 to 5000, and 6000 to 8000
        // becomes 4999 to 5000.
        end = std::min(end, duration);
        begin = std::min(begin, std::max(0, end - 1));
    }
    if (newLoad) {
        s.selectionExists = false;
        s.selectionBegin = s.selectionEnd = 0;
        // Cue items mark times of the sound that goes: the program forgets their ids when it opens
        // another sound, so kept here they could never be removed and would show on every later one.
        s.items.clear();
    } else {
        // A selection lying wholly past the new end collapses there: 6000 to 7000 in a sound of
        // 5000 ms becomes 5000 to 5000.
        s.selectionBegin = std::min(s.selectionBegin, duration);
        s.selectionEnd = std::min(s.selectionEnd, duration);
    }
    if (begin != s.displayBegin || end != s.displayEnd) {
        s.displayBegin = begin;
        s.displayEnd = end;
        // Without a sound there is no display range to tell.
        if (!sound)
            ;
        else if (inPostedCall)
            emit q.WaveAnalyzerDisplayRangeChange(begin, end);
        else
            post([this, begin, end] { emit q.WaveAnalyzerDisplayRangeChange(begin, end); });
    }
    if (q.WaveformAnalyzer.view_) {
        q.WaveformAnalyzer.view_->syncScrollBar();
        q.WaveformAnalyzer.view_->update();
    }
}

// --- WaveformAnalyzer --------------------------------------------------------------------------------

WaveformAnalyzer::WaveformAnalyzer(ActiveSoundEditor& owner)
    : owner_(owner), state_(std::make_unique<State>())
{
}

WaveformAnalyzer::~WaveformAnalyzer()
{
    delete view_;
}

QWidget* WaveformAnalyzer::view() const
{
    return view_;
}

// Replaces an earlier view by a new one. Display range, selection, lines and items live in state_,
// not in the widget, so they carry over to the new view.
int32_t WaveformAnalyzer::Create(QWidget* parent,
                                 int32_t nLeft,
                                 int32_t nTop,
                                 int32_t nWidth,
                                 int32_t nHeight)
{
    if (nWidth < 0 || nHeight < 0)
        return ErrOutOfRange;
    delete view_;
    view_ = new WaveformView(*this, parent);
    view_->setGeometry(nLeft, nTop, nWidth, nHeight);
    view_->show();
    return Ok;
}

int32_t WaveformAnalyzer::Move(int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight)
{
    if (!view_)
        return ErrUnknown;
    if (nWidth < 0 || nHeight < 0)
        return ErrOutOfRange;
    view_->setGeometry(nLeft, nTop, nWidth, nHeight);
    return Ok;
}

int32_t WaveformAnalyzer::EnableScrollbarsDuringPlayback(int32_t bEnable)
{
    state_->scrollDuringPlayback = bEnable != 0;
    return Ok;
}

// Gives the caller the start, progress and done signals of an analysis without computing anything.
// It still occupies the worker, so loads and edits are refused until the done call has run.
int32_t WaveformAnalyzer::AnalyzeFullSound()
{
    EditorCore& core = *owner_.core_;
    if (core.busy())
        return ErrBusy;
    if (!core.sound)
        return ErrNoSoundLoaded;
    // BitmapViewDrawToHdc answers ErrBusy while this is set. The finish callback clears it without
    // looking at the cancelled flag, otherwise a cancelled run would block drawing for good.
    core.analysing = true;
    // Posted before the run starts, so it arrives ahead of the progress and done signals.
    core.post([&core] { emit core.q.WaveAnalysisStart(); });
    // The peaks were taken while the sound was decoded: the analysis only hands them over.
    core.run(
        [](const std::atomic<bool>&, const std::function<void(int)>& progress) {
            progress(100);
            return EditorCore::Outcome{};
        },
        [&core](int p) { emit core.q.WaveAnalysisPerc(static_cast<int16_t>(p)); },
        [&core](const EditorCore::Outcome&, bool) {
            core.analysing = false;
            if (core.q.WaveformAnalyzer.view_)
                core.q.WaveformAnalyzer.view_->update();
            emit core.q.WaveAnalysisDone(0, 0, 0, 0);
        });
    return Ok;
}

// Shows nBegin to nEnd, in milliseconds. A negative or too large end means the end of the sound,
// and the begin must lie before it: in a sound of 5000 ms, 1000 and -1 give 1000 to 5000, while
// 5000 and 9000 are refused.
int32_t WaveformAnalyzer::SetDisplayRange(int32_t nBegin, int32_t nEnd)
{
    EditorCore& core = *owner_.core_;
    if (!core.sound || core.sound->frames() == 0)
        return ErrNoSoundLoaded;
    const int32_t duration = core.sound->durationMs();
    if (nEnd < 0 || nEnd > duration)
        nEnd = duration;
    if (nBegin < 0 || nBegin >= nEnd)
        return ErrOutOfRange;
    // The signal goes out only for a real change, so a slot that sets the same range again does
    // not start an endless exchange.
    if (nBegin != state_->displayBegin || nEnd != state_->displayEnd) {
        state_->displayBegin = nBegin;
        state_->displayEnd = nEnd;
        core.post([&core, nBegin, nEnd] { emit core.q.WaveAnalyzerDisplayRangeChange(nBegin, nEnd); });
    }
    if (view_) {
        view_->syncScrollBar();
        view_->update();
    }
    return Ok;
}

int32_t WaveformAnalyzer::GetDisplayRange(int32_t& nBegin, int32_t& nEnd)
{
    if (!owner_.core_->sound)
        return ErrNoSoundLoaded;
    nBegin = state_->displayBegin;
    nEnd = state_->displayEnd;
    return Ok;
}

// Halves the displayed range around its centre: 1000 to 5000 has its centre at 3000 and becomes
// 2000 to 4000.
int32_t WaveformAnalyzer::ZoomIn()
{
    const int32_t span = state_->displayEnd - state_->displayBegin;
    // A range of 20 ms or less is not narrowed further; the call still succeeds when there is a
    // sound.
    if (span <= 20)
        return owner_.core_->sound ? Ok : ErrNoSoundLoaded;
    const int32_t centre = state_->displayBegin + span / 2;
    return SetDisplayRange(centre - span / 4, centre - span / 4 + span / 2);
}

// Doubles the displayed range around its centre, at most to the whole sound, and shifts it back
// inside when it would pass an end. In a sound of 10000 ms, 7000 to 9000 becomes 6000 to 10000;
// 8000 to 10000 would start at 7000 and is moved to 6000 as well.
int32_t WaveformAnalyzer::ZoomOut()
{
    if (!owner_.core_->sound)
        return ErrNoSoundLoaded;
    const int32_t duration = owner_.core_->sound->durationMs();
    const int32_t span = std::max(1, state_->displayEnd - state_->displayBegin);
    // Doubled in 64 bits so that a long span cannot overflow. As wide never exceeds the duration,
    // the upper bound of the clamp below is never negative.
    const int64_t wide = std::min<int64_t>(static_cast<int64_t>(span) * 2, duration);
    int64_t begin = state_->displayBegin + span / 2 - wide / 2;
    begin = std::clamp<int64_t>(begin, 0, duration - wide);
    return SetDisplayRange(static_cast<int32_t>(begin), static_cast<int32_t>(begin + wide));
}

int32_t WaveformAnalyzer::ZoomToFullSound()
{
    return SetDisplayRange(0, -1);
}

int32_t WaveformAnalyzer::ZoomToSelection(int32_t)
{
    if (!owner_.core_->sound)
        return ErrNoSoundLoaded;
    // A selection with equal ends is only a cursor and has no range to show.
    if (!state_->selectionExists || state_->selectionEnd <= state_->selectionBegin)
        return ErrOutOfRange;
    return SetDisplayRange(state_->selectionBegin, state_->selectionEnd);
}

// With nFlag 0 the selection is dropped; otherwise it becomes nBegin to nEnd in milliseconds.
// Equal ends are accepted. The change signal is posted on every success, also when nothing
// changed.
int32_t WaveformAnalyzer::SetSelection(int32_t nFlag, int32_t nBegin, int32_t nEnd)
{
    EditorCore& core = *owner_.core_;
    if (!core.sound)
        return ErrNoSoundLoaded;
    const int32_t duration = core.sound->durationMs();
    State& s = *state_;
    if (nFlag == 0) {
        s.selectionExists = false;
        // The begin is kept, so the place of the old selection remains as a cursor.
        s.selectionEnd = s.selectionBegin;
    } else {
        // The open end is resolved before the swap; a negative end swapped first would become the
        // begin and be refused. In a sound of 5000 ms, 4000 and -1 select 4000 to 5000, and 3000
        // and 1000 select 1000 to 3000.
        if (nEnd < 0)
            nEnd = duration;
        if (nBegin > nEnd)
            std::swap(nBegin, nEnd);
        if (nBegin < 0 || nEnd > duration)
            return ErrOutOfRange;
        s.selectionExists = true;
        s.selectionBegin = nBegin;
        s.selectionEnd = nEnd;
    }
    // Copies are posted, not the state, so each signal tells the selection its own call made even
    // if another call follows before it is delivered.
    const int32_t e = s.selectionExists ? 1 : 0;
    const int32_t b = s.selectionBegin;
    const int32_t f = s.selectionEnd;
    core.post([&core, e, b, f] { emit core.q.WaveAnalyzerSelectionChange(e, b, f); });
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetSelection(int32_t& bExists, int32_t& nBegin, int32_t& nEnd)
{
    // An empty editor has no selection; the window's menu states read it every 100 ms.
    if (!owner_.core_->sound) {
        bExists = 0;
        nBegin = nEnd = 0;
        return Ok;
    }
    bExists = state_->selectionExists ? 1 : 0;
    nBegin = state_->selectionBegin;
    nEnd = state_->selectionExists ? state_->selectionEnd : state_->selectionBegin;
    return Ok;
}

// An id already in use is overwritten, which moves and relabels that line. Neither a loaded sound
// nor a position inside it is required; only negative positions and ids below 1 are refused.
int32_t WaveformAnalyzer::VerticalLineAdd(int16_t nId,
                                          const QString& sLabel,
                                          int32_t nPosition,
                                          int32_t nColor,
                                          int32_t nStyle,
                                          int16_t bMovable)
{
    if (nId < 1 || nPosition < 0)
        return ErrOutOfRange;
    state_->lines[nId] = VerticalLine{sLabel, nPosition, nColor, nStyle, bMovable != 0};
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::VerticalLineRemove(int16_t nId)
{
    if (state_->lines.erase(nId) == 0)
        return ErrItemNotFound;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::VerticalLineSetPosition(int16_t nId, int32_t nPosition)
{
    auto it = state_->lines.find(nId);
    if (it == state_->lines.end())
        return ErrItemNotFound;
    if (nPosition < 0)
        return ErrOutOfRange;
    it->second.position = nPosition;
    if (view_)
        view_->update();
    return Ok;
}

// Answers -1 for an unknown id instead of an error code; stored positions are never negative, so
// the two cannot be confused.
int32_t WaveformAnalyzer::VerticalLineGetPosition(int16_t nId)
{
    auto it = state_->lines.find(nId);
    return it == state_->lines.end() ? -1 : it->second.position;
}

// Returns the id of the new item, counted from 1, and not Ok: the caller needs it for
// GraphicItemRemove. Like the vertical lines, an item can be added without a sound, but the next
// new load clears it.
int32_t WaveformAnalyzer::GraphicItemAdd(const QString& sName,
                                         const QString& sLabel,
                                         int32_t nPosition,
                                         const GraphicItemLine& line)
{
    if (nPosition < 0)
        return ErrOutOfRange;
    // Ids are never given twice in a run, across controls too: the program keeps the ids of its
    // cue items when the editor closes and removes them by id later.
    static int32_t nextId = 1;
    const int32_t id = nextId++;
    state_->items[id] = GraphicItem{sName, sLabel, nPosition, line};
    if (view_)
        view_->update();
    return id;
}

int32_t WaveformAnalyzer::GraphicItemRemove(int16_t nId)
{
    if (state_->items.erase(nId) == 0)
        return ErrItemNotFound;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetGraphicalSettings2(WaveformSettings& settings)
{
    settings = state_->settings;
    return Ok;
}

int32_t WaveformAnalyzer::SetGraphicalSettings2(const WaveformSettings& settings)
{
    state_->settings = settings;
    if (view_) {
        // The scroll bar is laid out again before the repaint, so the view is painted with the
        // layout of the new settings.
        view_->layoutScrollBar();
        view_->update();
    }
    return Ok;
}

int32_t WaveformAnalyzer::Refresh()
{
    if (view_)
        view_->update();
    return Ok;
}

// Paints the range the caller asks for with the current settings. It needs no view and ignores the
// displayed range, so it also serves for drawing outside the window.
int32_t WaveformAnalyzer::BitmapViewDrawToHdc(QPainter& painter,
                                              int32_t nLeft,
                                              int32_t nTop,
                                              int32_t nWidth,
                                              int32_t nHeight,
                                              int32_t,
                                              int32_t,
                                              int32_t,
                                              int32_t& nBegin,
                                              int32_t& nEnd)
{
    EditorCore& core = *owner_.core_;
    if (core.analysing)
        return ErrBusy;
    if (!core.sound)
        return ErrNoSoundLoaded;
    if (nWidth <= 0 || nHeight <= 0 || nEnd <= nBegin)
        return ErrOutOfRange;
    drawWaveform(painter, QRect(nLeft, nTop, nWidth, nHeight), core.sound.get(), nBegin, nEnd,
                 state_->settings);
    return Ok;
}

}  // namespace soundeditor

// --- ActiveSoundEditor ---------------------------------------------------------------------------

ActiveSoundEditor::ActiveSoundEditor(QObject* parent)
    : ActiveSoundEditor(
          [](ActiveSoundEditor& o) { return std::make_unique<soundeditor::WaveformAnalyzer>(o); },
          parent)
{
}

ActiveSoundEditor::ActiveSoundEditor(const AnalyzerMaker& makeAnalyzer, QObject* parent)
    : ActiveSoundEditor(makeAnalyzer, EffectsMaker(), parent)
{
}

// An empty makeEffects gives the standard effects. Both makers receive an object still under
// construction, so they may keep the reference but must not call the editor through it yet. The
// public WaveformAnalyzer and Effects are references to the objects owned here.
ActiveSoundEditor::ActiveSoundEditor(const AnalyzerMaker& makeAnalyzer,
                                     const EffectsMaker& makeEffects,
                                     QObject* parent)
    : QObject(parent),
      analyzer_(makeAnalyzer(*this)),
      effects_(makeEffects ? makeEffects(*this) : std::make_unique<soundeditor::SoundEffects>(*this)),
      WaveformAnalyzer(*analyzer_),
      Effects(*effects_),
      core_(std::make_unique<EditorCore>(*this))
{
}

ActiveSoundEditor::~ActiveSoundEditor()
{
    // The worker and the playback end before the view and the sound go.
    core_.reset();
}

// Callers that build the editor here get the factory's variant when one is set; calling the
// constructor directly bypasses the factory.
std::unique_ptr<ActiveSoundEditor> ActiveSoundEditor::create(QObject* parent)
{
    if (g_factory)
        return g_factory(parent);
    return std::make_unique<ActiveSoundEditor>(parent);
}

void ActiveSoundEditor::setFactory(Factory factory)
{
    g_factory = std::move(factory);
}

float ActiveSoundEditor::ControlVersion()
{
    return 4.01f;
}

QString ActiveSoundEditor::VersionText()
{
    return QStringLiteral("4.01.000");
}

// Passes the code through, so that a refusal can be recorded and returned in one statement. Only
// negative codes are recorded, and a later success does not clear the last one.
int32_t ActiveSoundEditor::fail(int32_t code)
{
    if (code < 0)
        lastError_ = code;
    return code;
}

int32_t ActiveSoundEditor::InitEditor(QWidget*)
{
    return Ok;
}

int32_t ActiveSoundEditor::EnableSoundPreloadForPlayback(int32_t)
{
    return Ok;
}

// Mode 0 keeps decoded samples in memory, mode 1 in a temporary file. The mode is read when a load
// starts; the sound already in place stays where it is.
int32_t ActiveSoundEditor::SetStoreMode(int32_t nMode)
{
    if (nMode != 0 && nMode != 1)
        return fail(ErrOutOfRange);
    core_->storeMode = nMode;
    return Ok;
}

int32_t ActiveSoundEditor::GetStoreMode()
{
    return core_->storeMode;
}

QString ActiveSoundEditor::GetTempFilePathname()
{
    return core_->store ? core_->store->path() : QString();
}

int32_t ActiveSoundEditor::GetTempFileSize()
{
    // The size is capped to what the 32-bit result can hold: a file of 3 GB is reported as
    // 2147483647 bytes and not as a negative number.
    return core_->store ? static_cast<int32_t>(std::min<int64_t>(core_->store->size(), INT32_MAX)) : 0;
}

int32_t ActiveSoundEditor::GetMemoryBufferSize()
{
    return core_->sound ? static_cast<int32_t>(std::min<int64_t>(core_->sound->memoryBytes(), INT32_MAX)) : 0;
}

int32_t ActiveSoundEditor::GetOutputDevicesCount()
{
    return player::AudioEngine::instance().deviceCount();
}

QString ActiveSoundEditor::GetOutputDeviceDesc(int16_t nDevice)
{
    const auto* device = player::AudioEngine::instance().device(nDevice);
    return device ? device->info.description : QString();
}

int32_t ActiveSoundEditor::GetOutputDevice()
{
    return core_->player.device();
}

int32_t ActiveSoundEditor::OutputDeviceSet(int16_t nDevice)
{
    const int32_t result = core_->player.setDevice(nDevice);
    return result == 0 ? Ok : fail(result);
}

int32_t ActiveSoundEditor::SetLoadingMode(int32_t nMode)
{
    if (nMode < LoadNew || nMode > LoadOverwrite)
        return fail(ErrOutOfRange);
    // Stored before the test for a sound, so the mode is kept even when the call answers
    // ErrNoSoundInEditor. A load started without a sound runs as a new one whatever the mode.
    core_->loadingMode = nMode;
    if (nMode != LoadNew && !core_->sound)
        return fail(ErrNoSoundInEditor);
    return Ok;
}

int32_t ActiveSoundEditor::GetLoadingMode()
{
    return core_->loadingMode;
}

int32_t ActiveSoundEditor::SetInsertPos(int32_t nPosition)
{
    if (nPosition < 0)
        return fail(ErrOutOfRange);
    // Only the sign is checked here. The position is compared with the duration when the load
    // starts, since the sound may change in between.
    core_->insertPos = nPosition;
    return Ok;
}

int32_t ActiveSoundEditor::SetMixingPos(int32_t nBegin, int32_t nEnd)
{
    // A negative end stands for the end of the sound, so only an end that is given must lie after
    // the begin.
    if (nBegin < 0 || (nEnd >= 0 && nEnd <= nBegin))
        return fail(ErrOutOfRange);
    core_->mixBegin = nBegin;
    core_->mixEnd = nEnd;
    return Ok;
}

int32_t ActiveSoundEditor::SetMixingOptions(int32_t, int32_t bLoop, float, float fVolume, int32_t)
{
    // The volume is a percentage, 100 being full level. NaN would pass both comparisons, hence the
    // separate test for a finite number.
    if (!std::isfinite(fVolume) || fVolume < 0.0f || fVolume > 1000.0f)
        return fail(ErrOutOfRange);
    core_->mixLoop = bLoop != 0;
    core_->mixVolume = fVolume;
    return Ok;
}

int32_t ActiveSoundEditor::SetOverwriteRange(int32_t nBegin, int32_t nEnd)
{
    if (nBegin < 0 || (nEnd >= 0 && nEnd <= nBegin))
        return fail(ErrOutOfRange);
    core_->overwriteBegin = nBegin;
    core_->overwriteEnd = nEnd;
    return Ok;
}

// Empties the editor, then has makeSound build the new sound and its store on the worker. The
// outcome comes with SoundLoadingDone: 1 with the sound installed, 0 with the editor left empty.
// The caller must have tested busy().
int32_t ActiveSoundEditor::startNewLoad(SoundMaker makeSound)
{
    EditorCore& core = *core_;
    // The sound in place goes first: a new sound replaces it whatever the load's outcome.
    core.install(nullptr, true);
    core.store.reset();
    // The undo entries belong to the sound that goes, and each holds a shared pointer that would
    // keep its samples alive.
    core.undo.clear();
    core.post([this] { emit SoundLoadingStarted(); });
    core.run(
        [makeSound = std::move(makeSound)](const std::atomic<bool>& cancel,
                                           const std::function<void(int)>& progress) {
            EditorCore::Outcome outcome;
            outcome.code = makeSound(cancel, progress, outcome.sound, outcome.store);
            return outcome;
        },
        [this](int p) { emit SoundLoadingPerc(static_cast<int16_t>(p)); },
        [this](const EditorCore::Outcome& outcome, bool cancelled) {
            if (!cancelled && outcome.code == 0 && outcome.sound) {
                // Set on the owner's thread, and before install and the done signal, so that slots
                // already find the store of the new sound.
                core_->store = outcome.store;
                core_->install(outcome.sound, true, true);
                emit SoundLoadingDone(1);
                return;
            }
            // A cancelled load reports 0 but records no error. A maker that returned no negative
            // code and yet no sound is recorded as ErrUnknown.
            if (!cancelled)
                fail(outcome.code < 0 ? outcome.code : ErrUnknown);
            emit SoundLoadingDone(0);
        });
    return Ok;
}

// Inserts, mixes or overwrites what makeAdded delivers into the current sound. A sound must be
// present and the editor idle, as the two callers check. Positions are turned into frames here,
// before the worker starts, so a wrong range is refused by the return code and not by an event.
int32_t ActiveSoundEditor::startCombiningLoad(AddedMaker makeAdded)
{
    EditorCore& core = *core_;
    const std::shared_ptr<const Sound> base = core.sound;
    const int32_t duration = base->durationMs();
    CombineTarget target;
    target.mode = core.loadingMode;
    switch (target.mode) {
        case LoadInsert:
            // A position equal to the duration is allowed and appends. The minimum below keeps the
            // rounded frame from passing the last one.
            if (core.insertPos > duration)
                return fail(ErrOutOfRange);
            target.from = std::min(base->frames(), base->msToFrame(core.insertPos));
            break;
        case LoadMix:
            if (!framesOf(*base, core.mixBegin, core.mixEnd, target.from, target.to))
                return fail(ErrOutOfRange);
            target.loop = core.mixLoop;
            target.volume = core.mixVolume;
            // The options served this load: the next mix is once at full level.
            core.mixLoop = false;
            core.mixVolume = 100.0f;
            break;
        case LoadOverwrite:
            if (!framesOf(*base, core.overwriteBegin, core.overwriteEnd, target.from, target.to))
                return fail(ErrOutOfRange);
            break;
        default:
            break;
    }
    // The worker gets its own pointers to the base and the store, so neither can vanish while it
    // combines them.
    const std::shared_ptr<TempStore> store = core.store;
    // The loading events carry no command number: 0 stands in the undo store.
    return runEditWork(
        0,
        [base, target, store, makeAdded = std::move(makeAdded)](const std::atomic<bool>& cancel,
                                                                const std::function<void(int)>& progress,
                                                                std::shared_ptr<const Sound>& result) {
            std::shared_ptr<const Sound> added;
            int32_t code = makeAdded(cancel, progress, added);
            if (code != Ok)
                return code;
            if (!added || added->frames() == 0)
                return int32_t{ErrInvalidSoundFile};
            // Tested once more before the last two steps, which are not given the cancel flag.
            if (cancel)
                return int32_t{ErrUnknown};
            code = matchChannels(*base, added, store);
            if (code != Ok)
                return code;
            return combineSounds(*base, *added, target, store, result);
        },
        false, true);
}

// Decodes a file on the worker, either as the new sound or as material for the chosen combining
// mode. An empty or missing sound turns every mode into a new load, since there is nothing to
// combine with.
int32_t ActiveSoundEditor::LoadSound(const QString& sPath)
{
    EditorCore& core = *core_;
    if (core.busy())
        return fail(ErrBusy);
    const QString path = PathMap::toLocal(sPath);
    LoadOptions options;
    options.storeMode = core.storeMode;
    if (core.loadingMode == LoadNew || !core.sound || core.sound->frames() == 0) {
        return startNewLoad(
            [path, options](const std::atomic<bool>& cancel, const std::function<void(int)>& progress,
                            std::shared_ptr<const Sound>& sound, std::shared_ptr<TempStore>& store) {
                // The captured options are constant in this lambda, so a copy takes the cancel
                // flag and the progress callback, which exist only once the run has started.
                LoadOptions o = options;
                o.cancel = &cancel;
                o.progress = progress;
                LoadResult r = decodeSound(path, o);
                sound = r.sound;
                store = r.store;
                return r.code;
            });
    }
    // The file comes at the sound's rate, into the sound's temporary file in file mode.
    options.rate = core.sound->rate();
    options.store = core.storeMode == 1 ? core.store : nullptr;
    return startCombiningLoad([path, options](const std::atomic<bool>& cancel,
                                              const std::function<void(int)>& progress,
                                              std::shared_ptr<const Sound>& added) {
        LoadOptions o = options;
        o.cancel = &cancel;
        o.progress = progress;
        LoadResult r = decodeSound(path, o);
        added = r.sound;
        return r.code;
    });
}

bool ActiveSoundEditor::ClipboardSoundAvailable()
{
    EditorCore& core = *core_;
    // Asked every 100 ms by the window: the answer is kept until the clipboard changes.
    if (core.clipboardHasSound < 0) {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app == nullptr)
            return false;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboardWatched_) {
            // The signal is connected only once; otherwise each fresh look at the clipboard would
            // add another connection.
            clipboardWatched_ = true;
            connect(clipboard, &QClipboard::dataChanged, this, [this] { core_->clipboardHasSound = -1; });
        }
        const QMimeData* data = clipboard->mimeData();
        bool has = false;
        for (const QString& type : clipboardSoundTypes())
            has = has || (data != nullptr && data->hasFormat(type));
        core.clipboardHasSound = has ? 1 : 0;
    }
    return core.clipboardHasSound == 1;
}

// Reads the clipboard on the calling thread, checks header and memory there, and leaves only the
// conversion to the worker. The captured payload is independent of the clipboard, which may change
// meanwhile.
int32_t ActiveSoundEditor::LoadSoundFromClipboard()
{
    EditorCore& core = *core_;
    if (core.busy())
        return fail(ErrBusy);
    QByteArray payload;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        for (const QString& type : clipboardSoundTypes()) {
            // The first offered type with a non-empty payload wins; the later ones are skipped.
            if (data != nullptr && payload.isEmpty() && data->hasFormat(type))
                payload = data->data(type);
        }
    }
    WavInfo info;
    if (readWavHeader(payload, info) != Ok)
        return fail(ErrInvalidSoundFile);
    const int storeMode = core.storeMode;
    // The size once the samples are floats: one second of stereo at 44100 Hz takes 44100 * 2 * 4 =
    // 352800 bytes.
    const int64_t bytes = info.frames * info.channels * static_cast<int64_t>(sizeof(float));
    if (core.loadingMode == LoadNew || !core.sound || core.sound->frames() == 0) {
        // Twice the size, because the decoded samples and the pieces cut from them exist side by
        // side. In file mode this estimate is not applied.
        if (storeMode == 0 && !memoryCanHold(2 * bytes))
            return fail(ErrNotEnoughMemory);
        return startNewLoad([payload, info, storeMode](
                                const std::atomic<bool>&, const std::function<void(int)>& progress,
                                std::shared_ptr<const Sound>& sound, std::shared_ptr<TempStore>& store) {
            const std::vector<float> samples = wavSamples(payload, info);
            progress(50);
            if (storeMode == 1 && !(store = TempStore::create()))
                return int32_t{ErrUnknown};
            bool ok = true;
            std::vector<Piece> pieces = piecesFromSamples(info.channels, samples, store, ok);
            if (!ok)
                return int32_t{ErrNotEnoughMemory};
            sound = std::make_shared<const Sound>(info.rate, info.channels, std::move(pieces));
            progress(100);
            return int32_t{Ok};
        });
    }
    const int rate = core.sound->rate();
    const int channels = core.sound->channels();
    // The size at the rate and channel count of the current sound, in floating point so that the
    // products cannot overflow. The 352800 bytes above, brought to 48000 Hz mono, become 192000;
    // with both versions counted twice the test asks for 1089600 bytes.
    const double converted = static_cast<double>(bytes) * rate / info.rate * channels / info.channels;
    if (!memoryCanHold(2 * bytes + 2 * static_cast<int64_t>(converted)))
        return fail(ErrNotEnoughMemory);
    const std::shared_ptr<TempStore> store = storeMode == 1 ? core.store : nullptr;
    return startCombiningLoad([payload, info, rate, channels, store](const std::atomic<bool>&,
                                                                     const std::function<void(int)>& progress,
                                                                     std::shared_ptr<const Sound>& added) {
        std::vector<float> samples;
        if (!convertSamples(wavSamples(payload, info), info.rate, info.channels, rate, channels, samples))
            return int32_t{ErrUnknown};
        progress(50);
        bool ok = true;
        std::vector<Piece> pieces = piecesFromSamples(channels, samples, store, ok);
        if (!ok)
            return int32_t{ErrNotEnoughMemory};
        added = std::make_shared<const Sound>(rate, channels, std::move(pieces));
        return int32_t{Ok};
    });
}

int32_t ActiveSoundEditor::CloseSound()
{
    EditorCore& core = *core_;
    // Work under way is told to stop before the sound, its store and the undo entries are let go.
    // A worker that still reads the old sound holds its own shared pointer, so the samples live
    // until it ends.
    core.cancel();
    core.install(nullptr, true);
    core.store.reset();
    core.undo.clear();
    return Ok;
}

QString ActiveSoundEditor::ShowOpenFileDialog(const QString& sTitle,
                                              const QString&,
                                              const QString& sFilter,
                                              int16_t&)
{
    // "Description|*.a;*.b|..." becomes Qt's "Description (*.a *.b);;...".
    const QStringList parts = sFilter.split(QLatin1Char('|'));
    QStringList filters;
    // The parts are taken in pairs; a last description without patterns is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    QWidget* parent = WaveformAnalyzer.view() ? WaveformAnalyzer.view()->window() : nullptr;
    return QFileDialog::getOpenFileName(parent, sTitle, QString(), filters.join(QStringLiteral(";;")));
}

int32_t ActiveSoundEditor::SoundDuration()
{
    return core_->sound ? core_->sound->durationMs() : 0;
}

int32_t ActiveSoundEditor::LastErrorCode()
{
    return lastError_;
}

int32_t ActiveSoundEditor::PlaybackPosition()
{
    const auto& s = core_->sound;
    if (!s || s->rate() <= 0)
        return 0;
    return static_cast<int32_t>(core_->player.positionFrame() * 1000 / s->rate());
}

int32_t ActiveSoundEditor::GetPlayerStatus()
{
    return core_->player.status();
}

bool ActiveSoundEditor::UndoAvailable()
{
    return !core_->undo.empty();
}

int32_t ActiveSoundEditor::GetChannelCount()
{
    return core_->sound ? core_->sound->channels() : 0;
}

int32_t ActiveSoundEditor::GetSampleRate()
{
    return core_->sound ? core_->sound->rate() : 0;
}

QString ActiveSoundEditor::FormatTime(int32_t nMs, int32_t, int32_t)
{
    // Negative times show as zero. 3723045 ms gives 01:02:03.045; from 100 hours on, the first
    // field simply grows wider.
    const int64_t ms = std::max(0, nMs);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

namespace {

// Frames of [begin, end) ms of sound, end -1 meaning its end; false when the range is not in it.
bool framesOf(const Sound& s, int32_t begin, int32_t end, int64_t& from, int64_t& to)
{
    const int32_t duration = s.durationMs();
    // The begin must lie inside the sound, so an empty sound has no valid range at all; a negative
    // end is exempt from the order test.
    if (begin < 0 || begin >= duration || (end >= 0 && end <= begin))
        return false;
    from = s.msToFrame(begin);
    // An end at or past the duration takes the exact frame count. Converting the rounded
    // milliseconds back could cut off the last frames.
    to = end < 0 || end >= duration ? s.frames() : s.msToFrame(end);
    // Fails when both times fall on the same frame, so callers never receive an empty range.
    return from < to;
}

}  // namespace

// For a result that is already made. It still goes through the worker and its callbacks, so such
// an edit gives the same signals and undo handling as one that computes for long.
int32_t ActiveSoundEditor::runEdit(int32_t nCommand,
                                   std::shared_ptr<const soundeditor::Sound> result,
                                   bool fromUndo,
                                   bool loadingEvents)
{
    return runEditWork(
        nCommand,
        [result](const std::atomic<bool>&, const std::function<void(int)>& progress,
                 std::shared_ptr<const Sound>& out) {
            progress(100);
            out = result;
            return int32_t{Ok};
        },
        fromUndo, loadingEvents);
}

// The common path of edits, undos and combining loads: stop playback, announce the start, compute
// on the worker, then record the undo entry and install the result. loadingEvents chooses the
// loading signals instead of the edit signals. The caller must have tested busy(). A failed or
// cancelled edit leaves the current sound and the undo entries as they were.
int32_t ActiveSoundEditor::runEditWork(int32_t nCommand, EditWork work, bool fromUndo, bool loadingEvents)
{
    EditorCore& core = *core_;
    core.stopPlayback();
    post([this, nCommand, loadingEvents] {
        if (loadingEvents)
            emit SoundLoadingStarted();
        else
            emit SoundEditStarted(nCommand);
    });
    core.run(
        [work = std::move(work)](const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
            EditorCore::Outcome outcome;
            try {
                outcome.code = work(cancel, progress, outcome.sound);
            } catch (const std::bad_alloc&) {
                // A shortage the checks did not foresee fails the edit, never the process.
                outcome = EditorCore::Outcome{ErrNotEnoughMemory, nullptr, nullptr};
            }
            // A half-made result is dropped, so the finish callback can take a missing sound as
            // the sign of failure.
            if (outcome.code != Ok)
                outcome.sound.reset();
            return outcome;
        },
        [this, nCommand, loadingEvents](int p) {
            if (loadingEvents)
                emit SoundLoadingPerc(static_cast<int16_t>(p));
            else
                emit SoundEditPerc(nCommand, static_cast<int16_t>(p));
        },
        [this, nCommand, fromUndo, loadingEvents](const EditorCore::Outcome& outcome, bool cancelled) {
            auto done = [this, nCommand, loadingEvents](int32_t result) {
                if (loadingEvents)
                    emit SoundLoadingDone(result);
                else
                    emit SoundEditDone(nCommand, result);
            };
            if (cancelled || !outcome.sound) {
                // Work that ended well but was cancelled has no error code of its own and is
                // recorded as ErrUnknown.
                fail(outcome.code != Ok ? outcome.code : ErrUnknown);
                done(0);
                return;
            }
            // An undo removes its entry only now that it succeeded; a failed one can be tried
            // again. The sound it replaces is not kept, so there is no redo.
            if (fromUndo) {
                core_->undo.pop_back();
            } else {
                // Must come before install, while core_->sound is still the sound from before the
                // edit. Beyond kUndoDepth entries the oldest is dropped.
                core_->undo.push_back(EditorCore::UndoEntry{core_->sound, nCommand, loadingEvents});
                if (core_->undo.size() > static_cast<size_t>(kUndoDepth))
                    core_->undo.pop_front();
            }
            // Installed as an edit, not as a new load, so the selection, the cue items and the
            // zoom survive.
            core_->install(outcome.sound, false, true);
            done(1);
        });
    return Ok;
}

void ActiveSoundEditor::post(std::function<void()> call)
{
    core_->post(std::move(call));
}

// Keeps only the given range. The shortened sound is made here and now, since it is built from the
// existing one without touching the current sound; runEdit then installs it.
int32_t ActiveSoundEditor::ReduceToRange(int32_t nBegin, int32_t nEnd)
{
    if (core_->busy())
        return fail(ErrBusy);
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    int64_t from = 0;
    int64_t to = 0;
    if (!framesOf(*core_->sound, nBegin, nEnd, from, to))
        return fail(ErrOutOfRange);
    return runEdit(CmdReduceToRange, core_->sound->onlyRange(from, to), false);
}

int32_t ActiveSoundEditor::DeleteRange(int32_t nBegin, int32_t nEnd)
{
    if (core_->busy())
        return fail(ErrBusy);
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    int64_t from = 0;
    int64_t to = 0;
    if (!framesOf(*core_->sound, nBegin, nEnd, from, to))
        return fail(ErrOutOfRange);
    // withoutRange returns a new sound and leaves the current one intact, which is what lets the
    // undo entry simply point to it.
    return runEdit(CmdDeleteRange, core_->sound->withoutRange(from, to), false);
}

int32_t ActiveSoundEditor::InsertSilence(int32_t nPosition, int32_t nLength)
{
    if (core_->busy())
        return fail(ErrBusy);
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    const Sound& s = *core_->sound;
    // A position equal to the duration is accepted and puts the silence at the end; a length of
    // zero is refused.
    if (nPosition < 0 || nPosition > s.durationMs() || nLength <= 0)
        return fail(ErrOutOfRange);
    const int64_t at = std::min(s.frames(), s.msToFrame(nPosition));
    return runEdit(CmdInsertSilence, s.withSilence(at, s.msToFrame(nLength)), false);
}

int32_t ActiveSoundEditor::RemoveSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength)
{
    return effects_->removeSilence(nBegin, nEnd, nThreshold, nMinLength);
}

// Has no busy test: it only reads, through its own pointer, so a copy can be made while an edit or
// an export runs.
int32_t ActiveSoundEditor::CopyRangeToClipboard(int32_t nBegin, int32_t nEnd)
{
    const std::shared_ptr<const Sound> sound = core_->sound;
    if (!sound || sound->frames() == 0)
        return fail(ErrNoSoundInEditor);
    int64_t from = 0;
    int64_t to = 0;
    if (!framesOf(*sound, nBegin, nEnd, from, to))
        return fail(ErrOutOfRange);
    // A WAV file counts its bytes in 32 bits; the payload is made once, in memory.
    const int64_t bytes = wavPayloadBytes(*sound, from, to);
    if (bytes > UINT32_MAX || !memoryCanHold(bytes))
        return fail(ErrNotEnoughMemory);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return fail(ErrUnknown);
    const QByteArray payload = wavFromSound(*sound, from, to);
    auto* data = new QMimeData;
    // The same payload is offered under each type that LoadSoundFromClipboard looks for.
    for (const QString& type : clipboardSoundTypes())
        data->setData(type, payload);
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    return Ok;
}

// Puts back the sound of the newest entry, and an empty list answers ErrNoSoundLoaded. The signals
// carry the command number of the edit being undone, or are loading signals when that was a
// combining load.
int32_t ActiveSoundEditor::Undo()
{
    if (core_->busy())
        return fail(ErrBusy);
    if (core_->undo.empty())
        return fail(ErrNoSoundLoaded);
    const EditorCore::UndoEntry& entry = core_->undo.back();
    // runEdit takes its arguments by value, so the entry may be popped later without harm to the
    // running undo.
    return runEdit(entry.command, entry.sound, true, entry.loading);
}

// Resumes when paused; otherwise plays from the player's position to the end, or from the start
// when that position is already at the end.
int32_t ActiveSoundEditor::PlaySound()
{
    EditorCore& core = *core_;
    if (core.busy())
        return fail(ErrBusy);
    if (!core.sound || core.sound->frames() == 0)
        return fail(ErrNoSoundLoaded);
    if (core.player.status() == EditorPlayer::Paused)
        return ResumeSound();
    int64_t from = core.player.positionFrame();
    if (from >= core.sound->frames())
        from = 0;
    const int32_t result = core.player.play(from, -1);
    if (result != 0)
        return fail(result);
    // Posted only after the player has accepted the start, so a refusal gives an error code and no
    // playing signal.
    post([this] { emit SoundPlaybackPlaying(); });
    return Ok;
}

int32_t ActiveSoundEditor::PlaySoundRange(int32_t nBegin, int32_t nEnd)
{
    EditorCore& core = *core_;
    if (core.busy())
        return fail(ErrBusy);
    if (!core.sound || core.sound->frames() == 0)
        return fail(ErrNoSoundLoaded);
    // Equal ends (a cursor) play from there to the end.
    if (nEnd == nBegin)
        nEnd = -1;
    int64_t from = 0;
    int64_t to = 0;
    if (!framesOf(*core.sound, nBegin, nEnd, from, to))
        return fail(ErrOutOfRange);
    const int32_t result = core.player.play(from, to);
    if (result != 0)
        return fail(result);
    post([this] { emit SoundPlaybackPlaying(); });
    return Ok;
}

// Pausing when nothing plays succeeds without a signal, so only a real change is announced.
// ResumeSound keeps the same rule for a player that is not paused.
int32_t ActiveSoundEditor::PauseSound()
{
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    if (core_->player.status() == EditorPlayer::Playing) {
        core_->player.pause();
        post([this] { emit SoundPlaybackPaused(); });
    }
    return Ok;
}

int32_t ActiveSoundEditor::ResumeSound()
{
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    if (core_->player.status() == EditorPlayer::Paused) {
        core_->player.resume();
        post([this] { emit SoundPlaybackPlaying(); });
    }
    return Ok;
}

int32_t ActiveSoundEditor::StopSound()
{
    core_->stopPlayback();
    return Ok;
}

int32_t ActiveSoundEditor::SeekSound(int32_t nPosition, int32_t)
{
    if (!core_->sound)
        return fail(ErrNoSoundLoaded);
    // Negative positions go to the start; a position past the end is handed to the player
    // unchanged.
    core_->player.seek(core_->sound->msToFrame(std::max(0, nPosition)));
    return Ok;
}

// Writes a range of the sound to a file on the worker. Range, path and format are settled first,
// so these refusals come as the return code and no export signal follows them. The captured source
// keeps the sound alive even if it is closed or replaced meanwhile.
int32_t ActiveSoundEditor::ExportToFile(int32_t nSampleRate,
                                        int32_t nChannels,
                                        int32_t,
                                        int32_t nBegin,
                                        int32_t nEnd,
                                        const QString& sPath)
{
    EditorCore& core = *core_;
    if (core.busy())
        return fail(ErrBusy);
    if (!core.sound || core.sound->frames() == 0)
        return fail(ErrNoSoundInEditor);
    const std::shared_ptr<const Sound> source = core.sound;
    int64_t from = 0;
    int64_t to = 0;
    if (!framesOf(*source, nBegin, nEnd, from, to))
        return fail(ErrOutOfRange);
    const QString path = PathMap::translate(sPath.trimmed());
    // A path ending in a slash names a directory, not a file.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return fail(ErrOutOfRange);
    ExportPlan plan;
    const int32_t planned =
        planExport(ExportSettings, source->rate(), source->channels(), nSampleRate, nChannels, plan);
    if (planned != Ok)
        return fail(planned);
    // CancelExport acts only while this is set, so it cannot stop a load or an edit by mistake;
    // the finish callback clears it on every outcome.
    core.exporting = true;
    post([this] { emit SoundExportStarted(); });
    core.run(
        [source, from, to, plan, path](const std::atomic<bool>& cancel, const std::function<void(int)>& progress) {
            return EditorCore::Outcome{writeExport(*source, from, to, plan, path, cancel, progress), nullptr,
                                       nullptr};
        },
        [this](int p) { emit SoundExportPerc(p); },
        [this](const EditorCore::Outcome& outcome, bool) {
            // A cancel that came after the file was renamed into place does not undo it: the
            // done event tells what is on disk.
            core_->exporting = false;
            if (outcome.code != Ok)
                fail(outcome.code);
            // This signal carries the result code itself, whereas the load and edit signals carry
            // 1 for success and 0 for failure.
            emit SoundExportDone(outcome.code);
        });
    return Ok;
}

int32_t ActiveSoundEditor::CancelExport()
{
    if (!core_->exporting)
        return fail(ErrOutOfRange);
    core_->cancel();
    return Ok;
}

// --- SoundEffects: the runner the effects share ---------------------------------------------------

namespace soundeditor {

SoundEffects::~SoundEffects() = default;

// Returns a shared pointer, so an effect can go on reading this sound after the editor has moved
// on to another.
std::shared_ptr<const Sound> SoundEffects::sound() const
{
    return owner_.core_->sound;
}

// Goes through the editor's fail, so that LastErrorCode also tells the refusals of the effects.
int32_t SoundEffects::refuse(int32_t code)
{
    return owner_.fail(code);
}

// Runs an effect that writes its result piece by piece, then puts the result in place of the
// range. copies says how many times the range's samples will be held in memory, and the edit is
// refused beforehand when memory cannot hold that. The result may be longer or shorter than the
// range.
int32_t SoundEffects::runStreamedRange(int32_t nCommand,
                                       int32_t nBegin,
                                       int32_t nEnd,
                                       StreamTransform transform,
                                       double copies,
                                       bool resultInFile)
{
    EditorCore& core = *owner_.core_;
    if (core.busy())
        return refuse(ErrBusy);
    if (!core.sound || core.sound->frames() == 0)
        return refuse(ErrNoSoundInEditor);
    int64_t from = 0;
    int64_t to = 0;
    // A negative copies is how runRange passes on an invalid growth.
    if (!framesOf(*core.sound, nBegin, nEnd, from, to) || !std::isfinite(copies) || copies < 0)
        return refuse(ErrOutOfRange);
    const std::shared_ptr<const Sound> source = core.sound;
    const int channels = source->channels();
    // Ten seconds of stereo at 44100 Hz with 3 copies ask for 441000 * 3 * 2 * 4 = 10584000 bytes.
    const double bytes = static_cast<double>(to - from) * copies * channels * sizeof(float);
    // Converting a double beyond the 64-bit range to an integer is undefined, so huge values are
    // refused before the cast.
    if (bytes > 9.0e18 || !memoryCanHold(static_cast<int64_t>(bytes)))
        return refuse(ErrNotEnoughMemory);
    std::shared_ptr<TempStore> store = core.store;
    return owner_.runEditWork(
        nCommand,
        [source, from, to, channels, store, resultInFile, transform = std::move(transform)](
            const std::atomic<bool>& cancel, const std::function<void(int)>& progress,
            std::shared_ptr<const Sound>& result) -> int32_t {
            // A result in a file of its own, made here (a file is never made on the interface
            // thread); where none can be made, in memory when memory can hold it. Its blocks are
            // mapped, not made resident: the sound it replaces stays whole in memory for the undo,
            // and a result made resident at once would be held beside it.
            std::shared_ptr<TempStore> target = store;
            if (resultInFile && !target) {
                target = TempStore::create();
                if (!target && !memoryCanHold((to - from) * channels * static_cast<int64_t>(sizeof(float))))
                    return ErrNotEnoughMemory;
            }
            PieceWriter writer(channels, target, !resultInFile);
            const int32_t code = transform(*source, from, to, writer, cancel, progress);
            if (code != Ok)
                return code;
            // A transform may end with Ok although it was cancelled; its result must not be built
            // in.
            if (cancel)
                return ErrUnknown;
            bool ok = true;
            std::vector<Piece> middle = writer.finish(ok);
            if (!ok)
                return ErrNotEnoughMemory;
            // Makes a new sound around the replaced range; the source stays unchanged for the
            // undo.
            result = source->withRangeReplaced(from, to, std::move(middle));
            return Ok;
        },
        false);
}

// Runs an effect that needs the whole range in memory at once and may resize it. growth is the
// expected length of the result relative to the range: 1 gives 3 copies, 2 gives 5, and 0.5 still
// gives 3, because the vector first holds the full range. A growth that is negative or not finite
// becomes -1, which runStreamedRange refuses.
int32_t SoundEffects::runRange(int32_t nCommand,
                               int32_t nBegin,
                               int32_t nEnd,
                               double growth,
                               RangeTransform transform)
{
    // The range's samples, the result, and the copy the blocks are cut from.
    const double copies = std::isfinite(growth) && growth >= 0 ? 1.0 + 2.0 * std::max(growth, 1.0) : -1.0;
    return runStreamedRange(
        nCommand, nBegin, nEnd,
        [transform = std::move(transform)](const Sound& source, int64_t from, int64_t to, PieceWriter& result,
                                           const std::atomic<bool>& cancel,
                                           const std::function<void(int)>& progress) -> int32_t {
            const int channels = source.channels();
            // The samples are interleaved, so the vector holds frames times channels values.
            std::vector<float> samples(static_cast<size_t>((to - from) * channels));
            source.read(from, to - from, samples.data());
            const int32_t code = transform(samples, channels, source.rate(), cancel, progress);
            if (code != Ok)
                return code;
            if (cancel)
                return ErrUnknown;
            // Cuts an incomplete last frame: 7 samples in stereo become 6. Otherwise the frame
            // count passed to append would not match the vector.
            samples.resize(samples.size() / channels * channels);
            // A value that is infinite or not a number becomes silence, so it cannot spread from
            // the stored sound into later edits, playback or exports.
            for (float& v : samples)
                if (!std::isfinite(v))
                    v = 0.0f;
            return result.append(samples.data(), static_cast<int64_t>(samples.size()) / channels)
                       ? int32_t{Ok}
                       : int32_t{ErrNotEnoughMemory};
        },
        copies);
}

}  // namespace soundeditor
