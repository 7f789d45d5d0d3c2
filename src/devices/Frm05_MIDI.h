// The MIDI window: a hidden window that hosts the MIDI component and both ends of the MIDI path.
// Every text written into its send box is sent at once to the open MIDI Out device; the Launchpad
// operations queue their messages in ListeChaineOut. Every received message fills the options
// window's MIDI monitor, is traced and, for a Launchpad Mini, runs the pad mapping. It also answers
// changes of the machine's MIDI devices and, every second and after each MIDI button, shows the
// device state on the options window's buttons ("Connecter", "Déconnecter", "Reset") and takes
// back the notice of a removed device once MIDI is connected again. Created when MIDI is first
// switched on, then loaded for the whole run.
#pragma once

#include <cstdint>

#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "devices/Lib_MIDI.h"
#include "platform/midi/MidiPorts.h"

// The MIDI component: the device lists, opening and closing, output and input events of the MIDI
// layer, with the component's result codes (0 success; texts in Lib_MIDI::LibErr).
class ActiveDjConsole {
public:
    explicit ActiveDjConsole(QObject* fenetre);

    // Starts the MIDI systems and lists the devices; 0 on success (also when there is no device).
    int32_t Init(QWidget* fenetre);
    // Closes every device and starts the device handling afresh.
    void Reset();
    // Direction 1 In, 0 Out.
    int32_t CountGet(int16_t nSens) const;
    QString Description(int16_t nSens, int32_t nIndex) const;
    int32_t Open(int16_t nSens, int32_t nIndex, int16_t& nIdentifiant);
    void Close(int16_t nIdentifiant);
    bool IsOpen(int16_t nIdentifiant) const;
    int32_t Send(int16_t nIdentifiant, const uint8_t* octets, int32_t nNombre);

    midi::MidiPorts& Ports() { return ports_; }

private:
    midi::MidiPorts ports_;
};

// The send box: writing a text from code runs the send handler every time, also for the text it
// already holds.
class TexteEnvoiMIDI : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    void setText(const QString& sTexte);
signals:
    void Change();
};

class Frm05_MIDI : public QWidget {
    Q_OBJECT
public:
    // Referring to the window loads it (hidden).
    static Frm05_MIDI* instance();
    // True when the window exists; never creates it.
    static bool Charge();

    ActiveDjConsole ActiveMIDIConsole;
    // Each text written (hexadecimal bytes separated by blanks) is sent to the open MIDI Out device.
    TexteEnvoiMIDI* TexteMIDIMsg = nullptr;
    // The Launchpad output queue, first in, first out (held by Lib_MIDI, which fills it).
    QStringList& ListeChaineOut = Lib_MIDI::ListeChaineOut();
    // One-second refresh of the MIDI buttons, running while MIDI is on.
    QTimer TimerUI;

    void TexteMIDIMsg_Change();
    void ActiveMIDIConsole_MidiDevicesEventReceived(int16_t nIdentifiant,
                                                    const QByteArray& message,
                                                    int32_t nValeur);
    void ActiveMIDIConsole_MidiDevicesConfigChanged(int32_t nCode);
    void ActiveMIDIConsole_MidiDevicesOpenRemoved(int32_t nSens, int32_t nValeur, const QString& sNom);
    // A JACK server that did not answer MIDI's start answers now: the devices set are connected.
    void ActiveMIDIConsole_JackServerCame();
    void TimerUI_Timer();

private:
    Frm05_MIDI();
    ~Frm05_MIDI() override;
    // The pad mapping of a Launchpad Mini for one message (texts of two hexadecimal digits).
    void padsLaunchPad(const QString& sCommande, const QString& sData1, QString sData2);
    // What MIDI waits for before its device set is connected again without anyone ticking it: the
    // set to appear on a JACK server that came without it, or to come back after it went away.
    // Set by JackServerCame and OpenRemoved, ended once the set is connected.
    enum class Attente { Aucune, ServeurJack, Retrait };
    Attente attente_ = Attente::Aucune;
    // The text of the notice that told an open device went away, while it stands (empty: none).
    QString avisRetrait_;
};

// True while the MIDI window is loaded.
extern bool PbBFrm05_MIDIOuverte;
// True while a Launchpad Mini is connected (its MIDI Out device open).
extern bool PbBMIDIConnecte;
// Identifiers of the open MIDI In and Out devices (given by the MIDI component).
extern int16_t NoDeviceMIDIIn;
extern int16_t NoDeviceMIDIOut;
// The product names of the chosen devices, ProduitMIDIIn and ProduitMIDIOut, are Lib_MIDI's.
