// FakeSoundEditor: the test double of the sound-editor control. It is a real control (a member
// without a forced result behaves as the control does) whose results the test can force, whose
// calls it records, and whose events the test raises, posted to the event loop as the control
// posts them.
//
// Use from a window test:
//   FakeSoundEditor::install();              // the window's ActiveSoundEditor::create() makes one
//   ... open the window ...
//   FakeSoundEditor& f = *FakeSoundEditor::last();
//   f.forceResult("PlaySound", -110);        // the member answers -110 and does nothing
//   f.forceResult("SoundDuration", 65250);   // state reads too
//   f.forceSelection(1, 1000, 2000);         // WaveformAnalyzer.GetSelection answers so
//   f.raiseSoundLoadingDone(0);              // posted; runs from the event loop
//   EXPECT_TRUE(f.called("PlaySoundRange(1000,2000)"));
//   FakeSoundEditor::uninstall();
// Member names are the control's ("PlaySound"), the view's with "WaveformAnalyzer." before them
// ("WaveformAnalyzer.SetSelection"), the effects object's with "Effects." before them
// ("Effects.VolumeFlatApply(0,-1,0,150,0)", forced as "Effects.VolumeFlatApply"); a call is recorded as the name and its arguments in
// brackets, separated by commas, with no blanks.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>

#include <QStringList>

#include "platform/soundeditor/ActiveSoundEditor.h"

// No Q_OBJECT: the double adds no signal or slot (and the support library runs no moc).
class FakeSoundEditor : public ActiveSoundEditor {
public:
    explicit FakeSoundEditor(QObject* parent = nullptr);
    ~FakeSoundEditor() override;

    // Makes ActiveSoundEditor::create() return FakeSoundEditor objects; last() is the newest
    // one still alive.
    static void install();
    static void uninstall();
    static FakeSoundEditor* last();

    // --- Forcing -----------------------------------------------------------------------------
    // The member answers result (the state reads answer it as their value; "UndoAvailable" and
    // "ClipboardSoundAvailable" take 0 / 1) without doing anything.
    void forceResult(const QString& member, int32_t result);
    void clearForced(const QString& member);
    void clearAllForced();
    std::optional<int32_t> forced(const QString& member) const;
    // WaveformAnalyzer.GetSelection / GetDisplayRange fill these (and answer 0 unless a result
    // is forced for them).
    void forceSelection(int32_t bExists, int32_t nBegin, int32_t nEnd);
    void forceDisplayRange(int32_t nBegin, int32_t nEnd);
    // WaveformAnalyzer.VerticalLineGetPosition(nId) answers nPosition.
    void forceLinePosition(int16_t nId, int32_t nPosition);
    // ShowOpenFileDialog answers sPath without showing a dialog.
    void forceOpenFileDialog(const QString& sPath);
    void clearForcedReads();

    // --- Calls -------------------------------------------------------------------------------
    const QStringList& calls() const { return calls_; }
    bool called(const QString& call) const { return calls_.contains(call); }
    // Calls whose text starts with prefix.
    int countCalls(const QString& prefix) const;
    void clearCalls() { calls_.clear(); }
    void record(const QString& call) { calls_.append(call); }

    // --- Events (posted, run from the event loop) -----------------------------------------------
    void post(std::function<void()> emitter);
    void raiseSoundLoadingStarted();
    void raiseSoundLoadingPerc(int16_t n);
    void raiseSoundLoadingDone(int32_t nResult);
    void raiseWaveAnalysisStart();
    void raiseWaveAnalysisPerc(int16_t n);
    void raiseWaveAnalysisDone();
    void raiseSoundEditStarted(int32_t nCommand);
    void raiseSoundEditPerc(int32_t nCommand, int16_t n);
    void raiseSoundEditDone(int32_t nCommand, int32_t nResult);
    void raiseSoundExportStarted();
    void raiseSoundExportPerc(int32_t n);
    void raiseSoundExportDone(int32_t nResult);
    void raiseSoundPlaybackPlaying();
    void raiseSoundPlaybackPaused();
    void raiseSoundPlaybackStopped();
    void raiseSoundPlaybackDone();
    void raiseWaveAnalyzerMouseNotification(int32_t nAction, int32_t nKeys, int32_t nPosition);
    void raiseWaveAnalyzerSelectionChange(int32_t bExists, int32_t nBegin, int32_t nEnd);
    void raiseWaveAnalyzerDisplayRangeChange(int32_t nBegin, int32_t nEnd);
    void raiseWaveAnalyzerLineMoveBegin(int16_t nId, int32_t nPosition);
    void raiseWaveAnalyzerLineMoving(int16_t nId, int32_t nPosition, int32_t nState);
    void raiseWaveAnalyzerLineMoveEnd(int16_t nId, int32_t nPosition);
    void raiseStripStopEvent();
    void raiseConvertSoundFileStarted();
    void raiseConvertSoundFileDone();
    void raiseSoundsJoinStarted();
    void raiseSoundsJoinDone();
    void raiseSoundUploadStarted();
    void raiseSoundUploadDone();
    void raiseAppendAutomationStarted();
    void raiseAppendAutomationTotalPerc(int16_t n);
    void raiseAppendAutomationDone();

    // --- The control's members, forced or real ---------------------------------------------------
    int32_t InitEditor(QWidget* owner) override;
    int32_t EnableSoundPreloadForPlayback(int32_t bEnable) override;
    int32_t SetStoreMode(int32_t nMode) override;
    int32_t GetStoreMode() override;
    QString GetTempFilePathname() override;
    int32_t GetTempFileSize() override;
    int32_t GetMemoryBufferSize() override;
    int32_t GetOutputDevicesCount() override;
    QString GetOutputDeviceDesc(int16_t nDevice) override;
    int32_t GetOutputDevice() override;
    int32_t OutputDeviceSet(int16_t nDevice) override;
    int32_t SetLoadingMode(int32_t nMode) override;
    int32_t GetLoadingMode() override;
    int32_t SetInsertPos(int32_t nPosition) override;
    int32_t SetMixingPos(int32_t nBegin, int32_t nEnd) override;
    int32_t SetMixingOptions(int32_t nValue1,
                             int32_t bLoop,
                             float fValue3,
                             float fVolume,
                             int32_t nValue5) override;
    int32_t SetOverwriteRange(int32_t nBegin, int32_t nEnd) override;
    int32_t LoadSound(const QString& sPath) override;
    int32_t LoadSoundFromClipboard() override;
    int32_t CloseSound() override;
    QString ShowOpenFileDialog(const QString& sTitle,
                               const QString& sText,
                               const QString& sFilter,
                               int16_t& nBrowse) override;
    int32_t SoundDuration() override;
    int32_t LastErrorCode() override;
    int32_t PlaybackPosition() override;
    int32_t GetPlayerStatus() override;
    bool UndoAvailable() override;
    bool ClipboardSoundAvailable() override;
    int32_t GetChannelCount() override;
    int32_t GetSampleRate() override;
    int32_t ReduceToRange(int32_t nBegin, int32_t nEnd) override;
    int32_t DeleteRange(int32_t nBegin, int32_t nEnd) override;
    int32_t InsertSilence(int32_t nPosition, int32_t nLength) override;
    int32_t RemoveSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength) override;
    int32_t CopyRangeToClipboard(int32_t nBegin, int32_t nEnd) override;
    int32_t Undo() override;
    int32_t PlaySound() override;
    int32_t PlaySoundRange(int32_t nBegin, int32_t nEnd) override;
    int32_t PauseSound() override;
    int32_t ResumeSound() override;
    int32_t StopSound() override;
    int32_t SeekSound(int32_t nPosition, int32_t nValue) override;
    int32_t ExportToFile(int32_t nSampleRate,
                         int32_t nChannels,
                         int32_t nValue,
                         int32_t nBegin,
                         int32_t nEnd,
                         const QString& sPath) override;
    int32_t CancelExport() override;

    // --- ACM encoders: "ExportAcmCodecsGetCount" forced gives that many encoders listed ---------
    int32_t ExportAcmCodecsGetCount() override;

private:
    friend class FakeWaveformAnalyzer;
    friend class FakeSoundEffects;
    std::map<QString, int32_t> forced_;
    std::optional<std::array<int32_t, 3>> selection_;
    std::optional<std::array<int32_t, 2>> displayRange_;
    std::map<int16_t, int32_t> linePositions_;
    std::optional<QString> openFileAnswer_;
    QStringList calls_;
};
