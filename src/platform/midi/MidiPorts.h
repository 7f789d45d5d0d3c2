// MidiPorts: the MIDI devices of the machine on RtMidi, in the form the MIDI window expects of its
// MIDI component: device lists per direction (1 In, 0 Out) whose lines are product names, devices
// opened by list index and then named by an identifier, raw bytes sent, received messages and
// device-list changes raised as events.
//
// Both Linux MIDI systems are used when they are there: the ALSA sequencer and, when a JACK server
// answers, JACK MIDI (never started by us). Each is opened explicitly and its failure caught, so a
// machine without either simply has no device. Our own ports never appear in the lists. A JACK
// server that did not answer the start (a studio's server started after the program) is looked
// for at every poll, on a thread of its own: once it answers, its devices are listed and
// JackServerCame is raised, for the devices set to be opened. It is raised too at the first poll
// after the program's JACK client opened again on a server come back.
//
// JACK's lists are read through a listing client of ours under a name of its own (the program's
// name and "_Sonde"): the program's name is the one client that carries the outputs and the MIDI
// ports, and a listing client opened first under it would push that client to a duplicate's name.
//
// Threads: input arrives on a thread of the MIDI system (the JACK process thread for JACK MIDI, the
// RtMidi thread for the ALSA sequencer). There, and only there, a LecteurMidi of the open device
// turns the bytes into fixed-size messages pushed onto the device's lock-free ring, and an eventfd
// wakes the thread of this object (the user-interface thread), which drains the rings and raises
// MessageReceived, also from inside a handler of it that shows a box or waits: what is played
// then is raised at once, in order. Nothing on the MIDI thread allocates, locks or touches a Qt
// object. JACK MIDI devices, in and out, are carried by one JACK client of our own: the input
// stream is parsed here, so an unterminated system exclusive message cannot leave the input deaf,
// and output messages cross to the process callback through a lock-free ring. Sysex, timing and
// active-sensing messages are dropped. Device lists are polled on a timer of the user-interface
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <jack/jack.h>

namespace midi {

// Result codes, as the callers know them from the component.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kErrValeur = -2;
inline constexpr int32_t kErrPeripherique = -5;
inline constexpr int32_t kErrFerme = -9;
inline constexpr int32_t kErrInconnue = -100;

inline constexpr int kEntree = 1;
inline constexpr int kSortie = 0;

// Splits a byte buffer into complete MIDI messages (running status expanded, sysex kept whole); a
// data byte with no status before it, or a message cut short at the end, is dropped. A sysex that
// a status byte other than a real-time one interrupts is dropped, and the new message counts.
std::vector<QByteArray> DecouperMessages(const QByteArray& octets);

// One received message of at most three bytes, as it crosses from the MIDI thread.
struct MessageCourt {
    uint8_t taille = 0;
    uint8_t octets[3] = {0, 0, 0};
};

// Reads an incoming MIDI byte stream, byte by byte, into short messages: running status expanded,
// real-time bytes on their own, system exclusive messages skipped. Any status byte other than a
// real-time one ends a sysex, so one that never gets its F7 costs only itself. Timing clock, time
// code and active sensing are skipped as well. Fixed state, no allocation: it runs on the MIDI
// thread.
class LecteurMidi {
public:
    // True when this byte completed a message, then in message().
    bool lire(uint8_t octet);
    const MessageCourt& message() const { return message_; }

private:
    MessageCourt message_;
    MessageCourt encours_;
    uint8_t courant_ = 0;  // running status; 0 none
    int attendus_ = 0;     // data bytes the message under way still needs
    bool sysex_ = false;
};

class MidiPorts : public QObject {
    Q_OBJECT
public:
    // sClient names our own MIDI clients; ports of clients with this prefix are never listed.
    explicit MidiPorts(const QString& sClient, QObject* parent = nullptr);
    ~MidiPorts() override;

    // Opens the MIDI systems that answer and lists their devices; 0. A second call starts afresh.
    int32_t Init();
    // Closes every open device and lists the devices again.
    void Reset();

    // Product names for a client name, per direction (the built-in names of the supported devices
    // are always known; these come on top and win).
    void SetAlias(int nSens, const QString& sClient, const QString& sProduit);

    int32_t CountGet(int nSens) const;
    // The product name of device nIndex of the direction; empty out of range.
    QString Description(int nSens, int nIndex) const;
    // Opens device nIndex of the direction; on 0, nIdentifiant names it.
    int32_t Open(int nSens, int nIndex, int16_t& nIdentifiant);
    void Close(int16_t nIdentifiant);
    bool IsOpen(int16_t nIdentifiant) const;
    // Sends the bytes on an open Out device, split into complete messages sent in order.
    int32_t Send(int16_t nIdentifiant, const uint8_t* octets, int nNombre);

    // Polls the device lists this often while initialised (ms).
    void SetPeriodeScrutation(int nMs);
    // Polls now (what the timer does).
    void Scruter();
    // True while JACK MIDI is built in and no JACK server answered the lists yet: the polls look for
    // one, and JackServerCame is raised when it answers.
    bool AttendServeurJack() const;

signals:
    // One received message of an open In device.
    void MessageReceived(int16_t nIdentifiant, QByteArray message);
    // The device lists changed (code 2).
    void ConfigChanged(int32_t nCode);
    // An open device went away (direction, 0, its product name).
    void OpenRemoved(int32_t nSens, int32_t nValeur, QString sNom);
    // A JACK server that did not answer when the lists were first read answers now, or came back:
    // its devices are in the lists.
    void JackServerCame();

public:
    struct Port;
    struct Ouvert;
    struct Sonde;
    struct ClientJack;

private:
    std::vector<Port> lister(int nSens);
    // The user-interface side of the rings: raises MessageReceived for what waits, in order.
    void vider();
    QString produit(int nSens, const QString& sNomPort) const;
    void fermerTout();
    // A JACK MIDI device joins the shared client, or leaves it (which stops running when none is left).
    bool ouvrirJack(Ouvert& o);
    void retirer(Ouvert& o);
    // An open JACK MIDI device that is listed and no longer connected to its port is connected
    // again, at each poll: a device whose client comes back after the program's client connected
    // its ports on a server's return, or opens again between two polls, stays in the lists as it
    // was and would otherwise stay deaf until it leaves them.
    void rebrancherJack(Ouvert& o);
    // The name of the JACK listing client.
    std::string nomSonde() const;
    // While no JACK server answered the lists: a listing client is opened on a thread of its own
    // (a library whose open hangs keeps that thread, never the interface), then handed to
    // jackVenu here.
    void chercherJack();
    void jackVenu(jack_client_t* client);

    QString client_;
    std::vector<int> apis_;
    // One listing client per system and direction, kept for the polls.
    std::vector<std::unique_ptr<Sonde>> sondes_;
    std::vector<Port> entrees_;
    std::vector<Port> sorties_;
    // Declared before the devices it carries, so that it outlives them.
    std::unique_ptr<ClientJack> jack_;
    std::map<int16_t, std::unique_ptr<Ouvert>> ouverts_;
    int16_t prochainId_ = 1;
    QHash<QString, QString> alias_[2];
    QTimer scrutation_;
    bool chercheJack_ = false;            // a listing client is being opened (chercherJack)
    unsigned long reouverturesVues_ = 0;  // JackClient::reopenings() at the last poll
    // Expires with this object: an answer of chercherJack's that comes later closes its client.
    std::shared_ptr<int> vie_ = std::make_shared<int>(0);
    // Woken by the MIDI threads when a ring holds messages (see the head of this file).
    int reveilFd_ = -1;
    std::atomic<bool> reveilEnvoye_{false};
    std::unique_ptr<QSocketNotifier> reveil_;
    // Messages taken from the rings and not raised yet, in the order they came.
    std::deque<std::pair<int16_t, QByteArray>> attente_;
};

}  // namespace midi
