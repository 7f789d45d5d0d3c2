// The TELNET layer against a real server socket on the loopback network: states reported as
// queued events, Windows-1252 both ways, a close by the peer as a change of state, a refusal as
// 10061, and the option handler (terminal type given, everything else refused, IAC sequences kept
// out of the text) for a server on a high port.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "platform/net/TelnetClient.h"
#include "support/Attente.h"

namespace {

const QHostAddress kPair(QStringLiteral("127.0.0.2"));

// A server that accepts one connection and keeps what it received.
struct Serveur {
    Serveur()
    {
        EXPECT_TRUE(serveur.listen(kPair, 0));
        QObject::connect(&serveur, &QTcpServer::newConnection, [this] {
            client = serveur.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { recu += client->readAll(); });
        });
    }
    bool connecter(TelnetClient& telnet)
    {
        return telnet.Connect(QStringLiteral("127.0.0.2"), serveur.serverPort()) == 0 &&
               attendre([&] { return client && telnet.State() == TelnetClient::kConnecte; });
    }
    QTcpServer serveur;
    QTcpSocket* client = nullptr;
    QByteArray recu;
};

// What a client raised, in order.
struct Evenements {
    explicit Evenements(TelnetClient& telnet)
    {
        QObject::connect(&telnet, &TelnetClient::StateChanged, [this](int e) { etats << e; });
        QObject::connect(&telnet, &TelnetClient::Error, [this](int n, const QString&) { erreurs << n; });
        QObject::connect(&telnet, &TelnetClient::Received, [this] { ++receptions; });
    }
    QList<int> etats;
    QList<int> erreurs;
    int receptions = 0;
};

}  // namespace

TEST(TelnetClient, StatesAreQueuedEventsAndThePeersCloseIsNoError)
{
    Serveur s;
    TelnetClient telnet;
    Evenements ev(telnet);
    ASSERT_EQ(telnet.Connect(QStringLiteral("127.0.0.2"), s.serveur.serverPort()), 0);
    // Nothing is raised inside the call.
    EXPECT_TRUE(ev.etats.isEmpty());
    EXPECT_EQ(telnet.State(), TelnetClient::kConnexion);
    ASSERT_TRUE(attendre([&] { return ev.etats.contains(TelnetClient::kConnecte); }));
    EXPECT_EQ(ev.etats.first(), TelnetClient::kConnexion);
    EXPECT_EQ(telnet.RemoteAddress(), QStringLiteral("127.0.0.2:%1").arg(s.serveur.serverPort()));
    // Opening a connected client is refused.
    EXPECT_NE(telnet.Connect(QStringLiteral("127.0.0.2"), s.serveur.serverPort()), 0);

    ASSERT_TRUE(attendre([&] { return s.client != nullptr; }));
    s.client->close();
    ASSERT_TRUE(attendre([&] { return ev.etats.last() == TelnetClient::kFerme; }));
    EXPECT_TRUE(ev.erreurs.isEmpty());
}

TEST(TelnetClient, RefusedConnectionIsWinsock10061)
{
    quint16 port = 0;
    {
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(kPair, 0));
        port = libre.serverPort();
    }
    TelnetClient telnet;
    Evenements ev(telnet);
    ASSERT_EQ(telnet.Connect(QStringLiteral("127.0.0.2"), port), 0);
    ASSERT_TRUE(attendre([&] { return ev.erreurs.size() == 1; }));
    EXPECT_EQ(ev.erreurs.first(), 10061);
    ASSERT_TRUE(attendre([&] { return telnet.State() == TelnetClient::kFerme; }));
}

TEST(TelnetClient, PlainTextInWindows1252BothWays)
{
    Serveur s;
    TelnetClient telnet;
    ASSERT_TRUE(s.connecter(telnet));
    EXPECT_EQ(telnet.Send(QStringLiteral("été\r\n")), 5);
    ASSERT_TRUE(attendre([&] { return s.recu.size() == 5; }));
    EXPECT_EQ(s.recu, QByteArray("\xe9t\xe9\r\n"));
    // Without the option handler a 255 byte is text.
    Evenements ev(telnet);
    s.client->write("\x80 ok \xff\xfd\x18");
    ASSERT_TRUE(attendre([&] { return ev.receptions >= 1; }));
    QString texte;
    EXPECT_EQ(telnet.Receive(texte), 8);
    EXPECT_EQ(texte, QStringLiteral("€ ok ÿý\x18"));
}

TEST(TelnetClient, OptionHandlerGivesTheTerminalTypeAndRefusesTheRest)
{
    Serveur s;
    TelnetClient telnet;
    telnet.Negociation = true;
    ASSERT_TRUE(s.connecter(telnet));
    Evenements ev(telnet);
    // DO TERMINAL-TYPE, WILL ECHO, a sub-negotiation cut between two packets, an escaped 255.
    s.client->write("\xff\xfd\x18\xff\xfb\x01lo\xff\xfa\x18");
    s.client->flush();
    ASSERT_TRUE(attendre([&] { return s.recu.size() >= 6; }));
    s.client->write("\x01\xff\xf0gin \xff\xff\xff\xf1!");
    const QByteArray attendu = QByteArray("\xff\xfb\x18\xff\xfe\x01") + "\xff\xfa\x18\x00tty\xff\xf0";
    ASSERT_TRUE(attendre([&] { return s.recu.size() >= attendu.size(); }));
    EXPECT_EQ(s.recu, QByteArray("\xff\xfb\x18\xff\xfe\x01\xff\xfa\x18\x00tty\xff\xf0", 15));
    QString texte, suite;
    ASSERT_TRUE(attendre([&] {
        suite.clear();
        telnet.Receive(suite);
        texte += suite;
        return texte.endsWith(u'!');
    }));
    EXPECT_EQ(texte, QStringLiteral("login ÿ!"));
    // A 255 in what is sent is doubled.
    s.recu.clear();
    EXPECT_EQ(telnet.Send(QStringLiteral("ÿ")), 2);
    ASSERT_TRUE(attendre([&] { return s.recu.size() == 2; }));
}

TEST(TelnetClient, CloseIsOrderlyAndAbortIsImmediate)
{
    for (bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abort" : "close");
        Serveur s;
        TelnetClient telnet;
        ASSERT_TRUE(s.connecter(telnet));
        telnet.Send(QStringLiteral("bye"));
        if (abandon)
            telnet.Abort();
        else
            telnet.Close();
        ASSERT_TRUE(attendre([&] { return telnet.State() == TelnetClient::kFerme; }));
        // What was sent before an orderly close arrives.
        if (!abandon) {
            EXPECT_TRUE(attendre([&] { return s.recu == QByteArray("bye"); }));
        }
    }
}
