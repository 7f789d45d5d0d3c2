// Lib_MIDI: MIDI device lists and the Launchpad Mini messages: what the options window calls,
// without a MIDI layer under it.
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_MIDI {

// Lists the MIDI In and Out devices into the options window's lists ComboMIDIControler (0) and
// (5) and selects the stored ones. Without a MIDI layer the lists stay empty.
void EnumMIDIDevices();

// The text of a result code of the MIDI component: the code itself.
QString LibErr(int32_t lCode);

// One MIDI message as text: the status, a blank, data 1 on two digits, a blank, data 2
// ("B0", "0", "00" gives "B0 00 00").
QString LaunchPad_Mini_FormatChaineOut(const QString& sStatus, const QString& sData1, const QString& sData2);

// Queues the messages that give cart nCartouche's two Launchpad pads the colours of its state;
// sends nothing. Without a MIDI layer the cart is only remembered.
void LaunchPad_Mini_CheckCartouchier(int16_t nCartouche);
// Sends every queued message at once; nothing when the queue is empty. Without a MIDI layer: traces the
// carts whose pads would be refreshed and empties the queue.
void LaunchPad_Mini_SendChaineOut();

}  // namespace Lib_MIDI
