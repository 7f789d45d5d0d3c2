// The MIDI window, which hosts the MIDI component: what the options window uses of it (its
// loaded flag, its interface timer, its send box and the component's start and reset).
#pragma once

#include <cstdint>

#include <QTimer>
#include <QWidget>

class QLineEdit;

// The MIDI component without a MIDI layer under it: it starts without error and knows no
// device, so MIDI stays off with its box grey.
class ActiveDjConsole {
public:
    // 0 on success.
    int32_t Init(QWidget* fenetre);
    // Releases the devices (the end of the MIDI panel's "Reset").
    void Reset();
};

class Frm05_MIDI : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden).
    static Frm05_MIDI* instance();

    ActiveDjConsole ActiveMIDIConsole;
    // Each new text (hexadecimal bytes separated by blanks) is sent to the open MIDI Out device.
    QLineEdit* TexteMIDIMsg = nullptr;
    // One-second refresh of the MIDI buttons, running while MIDI is on.
    QTimer TimerUI;

private:
    Frm05_MIDI();
};

// True while the MIDI window is loaded.
extern bool PbBFrm05_MIDIOuverte;
// True while a Launchpad Mini is connected (its MIDI Out device open).
extern bool PbBMIDIConnecte;
