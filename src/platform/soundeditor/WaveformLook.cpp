// The waveform view's transparent-selection records: kept with the view's state and drawn by it.
#include "platform/soundeditor/EditorCore.h"

namespace soundeditor {

int32_t WaveformAnalyzer::GetSelectionColors(SelectionColorsRecord& record, int32_t&)
{
    record = state_->selectionColors;
    return Ok;
}

int32_t WaveformAnalyzer::SetSelectionColors(const SelectionColorsRecord& record, int32_t&)
{
    state_->selectionColors = record;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetSelectionBlend(SelectionBlendRecord& record)
{
    record = state_->selectionBlend;
    return Ok;
}

int32_t WaveformAnalyzer::SetSelectionBlend(const SelectionBlendRecord& record)
{
    state_->selectionBlend = record;
    if (view_)
        view_->update();
    return Ok;
}

int32_t WaveformAnalyzer::GetSelectionFrame(SelectionFrameRecord& record)
{
    record = state_->selectionFrame;
    return Ok;
}

int32_t WaveformAnalyzer::SetSelectionFrame(const SelectionFrameRecord& record)
{
    state_->selectionFrame = record;
    if (view_)
        view_->update();
    return Ok;
}

}  // namespace soundeditor
