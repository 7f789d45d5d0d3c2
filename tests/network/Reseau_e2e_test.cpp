// The real program on the studio network: a UDP input line and an output line in its settings, a
// sound on A1; a play order from the studio's control program starts A1, whose play command goes
// out on the output line to another program (never back to the one that gave the order).
#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"
#include "support/UdpLie.h"

using namespace ProgrammeReel;

TEST(ReseauProgramme, APlayOrderStartsA1AndItsPlayCommandComesBack)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = ProgrammeReel::documents(home.path());
    const QString son = home.path() + QStringLiteral("/sons/a1.wav");
    ASSERT_TRUE(ton(son, 440, 10));
    ecrire(documents + QStringLiteral("Bank/Banque_00.txt"),
           "00:File.Sound=" + son.toUtf8() +
               "\r\n00:SongLib=Son 1\r\n00:SoundDuration=10000\r\n"
               "00:PlayDuration=10000\r\n00:Fin=1\r\n");
    QUdpSocket regie;    // the program that gives the order
    QUdpSocket antenne;  // a program that follows the carts
    ASSERT_TRUE(regie.bind(kRegie, 0));
    ASSERT_TRUE(antenne.bind(kAntenne, 0));
    const quint16 entree = portLibre();
    ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           entreeUdp(entree) +
               "[UDP_OUT]\r\nIP_0=127.0.0.4\r\nPort_0=" + QByteArray::number(antenne.localPort()) +
               "\r\nActif_0=1\r\nIP_1=127.0.0.3\r\nPort_1=" + QByteArray::number(regie.localPort()) +
               "\r\nActif_1=1\r\n");

    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    QProcess p;
    p.setProcessEnvironment(environnement(home.path(), QStringLiteral("offscreen")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));

    // The line is bound once the program holds its port.
    const bool lie = attendre([&] { return udpLie(kProgramme, entree); }, 30000);
    if (!lie) {
        signaler(p.processId(), SIGTERM);
        p.waitForFinished(borne(15000));
        QFile journal(journalDuJour(documents));
        journal.open(QIODevice::ReadOnly);
        FAIL() << "input line 0 was not bound; the program's log:\n"
               << journal.readAll().toStdString();
    }
    // A1 plays once its bank is loaded: the order is given again each second until A1 answers.
    QStringList recus;
    auto lire = [&] {
        while (antenne.hasPendingDatagrams())
            recus << QString::fromLatin1(antenne.receiveDatagram().data());
        return !recus.isEmpty();
    };
    const bool joue = attendre(
        [&] {
            regie.writeDatagram(QByteArray("<Do:Play><Cart:A1>"), kProgramme, entree);
            return attendre(lire, 1000);
        },
        30000);
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    ASSERT_TRUE(joue) << "no play command came back";
    EXPECT_EQ(recus.first(), QStringLiteral("<Do:Play><Cart:A1>"));
    EXPECT_FALSE(regie.hasPendingDatagrams()) << "the order was sent back to its sender";

    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(journal.readAll());
    for (const QString& ligne :
         {QStringLiteral("UDP: SocketWrenchUDPIn.Binded to: 127.0.0.2:%1").arg(entree),
          QStringLiteral("UDP: Receipt: <Do:Play><Cart:A1>"),
          QStringLiteral("UDP: Send Data: <Do:Play><Cart:A1> |To: 127.0.0.4:%1 |SocketUDP: 0")
              .arg(antenne.localPort()),
          QStringLiteral("Not sent back to the sender of the order: 127.0.0.3:%1").arg(regie.localPort())})
        EXPECT_TRUE(log.contains(ligne)) << ligne.toStdString();
}
