// The UDP input lines (binding, traces, receive path, allow-list, bad datagrams) and output lines
// (usable lines, boxes of the Envoyer button, cart commands, keyboard mirror, no echo), through real
// loopback sockets and peers of the test.
#include <QPushButton>

#include "ReseauFixture.h"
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
