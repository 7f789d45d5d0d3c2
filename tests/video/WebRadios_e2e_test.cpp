// The real program with the web radio window open at its last end: it opens the window again at
// start-up, a play order of the studio's control program for stream 1 connects to the web radio
// served on the loopback network, the stop order lets the connection go, and the end of the run
// asks for the window again at the next start.
#include <csignal>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/PlayerMedia.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

namespace {

const QHostAddress kProgramme(QStringLiteral("127.0.0.2"));
const QHostAddress kRegie(QStringLiteral("127.0.0.3"));

quint16 portLibre()
{
    QUdpSocket s;
    s.bind(kProgramme, 0);
    return s.localPort();
}

}  // namespace

TEST(WebRadiosProgramme, ReopensAtStartAndPlaysTheStreamTheNetworkOrders)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString mp3 = home.path() + QStringLiteral("/radio.mp3");
    ASSERT_TRUE(player_test::makeSine(mp3, 4,
                                      {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                                       QStringLiteral("128k"), QStringLiteral("-write_xing"), QStringLiteral("0"),
                                       QStringLiteral("-id3v2_version"), QStringLiteral("0")}));
    player_test::ServeurRadio serveur(mp3);
    ASSERT_TRUE(serveur.valide());
    serveur.setMeta("StreamTitle='Artiste Un - Titre Un';");

    const QString documents = ProgrammeReel::documents(home.path());
    const QString ini = documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini");
    QUdpSocket regie;
    ASSERT_TRUE(regie.bind(kRegie, 0));
    const quint16 entree = portLibre();
    ecrire(ini, "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(entree) +
                    "\r\nActif_0=1\r\n[FrmWebRadios]\r\nStatus=1\r\n[Stream_1]\r\nTitre=Radio Test\r\nAdresse=" +
                    serveur.url(QStringLiteral("/radio")).toLatin1() + "\r\nLevel=30\r\n");

    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    QProcess p;
    p.setProcessEnvironment(environnement(home.path(), QStringLiteral("offscreen")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const auto finir = [&] {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        return p.waitForFinished(15000);
    };

    // The order is given again each second until the stream's server sees the program.
    const bool connecte = attendre(
        [&] {
            regie.writeDatagram(QByteArray("<Do:Play><Cart:Web><Flux:1>"), kProgramme, entree);
            return attendre([&] { return serveur.ouvertes() == 1; }, 1000);
        },
        30000);
    if (!connecte) {
        finir();
        QFile journal(journalDuJour(documents));
        journal.open(QIODevice::ReadOnly);
        FAIL() << "the stream was never opened; the program's log:\n" << journal.readAll().toStdString();
    }
    // The stream stays open while it plays; the stop order closes it.
    regie.writeDatagram(QByteArray("<Do:Stop><Cart:Web><Flux:1>"), kProgramme, entree);
    EXPECT_TRUE(attendre([&] { return serveur.ouvertes() == 0; }, 10000));
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";

    QFile journal(journalDuJour(documents));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString log = QString::fromLatin1(journal.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("UDP: Web Play: Start")));
    EXPECT_FALSE(log.contains(QStringLiteral("FrmWebRadios: window not available")));
    EXPECT_FALSE(log.contains(QStringLiteral("Aucune adresse")));
    QFile reglages(ini);
    ASSERT_TRUE(reglages.open(QIODevice::ReadOnly));
    const QByteArray contenu = reglages.readAll();
    EXPECT_TRUE(contenu.contains("[FrmWebRadios]\r\nStatus=1")) << contenu.toStdString();
    EXPECT_TRUE(contenu.contains("Level=30")) << contenu.toStdString();
}
