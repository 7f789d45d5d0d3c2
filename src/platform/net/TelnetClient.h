// TelnetClient: one TELNET client of the program, on QTcpSocket, with what the network commands
// ask of it: a state 0 closed, 1 connecting, 2 connected, 3 closing; connect, an orderly close, an
// immediate abort, send and receive of text in Windows-1252, the remote address, and failures as
// Winsock numbers (10061 refused, 10060 timed out, 11001 unknown host, 10054 reset ...). A close
// by the peer is no failure: it shows as a change of state.
//
// With the option handler on (the TELNET port), the negotiation of the server is answered: the
// terminal type is offered and given when asked, every other option is refused, and IAC sequences
// never reach the received text; otherwise the connection carries plain text both ways.
//
// Threads: the user-interface thread only. Every event is posted to the event loop, never raised
// inside the call that caused it; a state event carries the state it reports.
#pragma once

#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class TelnetClient : public QObject {
    Q_OBJECT
public:
    enum Etat : int16_t { kFerme = 0, kConnexion = 1, kConnecte = 2, kFermeture = 3 };

    explicit TelnetClient(QObject* parent = nullptr);
    ~TelnetClient() override;

    int16_t State() const { return etat_; }

    // Settings read at the next connection.
    QString TerminalType = QStringLiteral("tty");
    // The option handler (negotiation answered, IAC sequences stripped).
    bool Negociation = false;
    // Kept for the callers that set it; no effect on the connection.
    int32_t Reglage = 0;

    // Starts a connection (from the closed state only): 0, or the failure number.
    int32_t Connect(const QString& sHote, int32_t nPort);
    // Ends the connection in order: what was sent leaves first.
    void Close();
    // Ends the connection at once.
    void Abort();
    // Sends the text: the number of bytes written, or -1 when not connected.
    int32_t Send(const QString& sTexte);
    // Hands over the text received since the last call and returns its length.
    int32_t Receive(QString& sTexte);
    // The peer's address and port as "address:port" while connected, else empty.
    QString RemoteAddress() const;

    int32_t LastError() const { return derniereErreur_; }
    const QString& LastErrorString() const { return texteErreur_; }

signals:
    void StateChanged(int nEtat);
    void Received();
    void Error(int nNumero, const QString& sDescription);

private:
    void changerEtat(int16_t nEtat);
    void lire();
    QByteArray negocier(const QByteArray& octets);
    void repondre(uint8_t commande, uint8_t option);

    std::unique_ptr<QTcpSocket> socket_;
    int16_t etat_ = kFerme;
    QString recu_;
    int32_t derniereErreur_ = 0;
    QString texteErreur_;
    // Negotiation state kept between reads (a sequence may be cut between two packets).
    QByteArray enCours_;
    bool typeTerminalOffert_ = false;
};
