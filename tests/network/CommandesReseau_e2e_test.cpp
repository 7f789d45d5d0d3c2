// The real program fires network commands from the studio network: a keyboard message on a UDP
// input line matches the shortcut of command 0, which sends by UDP to one program and chains
// command 1, sent by TELNET to a server; at the end of the run (SIGTERM) the settings file holds
// the 40 commands and is readable by its owner only, and records whether the commands window was
// shown (reopened at the start when it was shown at the last exit).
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

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));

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
        if (t.elapsed() > ms)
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
        quint16 entree = 0;
        {
            QUdpSocket s;
            s.bind(kProgramme, 0);
            entree = s.localPort();
        }
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(entree) +
                    "\r\nActif_0=1\r\n"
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
        ASSERT_TRUE(p.waitForStarted(10000));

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
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000)) << "SIGTERM did not end the program";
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
