// The UDP socket control of the communications window, with the operations and results the
// network messaging calls it by: the socket handle (-1 while none is held), Bind, Disconnect,
// the read of one datagram and the last failure's number and text. It stands on the
// UDP layer (platform/net) and raises OnRead and OnError with its index in its array.
//
// Threads: the user-interface thread only; the events come from the event loop, never from inside
// the call that caused them.
#pragma once

#include <cstdint>

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "platform/net/UdpSocket.h"

class SocketWrench : public QObject {
    Q_OBJECT
public:
    explicit SocketWrench(int nIndex = 0, QObject* parent = nullptr);

    int Index() const { return index_; }
    void setIndex(int nIndex) { index_ = nIndex; }

    // -1 while the control holds no socket.
    int64_t hSocket() const { return couche_.Handle(); }
    int32_t LastError() const { return couche_.LastError(); }
    const QString& LastErrorString() const { return couche_.LastErrorString(); }

    // 0 on success; the handle is -1 afterwards.
    int32_t Disconnect();
    // Binds the socket for UDP (protocol 17) on exactly the address and port: 0 on success, else
    // the failure number (also LastError).
    int32_t Bind(const QString& sAdresse, int32_t nPort);

    // The receive buffer granted at the bind, and the datagrams the system dropped since.
    int32_t TamponReception() const { return couche_.TamponReception(); }
    uint32_t DatagrammesPerdus() const { return couche_.DatagrammesPerdus(); }

    bool DatagrammeEnAttente() const { return couche_.HasPendingDatagram(); }
    // Reads the next datagram as Windows-1252 text, cut to nMax bytes: the number of bytes read,
    // or -1. Its sender and whole size are kept (Expediteur, TailleLue).
    int32_t Read(QString& sDonnees, int32_t nMax);
    const QHostAddress& Expediteur() const { return expediteur_; }
    int32_t TailleLue() const { return taille_; }

    // The layer itself, for the senders that write unconnected datagrams.
    UdpSocket& Couche() { return couche_; }

signals:
    void OnRead(int Index);
    void OnError(int Index);

private:
    int index_;
    UdpSocket couche_;
    QHostAddress expediteur_;
    int32_t taille_ = 0;
};
