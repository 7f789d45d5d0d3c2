/*
 * Passes the UDP layer's events on with the control's index, and its datagrams as text.
 */
#include "network/SocketWrench.h"

#include "common/Win1252.h"

SocketWrench::SocketWrench(int nIndex, QObject* parent) : QObject(parent), index_(nIndex)
{
    // The index is read when the event fires, so a later setIndex changes the number that both
    // signals carry.
    connect(&couche_, &UdpSocket::ReadyRead, this, [this] { emit OnRead(index_); });
    connect(&couche_, &UdpSocket::Error, this, [this] { emit OnError(index_); });
}

int32_t SocketWrench::Disconnect()
{
    return couche_.Close();
}

int32_t SocketWrench::Bind(const QString& sAdresse, int32_t nPort)
{
    return couche_.Bind(sAdresse, nPort);
}

int32_t SocketWrench::Read(QString& sDonnees, int32_t nMax)
{
    QByteArray octets;
    const int32_t n = couche_.Read(octets, expediteur_, nMax, &taille_);
    sDonnees = n > 0 ? Win1252::decode(octets) : QString();
    return n;
}
