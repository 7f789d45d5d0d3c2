// The receive side of the tag messages (TrameBalises): "<Name:value>" tags in one datagram.
//
// A message is handed over to the parser on one of six hand-over items (Remettre): the UDP input
// lines 0..3 and the Test button (item 0) write it there, the options window shows each item's text
// in its hand-over label (FrmSetup.LabelDataArrivalUDP) and runs the parser on every new text.
// FrmSetup.LabelDataArrivalUDP_Change (FrmSetup_LabelDataArrivalUDP.cpp) is the entry of one
// message: it drops a repeat of the same text within 250 ms, reads the tags with
// FrmSetup.ExtraireBalise and hands them to TraiterTrameBalises, which carries out at most one
// action through the public entry points of the windows it reaches.
//
// A message that arrives while another one is handled (an action may wait with the window events
// handled) waits in a queue of 64, in arrival order, and is handled as soon as the running one
// ends; its arrival time is the one the repeat rule uses.
//
// While an order is handled, no modal box is put in front of the operator: the boxes of the called
// procedures become incident trace lines and take their default answer. The sender of the order
// is known while it is handled, so the cart commands it causes are not sent back to it.
//
// Threads: the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include <QHostAddress>
#include <QObject>
#include <QString>

namespace TrameBalises {

// The text with its control characters written visibly ("\r", "\n", "\0", "\x1B"), so that one
// datagram is one trace line.
QString TexteLisible(const QString& sTexte);

struct MessageRecu {
    QString texte;
    int index = 0;         // the hand-over label (input line)
    int64_t arrivee = 0;   // Lib_Systeme.CompteurMilliSec when it reached the parser
    QHostAddress origine;  // its sender; null for the Test button
};

// One message handed over to the parser; the item's hand-over label shows its text.
struct RemiseUDP {
    QString texte;         // as received, untrimmed; empty while the item is idle
    QHostAddress origine;  // its sender; null for the Test button
};
constexpr size_t kNbRemises = 6;

// The reception state, one for every input line and the Test button.
struct EtatReceptionUDP {
    QString DerniereTrame;
    int64_t InstantDerniereTrame = 0;
    bool TraitementEnCours = false;
    // A bank change ordered and not run yet (it runs from the event loop): the messages that come
    // after it wait in the queue until it has run, so that they act on the bank it brings.
    bool ChangementEnAttente = false;
    std::deque<MessageRecu> FileAttente;
    std::array<RemiseUDP, kNbRemises> Remises{};
};
EtatReceptionUDP& Etat();

// Runs the messages the queue holds, in their order, unless one is being handled or a bank change
// waits to run (see ChangementEnAttente).
void TraiterFileAttente();

// Hands sTexte from origine over on item Index, as writing a hand-over label's caption did: a text
// other than the item's is told at once (SignauxRemise::Change), so the parser has run when this
// returns; the same text again is not told.
void Remettre(int Index, const QString& sTexte, const QHostAddress& origine = QHostAddress());

class SignauxRemise : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // Item Index holds a new text: the options window shows it in the item's label and then parses
    // it (a direct connection, inside Remettre).
    void Change(int Index);
};
SignauxRemise* Signaux();

constexpr size_t kTailleFileAttente = 64;
constexpr int64_t kDelaiRepetition = 250;

// The values of one accepted message, as the parser reads them.
struct ValeursTrame {
    QString Do;
    QString Info;
    QString Cart;      // upper-cased
    QString CartMsg;   // upper-cased
    int16_t Bank = 0;  // 0 when absent or not a 16-bit number
    QString Song;      // exactly 8 characters
    QString SoundFile;
    QString CorvaneP8R8In;
    QString CorvaneP8R8Out;
};

// Carries out the one action the message asks for (GPIO bits, song changed, keyboard, web stream,
// cart or bank, network command), or nothing.
void TraiterTrameBalises(const QString& sTrame, const ValeursTrame& v, int16_t nBase, int16_t nStation);

// The sender of the order being handled; null outside an order and for the Test button.
const QHostAddress& OrigineCourante();
// True while a received order is being carried out.
bool OrdreEnCours();

// Sets the sender and the no-box rule for the time of one order.
class PorteeOrdre {
public:
    explicit PorteeOrdre(const QHostAddress& origine);
    ~PorteeOrdre();
    PorteeOrdre(const PorteeOrdre&) = delete;
    PorteeOrdre& operator=(const PorteeOrdre&) = delete;

private:
    QHostAddress precedente_;
    bool enCoursPrecedent_;
};

}  // namespace TrameBalises
