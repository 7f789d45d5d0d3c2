// The studio network of the tests that run the whole program: it listens on one loopback address,
// the control room that orders it sends from another, the on-air desk that follows its carts hears
// on a third.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>

inline const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
inline const QHostAddress kRegie(QStringLiteral("127.0.0.3"));
inline const QHostAddress kAntenne(QStringLiteral("127.0.0.4"));

// A UDP port free on the program's address, for its input line.
inline quint16 portLibre()
{
    QUdpSocket s;
    s.bind(kProgramme, 0);
    return s.localPort();
}

// The settings section that opens the program's UDP input line on that port.
inline QByteArray entreeUdp(quint16 port)
{
    return "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(port) + "\r\nActif_0=1\r\n";
}
