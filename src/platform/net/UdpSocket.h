// UdpSocket: one UDP socket of the program, on QUdpSocket, with the result codes the network
// messaging traces: 0 for success, -1 or a failure number otherwise, and the failure kept as a
// Winsock number (10048 address in use, 10013 access refused, ...) with its text, so the trace
// lines read the same on every station.
//
// A socket is bound to exactly the address it is given (never "any address", never shared with
// another socket: a port already held fails with 10048). Writes are unconnected datagrams to the
// target of each call. Texts cross the wire in Windows-1252.
//
// Threads: the user-interface thread only. ReadyRead is a queued notification of the event loop,
// never raised inside the call that bound or wrote; a handler drains every pending datagram.
#pragma once

#include <cstdint>
#include <memory>

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

class UdpSocket : public QObject {
    Q_OBJECT
public:
    explicit UdpSocket(QObject* parent = nullptr);
    ~UdpSocket() override;

    // The socket's descriptor, -1 while it holds no socket.
    int64_t Handle() const;
    bool EstOuvert() const { return Handle() != -1; }

    // Binds for reading on the dotted address and port: 0, or the failure number. The socket asks
    // for a receive buffer of kTampon bytes, so that a burst waits in the system instead of being
    // dropped; TamponReception tells what the system granted.
    int32_t Bind(const QString& sAdresse, int32_t nPort);
    static constexpr int32_t kTampon = 4 * 1024 * 1024;
    // The receive buffer the system gave the bound socket, in bytes the socket may queue (the
    // system's bookkeeping share taken out); 0 while none is bound.
    int32_t TamponReception() const;
    // How many datagrams the system dropped on the bound socket since its bind (its receive
    // buffer full): the socket's own overflow counter.
    uint32_t DatagrammesPerdus() const;
    // Closes the socket (nothing to do when none is held): always 0.
    int32_t Close();

    bool HasPendingDatagram() const;
    // Reads the next datagram, cut to nMax bytes: its bytes and sender are returned, with the
    // datagram's whole size in *nTaille; -1 (the failure kept) when none could be read.
    int32_t Read(QByteArray& octets, QHostAddress& expediteur, int32_t nMax, int32_t* nTaille = nullptr);

    // Sends one datagram to the address and port: the number of bytes written, or -1.
    int32_t WriteTo(const QByteArray& octets, const QHostAddress& cible, int32_t nPort);

    int32_t LastError() const { return derniereErreur_; }
    const QString& LastErrorString() const { return texteErreur_; }

    // Records a failure of the caller's own (an address that is not one, for instance).
    void SetError(int32_t nErreur, const QString& sTexte);

    // The test double of a read failure (a peer's reset, which Linux does not report on a socket
    // that only listens): the next read fails with this number and text, and ReadyRead is posted.
    void InjecterErreurLecture(int32_t nErreur, const QString& sTexte);

    // The Winsock number of a Qt socket failure.
    static int32_t NumeroWinsock(QAbstractSocket::SocketError erreur);

signals:
    // Datagrams wait to be read.
    void ReadyRead();
    // A failure the socket reported on its own (outside a call).
    void Error();

private:
    void retenirErreur();

    std::unique_ptr<QUdpSocket> socket_;
    int32_t derniereErreur_ = 0;
    QString texteErreur_;
    int32_t erreurInjectee_ = 0;
    QString texteInjecte_;
};
