// The RAMI console link against a fake console on 127.0.0.2: the receive parser and its frames,
// the key rule on real carts, the connect (lamps, frames, mirror keys, discovery), discovery
// answers, failed connects, the console closing, and the shutdown.
#include <QNetworkDatagram>
#include <QPushButton>
#include <QUdpSocket>

#include "ConsoleFactice.h"
#include "carts/MurFixture.h"

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kAutreConsole(QStringLiteral("127.0.0.3"));

}  // namespace

class ConsoleTest : public MurTest {
protected:
    void SetUp() override
    {
        MurTest::SetUp();
        ASSERT_TRUE(decouverte_.bind(kAutreConsole, 0));
        Lib_RAMI::ReseauRAMI reseau;
        reseau.AdresseLocale = kProgramme;
        reseau.PortLocal = portUdpLibre(kProgramme);
        reseau.Diffusion = kAutreConsole;
        reseau.PortDiffusion = decouverte_.localPort();
        reseau.PortConsole = autre_.port();
        Lib_RAMI::SetReseau(reseau);
        FrmSetup* s = setup();
        s->CheckRAMICART[0]->setValue(1);
        s->TexteRAMICartII[0]->setText(QStringLiteral("127.0.0.2"));
        s->TexteRAMICartII[1]->setText(QString::number(console_.port()));
        effacerTraces();
    }

    void TearDown() override
    {
        PbBQuitterApplication = false;
        setup()->CommandRAMICartII_Click(1);
        setup()->CheckRAMICART[0]->setValue(0);
        Lib_RAMI::SetReseau({});
        AdresseConsoleRAMI.clear();
        MurTest::TearDown();
    }

    static FrmSetup* setup() { return FrmSetup::instance(); }

    // "Connecter", then the connect event's 32 frames and its discovery broadcast; both are cleared.
    void connecter()
    {
        setup()->CommandRAMICartII_Click(0);
        ASSERT_TRUE(console_.attendreConnexion());
        ASSERT_TRUE(console_.attendreOctets(96));
        ASSERT_TRUE(attendreQue([&] { return decouverte_.hasPendingDatagrams(); }));
        datagramme_ = decouverte_.receiveDatagram();
        console_.recu.clear();
        effacerTraces();
    }

    // The console sends the chunks one by one; then it waits for n bytes back.
    QByteArray presser(const QList<QByteArray>& morceaux, qsizetype n)
    {
        for (const QByteArray& m : morceaux) {
            console_.envoyer(m);
            laisserPasser(20);
        }
        console_.attendreOctets(n);
        laisserPasser(20);
        const QByteArray recu = console_.recu;
        console_.recu.clear();
        return recu;
    }

    static bool miroirAllume(int c, int r)
    {
        const std::array<const std::array<QPushButton*, 8>*, 4> colonnes = {
            &setup()->CmdRAMICol1, &setup()->CmdRAMICol2, &setup()->CmdRAMICol3, &setup()->CmdRAMICol4};
        return (*colonnes[static_cast<size_t>(c - 1)])[static_cast<size_t>(r - 1)]
            ->property("Allumee")
            .toBool();
    }

    ConsoleFactice console_;
    ConsoleFactice autre_{kAutreConsole};
    QUdpSocket decouverte_;
    QNetworkDatagram datagramme_;
};

// Frames are 3 aligned bytes from a byte whose high nibble is 8; a partial frame waits for the next
// chunk; noise is skipped; keys outside the console send nothing. Every cart is empty, so a key of
// rows 1..6 lights and goes dark again; a key of rows 7..8 only toggles.
TEST_F(ConsoleTest, Parser_AlignedFramesAcrossChunks)
{
    struct Cas {
        const char* nom;
        QList<QByteArray> morceaux;
        QByteArray attendu;
    };
    const Cas cas[] = {
        {"one key", {octets("82 35 21")}, octets("82 31 21 82 30 21")},
        {"split frame", {octets("82 35"), octets("21")}, octets("82 31 21 82 30 21")},
        {"row byte 8x is no frame start",
         {octets("81 81 21 82 20 21")},
         octets("81 81 21 82 21 21 82 20 21")},
        {"two keys", {octets("81 11 21 84 20 21")}, octets("81 11 21 81 10 21 84 21 21 84 20 21")},
        {"noise before", {octets("00 7f ff 10"), octets("83 72 21")}, octets("83 71 21")},
        {"keys outside the console",
         {octets("85 10 21 80 10 21 81 00 21 81 90 21 8f ff 21"), octets("84 80 21")},
         octets("84 81 21")},
    };
    connecter();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EtatLampesRAMI = {};
        effacerTraces();
        EXPECT_EQ(presser(c.morceaux, c.attendu.size()).toHex(' '), c.attendu.toHex(' '));
    }
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: Warning: No key")), 5);
    EXPECT_TRUE(ConnexionRAMI);
}

TEST_F(ConsoleTest, RefreshRequest_ResendsTheLitKeysOnly)
{
    connecter();
    EtatLampesRAMI[0][0] = true;  // A1, empty: the rule darkens it again
    EtatLampesRAMI[2][7] = true;  // (3, 8): no cart
    EXPECT_EQ(presser({octets("80 00 21")}, 9).toHex(' '), octets("81 11 21 81 10 21 83 81 21").toHex(' '));
    EXPECT_TRUE(EtatLampesRAMI[2][7]);
    EXPECT_FALSE(EtatLampesRAMI[0][0]);
}

// One press of a key of rows 1..6 brings the cart in line with the lamp; the play and stop handlers
// only keep the lamp, they send nothing more.
TEST_F(ConsoleTest, KeyRule_StartsAndStopsTheCart)
{
    ASSERT_TRUE(chargerMur(8, 3000));
    connecter();
    EXPECT_EQ(presser({octets("82 35 21")}, 3).toHex(' '), octets("82 31 21").toHex(' '));
    ASSERT_TRUE(attendreQue([] { return statut(8) == QStringLiteral("3"); }));
    EXPECT_TRUE(miroirAllume(2, 3));

    // A press on a playing cart whose lamp is lit: lamp dark, cart stopped.
    EXPECT_EQ(presser({octets("82 30 21")}, 3).toHex(' '), octets("82 30 21").toHex(' '));
    avancer(300);
    EXPECT_EQ(statut(8), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("|Sub: Lib_RAMI:Data_Sended:L")), 1);
    EXPECT_FALSE(miroirAllume(2, 3));

    // The wall's own start lights the lamp; a playing cart whose lamp is dark (set so here) is
    // only lit by a press and plays on; the wall's stop darkens the lamp.
    demarrer(8);
    EXPECT_EQ(presser({}, 3).toHex(' '), octets("82 31 21").toHex(' '));
    EtatLampesRAMI[1][2] = false;
    EXPECT_EQ(presser({octets("82 30 21")}, 3).toHex(' '), octets("82 31 21").toHex(' '));
    EXPECT_EQ(statut(8), QStringLiteral("3"));
    arreter(8);
    EXPECT_EQ(presser({}, 3).toHex(' '), octets("82 30 21").toHex(' '));
}

TEST_F(ConsoleTest, KeyRule_UnknownStatusDarkensTheLampAgain)
{
    connecter();
    hote()->LabelCartStatus[8]->setCaption(QStringLiteral("5"));
    EXPECT_EQ(presser({octets("82 30 21")}, 6).toHex(' '), octets("82 31 21 82 30 21").toHex(' '));
    EXPECT_EQ(compterTraces(QStringLiteral("Lib_RAMI:Data_Sended:C")), 1);
    EXPECT_FALSE(EtatLampesRAMI[1][2]);
    hote()->LabelCartStatus[8]->setCaption(QString());
}

TEST_F(ConsoleTest, MirrorKey_ActsAsTheConsoleKeyAndNothingWhileUnlinked)
{
    setup()->CmdRAMICol4[6]->click();
    EXPECT_FALSE(EtatLampesRAMI[3][6]);
    connecter();
    setup()->CmdRAMICol4[6]->click();
    EXPECT_EQ(presser({}, 3).toHex(' '), octets("84 71 21").toHex(' '));
    EXPECT_TRUE(EtatLampesRAMI[3][6]);
    EXPECT_TRUE(miroirAllume(4, 7));
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: SendData: 132.113.33 |Sub: FrmSetup:CmdRAMICol4_Click")),
              1);
}

// A connect shows what plays: lamps of rows 1..6 follow the carts, rows 7..8 keep theirs, the
// mirror keys show the table; no cart is started or stopped. Then the discovery goes out.
TEST_F(ConsoleTest, Connect_LampsFollowTheCartsAndDiscoveryIsBroadcast)
{
    ASSERT_TRUE(chargerMur(0, 3000));
    ASSERT_TRUE(chargerMur(1, 3000));
    demarrer(0);
    EtatLampesRAMI = {};
    EtatLampesRAMI[0][1] = true;  // A2 loaded, lamp lit: not started
    EtatLampesRAMI[1][6] = true;  // (2, 7) kept
    setup()->CommandRAMICartII_Click(0);
    ASSERT_TRUE(console_.attendreOctets(96));
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connecting to 127.0.0.2:")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connected")), 1);
    QByteArray attendu;
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 8; ++r) {
            const bool allumee = (c == 1 && r == 1) || (c == 2 && r == 7);
            attendu += static_cast<char>(0x80 + c);
            attendu += static_cast<char>(r * 16 + (allumee ? 1 : 0));
            attendu += '\x21';
            EXPECT_EQ(miroirAllume(c, r), allumee) << c << "," << r;
        }
    EXPECT_EQ(console_.recu.toHex(' '), attendu.toHex(' '));
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    ASSERT_TRUE(attendreQue([&] { return decouverte_.hasPendingDatagrams(); }));
    const QNetworkDatagram d = decouverte_.receiveDatagram();
    EXPECT_EQ(d.data(), QByteArray("Discovery: Who is out there ?"));
    EXPECT_EQ(d.senderPort(), Lib_RAMI::Reseau().PortLocal);

    // "Connecter" while linked only says so.
    effacerTraces();
    setup()->CommandRAMICartII_Click(0);
    EXPECT_EQ(tracesAvec(QStringLiteral("RAMI: CART:")),
              QStringList{QStringLiteral("RAMI: CART: Try to connect but already Connected")});
    arreter(0);
}

// An answer counts within 5 s of our broadcast, from another console than the linked one; it moves
// the link to that console on the console port.
TEST_F(ConsoleTest, Discovery_OnlyATimelyAnswerFromAnotherConsoleReconnects)
{
    ASSERT_TRUE(autre_.ecoute());
    connecter();
    QUdpSocket memeConsole;
    ASSERT_TRUE(memeConsole.bind(kProgramme, 0));
    const auto repondre = [&](QUdpSocket& depuis, const QByteArray& texte) {
        depuis.writeDatagram(texte, datagramme_.senderAddress(), datagramme_.senderPort());
        laisserPasser(50);
    };
    repondre(decouverte_, "gtc112 console");
    repondre(decouverte_, "Discovery: Who is out there ?");
    repondre(memeConsole, "GTC112");
    EXPECT_EQ(compterTraces(QStringLiteral("ignored: console already linked")), 1);
    horloge_ += Lib_RAMI::kDelaiReponseMs + 1;
    repondre(decouverte_, "GTC112");
    EXPECT_EQ(compterTraces(QStringLiteral("ignored: no discovery pending")), 1);
    EXPECT_EQ(autre_.connexions, 0);
    EXPECT_TRUE(AdresseConsoleRAMI.isEmpty());

    // A fresh connect broadcasts again; the other console's answer moves the link there.
    setup()->CommandRAMICartII_Click(1);
    connecter();
    repondre(decouverte_, QByteArray("GTC112 Cartridge II ") + QByteArray(2000, 'x'));
    ASSERT_TRUE(autre_.attendreConnexion());
    ASSERT_TRUE(autre_.attendreOctets(96));
    EXPECT_EQ(AdresseConsoleRAMI, QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(attendreQue([] { return ConnexionRAMI; }));
}

TEST_F(ConsoleTest, FailedConnect_ClosesTheLinkAndTheNextConnectWorks)
{
    quint16 port = 0;
    {
        ConsoleFactice absente;
        port = absente.port();
    }
    // The refusal names the address and the port that were tried.
    setup()->TexteRAMICartII[0]->setText(QStringLiteral("127.0.0.49"));
    setup()->TexteRAMICartII[1]->setText(QString::number(port));
    setup()->CommandRAMICartII[0]->click();
    ASSERT_TRUE(attendreQue(
        [&] { return compterTraces(QStringLiteral("RAMI: CART: Err: Unable to connect")) == 1; }));
    EXPECT_EQ(
        compterTraces(QStringLiteral("RAMI: CART: Err: Unable to connect to 127.0.0.49:%1: ").arg(port)), 1);
    EXPECT_FALSE(ConnexionRAMI);
    EXPECT_EQ(setup()->SocketRAMITCP->state(), QAbstractSocket::UnconnectedState);

    setup()->TexteRAMICartII[0]->setText(QStringLiteral("127.0.0.2"));
    setup()->TexteRAMICartII[1]->setText(QString::number(console_.port()));
    connecter();
    EXPECT_TRUE(ConnexionRAMI);
}

TEST_F(ConsoleTest, ConsoleClosing_EndsTheLink)
{
    connecter();
    console_.fermer();
    ASSERT_TRUE(attendreQue([] { return !ConnexionRAMI; }));
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connection Closed")), 1);
    // Unticking "Actif" while unlinked closes nothing more.
    setup()->CheckRAMICART[0]->setValue(0);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connection Closed")), 1);
}

// Once the shutdown has begun a key frame does nothing; only the wall's lamps-off step sends.
TEST_F(ConsoleTest, Shutdown_KeysDoNothingAndTheWallDarkensItsLamps)
{
    ASSERT_TRUE(chargerMur(3, 3000));
    connecter();
    EtatLampesRAMI[0][2] = true;
    PbBQuitterApplication = true;
    console_.envoyer(octets("81 40 21 81 71 21"));
    laisserPasser(200);
    EXPECT_EQ(console_.recu, QByteArray());
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    setup()->CmdRAMICol1[6]->click();
    EXPECT_FALSE(EtatLampesRAMI[0][6]);
    Lib_RAMI::Change_Button(1, 3);
    Lib_RAMI::Data_Sended(1, 3, QStringLiteral("Frm_Main:Form_Unload"));
    EXPECT_EQ(presser({}, 3).toHex(' '), octets("81 30 21").toHex(' '));
}
