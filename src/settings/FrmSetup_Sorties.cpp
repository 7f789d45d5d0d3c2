// Audio output routing: for the columns A..D, the video players and the web-radio player, the
// output device, the level and, for devices with channels, the channel and the master volume. A
// change applies at once to the players through the narrow output interface SortiesAudio.
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/VbMsgBox.h"
#include "engine/Lib_DirectX.h"
#include "engine/SortiesAudio.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Interne.h"
#include "video/FrmWebRadios.h"
#include "video/Frm_MainVideo.h"

using FrmSetupInterne::SectionColonne;
using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

// A negative result of a routing: the silent codes, the message for a device without a valid
// driver, the engine's error reporter for the rest.
void traiterRoutage(int32_t r, int16_t nCartouche, const QString& sPeripherique, const QString& sTag)
{
    // Zero and positive results pass as success, and the listed negative codes end here without a
    // message, so callers can hand over any result untested.
    if (r >= 0 || r == -1 || r == -131 || r == -52 || r == -109)
        return;
    // This refusal gets its own message naming the device by its text in the list; it returns
    // before the engine's reporter, so the operator sees one message, not two.
    if (r == -22) {
        Vb::MsgBox(QStringLiteral("Le périphérique choisi (") + sPeripherique +
                       QStringLiteral(") ne possède pas de driver valide"),
                   Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
        return;
    }
    bool incident = true, autre = false;
    Lib_DirectX::AfficherErreurVODeveve(r, nCartouche, -1, QStringLiteral("StreamOutputDeviceSet"), sTag,
                                        incident, autre);
}

}  // namespace

// Indexes 0 to 3 are the columns, 4 the video players, 5 the web-radio player. A column first
// brings its channel list and master volume slider into line with the device, even while the
// window loads; the routing of the players follows only once the window is open.
void FrmSetup::ComboPeripheriqueOut_Click(int Index)
{
    GestionErreur err(QStringLiteral("FrmSetup:ComboPeripheriqueOut_Click"));
    const QString suffixe = QStringLiteral(" : ") + err.Tag();
    // The index is checked before any control array is read; a wrong one is reported through the
    // error object and changes nothing.
    if (Index < 0 || Index > 5) {
        err.Signaler(9);
        return;
    }
    const int16_t device = static_cast<int16_t>(ComboPeripheriqueOut[Index]->ListIndex());
    // A column owns six consecutive carts: Index 2 starts at 12 and covers carts 12 to 17.
    const int premiere = 6 * Index;
    if (Index < 4) {
        err.Pas(10, [&] {
            // One cart reporting driver type 1 for this device is enough to make the whole column
            // count as ASIO.
            bool asio = false;
            for (int c = premiere; c < premiere + 6; ++c) {
                const auto cart = static_cast<int16_t>(c);
                if (Sorties().GetOutputDeviceDriverType(cart, device) != 1)
                    continue;
                asio = true;
                // The position in the output list is not the number the ASIO calls expect, so it
                // is translated first and the result is used for the master volume.
                const int32_t a = Sorties().DeviceGetIndexFromOutput(cart, device);
                TraceLog(-1, cart, -1, QStringLiteral("ASIO.DeviceGetIndexFromOutput") + suffixe);
                const int32_t volume = Sorties().DeviceMasterVolumeGet(cart, a);
                TraceLog(-1, cart, -1,
                         QStringLiteral("ASIO.DeviceMasterVolumeGet: Level: %1").arg(volume) + suffixe);
                // The slider runs opposite to the volume: a volume of 70 puts it at 30. Each ASIO
                // cart of the column writes the same slider, so the last one read decides where it
                // stands.
                SliderASIOLevelOut[Index]->setValue(100 - volume);
                Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(static_cast<int16_t>(Index), cart);
            }
            // Set after the loop, so that choosing a device of another type hides the channel list
            // and the slider left by an earlier ASIO choice.
            ListAsioOutputChannels[Index]->setVisible(asio);
            SliderASIOLevelOut[Index]->setVisible(asio);
        });
    }
    // While the window loads, the players are not routed: the engine does it after.
    if (!PbBFrmSetupOuverte)
        return;
    const QString texte = ComboPeripheriqueOut[Index]->Text();
    if (Index < 4) {
        for (int c = premiere; c < premiere + 6; ++c) {
            const auto cart = static_cast<int16_t>(c);
            err.Pas(20, [&] {
                // Both players of the cart move together; on failure both stay where they were.
                const int32_t r =
                    Sorties().StreamOutputDeviceSet(SortiesAudio::Cible::Cartouche, cart, device);
                TraceLog(-1, cart, -1, QStringLiteral("StreamOutputDeviceSet") + suffixe);
                // The device is recorded only when the routing succeeded, so a refused choice
                // leaves the cart's record on the device it had.
                if (r >= 0)
                    SortiesCartouches[static_cast<size_t>(c)].Device = device;
                else
                    traiterRoutage(r, cart, texte, err.Tag());
            });
            err.Pas(30, [&] {
                // A Level of exactly 0 marks a cart without a level of its own; only such carts
                // take the column's slider value again after the routing.
                if (Cartouches[static_cast<size_t>(c)].Level == 0.0f)
                    Lib_DirectX::Out_StreamSetLevel(cart, 0,
                                                    static_cast<float>(SliderAnalogLevelOut[Index]->value()));
            });
            // This comes last for each cart, after the device and the level, and a negative
            // routing result does not skip it.
            err.Pas(40, [&] { Sorties().ReglagesApresRoutage(cart); });
        }
    } else {
        err.Pas(50, [&] {
            // With the player's window closed there is nothing to route: the choice stays in the
            // list, and the settings are still marked as modified below.
            const bool ouverte = Index == 4 ? PbBFrmMainVideoOuverte : PbBFrmWebRadiosOuverte;
            if (!ouverte)
                return;
            const auto cible = Index == 4 ? SortiesAudio::Cible::Video : SortiesAudio::Cible::WebRadio;
            traiterRoutage(Sorties().StreamOutputDeviceSet(cible, 0, device), -1, texte, err.Tag());
        });
    }
    // Reached only with the window open, so selections made while it loads do not mark the
    // settings as modified.
    PbBSetupModifie = true;
}

// For a column, the new level goes at once to the carts that follow the slider. Indexes 4 and 5
// are accepted too, but here they only mark the settings as modified.
void FrmSetup::SliderAnalogLevelOut_Scroll(int Index)
{
    if (!PbBFrmSetupOuverte || Index < 0 || Index > 5)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:SliderAnalogLevelOut_Scroll"));
    if (Index < 4) {
        for (int c = 6 * Index; c < 6 * Index + 6; ++c)
            err.Pas(10, [&] {
                // A cart with a level of its own keeps it.
                if (Cartouches[static_cast<size_t>(c)].Level == 0.0f)
                    Lib_DirectX::Out_StreamSetLevel(static_cast<int16_t>(c), 0,
                                                    static_cast<float>(SliderAnalogLevelOut[Index]->value()));
            });
    }
    PbBSetupModifie = true;
}

// Sends both players of each cart in the column to the chosen channel. The channel number is
// worked out cart by cart, because it depends on the channel count of the cart's sound.
void FrmSetup::ListAsioOutputChannels_Click(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:ListAsioOutputChannels_Click"));
    const QString suffixe = QStringLiteral(" : ") + err.Tag();
    for (int c = 6 * Index; c < 6 * Index + 6; ++c) {
        const auto cart = static_cast<int16_t>(c);
        err.Pas(10, [&] {
            // The sound information is read just before the channel count is asked for, and player
            // 0's count serves for both players.
            Sorties().ReadSoundInfo(cart, 0);
            TraceLog(-1, cart, -1, QStringLiteral("ReadSoundInfo") + suffixe);
            const int32_t canaux = Sorties().GetChannels(cart, 0);
            TraceLog(-1, cart, -1, QStringLiteral("GetChannels") + suffixe);
            const int32_t position = ListAsioOutputChannels[Index]->ListIndex();
            // With two channels a list entry stands for a pair, so position 3 starts at channel 6;
            // with another count, position 3 is channel 3 itself.
            const int32_t premier = canaux == 2 ? position * 2 : position;
            for (int16_t player = 0; player <= 1; ++player) {
                int32_t r = Sorties().PlayerOutputChannelSet(cart, player, premier);
                TraceLog(-1, cart, player, QStringLiteral("ASIO.PlayerOutputChannelSet") + suffixe);
                // Codes -20 and -1 stay silent; other failures are reported, and the loop still
                // goes on to the second player.
                if (r < 0 && r != -20 && r != -1) {
                    bool incident = true, autre = false;
                    Lib_DirectX::AfficherErreurVODeveve(r, cart, player,
                                                        QStringLiteral("ASIO.PlayerOutputChannelSet"),
                                                        err.Tag(), incident, autre);
                }
            }
        });
    }
    PbBSetupModifie = true;
}

void FrmSetup::SliderASIOLevelOut_Scroll(int Index)
{
    if (Index < 0 || Index > 3)
        return;
    GestionErreur err(QStringLiteral("FrmSetup:SliderASIOLevelOut_Scroll"));
    const QString suffixe = QStringLiteral(" : ") + err.Tag();
    // Same inversion as when the device is chosen: a slider at 20 gives a volume of 80.
    const int32_t volume = 100 - SliderASIOLevelOut[Index]->value();
    const auto device = static_cast<int16_t>(ComboPeripheriqueOut[Index]->ListIndex());
    for (int c = 6 * Index; c < 6 * Index + 6; ++c) {
        const auto cart = static_cast<int16_t>(c);
        err.Pas(10, [&] {
            // This return leaves only the step of the current cart; the loop carries on with the
            // next one.
            if (Sorties().GetOutputDeviceDriverType(cart, device) != 1)
                return;
            TraceLog(-1, cart, -1,
                     QStringLiteral("GetOutputDeviceDriverType: NoDevice: %1").arg(device) + suffixe);
            const int32_t a = Sorties().DeviceGetIndexFromOutput(cart, device);
            TraceLog(-1, cart, -1,
                     QStringLiteral("ASIO.DeviceGetIndexFromOutput: NoDeviceASIO: %1").arg(a) + suffixe);
            // The volume is addressed by the translated index, not by the position in the output
            // list.
            int32_t r = Sorties().DeviceMasterVolumeSet(cart, a, volume);
            TraceLog(-1, cart, -1, QStringLiteral("ASIO.DeviceMasterVolumeSet") + suffixe);
            if (r < 0 && r != -20 && r != -1) {
                bool incident = true, autre = false;
                Lib_DirectX::AfficherErreurVODeveve(r, cart, -1, QStringLiteral("ASIO.DeviceMasterVolumeSet"),
                                                    err.Tag(), incident, autre);
            }
        });
    }
    PbBSetupModifie = true;
}

// Works in two passes: the device and analog level for all six outputs, then the channel and ASIO
// level for the four columns, which alone have those controls.
void FrmSetup::sauverSorties(FrmSetupInterne::Ecrivain& e)
{
    // An output whose device list is empty was never filled (no output device this time): its
    // stored keys are kept as they are.
    for (int i = 0; i < 6; ++i) {
        if (ComboPeripheriqueOut[i]->ListCount() == 0)
            continue;
        const QString section = SectionColonne(i);
        // The index and the text of the entry are written together and must describe the same
        // selection.
        e.Ecrire(section, QStringLiteral("Device"), QString::number(ComboPeripheriqueOut[i]->ListIndex()));
        e.Ecrire(section, QStringLiteral("DeviceName"), ComboPeripheriqueOut[i]->Text());
        e.Ecrire(section, QStringLiteral("AnalogLevel"), QString::number(SliderAnalogLevelOut[i]->value()));
    }
    for (int i = 0; i < 4; ++i) {
        if (ComboPeripheriqueOut[i]->ListCount() == 0)
            continue;
        const QString section = SectionColonne(i);
        // A column whose device has no channel keeps the channel it had.
        const VbListBox* canaux = ListAsioOutputChannels[i];
        // The fallback is read from the column's first cart, which stands for all six: for i = 2
        // that is cart 12.
        const int32_t canal = (canaux->isEnabled() && canaux->ListIndex() >= 0)
                                  ? canaux->ListIndex()
                                  : SortiesCartouches[static_cast<size_t>(6 * i)].NoChannelASIO;
        e.Ecrire(section, QStringLiteral("NoChannelASIO"), QString::number(canal));
        // The slider's position is stored, not the volume: a volume of 80 is written as 20.
        e.Ecrire(section, QStringLiteral("LevelASIO"), QString::number(SliderASIOLevelOut[i]->value()));
    }
}
