/*
 * Gives callers one way to the audio outputs, with two layers behind it. The base class answers
 * with harmless defaults, several of them worked out from Peripheriques or OutputChannels, so a
 * replacement needs to override little. SortiesLecteurs overrides them to drive the player
 * controls held by HoteMoteur, picking the control by cart index and the member by ControlVersion.
 * Sorties hands out the installed replacement or else that class. Video and web-radio routing goes
 * through functions that must be registered first with SetRouteurFenetre.
 */
#include "engine/SortiesAudio.h"

#include <algorithm>
#include <cmath>

#include "common/Lib_Public.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"

namespace {

// Any target other than Video gets the web-radio slot, so callers must let only those two targets
// through. The slots are local statics, which exist from the first call on, however early it
// comes.
SortiesAudio::RouteurFenetre& routeurFenetre(SortiesAudio::Cible cible)
{
    static SortiesAudio::RouteurFenetre video;
    static SortiesAudio::RouteurFenetre webRadio;
    return cible == SortiesAudio::Cible::Video ? video : webRadio;
}

int32_t routerFenetre(SortiesAudio::Cible cible, int16_t nDevice)
{
    const SortiesAudio::RouteurFenetre& routeur = routeurFenetre(cible);
    // Calling an empty std::function would throw, so an unset router counts as success with
    // nothing moved.
    return routeur ? routeur(nDevice) : 0;
}

}  // namespace

void SortiesAudio::SetRouteurFenetre(Cible cible, RouteurFenetre routeur)
{
    // Cart and pre-listen targets are ignored, since their players are routed directly. Passing an
    // empty function takes a router out again.
    if (cible == Cible::Video || cible == Cible::WebRadio)
        routeurFenetre(cible) = std::move(routeur);
}

// ---- Defaults: success, nothing changed ---------------------------------------------------------

int32_t SortiesAudio::GetOutputDeviceDriverType(int16_t /*nCartouche*/, int16_t nDevice)
{
    // Peripheriques is virtual, so this looks in the list of the implementation in use; a number
    // outside that list gives type 0.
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

int32_t SortiesAudio::DeviceGetChannelsCount(int16_t nCartouche, int32_t nDeviceAsio)
{
    // Count and description rest on OutputChannels here, while SortiesLecteurs builds
    // OutputChannels from those two. A class that does the latter must override both, or the calls
    // would go round without end.
    return static_cast<int32_t>(OutputChannels(nCartouche, nDeviceAsio).size());
}

QString SortiesAudio::DeviceGetChannelDesc(int16_t nCartouche, int32_t nDeviceAsio, int32_t nCanal)
{
    // value() gives an empty string for an index outside the list, so no range check is needed.
    return OutputChannels(nCartouche, nDeviceAsio).value(nCanal);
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

int32_t SortiesAudio::DeviceGetCount()
{
    int32_t n = 0;
    for (const Peripherique& p : Peripheriques())
        n += p.TypeDriver == 1 ? 1 : 0;
    return n;
}

QString SortiesAudio::DeviceGetDesc(int32_t nDeviceAsio)
{
    // Counts only the devices of type 1. With types 0, 1, 0, 1, number 1 is the device at list
    // index 3. A number that is negative or too high finds nothing and gives an empty string.
    int32_t a = 0;
    for (const Peripherique& p : Peripheriques()) {
        if (p.TypeDriver != 1)
            continue;
        if (a++ == nDeviceAsio)
            return p.Description;
    }
    return QString();
}

int32_t SortiesAudio::DeviceOpen(int16_t, int32_t)
{
    return 0;
}

void SortiesAudio::SetOutputDevicesOrder(int32_t) {}

int32_t SortiesAudio::InitDJSystem(int16_t, int16_t nPlayers, int16_t)
{
    // Echoes the number of players, because callers take a result above 0 as ready; 0 would read
    // as not ready.
    return nPlayers;
}

void SortiesAudio::ResetEngine(int16_t) {}

int32_t SortiesAudio::ResetControl(int16_t, int16_t nPlayers, int16_t)
{
    return nPlayers;
}

namespace {

// ---- The engine's implementation: the controls of the player host ----------------------------

class SortiesLecteurs : public SortiesAudio {
public:
    std::vector<Peripherique> Peripheriques() override
    {
        Amp3dj* pre = HoteMoteur::instance().Amp3djPreEcoute;
        std::vector<Peripherique> liste;
        // The pre-listen control answers for the whole list. A count of 0 or less leaves the list
        // empty.
        const int32_t nombre = pre->GetOutputDevicesCount();
        for (int16_t d = 0; d < nombre; ++d) {
            Peripherique p;
            p.Description = pre->GetOutputDeviceDesc(d);
            // Every type other than 1 becomes 0, and a negative speaker count is raised to 0.
            p.TypeDriver = static_cast<int16_t>(pre->GetOutputDeviceDriverType(d) == 1 ? 1 : 0);
            p.NbHautParleurs = static_cast<int16_t>(std::max(0, pre->GetOutputDeviceSpeakers(d)));
            liste.push_back(p);
        }
        return liste;
    }

    int32_t GetOutputDeviceDriverType(int16_t nCartouche, int16_t nDevice) override
    {
        return controle(nCartouche)->GetOutputDeviceDriverType(nDevice);
    }

    int32_t StreamOutputDeviceSet(Cible cible, int16_t nIndex, int16_t nDevice) override
    {
        // The pre-listen control has only its player 0 routed, and nIndex plays no part.
        if (cible == Cible::PreEcoute)
            return router(HoteMoteur::instance().Amp3djPreEcoute, 0, nDevice, true);
        if (cible == Cible::WebRadio)
            return routerFenetre(cible, nDevice);
        if (cible == Cible::Video)
            return routerFenetre(cible, nDevice);
        if (cible != Cible::Cartouche)
            return 0;
        Amp3dj* c = controle(nIndex);
        // A failure here needs no undoing, as player 1 has not been touched yet.
        const int32_t r0 = router(c, 0, nDevice, false);
        if (r0 < 0)
            return r0;
        const int32_t r1 = router(c, 1, nDevice, false);
        if (r1 < 0) {
            // Both players move together or not at all.
            const int16_t ancien = SortiesCartouches[static_cast<size_t>(nIndex)].Device;
            // Player 0 goes back to the device recorded in SortiesCartouches, so that record must
            // still hold the old device during this call. The caller gets the failure of player 1,
            // not the result of the move back.
            if (ancien != nDevice)
                router(c, 0, ancien, false);
            return r1;
        }
        return 0;
    }

    void ReglagesApresRoutage(int16_t nCartouche) override
    {
        Amp3dj* c = controle(nCartouche);
        c->SetUnnamedSetting(119, 500);
        c->SetUnnamedSetting(86, 0);
        c->SetUnnamedSetting(2, 0);
    }

    int32_t StreamVolumeSet(int16_t nCartouche, int16_t nPlayer, float sgVolume) override
    {
        Amp3dj* c = controle(nCartouche);
        // Version 7 and up, versions 5 and 6, and older ones each have their own member for the
        // same volume.
        if (ControlVersion >= 7)
            return c->StreamVolumeDirectSoundBufferSet(nPlayer, sgVolume, 0);
        if (ControlVersion >= 5)
            return c->StreamVolumeSet(nPlayer, sgVolume, 0);
        return c->SetPlayerVolumeEx(nPlayer, sgVolume, 0);
    }

    int32_t DeviceGetIndexFromOutput(int16_t nCartouche, int16_t nDevice) override
    {
        return controle(nCartouche)->ASIO().DeviceGetIndexFromOutput(nDevice);
    }
    int32_t DeviceMasterVolumeGet(int16_t nCartouche, int32_t nDeviceAsio) override
    {
        // Rounds to the nearest whole number; a bare cast would turn 79.6 into 79 instead of 80.
        return static_cast<int32_t>(
            std::nearbyint(controle(nCartouche)->ASIO().DeviceMasterVolumeGet(nDeviceAsio, 0, 0)));
    }
    int32_t DeviceMasterVolumeSet(int16_t nCartouche, int32_t nDeviceAsio, int32_t nVolume) override
    {
        return controle(nCartouche)
            ->ASIO()
            .DeviceMasterVolumeSet(nDeviceAsio, 0, static_cast<float>(nVolume), 0);
    }
    QStringList OutputChannels(int16_t nCartouche, int32_t nDeviceAsio) override
    {
        QStringList canaux;
        // A negative count is a failure code; the loop then does not run and the list comes back
        // empty.
        const int32_t n = DeviceGetChannelsCount(nCartouche, nDeviceAsio);
        for (int32_t k = 0; k < n; ++k)
            canaux << DeviceGetChannelDesc(nCartouche, nDeviceAsio, k);
        return canaux;
    }
    int32_t DeviceGetChannelsCount(int16_t nCartouche, int32_t nDeviceAsio) override
    {
        return controle(nCartouche)->ASIO().DeviceGetChannelsCount(nDeviceAsio, 0);
    }
    QString DeviceGetChannelDesc(int16_t nCartouche, int32_t nDeviceAsio, int32_t nCanal) override
    {
        return controle(nCartouche)->ASIO().DeviceGetChannelDesc(nDeviceAsio, nCanal, 0);
    }
    int32_t PlayerOutputChannelSet(int16_t nCartouche, int16_t nPlayer, int32_t nPremierCanal) override
    {
        return controle(nCartouche)->ASIO().PlayerOutputChannelSet(nPlayer, nPremierCanal);
    }
    int32_t ReadSoundInfo(int16_t nCartouche, int16_t nPlayer) override
    {
        return controle(nCartouche)->ReadSoundInfo(nPlayer);
    }
    int32_t GetChannels(int16_t nCartouche, int16_t nPlayer) override
    {
        return controle(nCartouche)->GetChannels(nPlayer);
    }

    int32_t DeviceGetCount() override
    {
        return HoteMoteur::instance().Amp3djPreEcoute->ASIO().DeviceGetCount();
    }
    QString DeviceGetDesc(int32_t nDeviceAsio) override
    {
        return HoteMoteur::instance().Amp3djPreEcoute->ASIO().DeviceGetDesc(nDeviceAsio);
    }
    int32_t DeviceOpen(int16_t nCartouche, int32_t nDeviceAsio) override
    {
        return controle(nCartouche)->ASIO().DeviceOpen(nDeviceAsio, 0, 0, 0);
    }
    void SetOutputDevicesOrder(int32_t nOrdre) override
    {
        HoteMoteur::instance().Amp3djPreEcoute->SetOutputDevicesOrder(nOrdre);
    }
    int32_t InitDJSystem(int16_t nCartouche, int16_t nPlayers, int16_t nDevice) override
    {
        // The same device is passed for all four device arguments, here and in ResetControl.
        return controle(nCartouche)
            ->InitDJSystem(nPlayers, HoteMoteur::instance().hWnd, nDevice, nDevice, nDevice, nDevice);
    }
    void ResetEngine(int16_t nCartouche) override { controle(nCartouche)->ResetEngine(); }
    int32_t ResetControl(int16_t nCartouche, int16_t nPlayers, int16_t nDevice) override
    {
        return controle(nCartouche)
            ->ResetControl(nPlayers, HoteMoteur::instance().hWnd, nDevice, nDevice, nDevice, nDevice);
    }

private:
    // Cart 0..23, or the pre-listen control for -1; an index out of range is the caller's
    // failure.
    static Amp3dj* controle(int16_t nCartouche)
    {
        HoteMoteur& hote = HoteMoteur::instance();
        // Must come before the range check, which would reject -1.
        if (nCartouche == -1)
            return hote.Amp3djPreEcoute;
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        return hote.Amp3dj[static_cast<size_t>(nCartouche)];
    }

    // From version 5 the newer routing member; the pre-listen control always takes it.
    static int32_t router(Amp3dj* c, int16_t nPlayer, int16_t nDevice, bool toujoursRecent)
    {
        if (toujoursRecent || ControlVersion >= 5)
            return c->StreamOutputDeviceSet(nPlayer, nDevice);
        return c->SetPlayerOutputDevice(nPlayer, nDevice);
    }
};

// Not owned: whoever installs an object must call SetSorties again before destroying it.
SortiesAudio* g_installees = nullptr;

}  // namespace

SortiesAudio& Sorties()
{
    // Decided on each call, so a reference kept from before a SetSorties still leads to the former
    // implementation. The default object is built only when it is first needed.
    if (g_installees)
        return *g_installees;
    static SortiesLecteurs parDefaut;
    return parDefaut;
}

void SetSorties(SortiesAudio* sorties)
{
    g_installees = sorties;
}
