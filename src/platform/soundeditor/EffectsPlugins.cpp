// DSPs and plug-ins of the sound-editor control.
#include "platform/soundeditor/ActiveSoundEditor.h"

namespace soundeditor {

int32_t SoundEffects::CustomDspInternalCreate()
{
    return 0;
}

int32_t SoundEffects::CustomDspExternalLoad(const QString&)
{
    return 0;
}

int32_t SoundEffects::CustomDspApply(int32_t, int32_t, int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::VstLoad(const QString&)
{
    return 0;
}

int32_t SoundEffects::VstFree(int32_t)
{
    return refuse(ErrOutOfRange);
}

int32_t SoundEffects::VstApply(int32_t, int32_t, int32_t)
{
    return refuse(ErrOutOfRange);
}

}  // namespace soundeditor
