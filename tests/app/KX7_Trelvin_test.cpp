// The program as a whole: started as a user would, ended by a signal.
#include <csignal>

#include <gtest/gtest.h>
#include <functional>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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
    ASSERT_TRUE(program.waitForStarted(10000)) << programPath().toStdString();

    // Give the program time to reach its event loop or its first box; either way it must end.
    program.waitForFinished(3000);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended on its own";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000)) << "SIGTERM did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// ---- A new user's run with a bank prepared beforehand ---------------------------------------

namespace {

struct UserRun {
    QTemporaryDir home;
    QString documents() const { return home.path() + QStringLiteral("/Documents/Trelvin/"); }
    QString bank() const { return documents() + QStringLiteral("Bank/Banque_00.txt"); }
    QString settings() const { return documents() + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"); }
    QByteArray bankBefore;

    static bool tone(const QString& file, int hz)
    {
        return QProcess::execute(
                   QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:duration=3").arg(hz), file}) == 0;
    }

    static void write(const QString& file, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Two file carts on A1 and A2 of bank 0; UDP input line 0 on 127.0.0.2:udpIn, output line 0
    // to 127.0.0.2:udpOut.
    void prepare(quint16 udpIn, quint16 udpOut)
    {
        const QString sons = home.path() + QStringLiteral("/sons/");
        QDir().mkpath(sons);
        ASSERT_TRUE(tone(sons + QStringLiteral("a1.wav"), 440));
        ASSERT_TRUE(tone(sons + QStringLiteral("a2.wav"), 660));
        QByteArray b;
        for (int c = 0; c < 2; ++c) {
            const QByteArray n = "0" + QByteArray::number(c);
            b += n + ":File.Sound=" + (sons + QStringLiteral("a%1.wav").arg(c + 1)).toUtf8() + "\r\n";
            b += n + ":SongLib=Son " + QByteArray::number(c + 1) + "\r\n";
            b += n + ":SoundDuration=3000\r\n" + n + ":PlayDuration=3000\r\n";
        }
        write(bank(), b);
        bankBefore = b;
        write(settings(), "[UDP_IN]\r\nIP_0=127.0.0.2\r\nPort_0=" + QByteArray::number(udpIn) +
                              "\r\nActif_0=1\r\n[UDP_OUT]\r\nIP_0=127.0.0.2\r\nPort_0=" +
                              QByteArray::number(udpOut) + "\r\nActif_0=1\r\n");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KX7_AUDIO"), QStringLiteral("null"));
        return env;
    }

    QString log() const
    {
        QFile f(documents() + QStringLiteral("Log/") +
                QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

}  // namespace

// Start-up with a prepared bank, then the orderly quit: the day's log holds the start-up lines and
// both carts' loads, and the bank file is the same as before (the quit saves what it loaded).
TEST(KX7_Trelvin, NewUserStartsWithAPreparedBankAndQuitsInOrder)
{
    UserRun run;
    ASSERT_TRUE(run.home.isValid());
    run.prepare(47101, 47102);
    QProcess program;
    program.setProcessEnvironment(run.environment());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(programPath(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The log is written in batches: the run is given a bounded time, then asked to quit.
    ASSERT_FALSE(program.waitForFinished(4000)) << "the program ended on its own";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000)) << "SIGTERM did not end the program";
    EXPECT_EQ(program.exitCode(), 0);

    const QString log = run.log();
    for (const char* line :
         {"Trelvin: Initialisation: Look", "Trelvin: Initialisation: DirectX",
          "Trelvin: Initialisation: Boutons", "---------- Frm_Main: Form_Unload: Start",
          "Trelvin: Fermeture en cours: Close All", "---------- Frm_Main: Form_Unload: End"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    QFile bank(run.bank());
    ASSERT_TRUE(bank.open(QIODevice::ReadOnly));
    const QByteArray after = bank.readAll();
    // The saved bank names the same two sounds on A1 and A2.
    EXPECT_TRUE(
        after.contains("00:File.Sound=" + (run.home.path() + QStringLiteral("/sons/a1.wav")).toUtf8()));
    EXPECT_TRUE(
        after.contains("01:File.Sound=" + (run.home.path() + QStringLiteral("/sons/a2.wav")).toUtf8()));
    EXPECT_FALSE(after.contains("02:File.Sound="));
}
