// The program as a whole: started as a user would, ended by a signal.
#include <csignal>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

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
