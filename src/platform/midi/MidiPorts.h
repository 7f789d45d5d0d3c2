// MidiPorts: the MIDI devices of the machine on RtMidi, in the form the MIDI window expects of its
// MIDI component: device lists per direction (1 In, 0 Out) whose lines are product names, devices
// opened by list index and then named by an identifier, raw bytes sent, received messages and
// device-list changes raised as events.
//
// Both Linux MIDI systems are used when they are there: the ALSA sequencer and, when a JACK server
// answers, JACK MIDI (never started by us). Each is opened explicitly and its failure caught, so a
// machine without either simply has no device. Our own ports never appear in the lists.
//
// Threads: RtMidi delivers input on its own thread; the callback only copies the message and posts
// it to the thread of this object (the user-interface thread), where MessageReceived is raised.
// Sysex, timing and active-sensing messages are filtered in RtMidi. Device lists are polled on a
// timer of the user-interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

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
// data byte with no status before it, or a message cut short at the end, is dropped.
std::vector<QByteArray> DecouperMessages(const QByteArray& octets);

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

signals:
    // One received message of an open In device.
    void MessageReceived(int16_t nIdentifiant, QByteArray message);
    // The device lists changed (code 2).
    void ConfigChanged(int32_t nCode);
    // An open device went away (direction, 0, its product name).
    void OpenRemoved(int32_t nSens, int32_t nValeur, QString sNom);

public:
    struct Port;
    struct Ouvert;
    struct Sonde;

private:
    std::vector<Port> lister(int nSens);
    QString produit(int nSens, const QString& sNomPort) const;
    void fermerTout();

    QString client_;
    std::vector<int> apis_;
    // One listing client per system and direction, kept for the polls.
    std::vector<std::unique_ptr<Sonde>> sondes_;
    std::vector<Port> entrees_;
    std::vector<Port> sorties_;
    std::map<int16_t, std::unique_ptr<Ouvert>> ouverts_;
    int16_t prochainId_ = 1;
    QHash<QString, QString> alias_[2];
    QTimer scrutation_;
};

}  // namespace midi
