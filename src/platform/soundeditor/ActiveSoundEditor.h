// ActiveSoundEditor: the sound-editor control the editor window calls (`ActiveSoundEditor1`),
// rebuilt on FFmpeg (decoding), a float PCM model of immutable blocks (in memory or in a private
// temporary file), the player layer's output side (the carts' devices, JACK, the null backend)
// and a Qt waveform widget.
//
// Result codes, as the callers test them: 0 success; -2 not enough memory, -3 parameter out of
// range (also every loading mode or command this control does not offer), -5 the output device
// cannot be opened, -6 not a sound file, -8 a file cannot be written, -20 no sound loaded, -100
// unknown error, -110 busy (a long operation runs), -111 no sound in the editor, -113 item not
// found. LastErrorCode keeps the code of the last failure.
//
// Threads: every member is called on the thread that owns the object (the user-interface
// thread). Long operations (LoadSound, AnalyzeFullSound, the edit commands, Undo) answer at once
// (0: started) and run on the control's worker, one at a time (-110 otherwise). Their events are
// posted to the owner's thread, never emitted inside the call: a started event, progress events
// at least every 250 ms, and exactly one done event per accepted operation (failure, cancel and
// close included). The audio callback reads immutable blocks of the sound only.
//
// Every member is virtual so that the window's tests can put FakeSoundEditor (tests/support) in
// its place through setFactory().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;
class ActiveSoundEditor;

namespace soundeditor {

class EditorCore;
class Sound;
class TempStore;
class PieceWriter;
class WaveformView;
namespace plugins {
class Listing;
}

// Result codes of the control.
enum Code : int32_t {
    Ok = 0,
    ErrNotEnoughMemory = -2,
    ErrOutOfRange = -3,
    ErrFileCreation = -8,
    ErrInvalidDevice = -5,
    ErrInvalidSoundFile = -6,
    ErrNoSoundLoaded = -20,
    ErrUnknown = -100,
    ErrBusy = -110,
    ErrNoSoundInEditor = -111,
    ErrItemNotFound = -113,
};

// Edit command numbers, as SoundEditStarted gives them.
enum EditCommand : int32_t {
    CmdReduceToRange = 0,
    CmdDeleteRange = 1,
    CmdInsertSilence = 2,
    CmdVolumeFlat = 3,
    CmdVolumeSliding = 4,
    CmdVolumeAutomation = 5,
    CmdDirectX = 6,
    CmdEqualizer = 7,
    CmdCustomDsp = 8,
    CmdVst = 9,
    CmdTempo = 10,
    CmdPlaybackRate = 11,
    CmdPitch = 12,
    CmdReverse = 13,
    CmdRemoveSilence = 14,
    CmdFilter = 15,
    CmdDeNoise = 16,
    CmdDeClick = 17,
    CmdNormalizationSimple = 18,
    CmdNormalizationAdvanced = 19,
    CmdDcOffsetRemoval = 20,
    CmdVocalRemoval = 21,
};

// Mouse action codes of WaveAnalyzerMouseNotification.
enum MouseAction : int32_t {
    MouseLeftDown = 0,
    MouseLeftClick = 2,  // left release without a drag (followed by MouseLeftUp)
    MouseLeftDoubleClick = 3,
    MouseLeftUp = 6,  // every left release, after a drag or not
    MouseWheelUp = 9,
    MouseWheelDown = 10,
};
// Key bits of WaveAnalyzerMouseNotification.
constexpr int32_t kKeyShift = 4;
constexpr int32_t kKeyCtrl = 8;

// The look record of the waveform view (read and written whole). Booleans are -1 true, 0 false;
// colours are Windows colour numbers (red + 256 x green + 65536 x blue).
struct WaveformSettings {
    int16_t b3D = -1;
    int32_t ColorWaveLine = 3184127;
    int32_t ColorWaveBackground = 0;
    int32_t ColorWavePositionLine = 16777215;
    int32_t ColorWavePlaybackLine = 65535;
    int32_t ColorRulersBackground = 3092271;
    int32_t ColorRulersLines = 8355711;
    int32_t ColorRulersText = 11726847;
    int32_t ColorScrollbarsBackground = 3092271;
    int32_t ColorScrollbarsThumb = 11726847;
    int16_t bRulerAmplitudeVisibleLeft = -1;
    int16_t bRulerAmplitudeVisibleRight = -1;
    int16_t bRulerTimeVisibleTop = -1;
    int16_t bRulerTimeVisibleBottom = -1;
    int16_t bScrollbarVisibleTop = -1;
    int16_t bScrollbarVisibleBottom = 0;
    int32_t nResolution = 100;
    float fZoomFactor = 100.0f;
    int32_t nStereoVisualizationMode = 0;
    int32_t nWavePositionLineType = 0;
    int32_t nWavePlaybackLineType = 2;
    int16_t bWavePlaybackLineVisible = -1;
    float fVerticalZoomFactor = 1.0f;  // amplitude zoom, 1 for 100 %
    int32_t ColorVolumeLevelLine = 3092271;
    int32_t ColorTimeLine = 3092271;
    int16_t bUseHalfColorsForPeaks = -1;
    int32_t nScaleType = 1;
    int16_t bInvalidateAll = 0;
};

// The three records of the transparent selection, read, changed and written back whole. With
// bTransparent set, the selection is drawn see-through: its background in ColorBackground at
// nAlpha (0..255) over the waveform, the waveform inside it in ColorWaveLeft / ColorWaveRight,
// and, with bBorderVisible, a border of nBorderWidth pixels in ColorBorder. Without it the view
// draws its plain selection.
struct SelectionColorsRecord {
    int16_t bTransparent = 0;
    int16_t bFillBackground = 0;
    int16_t bRecolorWave = 0;
    int16_t bCoverRulers = 0;
    int32_t ColorBackground = 0;
    int32_t ColorWaveLeft = 0;
    int32_t ColorWaveRight = 0;
};
struct SelectionBlendRecord {
    int32_t nMode = 0;  // 1: blended
    int16_t nAlpha = 70;
    int32_t nOutline = 0;
};
struct SelectionFrameRecord {
    int16_t nAlpha = 0;
    int32_t nMode = 0;
    int16_t nValue = 0;
    int32_t ColorFill = 0;
    int32_t ColorBorder = 0;
    int32_t nBorderWidth = 0;
    int16_t bBorderVisible = 0;
};

// The line description of a graphic item (cue point): its colour (Windows colour number) and
// six further values whose meaning is the control's (nStyle 2 draws a dotted line).
struct GraphicItemLine {
    int32_t nColor = 0;
    int32_t nStyle = 0;
    int16_t nValue3 = 1;
    int16_t nValue4 = 0;
    int32_t nValue5 = 6;
    int32_t nValue6 = 6;
    int32_t nValue7 = 2;
};

// The waveform view of the control (`WaveformAnalyzer`): drawing, selection, display range,
// zooms, vertical marker lines and cue items. Times in ms; an end of -1 means the end of the
// sound. Changes made by the program raise WaveAnalyzerDisplayRangeChange and
// WaveAnalyzerSelectionChange like the user's; the program's line moves raise no line event.
class WaveformAnalyzer {
public:
    explicit WaveformAnalyzer(ActiveSoundEditor& owner);
    virtual ~WaveformAnalyzer();
    WaveformAnalyzer(const WaveformAnalyzer&) = delete;
    WaveformAnalyzer& operator=(const WaveformAnalyzer&) = delete;

    // Creates the view widget as a child of parent over the rectangle (pixels).
    virtual int32_t Create(QWidget* parent, int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight);
    virtual int32_t Move(int32_t nLeft, int32_t nTop, int32_t nWidth, int32_t nHeight);
    // 1: the scroll bars stay usable while the sound plays.
    virtual int32_t EnableScrollbarsDuringPlayback(int32_t bEnable);
    // Analyses the whole sound again (WaveAnalysisStart / Perc / Done follow); -110 busy,
    // -20 no sound.
    virtual int32_t AnalyzeFullSound();

    virtual int32_t SetDisplayRange(int32_t nBegin, int32_t nEnd);
    virtual int32_t GetDisplayRange(int32_t& nBegin, int32_t& nEnd);
    virtual int32_t ZoomIn();
    virtual int32_t ZoomOut();
    virtual int32_t ZoomToFullSound();
    virtual int32_t ZoomToSelection(int32_t bRedraw);

    // nFlag 1 or -1 sets the selection to nBegin..nEnd (equal ends: a cursor), 0 clears it.
    virtual int32_t SetSelection(int32_t nFlag, int32_t nBegin, int32_t nEnd);
    // bExists 1 when a selection (or a cursor) exists, then its ends; 0 and the cursor otherwise
    // (0, 0 and 0 without a sound).
    virtual int32_t GetSelection(int32_t& bExists, int32_t& nBegin, int32_t& nEnd);

    // Marker lines, identified by the program's number. -113 for a number without a line.
    virtual int32_t VerticalLineAdd(int16_t nId,
                                    const QString& sLabel,
                                    int32_t nPosition,
                                    int32_t nColor,
                                    int32_t nStyle,
                                    int16_t bMovable);
    virtual int32_t VerticalLineRemove(int16_t nId);
    virtual int32_t VerticalLineSetPosition(int16_t nId, int32_t nPosition);
    // Position in ms, -1 when there is no such line.
    virtual int32_t VerticalLineGetPosition(int16_t nId);

    // Cue items: the new item's id (1 or more, never reused in a run), or a negative code. They
    // go with the sound: CloseSound and a new sound drop them (an edit keeps them).
    virtual int32_t GraphicItemAdd(const QString& sName,
                                   const QString& sLabel,
                                   int32_t nPosition,
                                   const GraphicItemLine& line);
    virtual int32_t GraphicItemRemove(int16_t nId);

    // The look record, read and written whole (the two names are the two generations of the
    // member; they do the same).
    virtual int32_t GetGraphicalSettings2(WaveformSettings& settings);
    virtual int32_t SetGraphicalSettings2(const WaveformSettings& settings);
    int32_t GetGraphicSettings(WaveformSettings& settings) { return GetGraphicalSettings2(settings); }
    int32_t SetGraphicSettings(const WaveformSettings& settings) { return SetGraphicalSettings2(settings); }
    // Redraws the view with the look in force.
    virtual int32_t Refresh();
    // The records of the transparent selection (nIndex accepted and kept as it is).
    virtual int32_t GetSelectionColors(SelectionColorsRecord& record, int32_t& nIndex);
    virtual int32_t SetSelectionColors(const SelectionColorsRecord& record, int32_t& nIndex);
    virtual int32_t GetSelectionBlend(SelectionBlendRecord& record);
    virtual int32_t SetSelectionBlend(const SelectionBlendRecord& record);
    virtual int32_t GetSelectionFrame(SelectionFrameRecord& record);
    virtual int32_t SetSelectionFrame(const SelectionFrameRecord& record);

    // Draws the time range nBegin..nEnd (either may lie outside the sound: silence there) of the
    // analysed waveform into the rectangle of painter (the constants 3, 1, 1 are accepted and
    // unused). 0, -20 no sound, -110 while an analysis runs (nothing drawn).
    virtual int32_t BitmapViewDrawToHdc(QPainter& painter,
                                        int32_t nLeft,
                                        int32_t nTop,
                                        int32_t nWidth,
                                        int32_t nHeight,
                                        int32_t nValue1,
                                        int32_t nValue2,
                                        int32_t nValue3,
                                        int32_t& nBegin,
                                        int32_t& nEnd);

    // The view widget (nullptr before Create).
    QWidget* view() const;

    // The state of the view (selection, display range, lines, items, look).
    struct State;
    State& state() { return *state_; }

protected:
    friend class ::ActiveSoundEditor;
    friend class EditorCore;
    friend class WaveformView;
    ActiveSoundEditor& owner_;
    QPointer<WaveformView> view_;
    std::unique_ptr<State> state_;
};

// The reverb record of effect kind 8 (the four values of the classic studio reverb).
struct WavesReverbParams {
    float fInGain = 0.0f;            // dB, -96..0
    float fReverbMix = 0.0f;         // dB, -96..0
    float fReverbTime = 1000.0f;     // ms, 0.001..3000
    float fHighFreqRTRatio = 0.001f; // 0.001..0.999
};
constexpr int32_t kEffectWavesReverb = 8;

// Points of a volume envelope: position in ms from the range's begin, level in percent.
struct VolumePoint {
    int32_t nPosition = 0;
    float fLevel = 100.0f;
};

// A DSP's sample callback: the buffer of interleaved stereo float frames (a mono sound is handed
// as both channels), its length in bytes, and a value the program's callbacks ignore. It changes
// the buffer in place; it runs on the control's worker.
using DspCallback = std::function<void(float* pBuffer, int32_t nBytes, int32_t nValue)>;
// The roles of a DSP module's functions.
enum DspRole : int32_t {
    DspRoleCallback = 0,
    DspRoleGetParameters = 1,
    DspRoleSetParameters = 2,
    DspRoleSendCommand = 3,
    DspRoleEditorDisplay = 4,
    DspRoleEditorGetInfo = 5,
};
// The balance module's record: -100 (left only) .. 100 (right only).
struct DspBalanceParameters {
    int16_t nPercentage = 0;
};
// The bass boost module's record: the sound's rate, the corner frequency in Hz under which the
// bass is raised, and the boost in dB (the panel changes the last two).
struct DspBassBoostParameters {
    int32_t nSampleRate = 0;
    int16_t nFrequency = 0;
    int16_t nGain = 0;
};
// A plug-in's description record: its version (minor x 100 + micro of the LV2 description).
struct TypeInfosVst {
    int32_t nFlags = 0;
    int32_t nVersion = 0;
};
// A plug-in's panel record: non-zero when it has a panel, non-zero while the panel shows, and
// the panel's size in pixels.
struct TypeInfosEditeurVst {
    int16_t bHasEditor = 0;
    int16_t bEditorShown = 0;
    int16_t nReserved1 = 0;
    int16_t nReserved2 = 0;
    int16_t nWidth = 0;
    int16_t nHeight = 0;
};

// The effects object (`Effects`): every effect is an edit command (SoundEditStarted(n) / Perc /
// Done follow an answer of 0) on the range nBegin..nEnd in ms, nEnd -1 meaning the end of the
// sound. Answers as the control's edits: -110 busy, -111 no sound, -3 a value out of range,
// -2 a result the storage cannot hold. Channels: 0 both, 1 left, 2 right.
//
// The members are defined by families in EffectsLevels.cpp (level, time and pitch),
// EffectsFilters.cpp (reverb, equaliser, filters, noise, voice) and EffectsPlugins.cpp (DSPs and
// plug-ins). Every member is virtual so that the window's tests can record them.
class SoundEffects {
public:
    explicit SoundEffects(ActiveSoundEditor& owner) : owner_(owner) {}
    virtual ~SoundEffects();
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // --- Level, time and pitch ---------------------------------------------------------------
    // fLevel in percent (100 unchanged); nValue accepted and unused.
    virtual int32_t VolumeFlatApply(int32_t nBegin, int32_t nEnd, int32_t nChannels, float fLevel, int32_t nValue);
    // A linear ramp from fInitial to fFinal percent over the range.
    virtual int32_t VolumeSlidingApply(int32_t nBegin,
                                       int32_t nEnd,
                                       int32_t nChannels,
                                       float fInitial,
                                       float fFinal,
                                       int32_t nValue);
    virtual int32_t VolumeAutomationApply(int32_t nBegin,
                                          int32_t nEnd,
                                          int32_t nChannels,
                                          const std::vector<VolumePoint>& points);
    // fPercent: +10 plays 10 % faster (the range gets shorter).
    virtual int32_t TempoApply(int32_t nBegin, int32_t nEnd, float fPercent);
    virtual int32_t PlaybackRateApply(int32_t nBegin, int32_t nEnd, float fPercent);
    virtual int32_t PitchApply(int32_t nBegin, int32_t nEnd, float fSemitones);
    virtual int32_t ReverseApply(int32_t nBegin, int32_t nEnd);
    // To the highest peak (full scale).
    virtual int32_t NormalizationSimpleApply(int32_t nBegin, int32_t nEnd);
    // Target, below and above in percent; bRemoveDC 0 or 1.
    virtual int32_t NormalizationAdvancedApply(int32_t nBegin,
                                               int32_t nEnd,
                                               float fTarget,
                                               float fBelow,
                                               float fAbove,
                                               int32_t bRemoveDC);
    // The whole sound.
    virtual int32_t DcOffsetRemovalApply();
    // The work of ActiveSoundEditor::RemoveSilence (edit command 14): removes from the range
    // every stretch of at least nMinLength ms where all channels stay under nThreshold (a 16-bit
    // sample amplitude, 0..32767; 0 finds no silence).
    int32_t removeSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength);

    // --- Reverb, equaliser, filters, noise, voice ----------------------------------------------
    // nKind kEffectWavesReverb with its record.
    virtual int32_t DirectXApply(int32_t nBegin, int32_t nEnd, int32_t nKind, const WavesReverbParams& params);
    // The equaliser's bands (centre frequency in Hz, bandwidth in semitones, gain in dB).
    virtual int32_t EqualizerBandsGetCount();
    virtual float EqualizerBandGetFrequency(int32_t nBand);
    virtual int32_t EqualizerBandAdd(float fFrequency, float fBandwidth, float fGain);
    virtual int32_t EqualizerBandSetGain(float fFrequency, float fGain);
    virtual int32_t EqualizerBandGetParams(float fFrequency, float& fBandwidth, float& fGain);
    // Built-in presets 0..16.
    virtual int32_t EqualizerLoadPreset(int32_t nPreset);
    virtual int32_t EqualizerApply(int32_t nBegin, int32_t nEnd);
    // nName 0..6 (filter family), nType 0 low pass, 1 high pass, 2 band pass, 3 stop band;
    // frequencies in Hz, gain in percent, cut-off width in ms.
    virtual int32_t FilterApply(int32_t nBegin,
                                int32_t nEnd,
                                int32_t nName,
                                int32_t nType,
                                float fFrequency1,
                                float fFrequency2,
                                float fGain,
                                float fCutoffWidth);
    // The stretch the hiss removal learns the noise from.
    virtual int32_t DeNoiseFilterSetNoiseRange(int32_t nBegin, int32_t nEnd);
    virtual int32_t DeNoiseFilterApply(int32_t nBegin,
                                       int32_t nEnd,
                                       int32_t nWindowType,
                                       int32_t nWindowSize,
                                       float fNoiseGain,
                                       float fFrequencySmoothing,
                                       float fAttackDecay);
    virtual int32_t DeClickFilterApply(int32_t nBegin,
                                       int32_t nEnd,
                                       int32_t nSensitivity,
                                       int32_t nGroupSensitivity,
                                       int32_t nRecoverPitch);
    virtual int32_t VocalRemovalApply(int32_t nBegin,
                                      int32_t nEnd,
                                      int16_t nAttenuation,
                                      int16_t nGain,
                                      int32_t nCutoffFrequency);

protected:
    // The equaliser's bands, kept between applies (the equaliser dialog sets them while it is
    // open), and the stretch (ms, -1 the end) the hiss removal learns its noise from.
    struct EqualizerBand {
        float frequency = 0;
        float bandwidth = 12;
        float gain = 0;
    };
    std::vector<EqualizerBand> equalizerBands_;
    int32_t noiseBegin_ = 0;
    int32_t noiseEnd_ = 2000;
    // The band at fFrequency (nullptr when none).
    EqualizerBand* equalizerBand(float fFrequency);

public:
    // --- DSPs and plug-ins ---------------------------------------------------------------------
    // A DSP: a processor of sample buffers. Internal DSPs run the program's own callback; the
    // "external" ones are modules built into the control under the library names the program
    // asks for ("MyCustomDSP.dll": reverb and balance; "MyCustomDSPWithUI.dll": bass boost with
    // its own panel). Handles and plug-in ids are 1 or more; 0 means a failed load.
    //
    // The handle of a new internal DSP.
    virtual int32_t CustomDspInternalCreate();
    // Its sample callback (run on the control's worker, one buffer at a time, in the order of
    // the sound). -3 for a handle that is not an internal DSP.
    virtual int32_t CustomDspInternalSetCallback(int32_t nHandle, DspCallback callback);
    // A built-in module by its library name (no folder); 0 for any other name.
    virtual int32_t CustomDspExternalLoad(const QString& sFile);
    // Binds a function of the module to a role (DspRole) by its exported name; -3 for a name the
    // module does not export or a role that is not the name's.
    virtual int32_t CustomDspExternalSetFunction(int32_t nHandle, int32_t nRole, const QString& sFunction);
    // The parameter records, shared with the caller: the module reads them when an application
    // starts, and the bass boost's panel writes its record. -3 for a record of another DSP.
    virtual int32_t CustomDspSetParameters(int32_t nHandle, std::shared_ptr<DspBalanceParameters> params);
    virtual int32_t CustomDspSetParameters(int32_t nHandle, std::shared_ptr<DspBassBoostParameters> params);
    // The option in force for the next applications (1: the callbacks see every sample; kept).
    virtual int32_t CustomDspSetOption(int32_t nValue);
    // Edit command 8: the DSP over the range. -3 for an unknown handle or a DSP without its sample
    // function; nValue is accepted and unused.
    virtual int32_t CustomDspApply(int32_t nBegin, int32_t nEnd, int32_t nHandle, int32_t nValue);
    // Shows (bShow 1) the module's own panel as a child of parent at (x, y) pixels, or hides it
    // (0) and takes it back; -3 for a DSP without a panel.
    virtual int32_t CustomDspEditorDisplay(int32_t nHandle, int32_t bShow, QWidget* parent, int32_t nX, int32_t nY);
    // The module's panel (nullptr when it has none): for tests and sizing.
    virtual QWidget* CustomDspEditor(int32_t nHandle);

    // Plug-ins ("VST"): LV2 plug-ins of the LV2 search path (LV2_PATH, or the system's folders),
    // taken by name or URI, never by a file of another folder; 2 inputs and 2 outputs, or 1 and
    // 1 (run once per channel). "KarmaFX Equalizer.dll" is the control's own equaliser.
    // The plug-ins of the search path this host can run, as (name, URI), sorted by name.
    virtual std::vector<std::pair<QString, QString>> VstInstalled();
    // The same list made beside the interface thread (plugins::Listing): progress (trials ended,
    // of how many), leftOut (the folders of the bundles never loaded here, when there are) and
    // done come on context's thread; the answer, destroyed before context, abandons the trials
    // when they have not ended.
    virtual std::unique_ptr<plugins::Listing> VstInstalledBeside(
        QObject* context,
        std::function<void(int, int)> progress,
        std::function<void(std::vector<std::pair<QString, QString>>)> done,
        std::function<void(QStringList)> leftOut);
    // The plug-in's id, 0 when it is not found or cannot be hosted.
    virtual int32_t VstLoad(const QString& sFile);
    // Why the last VstLoad answered 0: the plug-in's name (the name asked for when none was
    // found) and the reason, in the user's words; both empty after a load that succeeded.
    virtual std::pair<QString, QString> VstLoadRefusal();
    virtual int32_t VstFree(int32_t nId);
    // 0 name, 1 vendor; "" for an unknown id or text.
    virtual QString VstGetText(int32_t nId, int32_t nWhich);
    virtual int32_t VstGetInfo(int32_t nId, TypeInfosVst& info);
    virtual int32_t VstGetProgramsCount(int32_t nId);
    virtual QString VstGetProgramName(int32_t nId, int32_t nProgram);
    virtual int32_t VstSetProgram(int32_t nId, int32_t nProgram);
    // The plug-in's panel (a generic panel of its controls): present, shown, size in pixels.
    virtual int32_t VstGetEditorInfo(int32_t nId, TypeInfosEditeurVst& info);
    // Shows the panel as a child of parent at (x, y) pixels (bShow 1), or hides it and takes it
    // back (0, the other values unused).
    virtual int32_t VstEditorDisplay(int32_t nId, int32_t bShow, QWidget* parent, int32_t nX, int32_t nY);
    // The plug-in's panel, made on first use (nullptr for an unknown id).
    virtual QWidget* VstEditor(int32_t nId);
    // Edit command 9: the plug-in over the range with its controls as they stand. A plug-in that
    // makes no instance at the sound's rate ends it in -100, one whose result a sound cannot hold
    // (not finite, or 60 dB above full scale) in -3, the sound left as it was.
    virtual int32_t VstApply(int32_t nBegin, int32_t nEnd, int32_t nId);
    // Why the last VstApply ended in SoundEditDone(9, 0) on the plug-in's part: its name and the
    // reason, in the user's words; both empty when it did not.
    virtual std::pair<QString, QString> VstApplyRefusal();

protected:
    // The work of an effect on the interleaved samples of its range (channels() per frame, at
    // the sound's rate), run on the control's worker: it may change the samples and their count
    // (tempo, rate), reports progress 0..100 and stops early when cancel turns true. Its answer
    // is 0 or a failure code (the edit then ends in SoundEditDone(n, 0)).
    using RangeTransform = std::function<int32_t(std::vector<float>& samples,
                                                 int channels,
                                                 int rate,
                                                 const std::atomic<bool>& cancel,
                                                 const std::function<void(int)>& progress)>;
    // Checks and starts edit command nCommand on nBegin..nEnd (ms, -1 the end): -110 busy, -111
    // no sound, -3 a range outside the sound, -2 when memory cannot hold the range's samples and
    // growth times as many more. Non-finite samples in the result become 0.
    int32_t runRange(int32_t nCommand, int32_t nBegin, int32_t nEnd, double growth, RangeTransform transform);
    // The work of an effect that goes over its range a stretch at a time, run on the control's
    // worker: it reads frames [from, to) of the sound as it needs them and hands its result, as
    // many frames of the sound's channels, in order, to the writer; the sound is never copied
    // whole beside it. Its answer is as for a RangeTransform.
    using StreamTransform = std::function<int32_t(const Sound& sound,
                                                  int64_t from,
                                                  int64_t to,
                                                  PieceWriter& result,
                                                  const std::atomic<bool>& cancel,
                                                  const std::function<void(int)>& progress)>;
    // runRange() for such a work, memory being needed for copies times the range's samples (the
    // result alone by default). With resultInFile, the result goes into a temporary file as it
    // comes (the sound's own in file mode, one of its own else), never held in memory beside the
    // sound it replaces: its pages are read from the file as they are used (see runStreamedRange).
    int32_t runStreamedRange(int32_t nCommand,
                             int32_t nBegin,
                             int32_t nEnd,
                             StreamTransform transform,
                             double copies = 1.0,
                             bool resultInFile = false);
    // The loaded sound (nullptr when none).
    std::shared_ptr<const Sound> sound() const;

    // Records a refusal as the control's last error and answers it.
    int32_t refuse(int32_t code);

    ActiveSoundEditor& owner_;

private:
    // The DSPs and plug-ins loaded in this control (made on first use).
    std::shared_ptr<struct PluginsState> plugins_;
    PluginsState& plugins();
};
// The export settings (`ExportSettings`), read when ExportToFile is called: the format code and
// one sub-record per format. Format codes: 1 wav, 2 mp3, 3 wma, 4 ogg, 6 aac, 7 acm, 8 aiff, 9 au.
struct ExportPcmSettings {
    // wav and au: 0 8 bits (unsigned in wav, signed in au), 1 16 bits, 3 32 bits, 4 32 bits
    // floating point; aiff: 0 8 bits, 2 16 bits, 4 32 bits, 5 32 bits floating point.
    int32_t SampleFormat = 1;
};
struct ExportEncoderSettings {
    // mp3: Mode 0, Value 0..3 for 128, 192, 256, 320 kbit/s (constant bit rate).
    // wma: Value the bit rate in bits per second (24000..384000); Mode accepted and unused.
    // ogg: Mode 0, Value the quality -1..10.
    // aac: Mode 0, Value the quality 1..100 (100: 64 kbit/s per channel).
    int32_t Mode = 0;
    int32_t Value = 0;
};
struct ExportAcmSettings {
    int32_t Mode = 0;
    // 0: PCM, the only codec; CodecFormat 0 16 bits, 1 8 bits, 2 32 bits, 3 32 bits floating.
    int32_t Codec = 0;
    int32_t CodecFormat = 0;
};
struct ExportSettingsRecord {
    int32_t Format = 1;
    ExportPcmSettings Wav{1};
    ExportEncoderSettings Mp3{0, 1};
    ExportEncoderSettings Wma{1, 128000};
    ExportEncoderSettings Ogg{0, 5};
    ExportEncoderSettings Aac{0, 100};
    ExportAcmSettings Acm;
    ExportPcmSettings Aiff{2};
    ExportPcmSettings Au{1};
};

}  // namespace soundeditor

class ActiveSoundEditor : public QObject {
    Q_OBJECT
    // Declared first: the public object references below are bound to them.
    std::unique_ptr<soundeditor::WaveformAnalyzer> analyzer_;
    std::unique_ptr<soundeditor::SoundEffects> effects_;

public:
    explicit ActiveSoundEditor(QObject* parent = nullptr);
    ~ActiveSoundEditor() override;

    // The control the editor window holds: made by the factory the tests may install
    // (FakeSoundEditor), otherwise a real control.
    using Factory = std::function<std::unique_ptr<ActiveSoundEditor>(QObject* parent)>;
    static std::unique_ptr<ActiveSoundEditor> create(QObject* parent = nullptr);
    static void setFactory(Factory factory);

    // Version of the control as a number ("4.01") and as a file version text.
    static float ControlVersion();
    static QString VersionText();

    // --- Set-up --------------------------------------------------------------------------------
    // owner: the editor window (accepted; the view is made by WaveformAnalyzer.Create).
    virtual int32_t InitEditor(QWidget* owner);
    virtual int32_t EnableSoundPreloadForPlayback(int32_t bEnable);
    // 0 memory buffer, 1 private temporary file; applies from the next load, the loaded sound
    // stays as it is. -3 for another value.
    virtual int32_t SetStoreMode(int32_t nMode);
    virtual int32_t GetStoreMode();
    // Path of the temporary file in use ("" when none), its size and the memory buffer's size
    // in bytes.
    virtual QString GetTempFilePathname();
    virtual int32_t GetTempFileSize();
    virtual int32_t GetMemoryBufferSize();

    // --- Output devices (the carts' device list) -----------------------------------------------
    virtual int32_t GetOutputDevicesCount();
    virtual QString GetOutputDeviceDesc(int16_t nDevice);
    virtual int32_t GetOutputDevice();
    // -3 for a number outside the list (the device opens at the next play).
    virtual int32_t OutputDeviceSet(int16_t nDevice);

    // --- Loading -------------------------------------------------------------------------------
    // The mode of the next loads: 0 new sound, 1 append, 2 mix over the mixing range, 3 insert
    // at the insert position, 4 overwrite the overwrite range. The mode is set even without a
    // sound, but the answer is then -111 for 1..4, and a load without a sound always makes a new
    // sound. -3 outside 0..4.
    virtual int32_t SetLoadingMode(int32_t nMode);
    // The mode in force: the mode of the last load (the window tells a combining load by it).
    virtual int32_t GetLoadingMode();
    // Positions in ms; an end of -1 is the end of the sound. Checked against the sound at the
    // load (-3 there); -3 here for a negative position or an end before its begin.
    virtual int32_t SetInsertPos(int32_t nPosition);
    virtual int32_t SetMixingPos(int32_t nBegin, int32_t nEnd);
    // Options of the next mixing load only (the one after mixes once at 100 %): bLoop non-zero
    // repeats the added sound over the range, fVolume its level in percent (0..1000). The first,
    // third and fifth values are accepted and unused. -3 for a volume out of range.
    virtual int32_t SetMixingOptions(int32_t nValue1,
                                     int32_t bLoop,
                                     float fValue3,
                                     float fVolume,
                                     int32_t nValue5);
    virtual int32_t SetOverwriteRange(int32_t nBegin, int32_t nEnd);
    // Starts loading the file (path through the path map, "file" protocol only): 0 and
    // SoundLoadingStarted / Perc / Done(1 or 0) follow; -110 busy. A file cut short or with a
    // damaged header loads the sound the player plays of it (samples bounded to full scale). A
    // missing, empty or undecodable file, or one that is not a regular file (never opened), ends in
    // SoundLoadingDone(0) with LastErrorCode set; a sound larger than the available memory in
    // memory mode in SoundLoadingDone(0) with -2. In mode 0 the sound in place goes first; in
    // modes 1..4 the file, made to the sound's rate and channels, is combined with it whole
    // or not at all (it stays as it was after a failure), an edit that Undo takes back
    // (reporting through the loading events); -3 for a position or range outside the sound.
    virtual int32_t LoadSound(const QString& sPath);
    // The same with the clipboard's sound (a WAV payload, see ClipboardSoundAvailable); -6 at
    // once when the clipboard holds none or its header is damaged or promises more than it holds.
    virtual int32_t LoadSoundFromClipboard();
    // Stops the playback, cancels a running operation (its done event follows) and unloads.
    virtual int32_t CloseSound();
    // Modal open-file dialog; filter as "Description|*.ext;*.ext|...". The chosen path, "" when
    // cancelled.
    virtual QString ShowOpenFileDialog(const QString& sTitle,
                                       const QString& sText,
                                       const QString& sFilter,
                                       int16_t& nBrowse);

    // --- State ---------------------------------------------------------------------------------
    virtual int32_t SoundDuration();  // ms, 0 = no sound
    virtual int32_t LastErrorCode();
    virtual int32_t PlaybackPosition();  // ms
    virtual int32_t GetPlayerStatus();   // 0 idle, 1 playing, 2 paused
    virtual bool UndoAvailable();
    // The clipboard offers a WAV sound ("audio/wav" or "audio/x-wav"); its content is not read.
    virtual bool ClipboardSoundAvailable();
    virtual int32_t GetChannelCount();  // 1 or 2, 0 without a sound
    virtual int32_t GetSampleRate();    // Hz, 0 without a sound
    // "hh:mm:ss.mmm" (the two further values are accepted and unused).
    virtual QString FormatTime(int32_t nMs, int32_t nValue1, int32_t nValue2);

    // --- Edit commands (long operations; SoundEditStarted(n) / Perc / Done follow) --------------
    virtual int32_t ReduceToRange(int32_t nBegin, int32_t nEnd);
    virtual int32_t DeleteRange(int32_t nBegin, int32_t nEnd);
    virtual int32_t InsertSilence(int32_t nPosition, int32_t nLength);
    virtual int32_t RemoveSilence(int32_t nBegin, int32_t nEnd, int16_t nThreshold, int32_t nMinLength);
    // Puts nBegin..nEnd (end -1: the end) on the clipboard as a 32-bit float WAV at the sound's
    // rate and channels, at once (no events). -111 no sound, -3 range outside the sound, -2 a
    // payload memory or a WAV file cannot hold.
    virtual int32_t CopyRangeToClipboard(int32_t nBegin, int32_t nEnd);
    // Undoes the last edit; reports through the edit events (the command number of the edit
    // undone), or through the loading events when it takes back a load in modes 1..4. -20 when
    // nothing can be undone.
    virtual int32_t Undo();
    // Number of edits the undo store keeps.
    static constexpr int kUndoDepth = 16;

    // --- Playback ------------------------------------------------------------------------------
    // -110 while a long operation runs, -20 no sound, -5 the device cannot be opened.
    virtual int32_t PlaySound();
    virtual int32_t PlaySoundRange(int32_t nBegin, int32_t nEnd);
    virtual int32_t PauseSound();
    virtual int32_t ResumeSound();
    virtual int32_t StopSound();
    // Clamped to the sound; the second value is accepted and unused.
    virtual int32_t SeekSound(int32_t nPosition, int32_t nValue);

    // --- Export --------------------------------------------------------------------------------
    // Writes nBegin..nEnd (ms, -1 the end) of the sound to sPath (through the path map) with
    // ExportSettings, at nSampleRate Hz and nChannels (0: the sound's own; nValue accepted and
    // unused): 0 and SoundExportStarted / Perc / Done follow; -110 busy, -111 no sound, -3 a
    // range, rate, channel count, path or setting the encoder cannot take. The file is written
    // under a temporary name in its folder and renamed only when complete: an existing file is
    // replaced only by a whole new one. SoundExportDone(0) on success, otherwise its code (-8 the
    // file cannot be written: missing or read-only folder, full disk; -100 cancelled).
    virtual int32_t ExportToFile(int32_t nSampleRate,
                                 int32_t nChannels,
                                 int32_t nValue,
                                 int32_t nBegin,
                                 int32_t nEnd,
                                 const QString& sPath);
    // Stops a running export: its SoundExportDone(-100) follows and nothing is left on disk.
    // -3 when no export runs.
    virtual int32_t CancelExport();

    // --- ACM encoders of the export (the encoder "PCM" and its sample formats) -----------------
    // Makes the list of encoders; the counts and names below read it.
    virtual int32_t ExportAcmCodecsEnum();
    virtual int32_t ExportAcmCodecsGetCount();
    virtual QString ExportAcmCodecGetName(int16_t nCodec);
    // 0 for an encoder outside the list.
    virtual int32_t ExportAcmCodecFormatsGetCount(int16_t nCodec);
    virtual QString ExportAcmCodecFormatGetDesc(int16_t nCodec, int16_t nFormat);

    // --- Objects -------------------------------------------------------------------------------
    soundeditor::WaveformAnalyzer& WaveformAnalyzer;
    soundeditor::SoundEffects& Effects;
    soundeditor::ExportSettingsRecord ExportSettings;

signals:
    void SoundLoadingStarted();
    void SoundLoadingPerc(int16_t nPercentage);
    void SoundLoadingDone(int32_t nResult);  // 1 loaded, 0 failed
    void WaveAnalysisStart();
    void WaveAnalysisPerc(int16_t nPercentage);
    void WaveAnalysisDone(int32_t nValue1, int32_t nValue2, int32_t nValue3, int32_t nValue4);
    void SoundEditStarted(int32_t nCommand);
    void SoundEditPerc(int32_t nCommand, int16_t nPercentage);
    void SoundEditDone(int32_t nCommand, int32_t nResult);  // 1 success, 0 failure
    void SoundExportStarted();
    void SoundExportPerc(int32_t nPercentage);
    void SoundExportDone(int32_t nResult);  // 0 written, otherwise the failure's code
    void SoundPlaybackPlaying();
    void SoundPlaybackPaused();
    void SoundPlaybackStopped();
    void SoundPlaybackDone();
    // nAction (soundeditor::MouseAction), nKeys (kKeyCtrl, kKeyShift), x and y in the view's
    // pixels, the channel under the mouse, nPosition the time under the mouse in ms.
    void WaveAnalyzerMouseNotification(int32_t nAction,
                                       int32_t nKeys,
                                       int32_t nX,
                                       int32_t nY,
                                       int32_t nChannel,
                                       int32_t nPosition);
    void WaveAnalyzerSelectionChange(int32_t bExists, int32_t nBegin, int32_t nEnd);
    void WaveAnalyzerDisplayRangeChange(int32_t nBegin, int32_t nEnd);
    void WaveAnalyzerLineMoveBegin(int16_t nId, int32_t nPosition);
    // nState 0 while the line moves.
    void WaveAnalyzerLineMoving(int16_t nId, int32_t nPosition, int32_t nState);
    void WaveAnalyzerLineMoveEnd(int16_t nId, int32_t nPosition);
    // The strip's stop event; this control never raises it.
    void StripStopEvent();
    // Never raised by this control (no command starts them); declared for their handlers.
    void ConvertSoundFileStarted(int32_t nValue);
    void ConvertSoundFileDone(int32_t nValue1, int32_t nValue2);
    void SoundsJoinStarted();
    void SoundsJoinDone(int32_t nValue);
    void SoundUploadStarted();
    void SoundUploadDone(int32_t nValue);
    void AppendAutomationStarted();
    void AppendAutomationTotalPerc(int16_t nPercentage);
    void AppendAutomationDone(int32_t nValue);

protected:
    // For test doubles: a control whose view object is made by makeAnalyzer.
    using AnalyzerMaker =
        std::function<std::unique_ptr<soundeditor::WaveformAnalyzer>(ActiveSoundEditor& owner)>;
    ActiveSoundEditor(const AnalyzerMaker& makeAnalyzer, QObject* parent);
    // The same with the effects object made by makeEffects (a recording one for the window tests).
    using EffectsMaker = std::function<std::unique_ptr<soundeditor::SoundEffects>(ActiveSoundEditor& owner)>;
    ActiveSoundEditor(const AnalyzerMaker& makeAnalyzer, const EffectsMaker& makeEffects, QObject* parent);
    int32_t fail(int32_t code);

private:
    int32_t runEdit(int32_t nCommand,
                    std::shared_ptr<const soundeditor::Sound> result,
                    bool fromUndo,
                    bool loadingEvents = false);
    // Runs an edit whose new sound the worker makes; the done event installs it.
    using EditWork = std::function<int32_t(const std::atomic<bool>& cancel,
                                           const std::function<void(int)>& progress,
                                           std::shared_ptr<const soundeditor::Sound>& result)>;
    // loadingEvents: the edit is a load in modes 1..4 and reports through the loading events.
    int32_t runEditWork(int32_t nCommand, EditWork work, bool fromUndo, bool loadingEvents = false);
    // A load in modes 1..4 of what makeAdded decodes (at the sound's rate), combined with the
    // sound as the mode and its positions say.
    using AddedMaker = std::function<int32_t(const std::atomic<bool>& cancel,
                                             const std::function<void(int)>& progress,
                                             std::shared_ptr<const soundeditor::Sound>& added)>;
    int32_t startCombiningLoad(AddedMaker makeAdded);
    // A load in mode 0 (or without a sound) of what makeSound decodes.
    using SoundMaker = std::function<int32_t(const std::atomic<bool>& cancel,
                                             const std::function<void(int)>& progress,
                                             std::shared_ptr<const soundeditor::Sound>& sound,
                                             std::shared_ptr<soundeditor::TempStore>& store)>;
    int32_t startNewLoad(SoundMaker makeSound);
    void post(std::function<void()> call);

    friend class soundeditor::WaveformAnalyzer;
    friend class soundeditor::SoundEffects;
    friend class soundeditor::EditorCore;
    friend class soundeditor::WaveformView;
    std::unique_ptr<soundeditor::EditorCore> core_;
    int32_t lastError_ = 0;
    bool clipboardWatched_ = false;
};
