// Whether a UDP socket is bound, read from the kernel's table rather than probed: a probe socket
// bound even for a moment could take the port just as the program binds it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QtEndian>

// True once a socket is bound to that IPv4 address and UDP port.
inline bool udpLie(const QHostAddress& adresse, quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local =
        QByteArray::number(qToBigEndian(adresse.toIPv4Address()), 16).toUpper().rightJustified(8, '0') + ':' +
        QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& ligne : table.readAll().split('\n')) {
        const QList<QByteArray> champs = ligne.simplified().split(' ');
        if (champs.size() > 1 && champs[1] == local)
            return true;
    }
    return false;
}
