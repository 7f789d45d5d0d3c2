#include "engine/SortiesAudio.h"

#include <portaudio.h>

int32_t SortiesAudio::GetOutputDeviceDriverType(int16_t /*nCartouche*/, int16_t nDevice)
{
    const std::vector<Peripherique> liste = Peripheriques();
    if (nDevice < 0 || nDevice >= static_cast<int32_t>(liste.size()))
        return 0;
    return liste[static_cast<size_t>(nDevice)].TypeDriver;
}

int32_t SortiesAudio::StreamOutputDeviceSet(Cible, int16_t, int16_t)
{
    return 0;
}

void SortiesAudio::ReglagesApresRoutage(int16_t) {}

int32_t SortiesAudio::StreamVolumeSet(int16_t, int16_t, float)
{
    return 0;
}

int32_t SortiesAudio::DeviceGetIndexFromOutput(int16_t, int16_t nDevice)
{
    return nDevice;
}

int32_t SortiesAudio::DeviceMasterVolumeGet(int16_t, int32_t)
{
    return 100;
}

int32_t SortiesAudio::DeviceMasterVolumeSet(int16_t, int32_t, int32_t)
{
    return 0;
}

QStringList SortiesAudio::OutputChannels(int16_t, int32_t)
{
    return {};
}

int32_t SortiesAudio::PlayerOutputChannelSet(int16_t, int16_t, int32_t)
{
    return 0;
}

int32_t SortiesAudio::ReadSoundInfo(int16_t, int16_t)
{
    return 0;
}

int32_t SortiesAudio::GetChannels(int16_t, int16_t)
{
    return 0;
}

namespace {

// Lists PortAudio's output devices; there are no players yet to route.
class SortiesPortAudio : public SortiesAudio {
public:
    std::vector<Peripherique> Peripheriques() override
    {
        if (!lus_) {
            lus_ = true;
            lire();
        }
        return liste_;
    }

    QStringList OutputChannels(int16_t, int32_t nDeviceAsio) override
    {
        QStringList canaux;
        if (nDeviceAsio >= 0 && nDeviceAsio < static_cast<int32_t>(liste_.size()))
            for (int i = 1; i <= liste_[static_cast<size_t>(nDeviceAsio)].NbHautParleurs; ++i)
                canaux << QStringLiteral("Out %1").arg(i);
        return canaux;
    }

private:
    void lire()
    {
        if (Pa_Initialize() != paNoError)
            return;
        const PaDeviceIndex nombre = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < nombre; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels <= 0)
                continue;
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            Peripherique p;
            p.Description = QString::fromUtf8(info->name);
            p.TypeDriver = (api && api->type == paJACK) ? 1 : 0;
            p.NbHautParleurs = static_cast<int16_t>(info->maxOutputChannels);
            liste_.push_back(p);
        }
        Pa_Terminate();
    }

    bool lus_ = false;
    std::vector<Peripherique> liste_;
};

SortiesAudio* g_installees = nullptr;

}  // namespace

SortiesAudio& Sorties()
{
    if (g_installees)
        return *g_installees;
    static SortiesPortAudio parDefaut;
    return parDefaut;
}

void SetSorties(SortiesAudio* sorties)
{
    g_installees = sorties;
}
