// The UDP layer: exact binding (a held port fails with 10048), read notifications from the event
// loop, every waiting datagram readable at once, long datagrams cut with their size known, and
// the Winsock numbers of the failures.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include "network/SocketWrench.h"
#include "platform/net/UdpSocket.h"
#include "support/Attente.h"

namespace {

const QHostAddress kPair(QStringLiteral("127.0.0.2"));

}  // namespace

TEST(UdpSocket, BindsExactlyItsAddressAndAHeldPortFailsWith10048)
{
    QUdpSocket occupant;
    ASSERT_TRUE(occupant.bind(kPair, 0));
    UdpSocket s;
    EXPECT_EQ(s.Handle(), -1);
    EXPECT_EQ(s.Bind(QStringLiteral("127.0.0.2"), occupant.localPort()), 10048);
    EXPECT_EQ(s.LastError(), 10048);
    EXPECT_FALSE(s.LastErrorString().isEmpty());
    EXPECT_EQ(s.Handle(), -1);
    // Another loopback address with the same port is another place.
    ASSERT_EQ(s.Bind(QStringLiteral("127.0.0.3"), occupant.localPort()), 0);
    EXPECT_NE(s.Handle(), -1);
    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(s.Handle(), -1);
    EXPECT_EQ(s.Bind(QStringLiteral("pas une adresse"), 5000), 10049);
}

TEST(UdpSocket, ReadNotificationComesFromTheEventLoopAndAllWaitingDatagramsAreRead)
{
    // A port free on the address now.
    const quint16 port = [] {
        QUdpSocket t;
        t.bind(kPair, 0);
        return t.localPort();
    }();
    SocketWrench s(2);
    ASSERT_EQ(s.Bind(QStringLiteral("127.0.0.2"), port), 0);
    QUdpSocket pair;
    ASSERT_TRUE(pair.bind(kPair, 0));
    int evenements = 0;
    int index = -1;
    QObject::connect(&s, &SocketWrench::OnRead, [&](int i) {
        ++evenements;
        index = i;
    });
    QByteArray long1100(1100, 'x');
    ASSERT_EQ(pair.writeDatagram(QByteArray("<Do:Play>\x9B"), kPair, port), 10);
    ASSERT_EQ(pair.writeDatagram(long1100, kPair, port), 1100);
    EXPECT_EQ(evenements, 0);  // never inside the call that caused it
    ASSERT_TRUE(attendre([&] { return evenements > 0 && s.DatagrammeEnAttente(); }));
    EXPECT_EQ(index, 2);
    // Both can be read now, whatever the number of notifications.
    ASSERT_TRUE(attendre([&] { return s.DatagrammeEnAttente(); }));
    QString texte;
    EXPECT_EQ(s.Read(texte, 1024), 10);
    EXPECT_EQ(texte, QStringLiteral("<Do:Play>›"));  // Windows-1252 on the wire
    EXPECT_EQ(s.Expediteur(), kPair);
    ASSERT_TRUE(attendre([&] { return s.DatagrammeEnAttente(); }));
    EXPECT_EQ(s.Read(texte, 1024), 1024);
    EXPECT_EQ(s.TailleLue(), 1100);
    EXPECT_EQ(texte.size(), 1024);
    EXPECT_EQ(s.Read(texte, 1024), -1);
}

TEST(UdpSocket, WritesUnconnectedDatagramsToEachTarget)
{
    QUdpSocket a, b;
    ASSERT_TRUE(a.bind(kPair, 0));
    ASSERT_TRUE(b.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    UdpSocket s;
    EXPECT_EQ(s.WriteTo("un", kPair, a.localPort()), 2);
    EXPECT_EQ(s.WriteTo("deux", b.localAddress(), b.localPort()), 4);
    EXPECT_EQ(s.WriteTo("x", QHostAddress(), 5000), -1);
    EXPECT_EQ(s.LastError(), 10049);
    ASSERT_TRUE(attendre([&] { return a.hasPendingDatagrams() && b.hasPendingDatagrams(); }));
    EXPECT_EQ(a.receiveDatagram().data(), QByteArray("un"));
    EXPECT_EQ(b.receiveDatagram().data(), QByteArray("deux"));
}

TEST(UdpSocket, FailuresCarryTheirWinsockNumbers)
{
    struct Cas {
        QAbstractSocket::SocketError erreur;
        int32_t numero;
    };
    const Cas cas[] = {
        {QAbstractSocket::AddressInUseError, 10048},
        {QAbstractSocket::SocketAccessError, 10013},
        {QAbstractSocket::SocketAddressNotAvailableError, 10049},
        {QAbstractSocket::HostNotFoundError, 11001},
        {QAbstractSocket::ConnectionRefusedError, 10054},
        {QAbstractSocket::DatagramTooLargeError, 10040},
        {QAbstractSocket::SocketResourceError, 10055},
        {QAbstractSocket::NetworkError, 10050},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(UdpSocket::NumeroWinsock(c.erreur), c.numero) << c.erreur;
}
