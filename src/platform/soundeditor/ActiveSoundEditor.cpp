// Interface bodies: each member answers as the control does without a sound.
#include "platform/soundeditor/ActiveSoundEditor.h"

#include <QPainter>
#include <QWidget>

namespace soundeditor {
class EditorCore {};
class WaveformView : public QWidget {};

WaveformAnalyzer::WaveformAnalyzer(ActiveSoundEditor& owner) : owner_(owner) {}
WaveformAnalyzer::~WaveformAnalyzer() = default;
QWidget* WaveformAnalyzer::view() const { return view_; }
int32_t WaveformAnalyzer::Create(QWidget*, int32_t, int32_t, int32_t, int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::Move(int32_t, int32_t, int32_t, int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::EnableScrollbarsDuringPlayback(int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::AnalyzeFullSound()
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::SetDisplayRange(int32_t, int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::GetDisplayRange(int32_t&, int32_t&)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::ZoomIn()
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::ZoomOut()
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::ZoomToFullSound()
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::ZoomToSelection(int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::SetSelection(int32_t, int32_t, int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::GetSelection(int32_t&, int32_t&, int32_t&)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::VerticalLineAdd(int16_t, const QString&, int32_t, int32_t, int32_t, int16_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::VerticalLineRemove(int16_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::VerticalLineSetPosition(int16_t, int32_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::VerticalLineGetPosition(int16_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::GraphicItemAdd(const QString&, const QString&, int32_t, const GraphicItemLine&)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::GraphicItemRemove(int16_t)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::GetGraphicalSettings2(WaveformSettings&)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::SetGraphicalSettings2(const WaveformSettings&)
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::Refresh()
{
    return ErrNoSoundLoaded;
}

int32_t WaveformAnalyzer::BitmapViewDrawToHdc(QPainter&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t&, int32_t&)
{
    return ErrNoSoundLoaded;
}

}  // namespace soundeditor

namespace {
ActiveSoundEditor::Factory g_factory;
}

ActiveSoundEditor::ActiveSoundEditor(QObject* parent)
    : ActiveSoundEditor([](ActiveSoundEditor& o) { return std::make_unique<soundeditor::WaveformAnalyzer>(o); }, parent)
{
}

ActiveSoundEditor::ActiveSoundEditor(const AnalyzerMaker& makeAnalyzer, QObject* parent)
    : QObject(parent),
      analyzer_(makeAnalyzer(*this)),
      effects_(std::make_unique<soundeditor::SoundEffects>()),
      WaveformAnalyzer(*analyzer_),
      Effects(*effects_)
{
}

ActiveSoundEditor::~ActiveSoundEditor() = default;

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

int32_t ActiveSoundEditor::fail(int32_t code)
{
    lastError_ = code;
    return code;
}

int32_t ActiveSoundEditor::InitEditor(QWidget*)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::EnableSoundPreloadForPlayback(int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetStoreMode(int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::GetStoreMode()
{
    return soundeditor::ErrNoSoundLoaded;
}

QString ActiveSoundEditor::GetTempFilePathname()
{
    return QString();
}

int32_t ActiveSoundEditor::GetTempFileSize()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::GetMemoryBufferSize()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::GetOutputDevicesCount()
{
    return soundeditor::ErrNoSoundLoaded;
}

QString ActiveSoundEditor::GetOutputDeviceDesc(int16_t)
{
    return QString();
}

int32_t ActiveSoundEditor::GetOutputDevice()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::OutputDeviceSet(int16_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetLoadingMode(int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetInsertPos(int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetMixingPos(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetMixingOptions(int32_t, int32_t, float, float, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SetOverwriteRange(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::LoadSound(const QString&)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::LoadSoundFromClipboard()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::CloseSound()
{
    return soundeditor::ErrNoSoundLoaded;
}

QString ActiveSoundEditor::ShowOpenFileDialog(const QString&, const QString&, const QString&, int16_t&)
{
    return QString();
}

int32_t ActiveSoundEditor::SoundDuration()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::LastErrorCode()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::PlaybackPosition()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::GetPlayerStatus()
{
    return soundeditor::ErrNoSoundLoaded;
}

bool ActiveSoundEditor::UndoAvailable()
{
    return false;
}

bool ActiveSoundEditor::ClipboardSoundAvailable()
{
    return false;
}

int32_t ActiveSoundEditor::GetChannelCount()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::GetSampleRate()
{
    return soundeditor::ErrNoSoundLoaded;
}

QString ActiveSoundEditor::FormatTime(int32_t, int32_t, int32_t)
{
    return QString();
}

int32_t ActiveSoundEditor::ReduceToRange(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::DeleteRange(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::InsertSilence(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::RemoveSilence(int32_t, int32_t, int16_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::CopyRangeToClipboard(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::Undo()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::PlaySound()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::PlaySoundRange(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::PauseSound()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::ResumeSound()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::StopSound()
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::SeekSound(int32_t, int32_t)
{
    return soundeditor::ErrNoSoundLoaded;
}

int32_t ActiveSoundEditor::ExportToFile(int32_t, int32_t, int32_t, int32_t, int32_t, const QString&)
{
    return soundeditor::ErrNoSoundLoaded;
}
