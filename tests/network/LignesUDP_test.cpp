// The UDP input lines (binding, traces, receive path, allow-list, bad datagrams) and output lines
// (usable lines, boxes of the Envoyer button, cart commands, keyboard mirror, no echo), through real
// loopback sockets and peers of the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QPushButton>

#include "ReseauFixture.h"
#include "network/FrmCommandesReseau.h"
#include "network/LimiteurTraces.h"
#include "support/BoxScript.h"

using reseau::kAutrePair;
using reseau::kPair;
using reseau::Pair;

// ---- Input lines -------------------------------------------------------------------------------

TEST_F(ReseauTest, Input_BindsItsAddressAndPlaysTheCartOfADatagram)
{
    FrmSetup* s = FrmSetup::instance();
    const quint16 port = reseau::portLibre();
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: SocketWrenchUDPIn.Binded to: 127.0.0.2:%1").arg(port)), 1);
    EXPECT_NE(Frm_MainBis::instance()->SocketWrenchUDPIn[0].hSocket(), -1);
    EXPECT_FALSE(s->TexteUDPIPSource[0]->isEnabled());
    EXPECT_TRUE(s->TexteUDPPortSource[0]->isReadOnly());
    EXPECT_TRUE(PbBSetupModifie);

    ASSERT_TRUE(chargerMur(0, 5000));
    Pair pair;
    pair.envoyer(QStringLiteral(" <Do:Play><Cart:A1> "), port);
    ASSERT_TRUE(reseau::attendre([] { return statut(0) == QStringLiteral("3"); }));
    EXPECT_EQ(compterTraces(
                  QStringLiteral("UDP: OnRead: Data read from the SocketWrenchUDPIn:  <Do:Play><Cart:A1> ")),
              1);
    EXPECT_EQ(s->TexteUDPDonneeRecues[0]->text(), QStringLiteral(" <Do:Play><Cart:A1> "));
    EXPECT_TRUE(s->LabelDataArrivalUDP[0]->Caption().isEmpty());
    arreter(0);

    // Unticked: the socket is closed and the boxes can be edited again.
    s->CheckReseau[0]->setValue(0);
    EXPECT_EQ(Frm_MainBis::instance()->SocketWrenchUDPIn[0].hSocket(), -1);
    EXPECT_TRUE(s->TexteUDPIPSource[0]->isEnabled());
    EXPECT_FALSE(s->TexteUDPPortSource[0]->isReadOnly());
}

TEST_F(ReseauTest, Input_BindingFailuresLeaveTheLineTickedAndEditable)
{
    FrmSetup* s = FrmSetup::instance();
    Pair occupant;  // holds its port: the line cannot have it
    struct Cas {
        QString adresse;
        quint16 port;
        QString trace;
    };
    const Cas cas[] = {
        {QStringLiteral("  "), 47000,
         QStringLiteral("Err: Unable to Check CheckReseau due to IP source is empty")},
        {QStringLiteral("127.0.0.2"), occupant.port(),
         QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: 10048: ")},
        {QStringLiteral("10.255.255.254"), 47002,
         QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: 10049: ")},
        {QStringLiteral("nom-inconnu.invalid"), 47001,
         QStringLiteral("Warning: UDP: SocketWrenchUDPIn.Resolve: 11001: ")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.adresse.toStdString());
        reinitialiser();
        effacerTraces();
        ecouter(1, c.adresse, c.port);
        ASSERT_TRUE(reseau::attendre([&] { return compterTraces(c.trace) == 1; }));
        EXPECT_EQ(s->CheckReseau[1]->Value(), 1);
        EXPECT_EQ(Frm_MainBis::instance()->SocketWrenchUDPIn[1].hSocket(), -1);
        EXPECT_TRUE(s->TexteUDPIPSource[1]->isEnabled());
        EXPECT_FALSE(s->TexteUDPIPSource[1]->isReadOnly());
        EXPECT_EQ(compterTraces(c.trace), 1);
        EXPECT_EQ(s->TexteUDPIPSource[1]->text(), c.adresse);
    }
    // The name that could not be resolved was still tried, and named in the bind failure.
    ASSERT_TRUE(reseau::attendre(
        [] { return compterTraces(QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: ")) == 1; }));
    EXPECT_EQ(compterTraces(QStringLiteral("Err: UDP: SocketWrenchUDPIn.Bind: 10049: ")), 1);
    EXPECT_EQ(compterTraces(
                  QStringLiteral(" |Address: nom-inconnu.invalid:47001 |Sub: FrmSetup:CheckReseau_Click")),
              1);
}

TEST_F(ReseauTest, Input_AHostNameIsResolvedAndTheBoxKeepsIt)
{
    FrmSetup* s = FrmSetup::instance();
    const quint16 port = reseau::portLibre(QHostAddress::LocalHost);
    ecouter(2, QStringLiteral("localhost"), port);
    // Looked up without holding the window: nothing is bound yet, the boxes are still free.
    EXPECT_EQ(Frm_MainBis::instance()->SocketWrenchUDPIn[2].hSocket(), -1);
    ASSERT_TRUE(reseau::attendre([] { return compterTraces(QStringLiteral("Binded to")) == 1; }));
    EXPECT_EQ(compterTraces(QStringLiteral(
                  "UDP: SocketWrenchUDPIn.Resolve: HostName changed to HostAddress: localhost to 127.0.0.1")),
              1);
    EXPECT_FALSE(s->TexteUDPIPSource[2]->isEnabled());
    EXPECT_TRUE(s->TexteUDPPortSource[2]->isReadOnly());
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: SocketWrenchUDPIn.Binded to: 127.0.0.1:%1").arg(port)), 1);
    EXPECT_EQ(s->TexteUDPIPSource[2]->text(), QStringLiteral("localhost"));
}

TEST_F(ReseauTest, Input_AllowListDropsOtherSenders)
{
    FrmSetup* s = FrmSetup::instance();
    const quint16 port = reseau::portLibre();
    s->TexteUDPAutorises[0]->setText(QStringLiteral(" 192.168.1.9 , 127.0.0.3"));
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    Pair etranger(kPair);
    Pair permis(kAutrePair);
    etranger.envoyer(QStringLiteral("<Do:Lock><Cart:A1>"), port);
    permis.envoyer(QStringLiteral("<Do:Lock><Cart:A2>"), port);
    ASSERT_TRUE(reseau::attendre([&] { return compterTraces(QStringLiteral("UDP: Receipt: ")) >= 1; }));
    ASSERT_TRUE(reseau::attendre([&] {
        return compterTraces(QStringLiteral("Sender not allowed on line 0: 127.0.0.2 |Data dropped")) == 1;
    }));
    EXPECT_EQ(tracesAvec(QStringLiteral("UDP: Receipt: ")),
              QStringList{QStringLiteral("UDP: Receipt: <Do:Lock><Cart:A2>")});
}

TEST_F(ReseauTest, Input_BlankOversizedAndBurstDatagrams)
{
    const quint16 port = reseau::portLibre();
    ecouter(3, QStringLiteral("127.0.0.2"), port);
    Pair pair;
    // Blanks: read and traced, never handed over.
    pair.envoyer(QStringLiteral("   "), port);
    ASSERT_TRUE(
        reseau::attendre([] { return compterTraces(QStringLiteral("SocketWrenchUDPIn:    ")) == 1; }));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Receipt:")), 0);
    // Over 1024 bytes: the first 1024 are handled, with a warning; a line feed stays on its line.
    QString longue =
        QStringLiteral("<Do:Lock><Cart:B1>\r\n") + QString(1100, u'x') + QStringLiteral("<Cart:C1>");
    pair.envoyer(longue, port);
    ASSERT_TRUE(reseau::attendre([] { return compterTraces(QStringLiteral("UDP: Receipt:")) == 1; }));
    EXPECT_EQ(compterTraces(QStringLiteral("Datagram of 1129 bytes cut to 1024 |Idx: 3")), 1);
    const QStringList recu = tracesAvec(QStringLiteral("UDP: Receipt: "));
    EXPECT_TRUE(recu.first().startsWith(QStringLiteral("UDP: Receipt: <Do:Lock><Cart:B1>\\r\\nxxx")));
    EXPECT_EQ(recu.first().size(), QStringLiteral("UDP: Receipt: ").size() + 1024 + 2);
    // A burst: every datagram is handled, in arrival order.
    effacerTraces();
    for (int n = 1; n <= 6; ++n)
        pair.envoyer(QStringLiteral("<Do:Lock><Cart:D%1>").arg(n), port);
    ASSERT_TRUE(reseau::attendre([] { return compterTraces(QStringLiteral("UDP: Receipt: ")) >= 6; }));
    QStringList ordre;
    for (const QString& t : tracesAvec(QStringLiteral("UDP: Receipt: ")))
        ordre << t.right(3);
    EXPECT_EQ(ordre, (QStringList{"D1>", "D2>", "D3>", "D4>", "D5>", "D6>"}));
}

TEST_F(ReseauTest, Input_AReadFailureIsTracedAndTheLineKeepsListening)
{
    const quint16 port = reseau::portLibre();
    ecouter(1, QStringLiteral("127.0.0.2"), port);
    UdpSocket& couche = Frm_MainBis::instance()->SocketWrenchUDPIn[1].Couche();
    Pair pair;
    struct Cas {
        int32_t numero;
        QStringList traces;
    };
    const Cas cas[] = {
        {10054,
         {QStringLiteral(
              "Warning: UDP: SocketWrenchUDPIn_OnRead: There is no server running on the specified "
              "host address and/or port number"),
          QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: 10054: Connection reset")}},
        {10040, {QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: 10040: Message too long")}},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.numero);
        effacerTraces();
        couche.InjecterErreurLecture(c.numero, c.traces.last().section(QStringLiteral(": "), 4));
        ASSERT_TRUE(
            reseau::attendre([] { return compterTraces(QStringLiteral("SocketWrenchUDPIn_OnRead")) > 0; }));
        EXPECT_EQ(tracesAvec(QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead")), c.traces);
        // Still bound: the next datagram is received.
        EXPECT_NE(Frm_MainBis::instance()->SocketWrenchUDPIn[1].hSocket(), -1);
        pair.envoyer(QStringLiteral("<Do:Lock><Cart:C%1>").arg(++n), port);
        ASSERT_TRUE(reseau::attendre([] { return compterTraces(QStringLiteral("UDP: Receipt: ")) == 1; }));
    }
}

TEST_F(ReseauTest, Input_NothingIsReadWhileTheProgramCloses)
{
    const quint16 port = reseau::portLibre();
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    ASSERT_TRUE(chargerMur(0, 5000));
    PbBQuitterApplication = true;
    Pair pair;
    pair.envoyer(QStringLiteral("<Do:Play><Cart:A1>"), port);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    PbBQuitterApplication = false;
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: OnRead")), 0);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
}

// ---- Output lines ------------------------------------------------------------------------------

TEST_F(ReseauTest, Output_EnvoyerTellsWhyALineCannotSend)
{
    FrmSetup* s = FrmSetup::instance();
    Pair pair;
    const QString port = QString::number(pair.port());
    struct Cas {
        QString adresse;
        QString port;
        int actif;
        QString donnees;
        QString boite;  // the box's text, empty for none
    };
    const Cas cas[] = {
        {QStringLiteral("127.0.0.2"), port, 0, QStringLiteral("a"), QStringLiteral("Ligne non activée.")},
        {QStringLiteral(" 127.0.0.1 "), port, 1, QStringLiteral("b"),
         QStringLiteral("Adresse cible non paramétrée.")},
        {QStringLiteral(""), port, 1, QStringLiteral("c"), QStringLiteral("Adresse cible non paramétrée.")},
        {QStringLiteral("127.0.0.2"), QStringLiteral(" "), 1, QStringLiteral("d"),
         QStringLiteral("Port cible non paramétré.")},
        {QStringLiteral("127.0.0.2"), port, 1, QStringLiteral("  "), QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.boite.toStdString());
        BoxScript boites;
        sortie(1, c.adresse, c.port, c.actif);
        s->TexteUDPDonneeEnvoyees[1]->setText(c.donnees);
        s->BtnUDPSend[1]->click();
        ASSERT_EQ(boites.requests().size(), c.boite.isEmpty() ? 0u : 1u);
        if (!c.boite.isEmpty()) {
            EXPECT_EQ(boites.requests()[0].prompt, c.boite);
            EXPECT_EQ(boites.requests()[0].style & 0xF0, Vb::vbCritical);
        }
        EXPECT_EQ(s->TexteUDPDonneeEnvoyees[1]->text(), c.donnees);
    }
    // Usable: sent, traced with the line's address, port and index, and the box emptied.
    BoxScript boites;
    sortie(1, QStringLiteral("127.0.0.2"), port);
    s->TexteUDPDonneeEnvoyees[1]->setText(QStringLiteral(" <Info:Changed><Song:00001234> "));
    s->BtnUDPSend[1]->click();
    ASSERT_TRUE(pair.attendreRecus(1));
    EXPECT_EQ(pair.recus(), QStringList{QStringLiteral("<Info:Changed><Song:00001234>")});
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Send Data: <Info:Changed><Song:00001234> |To: 127.0.0.2:") +
                            port + QStringLiteral(" |SocketUDP: 1")),
              1);
    EXPECT_TRUE(s->TexteUDPDonneeEnvoyees[1]->text().isEmpty());
    EXPECT_TRUE(boites.requests().empty());
}

TEST_F(ReseauTest, Output_CartCommandsGoOutOnTheUsableLinesInOrder)
{
    FrmSetup* s = FrmSetup::instance();
    Pair pair0, pair2;
    sortie(0, QStringLiteral("127.0.0.2"), QString::number(pair0.port()));
    sortie(1, QStringLiteral("127.0.0.2"), QString::number(pair0.port()), 0);
    sortie(2, QStringLiteral("127.0.0.2"), QString::number(pair2.port()));
    sortie(3, QString(), QStringLiteral("99"));
    ASSERT_TRUE(chargerMur(0, 5000));
    demarrer(0);
    arreter(0);
    ASSERT_TRUE(pair0.attendreRecus(2));
    ASSERT_TRUE(pair2.attendreRecus(2));
    EXPECT_EQ(pair0.recus(),
              (QStringList{QStringLiteral("<Do:Play><Cart:A1>"), QStringLiteral("<Do:Stop><Cart:A1>")}));
    EXPECT_EQ(pair2.recus(), pair0.recus());
    QStringList lignes;
    for (const QString& t : tracesAvec(QStringLiteral("UDP: Send Data: ")))
        lignes << t.left(34) + t.right(1);
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("UDP: Send Data: <Do:Play><Cart:A1>0"),
                                   QStringLiteral("UDP: Send Data: <Do:Play><Cart:A1>2"),
                                   QStringLiteral("UDP: Send Data: <Do:Stop><Cart:A1>0"),
                                   QStringLiteral("UDP: Send Data: <Do:Stop><Cart:A1>2")}));
    for (QLineEdit* boite : s->TexteUDPDonneeEnvoyees)
        EXPECT_TRUE(boite->text().isEmpty());
    // One connection per target: the second send to the same target is not connected again.
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: SocketWrenchUDPOut.Connected to: 127.0.0.2:")), 2);
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: SocketWrenchUDPOut.Disconnected")), 0);
}

TEST_F(ReseauTest, Output_ANewTargetReconnectsAndAHostNameIsResolvedWithoutWaiting)
{
    Frm_MainBis* bis = Frm_MainBis::instance();
    Pair a, b;
    bis->SendDataUDPSocketWrenchOut(0, QStringLiteral("127.0.0.2"), a.port(), QStringLiteral("un"), 1, 64);
    bis->SendDataUDPSocketWrenchOut(0, QStringLiteral("127.0.0.2"), b.port(), QStringLiteral("deux"), 1, 64);
    // Resolved to 127.0.0.1: refused like that address; the datagram queued behind it keeps its place.
    bis->SendDataUDPSocketWrenchOut(0, QStringLiteral("localhost"), a.port(), QStringLiteral("trois"), 1, 64);
    bis->SendDataUDPSocketWrenchOut(0, QStringLiteral("127.0.0.2"), a.port(), QStringLiteral("quatre"), 3,
                                    64);
    ASSERT_TRUE(a.attendreRecus(4));
    EXPECT_EQ(a.recus(), (QStringList{"un", "quatre", "quatre", "quatre"}));
    EXPECT_EQ(b.recus(), QStringList{"deux"});
    QStringList lignes;
    for (const QString& t : tracesAvec(QStringLiteral("UDP: SocketWrenchUDPOut.")))
        lignes << t.section(QStringLiteral(": "), 1, 2).section(u':', 0, 0);
    EXPECT_EQ(lignes, (QStringList{"SocketWrenchUDPOut.Connected to", "SocketWrenchUDPOut.Write",
                                   "SocketWrenchUDPOut.Disconnected", "SocketWrenchUDPOut.Connected to",
                                   "SocketWrenchUDPOut.Write", "SocketWrenchUDPOut.Resolve",
                                   "SocketWrenchUDPOut.Disconnected", "SocketWrenchUDPOut.Connected to",
                                   "SocketWrenchUDPOut.Write", "SocketWrenchUDPOut.Write",
                                   "SocketWrenchUDPOut.Write"}));
    EXPECT_EQ(compterTraces(QStringLiteral("HostName changed to HostAddress: localhost to 127.0.0.1")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral(" |Data: quatre |NoSend: 3/3")), 1);
    EXPECT_EQ(bis->PvSDerniereAdresseOut[0], QStringLiteral("127.0.0.2"));
    EXPECT_EQ(bis->PvLDernierPortOut[0], a.port());
}

TEST_F(ReseauTest, Output_KeyboardMirrorOnLine3)
{
    FrmSetup* s = FrmSetup::instance();
    Pair pair;
    sortie(3, QStringLiteral("127.0.0.2"), QString::number(pair.port()));
    s->SendUDPInfoClavier(QStringLiteral("100066"));
    ASSERT_TRUE(pair.attendreRecus(1));
    EXPECT_EQ(pair.recus(), QStringList{QStringLiteral("<Info:Keyboard><Keys:100066>")});
    EXPECT_EQ(s->TexteUDPDonneeEnvoyees[3]->text(), QStringLiteral("<Info:Keyboard><Keys:100066>"));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Data sent: <Info:Keyboard><Keys:100066>")), 1);
    // Envoyer sends it once more and empties the box.
    s->BtnUDPSend[3]->click();
    ASSERT_TRUE(pair.attendreRecus(2));
    EXPECT_TRUE(s->TexteUDPDonneeEnvoyees[3]->text().isEmpty());
    // Without a target: written into the box, nothing sent or traced.
    effacerTraces();
    sortie(3, QString(), QString::number(pair.port()));
    s->SendUDPInfoClavier(QStringLiteral("010123"));
    EXPECT_EQ(s->TexteUDPDonneeEnvoyees[3]->text(), QStringLiteral("<Info:Keyboard><Keys:010123>"));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP:")), 0);
}

TEST_F(ReseauTest, Output_ACartCommandIsNotSentBackToTheSenderOfTheOrder)
{
    const quint16 port = reseau::portLibre();
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    Pair regie(kPair);
    Pair autre(kAutrePair);
    sortie(0, QStringLiteral("127.0.0.2"), QString::number(regie.port()));
    sortie(2, QStringLiteral("127.0.0.3"), QString::number(autre.port()));
    ASSERT_TRUE(chargerMur(0, 5000));
    regie.envoyer(QStringLiteral("<Do:Play><Cart:A1>"), port);
    ASSERT_TRUE(autre.attendreRecus(1));
    EXPECT_EQ(autre.recus(), QStringList{QStringLiteral("<Do:Play><Cart:A1>")});
    EXPECT_EQ(compterTraces(QStringLiteral("Not sent back to the sender of the order: 127.0.0.2:")), 1);
    // A local stop goes to both.
    arreter(0);
    ASSERT_TRUE(regie.attendreRecus(1));
    EXPECT_EQ(regie.recus(), QStringList{QStringLiteral("<Do:Stop><Cart:A1>")});
}

TEST_F(ReseauTest, Unload_ClosesTheOpenSocketsWithTraces)
{
    Frm_MainBis* bis = Frm_MainBis::instance();
    bis->Form_Unload();
    EXPECT_EQ(compterTraces(QStringLiteral("Disconnect")), 0);
    Pair pair;
    ecouter(2, QStringLiteral("127.0.0.2"), reseau::portLibre());
    bis->SendDataUDPSocketWrenchOut(0, QStringLiteral("127.0.0.2"), pair.port(), QStringLiteral("x"), 1, 64);
    effacerTraces();
    bis->Form_Unload();
    EXPECT_EQ(tracesAvec(QStringLiteral("UDP: SocketWrenchUDP")),
              (QStringList{QStringLiteral("UDP: SocketWrenchUDPIn.Disconnect: True"),
                           QStringLiteral("UDP: SocketWrenchUDPOut.Disconnect: True")}));
    EXPECT_EQ(bis->SocketWrenchUDPIn[2].hSocket(), -1);
}

TEST_F(ReseauTest, Bridge_SendsToTheBridgeAddressOfTheOptions)
{
    FrmSetup* s = FrmSetup::instance();
    Frm_MainBis* bis = Frm_MainBis::instance();
    Pair pont;
    bis->SendDataUDPSocketWrenchOutCorvaneP8R8(QStringLiteral("<CorvaneP8R8Out:1>"));  // no address: nothing
    s->TexteUDPAdresseP8R8->setText(QStringLiteral("127.0.0.2"));
    s->TexteUDPPortCorvaneP8R8->setText(QString::number(pont.port()));
    bis->SendDataUDPSocketWrenchOutCorvaneP8R8(QStringLiteral(" <CorvaneP8R8Out:01> "));
    ASSERT_TRUE(pont.attendreRecus(1));
    EXPECT_EQ(pont.recus(), QStringList{QStringLiteral("<CorvaneP8R8Out:01>")});
    EXPECT_EQ(
        tracesAvec(QStringLiteral("UDP: SocketWrenchUDPCorvaneP8R8.")),
        (QStringList{
            QStringLiteral("UDP: SocketWrenchUDPCorvaneP8R8.Connected to: 127.0.0.2:%1").arg(pont.port()),
            QStringLiteral("UDP: SocketWrenchUDPCorvaneP8R8.Write: Data Sent to: 127.0.0.2:%1 |Data:  "
                           "<CorvaneP8R8Out:01> ")
                .arg(pont.port())}));
}

// ---- The bridge's pace ----------------------------------------------------------------------------

namespace {

// The bridge program: a socket that stamps each datagram with the system's time of arrival, so that
// the gaps measured are the wire's, not the test's reading.
class PontHorodate {
public:
    PontHorodate()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(kPair.toIPv4Address());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const int un = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &un, sizeof un);
        socklen_t taille = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &taille);
        port_ = ntohs(a.sin_port);
    }
    ~PontHorodate() { ::close(fd_); }
    quint16 port() const { return port_; }

    struct Recu {
        QByteArray texte;
        int64_t ns;
    };
    const std::vector<Recu>& recus()
    {
        for (;;) {
            char octets[2048];
            iovec iov{octets, sizeof octets};
            alignas(cmsghdr) char controle[256];
            msghdr m{};
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = controle;
            m.msg_controllen = sizeof controle;
            const ssize_t n = ::recvmsg(fd_, &m, 0);
            if (n < 0)
                break;
            int64_t ns = -1;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                }
            recus_.push_back({QByteArray(octets, static_cast<qsizetype>(n)), ns});
        }
        return recus_;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::vector<Recu> recus_;
};

}  // namespace

// An order that turns every output on reaches the bridge as datagrams 200 ms apart, which together
// carry each output once; the program goes on between them.
TEST_F(ReseauTest, Bridge_KeepsItsPaceWithoutHoldingTheProgram)
{
    FrmSetup* s = FrmSetup::instance();
    for (VbCheckBox* b : s->ChckBoxP8R8Out) {
        b->setValue(0);
        Frm_Main::setTag(b, QString());
    }
    PontHorodate pont;
    s->TexteUDPAdresseP8R8->setText(QStringLiteral("127.0.0.2"));
    s->TexteUDPPortCorvaneP8R8->setText(QString::number(pont.port()));
    s->CheckUseCorvaneP8R8->setValue(1);
    const quint16 port = reseau::portLibre();
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    // The bridge program reports its outputs from its own address.
    Pair rapport(kPair);
    rapport.envoyer(QStringLiteral("<CorvaneP8R8Out:11111111111111111111>"), port);

    // The tours of the wait in which datagrams came.
    int toursAvecDatagrammes = 0;
    size_t vus = 0;
    QString paires;
    const bool tous = reseau::attendre([&] {
        const std::vector<PontHorodate::Recu>& recus = pont.recus();
        if (recus.size() > vus)
            ++toursAvecDatagrammes;
        vus = recus.size();
        paires.clear();
        for (const PontHorodate::Recu& r : recus)
            paires += QString::fromLatin1(r.texte).remove(QStringLiteral("P8R8Out:"));
        return paires.count(u'1') >= 16;
    });
    // Nothing more follows.
    QElapsedTimer apres;
    apres.start();
    reseau::attendre([&] { return apres.elapsed() > 300; });
    ASSERT_TRUE(tous) << paires.toStdString();
    const std::vector<PontHorodate::Recu>& recus = pont.recus();
    ASSERT_GE(recus.size(), 2U);
    QString allumees;
    for (size_t i = 1; i < recus.size(); ++i) {
        // Stamped on arrival: a loaded machine may deliver the earlier datagram late, which
        // shortens the gap seen here (by 11 ms, seen once); a missing rest shows as microseconds.
        EXPECT_GE(recus[i].ns - recus[i - 1].ns, 150000000) << i;
        allumees += QString::fromLatin1(recus[i].texte).remove(QStringLiteral("P8R8Out:"));
    }
    // The first datagram is the whole state when the bridge took over.
    EXPECT_EQ(recus.front().texte, QByteArray("P8R8Out:A0B0C0D0E0F0G0H0I0J0K0L0M0N0O0P0"));
    EXPECT_EQ(allumees, QStringLiteral("A1B1C1D1E1F1G1H1I1J1K1L1M1N1O1P1"));
    // Each datagram leaves from a turn of the program's events of its own: a wait that held the
    // program through its rests would bring them all in one turn of the test's wait. A machine that
    // stalls the test a whole rest at the wrong moment may bring two together, once.
    EXPECT_GE(toursAvecDatagrammes + 1, static_cast<int>(recus.size()));
    for (VbCheckBox* b : s->ChckBoxP8R8Out)
        b->setValue(0);
    s->CheckUseCorvaneP8R8->setValue(0);
}

// ---- Bursts and floods --------------------------------------------------------------------------

namespace {

// The program on the other side of a network command: a socket with room for a whole burst.
class Suiveur {
public:
    Suiveur()
    {
        EXPECT_TRUE(socket_.bind(kAutrePair, 0));
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(UdpSocket::kTampon));
    }
    quint16 port() const { return socket_.localPort(); }
    int recus()
    {
        while (socket_.hasPendingDatagrams()) {
            socket_.receiveDatagram();
            ++recus_;
        }
        return recus_;
    }

private:
    QUdpSocket socket_;
    int recus_ = 0;
};

// Command 0, fired by the keyboard order Ctrl+Shift+A, sends one datagram to the follower: an
// order acted on is a datagram there.
void commandeVers(const Suiveur& suiveur)
{
    FrmCommandesReseau::instance();
    TypeCommandeReseau cm;
    cm.Actif = true;
    cm.TypeEnvoi = 0;
    cm.Message = QStringLiteral("suivi");
    cm.Destinations[0] = {kAutrePair.toString(), QString::number(suiveur.port())};
    TabCM[0] = cm;
    FrmCommandesReseau::instance()->AfficherCM(0);
}

QByteArray ordre(int n)
{
    // Each order its own text: the repeat rule leaves them all.
    return "<Info:Keyboard><Keys:101065><N:" + QByteArray::number(n) + ">";
}

int64_t octetsDesTraces(const QStringList& lignes)
{
    int64_t n = 0;
    for (const QString& l : lignes)
        n += l.size() + 2;
    return n;
}

}  // namespace

// 1,000 orders sent while the program is busy wait whole in the line's receive buffer and are all
// acted on; past what the buffer holds, the datagrams the system drops are traced with their count.
TEST_F(ReseauTest, Input_ABurstWaitsWholeAndDropsAreTracedWithTheirCount)
{
    const quint16 port = reseau::portLibre();
    ecouter(0, QStringLiteral("127.0.0.2"), port);
    QFile rmem(QStringLiteral("/proc/sys/net/core/rmem_max"));
    ASSERT_TRUE(rmem.open(QIODevice::ReadOnly));
    const bool limite = rmem.readAll().trimmed().toLongLong() < UdpSocket::kTampon;
    EXPECT_EQ(compterTraces(QStringLiteral("Receive buffer of ")), limite ? 1 : 0);

    Suiveur suiveur;
    commandeVers(suiveur);
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kPair, 0));
    // Sent in one go: the program reads nothing until the test hands it the events.
    for (int n = 0; n < 1000; ++n)
        ASSERT_GT(regie.writeDatagram(ordre(n), kPair, port), 0);
    EXPECT_TRUE(reseau::attendre([&] { return suiveur.recus() >= 1000; }, 20000)) << suiveur.recus();
    pomper();
    EXPECT_EQ(suiveur.recus(), 1000);
    EXPECT_EQ(compterTraces(QStringLiteral("lost by the system")), 0);

    // Far more than the buffer holds: what was not read was dropped, and the log says how many.
    const QByteArray gros(1000, 'x');
    int envoyes = 0;
    for (int n = 0; n < 20000; ++n)
        envoyes += regie.writeDatagram(gros, kPair, port) > 0 ? 1 : 0;
    ASSERT_TRUE(reseau::attendre([] { return compterTraces(QStringLiteral("lost by the system")) == 1; }));
    pomper();
    const QString ligne = tracesAvec(QStringLiteral("Warning: UDP: SocketWrenchUDPIn_OnRead: ")).last();
    const int perdus = ligne.section(QStringLiteral(": "), 3, 3).section(u' ', 0, 0).toInt();
    EXPECT_GT(perdus, 0) << ligne.toStdString();
    EXPECT_LT(perdus, envoyes);
    EXPECT_TRUE(ligne.endsWith(
        QStringLiteral("datagrams lost by the system on line 0 (its receive buffer was full)")))
        << ligne.toStdString();
}

// 100,000 malformed datagrams from one sender: its lines keep to 20 a second plus one line a second
// that counts the others, so they cost the log under 1 MB; the orders among them are all acted on.
TEST_F(ReseauTest, Input_AFloodOfBadDatagramsCannotFillTheLog)
{
    const quint16 port = reseau::portLibre();
    ecouter(1, QStringLiteral("127.0.0.2"), port);
    Suiveur suiveur;
    commandeVers(suiveur);
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kPair, 0));
    const QList<QByteArray> mauvais = {"<<<garbage\x01\x02>>>", "<Do:Zap><Cart:A1>",
                                       "<Bank:99999999><Do:Play>", QByteArray(1100, '<'),
                                       "<Cart:Web><Do:Play><Flux:99>"};
    effacerTraces();
    int64_t octets = 0;
    constexpr int kLots = 100;
    for (int lot = 0; lot < kLots; ++lot) {
        // Ten lots a second of the program's clock.
        horloge_ += 100;
        for (int n = 0; n < 999; ++n)
            regie.writeDatagram(mauvais[n % mauvais.size()] + QByteArray::number(lot * 1000 + n), kPair,
                                port);
        regie.writeDatagram(ordre(lot), kPair, port);
        ASSERT_TRUE(reseau::attendre([&] {
            return suiveur.recus() == lot + 1 &&
                   !Frm_MainBis::instance()->SocketWrenchUDPIn[1].DatagrammeEnAttente();
        }));
        octets += octetsDesTraces(traces());
        effacerTraces();
    }
    horloge_ += 1000;
    LimiteurTraces::Bilan();
    const QStringList fin = traces();
    octets += octetsDesTraces(fin);
    EXPECT_EQ(suiveur.recus(), kLots);
    EXPECT_LT(octets, 1000000);
    EXPECT_EQ(compterTraces(QStringLiteral("lost by the system")), 0);
    // The count of the last second: what was left out is said.
    ASSERT_EQ(fin.size(), 1);
    EXPECT_TRUE(fin.first().contains(
        QStringLiteral("trace lines caused by 127.0.0.2 left out (more than 20 a second)")))
        << fin.first().toStdString();
}
