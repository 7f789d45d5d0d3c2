// Lib_MIDI: the MIDI device lists of the options window, the supported products, the texts of the
// MIDI component's result codes, the monitor's texts, and the Launchpad Mini's outgoing messages
// (cart pads, bank pads) queued in Frm05_MIDI::ListeChaineOut and sent as one batch.
//
// The device lists and the send box belong to the windows: the options window and the MIDI window
// install what this module asks of them (Hote) when they are made and empty it when they go, so a
// hook is there exactly while its window is loaded. Referring to the lists or to the output queue
// loads their window, as referring to its controls did (the options window through the settings
// store's loader, the MIDI window through SetChargeur). Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

// Product names of the chosen MIDI In and Out devices.
extern QString ProduitMIDIIn;
extern QString ProduitMIDIOut;

namespace Lib_MIDI {

// What the module asks of the windows. nSens is the direction: 1 In, 0 Out.
struct HoteMIDI {
    // The options window: its device list of the direction (ComboMIDIControler (0) In, (5) Out),
    // emptied and filled with the lines given; the choice of a line, which runs the list's choice
    // handler; the line chosen, -1 for none.
    std::function<void(int16_t nSens, const QStringList& lignes)> RemplirListe;
    std::function<void(int16_t nSens, int32_t nLigne)> ChoisirLigne;
    std::function<int32_t(int16_t nSens)> LigneChoisie;
    // The MIDI window: the devices of the direction as its MIDI component lists them, and its send
    // box, which sends each text written into it at once.
    std::function<QStringList(int16_t nSens)> Dispositifs;
    std::function<void(const QString& sTexte)> EcrireTexteMIDIMsg;
};
HoteMIDI& Hote();

// The Launchpad output queue, first in, first out (held by the MIDI window as ListeChaineOut).
// Never loads the MIDI window.
QStringList& ListeChaineOut();

// The MIDI window registers how a reference loads it; nothing else calls this.
void SetChargeur(void (*chargeur)());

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
