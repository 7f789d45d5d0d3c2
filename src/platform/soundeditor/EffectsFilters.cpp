// Reverb, equaliser, filter, noise and voice effects of the sound-editor control.
#include "platform/soundeditor/ActiveSoundEditor.h"

namespace soundeditor {

int32_t SoundEffects::DirectXApply(int32_t, int32_t, int32_t, const WavesReverbParams&)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::EqualizerBandsGetCount()
{
    return 0;
}

float SoundEffects::EqualizerBandGetFrequency(int32_t)
{
    return 0.0f;
}

int32_t SoundEffects::EqualizerBandAdd(float, float, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::EqualizerBandSetGain(float, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::EqualizerBandGetParams(float, float&, float&)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::EqualizerLoadPreset(int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::EqualizerApply(int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::FilterApply(int32_t, int32_t, int32_t, int32_t, float, float, float, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::DeNoiseFilterSetNoiseRange(int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::DeNoiseFilterApply(int32_t, int32_t, int32_t, int32_t, float, float, float)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::DeClickFilterApply(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::VocalRemovalApply(int32_t, int32_t, int16_t, int16_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

}  // namespace soundeditor
