// The real program fires network commands from the studio network: a keyboard message on a UDP
// input line matches the shortcut of command 0, which sends by UDP to one program and chains
// command 1, sent by TELNET to a server; at the end of the run (SIGTERM) the settings file holds
// the 40 commands and is readable by its owner only, and records whether the commands window was
// shown (reopened at the start when it was shown at the last exit). A command waiting for a
// TELNET server that never answers holds no other order: a cart order in the middle of the wait
// plays at once, and the same command asked again during its wait is refused.
#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

namespace {

QString cheminProgramme()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 4; ++i) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("bin/KX7_Trelvin"))))
            return d.filePath(QStringLiteral("bin/KX7_Trelvin"));
        d.cdUp();
    }
    return QString();
}

template <class F>
bool attendre(int ms, F&& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > borne(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

}  // namespace

TEST(CommandesReseauProgramme, AKeyboardMessageFiresAChainedUdpAndTelnetCommand)
{
    for (const bool ouverte : {false, true}) {
        SCOPED_TRACE(ouverte ? "window shown at the last exit" : "window never opened");
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString ini =
            home.path() + QStringLiteral("/Documents/Trelvin/Settings/KX7_Trelvin/KX7_Trelvin.ini");
        QDir().mkpath(QFileInfo(ini).absolutePath());

        QUdpSocket regie;  // gives the key and receives command 0
        ASSERT_TRUE(regie.bind(kRegie, 0));
        QTcpServer serveur;  // a device on TELNET
        ASSERT_TRUE(serveur.listen(kProgramme, 0));
        QByteArray recuTelnet;
        QObject::connect(&serveur, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = serveur.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [&recuTelnet, s] { recuTelnet += s->readAll(); });
        });
        const quint16 entree = portLibre();
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(entreeUdp(entree) +
                    "[Msg_00]\r\nActif=1\r\nLib=Studio\r\nMessage=ON "
                    "AIR\r\nTypeEnvoi=0\r\nLinked=1\r\nIP_0=127.0.0.3\r\n"
                    "Port_0=" +
                    QByteArray::number(regie.localPort()) +
                    "\r\n[Msg_01]\r\nActif=1\r\nLib=Relais\r\nMessage=relay 1 "
                    "on\r\nTypeEnvoi=1\r\nIP_1=127.0.0.2\r\n"
                    "Port_1=" +
                    QByteArray::number(serveur.serverPort()) + "\r\n" +
                    (ouverte ? QByteArray("[FrmCommandesReseau]\r\nStatus=1\r\n") : QByteArray()));
        }
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);

        const QString programme = cheminProgramme();
        ASSERT_FALSE(programme.isEmpty());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KX7_AUDIO"), QStringLiteral("null"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(programme, {});
        ASSERT_TRUE(p.waitForStarted(borne(10000)));

        // Ctrl+Shift+A, the default shortcut of command 0, given again each second until it is heard.
        QStringList recus;
        const bool lance = attendre(30000, [&] {
            regie.writeDatagram(QByteArray("<Info:Keyboard><Keys:101065>"), kProgramme, entree);
            return attendre(1000, [&] {
                while (regie.hasPendingDatagrams())
                    recus << QString::fromLatin1(regie.receiveDatagram().data());
                return !recus.isEmpty();
            });
        });
        const bool telnet = attendre(10000, [&] { return recuTelnet.contains("relay 1 on\r\n"); });
        signaler(p.processId(), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        ASSERT_TRUE(lance) << "command 0 was not sent";
        EXPECT_EQ(recus.first(), QStringLiteral("ON AIR"));
        EXPECT_TRUE(telnet) << "the chained TELNET command did not arrive";

        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray contenu = f.readAll();
        EXPECT_EQ(contenu.count("[Msg_"), 40);
        EXPECT_TRUE(
            contenu.contains("[Msg_01]\r\nActif=1\r\nLib=Relais\r\nMessage=relay 1 on\r\nTypeEnvoi=1\r\n"
                             "IP_1=127.0.0.2\r\n"));
        // Loaded hidden by the shortcut: not reopened at the next start; reopened and shown: again.
        EXPECT_TRUE(contenu.contains(ouverte ? "[FrmCommandesReseau]\r\nStatus=1\r\n"
                                             : "[FrmCommandesReseau]\r\nStatus=0\r\n"))
            << contenu.mid(contenu.indexOf("[FrmCommandesReseau]"), 40).toStdString();
        const QFileDevice::Permissions droits = QFile::permissions(ini);
        EXPECT_FALSE(droits & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
}

namespace {

// The time of a line of the day's log ("hh:mm:ss:mmm ..."), in milliseconds within its hour (the
// first line of each write has its first character replaced by a mark); -1 when the line is not
// there.
int64_t instantDeLigne(const QString& log, const QString& texte)
{
    const qsizetype p = log.indexOf(texte);
    if (p < 0)
        return -1;
    const qsizetype debut = log.lastIndexOf(u'\n', p) + 1;
    const QStringList h = log.mid(debut + 3, 9).split(u':');
    if (h.size() < 3)
        return -1;
    return (h[0].toLongLong() * 60 + h[1].toLongLong()) * 1000 + h[2].toLongLong();
}

}  // namespace

TEST(CommandesReseauProgramme, ACartOrderDuringATelnetWaitPlaysAtOnce)
{
    using namespace ProgrammeReel;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString docs = documents(home.path());
    const QByteArray son = (home.path() + QStringLiteral("/sons/ton.wav")).toUtf8();
    ASSERT_TRUE(ton(QString::fromUtf8(son), 440, 10));
    QByteArray banque;
    for (const char* n : {"00", "06"})
        banque += QByteArray(n) + ":File.Sound=" + son + "\r\n" + n + ":SongLib=Son " + n + "\r\n" + n +
                  ":SoundDuration=10000\r\n" + n + ":PlayDuration=10000\r\n" + n + ":Fin=1\r\n";
    ecrire(docs + QStringLiteral("Bank/Banque_00.txt"), banque);

    // A server whose one queue place is taken and which accepts nothing: its SYNs are dropped.
    QTcpServer muet;
    muet.setListenBacklogSize(0);
    ASSERT_TRUE(muet.listen(kProgramme, 0));
    muet.pauseAccepting();
    QTcpSocket remplissage;
    remplissage.connectToHost(kProgramme, muet.serverPort());
    ASSERT_TRUE(attendre([&] { return remplissage.state() == QAbstractSocket::ConnectedState; }));

    QUdpSocket regie;    // gives the orders
    QUdpSocket antenne;  // follows the carts and receives the chained command
    ASSERT_TRUE(regie.bind(kRegie, 0));
    ASSERT_TRUE(antenne.bind(kAntenne, 0));
    const quint16 entree = portLibre();
    const QByteArray portAntenne = QByteArray::number(antenne.localPort());
    // Command 0 (Ctrl+Shift+A) goes by TELNET to the silent server and chains command 1 (UDP).
    ecrire(docs + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           entreeUdp(entree) + "[UDP_OUT]\r\nIP_0=127.0.0.4\r\nPort_0=" + portAntenne +
               "\r\nActif_0=1\r\n[Msg_00]\r\nActif=1\r\nLib=Relais\r\nMessage=relay on\r\nTypeEnvoi=1\r\n"
               "Linked=1\r\nIP_0=127.0.0.2\r\nPort_0=" +
               QByteArray::number(muet.serverPort()) +
               "\r\n[Msg_01]\r\nActif=1\r\nLib=Suite\r\nMessage=SUITE\r\nTypeEnvoi=0\r\nIP_0=127.0.0.4\r\n"
               "Port_0=" +
               portAntenne + "\r\n");

    QProcess p;
    p.setProcessEnvironment(environnement(home.path(), QStringLiteral("offscreen")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(chemin(), {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    QStringList recus;
    auto lire = [&] {
        while (antenne.hasPendingDatagrams())
            recus << QString::fromLatin1(antenne.receiveDatagram().data());
    };
    auto envoyer = [&](const QByteArray& ordre) { regie.writeDatagram(ordre, kProgramme, entree); };
    // Ready once A1 plays on order (its bank loaded, the line bound).
    const bool pret = attendre(
        [&] {
            envoyer("<Do:Play><Cart:A1>");
            return attendre(
                [&] {
                    lire();
                    return !recus.isEmpty();
                },
                1000);
        },
        30000);

    QElapsedTimer t;
    recus.clear();
    if (pret) {
        envoyer("<Info:Keyboard><Keys:101065>");
        t.start();
        attendre([&] { return t.elapsed() >= 1000; });
        envoyer("<Info:Keyboard><Keys:101065>");
        attendre([&] { return t.elapsed() >= 1200; });
        envoyer("<Do:Play><Cart:B1>");
        attendre(
            [&] {
                lire();
                return recus.contains(QStringLiteral("SUITE"));
            },
            8000);
        // Long enough for a second launch, had there been one, to end its wait too.
        attendre([&] { return t.elapsed() >= 7000; }, 8000);
        lire();
    }
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    QFile journal(journalDuJour(docs));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(journal.readAll());
    ASSERT_TRUE(pret) << "A1 never played; the program's log:\n" << log.toStdString();

    // B1 plays during the wait, before the command chained at its end; each command goes once.
    EXPECT_EQ(recus, (QStringList{QStringLiteral("<Do:Play><Cart:B1>"), QStringLiteral("SUITE")}));
    EXPECT_EQ(log.count(QStringLiteral("TELNET: Try to connect to: ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Command 0 refused: its launch is still under way")), 1);
    // Acted on as it was read, not held until the 2.5 s TELNET wait ends (which would put more
    // than two seconds between the two lines). How fast an order fires is the fire benchmark's
    // figure, not this test's.
    const int64_t recu = instantDeLigne(log, QStringLiteral("UDP: Receipt: <Do:Play><Cart:B1>"));
    const int64_t joue = instantDeLigne(log, QStringLiteral("UDP: Send Data: <Do:Play><Cart:B1>"));
    ASSERT_GE(recu, 0);
    ASSERT_GE(joue, 0);
    EXPECT_LT((joue - recu + 3600000) % 3600000, 1000) << log.toStdString();
}
