// The real program with its devices on the test JACK server: a "Launchpad Mini" JACK MIDI client and
// a RAMI console on 127.0.0.2 in its settings, a sound on A1 and B1. The start resets and lights the
// pads, a Play pad starts A1 (its pads turn amber, its lamp lights), a console key starts B1 and its
// lamp frame comes back.
#include <csignal>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ClientMidi.h"
#include "ConsoleFactice.h"
#include "support/ProgrammeReel.h"

using namespace ProgrammeReel;

TEST(PeripheriquesProgramme, PadAndConsoleKeyPlayCartsAndLightThem)
{
    ClientMidi launchpad("Launchpad Mini");
    ASSERT_TRUE(launchpad.ouvert());
    ConsoleFactice console;
    ASSERT_TRUE(console.ecoute());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = ProgrammeReel::documents(home.path());
    const QByteArray son = (home.path() + QStringLiteral("/sons/ton.wav")).toUtf8();
    ASSERT_TRUE(ton(QString::fromUtf8(son), 440, 10));
    QByteArray banque;
    for (const char* n : {"00", "06"})
        banque += QByteArray(n) + ":File.Sound=" + son + "\r\n" + n + ":SongLib=Son " + n + "\r\n" + n +
                  ":SoundDuration=10000\r\n" + n + ":PlayDuration=10000\r\n" + n + ":Fin=1\r\n";
    ecrire(documents + QStringLiteral("Bank/Banque_00.txt"), banque);
    ecrire(documents + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
           "[MIDI]\r\nActif=1\r\n[MIDI_In]\r\nProductLib=Launchpad Mini\r\n[MIDI_Out]\r\n"
           "ProductLib=Launchpad Mini\r\n[RAMICartridgeII]\r\nIpAddress=127.0.0.2\r\nIpPort=" +
               QByteArray::number(console.port()) + "\r\nActif=1\r\n");

    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    QProcess p;
    p.setProcessEnvironment(environnement(home.path(), QStringLiteral("offscreen")));
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    auto finir = [&] {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        return p.waitForFinished(15000);
    };
    auto journal = [&] {
        QFile f(journalDuJour(documents));
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    };
    const QString a1Charge = QStringLiteral("90 01 3c");
    const QString a1Joue = QStringLiteral("90 01 3f");

    // The start: the console's link and its 32 lamp frames; the Launchpad's reset, its X-Y layout,
    // then the pads (A1's once its bank is loaded).
    const bool demarre =
        attendreQue([&] { return console.connexions >= 1 && console.recu.size() >= 96; }, 30000) &&
        attendreQue([&] { return launchpad.recus().contains(a1Charge); }, 30000);
    if (!demarre) {
        finir();
        FAIL() << "no console link or no pads; the program's log:\n" << journal();
    }
    const QStringList depart = launchpad.recus();
    ASSERT_GE(depart.size(), 3);
    EXPECT_EQ(depart[0], QStringLiteral("b0 00 00"));
    EXPECT_EQ(depart[1], QStringLiteral("b0 00 01"));
    for (qsizetype i = 2; i < depart.size(); ++i)
        EXPECT_TRUE(depart[i].startsWith(QStringLiteral("90 "))) << depart[i].toStdString();
    launchpad.oublier();
    console.recu.clear();

    // A1's Play pad: the cart plays, its pads turn amber and the console's A1 lamp lights.
    launchpad.jouer(QByteArray::fromHex("90017f"));
    const bool pad = attendreQue([&] { return launchpad.recus().contains(a1Joue); }) &&
                     attendreQue([&] { return console.recu.contains(octets("81 11 21")); });
    EXPECT_TRUE(pad) << launchpad.recus().join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(launchpad.recus().contains(QStringLiteral("90 00 0f")));
    console.recu.clear();

    // B1's console key: the cart plays, so the lamp frame that comes back is "on" and stays so.
    console.envoyer(octets("82 15 21"));
    const bool touche = console.attendreOctets(3);
    laisserPasser(300);
    const QByteArray lampe = console.recu;

    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    ASSERT_TRUE(pad && touche) << journal();
    EXPECT_EQ(lampe.toHex(' '), octets("82 11 21").toHex(' '));
    const std::string log = journal();
    EXPECT_NE(log.find("MIDI: Receipt: 90 00 01 7F"), std::string::npos) << log;
}
