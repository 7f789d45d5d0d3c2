// The ACM section of the export: here the only encoder is plain PCM, whose formats are the
// sample formats the export writes.
#include <array>

#include "platform/soundeditor/ActiveSoundEditor.h"

namespace {

const std::array<const char*, 4> kFormatsPcm{"PCM 16 bits", "PCM 8 bits", "PCM 32 bits",
                                             "PCM 32 bits (virgule flottante)"};

}  // namespace

int32_t ActiveSoundEditor::ExportAcmCodecsEnum()
{
    return soundeditor::Ok;
}

int32_t ActiveSoundEditor::ExportAcmCodecsGetCount()
{
    return 1;
}

QString ActiveSoundEditor::ExportAcmCodecGetName(int16_t nCodec)
{
    return nCodec == 0 ? QStringLiteral("PCM") : QString();
}

int32_t ActiveSoundEditor::ExportAcmCodecFormatsGetCount(int16_t nCodec)
{
    return nCodec == 0 ? static_cast<int32_t>(kFormatsPcm.size()) : 0;
}

QString ActiveSoundEditor::ExportAcmCodecFormatGetDesc(int16_t nCodec, int16_t nFormat)
{
    if (nCodec != 0 || nFormat < 0 || nFormat >= static_cast<int16_t>(kFormatsPcm.size()))
        return QString();
    return QString::fromUtf8(kFormatsPcm[static_cast<size_t>(nFormat)]);
}
