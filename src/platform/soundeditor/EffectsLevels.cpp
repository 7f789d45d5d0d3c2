// Level, time and pitch effects of the sound-editor control.
#include "platform/soundeditor/ActiveSoundEditor.h"

namespace soundeditor {

int32_t SoundEffects::VolumeFlatApply(int32_t, int32_t, int32_t, float, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::VolumeSlidingApply(int32_t, int32_t, int32_t, float, float, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::VolumeAutomationApply(int32_t, int32_t, int32_t, const std::vector<VolumePoint>&)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::TempoApply(int32_t, int32_t, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::PlaybackRateApply(int32_t, int32_t, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::PitchApply(int32_t, int32_t, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::ReverseApply(int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::NormalizationSimpleApply(int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::NormalizationAdvancedApply(int32_t, int32_t, float, float, float, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::DcOffsetRemovalApply()
{
    return refuse(ErrOutOfRange);
}

}  // namespace soundeditor
