// Lib_MIDI: the MIDI device lists of the options window, the supported products, the texts of the
// MIDI component's result codes, the monitor's texts, and the Launchpad Mini's outgoing messages
// (cart pads, bank pads) queued in Frm05_MIDI::ListeChaineOut and sent as one batch.
#pragma once

#include <cstdint>

#include <QString>

namespace Lib_MIDI {

// Lists the MIDI In and Out devices into the options window's lists ComboMIDIControler (0) and
// (5) and selects the stored ones ("MIDI_In" / "MIDI_Out", "ProductLib"); a stored product that is
// not supported is told. When the stored one is absent line 0 is chosen, and stored only when
// nothing was stored before.
void EnumMIDIDevices();
// True while EnumMIDIDevices chooses line 0 of a list on its own (the choice handler then keeps
// the stored product).
bool ChoixAutomatique();

bool ProductInOk();
bool ProductOutOk();

// The text of a result code of the MIDI component.
QString LibErr(int32_t lCode);

// The value in binary on nChiffres digits, more (by 8) when it does not fit; nChiffres follows.
QString DecToBin(int32_t lValeur, int16_t& nChiffres);
// "Note On" ... for a command value, empty for an unknown one.
QString CommandToExplicit(int32_t lCommande);
// "Channel 1" .. "Channel 16".
QString ChannelToExplicit(int32_t lCanal);

// One MIDI message as text: the status, a blank, the note on two digits, a blank, the value
// ("B0", "0", "00" gives "B0 00 00").
QString LaunchPad_Mini_FormatChaineOut(const QString& sStatus, const QString& sData1, const QString& sData2);

// Queues the messages that give cart nCartouche's Stop and Play pads the colours of its state;
// sends nothing.
void LaunchPad_Mini_CheckCartouchier(int16_t nCartouche);
// Queues the bank pads: the old bank's pad off, the new bank's pad lit (banks 0..7 have pads).
void LaunchPad_Mini_CheckBanques(int16_t nAncienne, int16_t nNouvelle);
// Sends every queued message at once through the MIDI window's send box; nothing when the queue
// is empty.
void LaunchPad_Mini_SendChaineOut();

}  // namespace Lib_MIDI
