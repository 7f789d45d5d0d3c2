// The program as a whole: started as a user would, ended by a signal. Runs on the Xvfb display,
// where the end of the start-up shows: the splash window has gone and the wall is up.
#include <csignal>

#include <gtest/gtest.h>
#include <functional>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/KX7_Trelvin");
}

}  // namespace

// Without any audio output the start-up stops on a message box; SIGTERM must still end the run
// (whether it arrives before, during or after that box), on its own and with status 0.
TEST(KX7_Trelvin, SigtermEndsTheProgramEvenDuringItsStartUpBoxes)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    env.remove(QStringLiteral("JACK_DEFAULT_SERVER"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(borne(10000))) << programPath().toStdString();

    // A signal that comes before the program has its handler (while its libraries load, which
    // takes seconds on a slow or instrumented build) ends it as any process; the test is about the
    // program's own quit, so it waits for the handler first.
    const auto termPris = [&program] {
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& ligne : status.readAll().split('\n'))
            if (ligne.startsWith("SigCgt:"))
                return (ligne.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
        return false;
    };
    QElapsedTimer attente;
    attente.start();
    while (!termPris() && program.state() == QProcess::Running && attente.elapsed() < borne(30000))
        program.waitForFinished(20);
    ASSERT_TRUE(termPris()) << "the program never took SIGTERM for its own";
    // Give the program time to reach its event loop or its first box; either way it must end.
    program.waitForFinished(borne(3000));
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended on its own";
    signaler(program.processId(), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// ---- A new user's run with a bank prepared beforehand ---------------------------------------

namespace {

struct UserRun {
    QTemporaryDir home;
    QString documents() const { return ProgrammeReel::documents(home.path()); }
    QString bank() const { return documents() + QStringLiteral("Bank/Banque_00.txt"); }
    QString settings() const { return documents() + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"); }
    QByteArray bankBefore;

    QString sound(int c) const { return home.path() + QStringLiteral("/sons/a%1.wav").arg(c + 1); }

    // Two file carts on A1 and A2 of bank 0, written as the program writes a bank; UDP input line
    // 0 on 127.0.0.2:udpIn, output line 0 to 127.0.0.2:udpOut.
    void prepare(quint16 udpIn, quint16 udpOut)
    {
        QDir().mkpath(home.path() + QStringLiteral("/sons"));
        ASSERT_TRUE(ProgrammeReel::ton(sound(0), 440, 3));
        ASSERT_TRUE(ProgrammeReel::ton(sound(1), 660, 3));
        QByteArray b;
        for (int c = 0; c < 2; ++c) {
            const QByteArray n = "0" + QByteArray::number(c);
            b += n + ":File.Sound=" + sound(c).toUtf8() + "\r\n";
            b += n + ":SongLib=Son " + QByteArray::number(c + 1) + "\r\n";
            b += n + ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n" + n + ":Fin=1\r\n";
            for (const char* toggle : {"BtnLink", "BtnLoop", "BtnHook", "BtnIntro", "BtnPtxOff"})
                b += n + ":" + toggle + "=0\r\n";
        }
        ProgrammeReel::ecrire(bank(), b);
        bankBefore = b;
        // Dated in the past, so that the program's own save of the bank shows.
        QFile f(bank());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        ProgrammeReel::ecrire(settings(),
                              "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(udpIn) +
                                  "\r\nActif_0=1\r\n[UDP_OUT]\r\nIP_0=127.0.0.2\r\nPort_0=" +
                                  QByteArray::number(udpOut) + "\r\nActif_0=1\r\n");
    }

    QProcessEnvironment environment() const
    {
        return ProgrammeReel::environnement(home.path(), QStringLiteral("xcb"));
    }

    QString log() const
    {
        QFile f(ProgrammeReel::journalDuJour(documents()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

}  // namespace

// Start-up with a prepared bank, then the orderly quit: the day's log holds the start-up lines and
// both carts' loads into their players, and the quit saves the bank byte for byte as it was.
TEST(KX7_Trelvin, NewUserStartsWithAPreparedBankAndQuitsInOrder)
{
    UserRun run;
    ASSERT_TRUE(run.home.isValid());
    run.prepare(47101, 47102);
    QProcess program;
    program.setProcessEnvironment(run.environment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(borne(10000)));
    // The start-up has ended (the bank is on the wall) once the splash window has gone and the
    // wall is shown; a signal before that would abandon the start and save nothing.
    const bool started = ProgrammeReel::attendreFinDemarrage(program);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended on its own";
    ASSERT_TRUE(started) << "no end of the start-up within a minute";
    signaler(program.processId(), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_EQ(program.exitCode(), 0);

    const QString log = run.log();
    for (const char* line :
         {"Trelvin: Initialisation: Look", "Trelvin: Initialisation: DirectX",
          "Trelvin: Initialisation: Boutons", "SoundLoaded: Start: A1", "SoundLoaded: Start: A2",
          "---------- Frm_Main: Form_Unload: Start", "Trelvin: Fermeture en cours: Close All",
          "---------- Frm_Main: Form_Unload: End"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(log.contains(QStringLiteral("SoundLoaded: ") + run.sound(c))) << c;
    // The quit wrote the bank (it is new), and wrote it exactly as it was.
    const QFileInfo saved(run.bank());
    EXPECT_GT(saved.lastModified(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    QFile bank(run.bank());
    ASSERT_TRUE(bank.open(QIODevice::ReadOnly));
    EXPECT_EQ(bank.readAll(), run.bankBefore);
}
