// `scripts/run` as a newcomer meets it on a machine with no display and no sound hardware: the
// script must start a virtual display, a dummy JACK server and the program by itself, show the wall
// with no message box, and take everything down again, the bank saved, when it is told to end.
// The machine's own JACK server and ALSA devices are hidden from the script by its environment.
#include <algorithm>
#include <utility>
#include <csignal>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "support/Attente.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

namespace {

// One run of the script, in a private home, with no display, no JACK server it could reach and an
// empty list of ALSA devices.
struct RunScript {
    explicit RunScript(const QString& home) : home(home) {}
    const QString home;
    QProcess script;
    QByteArray output;
    QString display;
    quint16 vncPort = 0;     // the first port the script is told to try
    quint16 servedPort = 0;  // the port its VNC line names

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    void start(const QStringList& arguments, quint16 firstVncPort = 0)
    {
        QDir().mkpath(home + QStringLiteral("/asound"));
        vncPort = firstVncPort ? firstVncPort : freePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                                 "KX7_AUDIO", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"),
                   QStringLiteral("kx7-no-server-%1").arg(QCoreApplication::applicationPid()));
        env.insert(QStringLiteral("KX7_ASOUND_DIR"), home + QStringLiteral("/asound"));
        env.insert(QStringLiteral("KX7_BUILD_DIR"), QStringLiteral(KX7_BUILD_DIR));
        env.insert(QStringLiteral("KX7_VNC_PORT"), QString::number(vncPort));
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"),
                     QStringList{QStringLiteral(KX7_SOURCE_DIR "/scripts/run")} + arguments);
        script.waitForStarted(borne(10000));
    }

    // Reads the script's output until the line that names the virtual display and its VNC port.
    bool waitForDisplay(int ms)
    {
        static const QRegularExpression line(
            QStringLiteral("virtual display (:\\d+); connect a VNC viewer to localhost:(\\d+) "));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < borne(ms) && script.state() == QProcess::Running) {
            script.waitForReadyRead(200);
            output += script.readAll();
            const auto m = line.match(QString::fromUtf8(output));
            if (m.hasMatch()) {
                display = m.captured(1);
                servedPort = m.captured(2).toUShort();
                return true;
            }
        }
        return false;
    }

    QString x(const QStringList& arguments, int ms = 5000) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        if (arguments.first() == QStringLiteral("xdotool"))
            return QString::fromUtf8(xdotool(arguments.mid(1), ms, env));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(arguments.first(), arguments.mid(1));
        p.waitForFinished(ms);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The names of the visible windows of the display.
    QStringList windows() const
    {
        QStringList names;
        const QStringList ids =
            x({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral(".")})
                .split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            names << x({QStringLiteral("xdotool"), QStringLiteral("getwindowname"), id}).trimmed();
        return names;
    }

    // Waits for the wall: its window shown, the splash gone. False when the bound passes first.
    bool waitForWall(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < borne(ms) && script.state() == QProcess::Running) {
            const QStringList w = windows();
            const bool wall = std::any_of(w.begin(), w.end(), [](const QString& n) {
                return n.startsWith(QStringLiteral("Veltaro: Trelvin"));
            });
            if (wall && !w.contains(QStringLiteral("Veltaro")))
                return true;
            script.waitForFinished(250);
            output += script.readAll();
        }
        return false;
    }

    // What a wall that does not come shows of the run, for the failure message: the program's
    // state and threads, the end of its trace log and every window of the display (shown or not).
    std::string diagnostic() const
    {
        QString text = QString::fromUtf8(output) + QStringLiteral("\nwindows shown: ") +
                       windows().join(QStringLiteral(", "));
        const QStringList all = x({QStringLiteral("xdotool"), QStringLiteral("search"),
                                   QStringLiteral("--name"), QStringLiteral(".")})
                                    .split('\n', Qt::SkipEmptyParts);
        text += QStringLiteral("\nwindows of the display: %1").arg(all.size());
        for (const QString& id : all)
            text += QStringLiteral(" [") +
                    x({QStringLiteral("xdotool"), QStringLiteral("getwindowname"), id}).trimmed() +
                    QStringLiteral("]");
        for (const QString& pid : children("KX7_Trelvin")) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            status.open(QIODevice::ReadOnly);
            const QByteArray state = status.readAll();
            const qsizetype at = state.indexOf("State:");
            text += QStringLiteral("\nprogram %1: %2")
                        .arg(pid, QString::fromLatin1(state.mid(at, state.indexOf('\n', at) - at)));
            text += x({QStringLiteral("gdb"), QStringLiteral("-p"), pid, QStringLiteral("-batch"),
                       QStringLiteral("-ex"), QStringLiteral("thread apply all bt 15")},
                      60000);
        }
        QDirIterator logs(home, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            const QString log = logs.next();
            if (!log.contains(QStringLiteral("/Histo_KX7_Trelvin/")))
                continue;
            QFile f(log);
            f.open(QIODevice::ReadOnly);
            const QList<QByteArray> lines = f.readAll().split('\n');
            text += QStringLiteral("\nend of ") + log + QStringLiteral(":\n");
            for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
                text += QString::fromLatin1(lines[i]) + u'\n';
        }
        return text.toStdString();
    }

    QImage screenshot() const
    {
        const QString file = home + QStringLiteral("/screen.png");
        x({QStringLiteral("ffmpeg"), QStringLiteral("-loglevel"), QStringLiteral("error"),
           QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
           QStringLiteral("1920x1080"), QStringLiteral("-i"), display, QStringLiteral("-frames:v"),
           QStringLiteral("1"), QStringLiteral("-y"), file},
          20000);
        return QImage(file);
    }

    bool vncAnswers() const
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, servedPort);
        return s.waitForConnected(2000);
    }

    // The first bytes the served port sends: "RFB 003.008" from a VNC server.
    QByteArray vncGreeting() const
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, servedPort);
        if (!s.waitForConnected(2000))
            return {};
        QElapsedTimer t;
        t.start();
        while (s.bytesAvailable() < 12 && t.elapsed() < borne(10000))
            s.waitForReadyRead(500);
        return s.readAll();
    }

    // The script's children of that name (the program, its window manager).
    QStringList children(const QByteArray& name) const
    {
        QStringList pids;
        const QByteArray parent = QByteArray::number(script.processId());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const qsizetype end = line.lastIndexOf(')');
            const QList<QByteArray> fields = line.mid(end + 2).split(' ');
            if (fields.size() > 1 && fields[1] == parent && line.contains("(" + name + ")"))
                pids << pid;
        }
        return pids;
    }

    // The window manager of the display as it names itself on the root window, empty without one.
    QString windowManager() const
    {
        static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
        const auto m = id.match(x(
            {QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}));
        if (!m.hasMatch())
            return {};
        return x({QStringLiteral("xprop"), QStringLiteral("-id"), m.captured(1),
                  QStringLiteral("_NET_WM_NAME")})
            .section(u'=', 1)
            .trimmed();
    }

    bool jackAnswers() const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"),
                   QStringLiteral("kx7run-%1").arg(script.processId()));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("jack_lsp"), {});
        return p.waitForFinished(borne(10000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString displaySocket() const { return QStringLiteral("/tmp/.X11-unix/X") + display.mid(1); }
    // The run's virtual display server: the socket's number may be taken again by another display
    // started meanwhile (tests beside this one start their own), so its end is told by its process.
    QStringList displayServers() const { return children("Xvfb"); }
    // True when none of the processes runs any more (one that ended but is not reaped yet counts
    // as ended).
    static bool gone(const QStringList& pids)
    {
        return std::none_of(pids.begin(), pids.end(), [](const QString& pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray line = stat.readAll();
            return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
        });
    }

    // SIGTERM to the script, as a kill or a closed terminal sends it; true when it ended in time.
    bool end()
    {
        signaler(script.processId(), SIGTERM);
        const bool ended = script.waitForFinished(borne(60000));
        output += script.readAll();
        return ended;
    }

    // A run a failed check left going is ended by SIGTERM first, so that the script's clean-up
    // stops the display, VNC and sound servers it started; a kill would leave them running.
    ~RunScript()
    {
        if (script.state() == QProcess::NotRunning)
            return;
        signaler(script.processId(), SIGTERM);
        if (!script.waitForFinished(borne(60000))) {
            script.kill();
            script.waitForFinished(borne(5000));
        }
    }
};

// Pixels of the band that stand out from its most common colour: the ink of a text drawn on it.
int ink(const QImage& image, const QRect& band)
{
    QHash<QRgb, int> count;
    const QRect r = band.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (std::abs(qRed(c) - qRed(ground)) + std::abs(qGreen(c) - qGreen(ground)) +
                    std::abs(qBlue(c) - qBlue(ground)) >
                120)
                ++n;
        }
    return n;
}

// Where the title of cart A1 is drawn, from the wall window's top left corner: the first cart's
// band under its artist line.
QRect titleBandOfA1(const RunScript& run)
{
    const QString geometry =
        run.x({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral("^Veltaro: Trelvin"),
               QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QStringLiteral("%1")});
    int x = 0, y = 0;
    for (const QString& l : geometry.split('\n')) {
        if (l.startsWith(QStringLiteral("X=")))
            x = l.mid(2).toInt();
        if (l.startsWith(QStringLiteral("Y=")))
            y = l.mid(2).toInt();
    }
    return QRect(x + 2, y + 158, 280, 38);
}

}  // namespace

// The plain run: the wall of a new user, on a display and a sound server the script made; the
// end of the script takes the program (in order: its bank is written), the sound server, the VNC
// server and the display with it.
TEST(ScriptsRun, WithoutDisplayOrSoundHardwareTheWallStartsAndEverythingEndsWithIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    RunScript run(home.path());
    run.start({});
    ASSERT_TRUE(run.waitForDisplay(300000)) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("No sound hardware: playing into a dummy JACK server"))
        << run.output.toStdString();
    ASSERT_TRUE(run.waitForWall(90000)) << run.diagnostic();
    // No box over the wall: "Aucune sortie audio ..." would be the first a newcomer saw.
    for (const QString& name : run.windows())
        EXPECT_TRUE(name.startsWith(QStringLiteral("Veltaro: Trelvin")))
            << "window shown: " << name.toStdString();
    // The new user's cart A1 is empty: its title band shows nothing (the demo run's shows a title).
    EXPECT_LT(ink(run.screenshot(), titleBandOfA1(run)), 30);
    EXPECT_TRUE(run.jackAnswers());
    EXPECT_EQ(run.servedPort, run.vncPort) << run.output.toStdString();
    EXPECT_TRUE(run.vncGreeting().startsWith("RFB ")) << "the printed VNC port serves no VNC";
    ASSERT_TRUE(QFileInfo::exists(run.displaySocket()));
    const QStringList displayServers = run.displayServers();
    EXPECT_EQ(displayServers.size(), 1);
    // The windows get frames: a window manager runs on the display.
    EXPECT_EQ(run.windowManager(), QStringLiteral("\"Openbox\""));
    const QStringList windowManagers = run.children("openbox");
    EXPECT_EQ(windowManagers.size(), 1);
    // The probes of the missing sound card stay off the terminal.
    EXPECT_FALSE(run.output.contains("ALSA lib")) << run.output.toStdString();

    ASSERT_TRUE(run.end()) << "SIGTERM did not end the script";
    EXPECT_EQ(run.script.exitCode(), 0) << run.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/Documents/Trelvin/Bank/Banque_00.txt")))
        << "the bank was not saved at the quit";
    EXPECT_FALSE(run.jackAnswers()) << "the dummy JACK server outlived the run";
    EXPECT_FALSE(run.vncAnswers()) << "the VNC server outlived the run";
    EXPECT_TRUE(RunScript::gone(displayServers)) << "the virtual display outlived the run";
    for (const QString& pid : windowManagers)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/") + pid))
            << "the window manager outlived the run";
    EXPECT_FALSE(run.output.contains("ALSA lib")) << run.output.toStdString();
}

// A port another program holds (an earlier run's VNC server, anything else), on either loopback
// address: the run serves the next free port and says so, and the address it prints is its own.
TEST(ScriptsRun, AHeldVncPortIsSkippedAndThePrintedAddressIsTheRunsOwn)
{
    for (const QHostAddress& holderAddress :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        SCOPED_TRACE(holderAddress.toString().toStdString());
        QTcpServer holder;
        if (!holder.listen(holderAddress, RunScript::freePort())) {
            if (holderAddress.protocol() == QAbstractSocket::IPv6Protocol)
                continue;  // a machine without IPv6 has no such port to hold
            FAIL() << holder.errorString().toStdString();
        }
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        RunScript run(home.path());
        run.start({}, holder.serverPort());
        ASSERT_TRUE(run.waitForDisplay(300000)) << run.output.toStdString();
        EXPECT_NE(run.servedPort, holder.serverPort()) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(
            QStringLiteral("VNC port %1 is taken by another program: this run serves port %2.")
                .arg(holder.serverPort())
                .arg(run.servedPort)
                .toUtf8()))
            << run.output.toStdString();
        EXPECT_TRUE(run.vncGreeting().startsWith("RFB ")) << run.output.toStdString();
        ASSERT_TRUE(run.end()) << "SIGTERM did not end the script";
    }
}

namespace {

// A run the script ends before anything: its usage printed at once with that exit code (and the
// refusal when there is one), nothing started, built or made in the home folder.
void expectUsageAndNothingStarted(const QStringList& arguments, int exitCode, const char* refusal)
{
    SCOPED_TRACE(arguments.join(u' ').toStdString());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    RunScript run(home.path());
    run.start(arguments);
    ASSERT_TRUE(run.script.waitForFinished(borne(30000))) << "the script did not end";
    run.output += run.script.readAll();
    EXPECT_EQ(run.script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.script.exitCode(), exitCode) << run.output.toStdString();
    for (const char* word : {"Usage: scripts/run", "--demo [FOLDER]", "KX7_VNC_PORT", "KX7_BUILD_DIR"})
        EXPECT_TRUE(run.output.contains(word)) << word << " missing from:\n" << run.output.toStdString();
    if (refusal) {
        EXPECT_TRUE(run.output.contains(refusal)) << run.output.toStdString();
    }
    EXPECT_FALSE(run.output.contains("setup:")) << run.output.toStdString();
    // Only the empty device list the test made for the script is there.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("asound")});
}

}  // namespace

// The usage: printed at once, exit 0, and nothing started, built or made in the home folder,
// wherever the help is asked.
TEST(ScriptsRun, HelpPrintsTheUsageAndStartsNothing)
{
    const QStringList cases[] = {
        {QStringLiteral("--help")},
        {QStringLiteral("-h")},
        {QStringLiteral("--demo"), QStringLiteral("--help")},
        {QStringLiteral("--demo"), QStringLiteral("somewhere"), QStringLiteral("-h")},
        {QStringLiteral("--bogus"), QStringLiteral("--help")},
        {QStringLiteral("--"), QStringLiteral("--help")},
    };
    for (const QStringList& arguments : cases)
        expectUsageAndNothingStarted(arguments, 0, nullptr);
}

// An argument the script does not know (the program's own go after "--") is refused with the
// usage, exit 2, and nothing started.
TEST(ScriptsRun, AnUnknownArgumentIsRefusedWithTheUsageAndStartsNothing)
{
    const struct {
        QStringList arguments;
        const char* refusal;
    } cases[] = {
        {{QStringLiteral("--bogus")}, "unknown argument \"--bogus\""},
        {{QStringLiteral("bogus")}, "unknown argument \"bogus\""},
        {{QStringLiteral("--demo"), QStringLiteral("--bogus")}, "unknown argument \"--bogus\""},
        {{QStringLiteral("--demo"), QStringLiteral("somewhere"), QStringLiteral("else")},
         "unknown argument \"else\""},
        {{QStringLiteral("-reverse")}, "unknown argument \"-reverse\""},
    };
    for (const auto& c : cases)
        expectUsageAndNothingStarted(c.arguments, 2, c.refusal);
}

// The arguments the script accepts, read without starting anything (the script, sourced, only
// defines its functions): what makes a demo run, its folder, and what reaches the program.
TEST(ScriptsRun, ArgumentsAreReadAsTheUsageSays)
{
    const struct {
        QStringList arguments;
        const char* read;
    } cases[] = {
        {{}, "demo=0 folder=[] program="},
        {{QStringLiteral("--demo")}, "demo=1 folder=[] program="},
        {{QStringLiteral("--demo"), QStringLiteral("/tmp/a suite")}, "demo=1 folder=[/tmp/a suite] program="},
        {{QStringLiteral("--demo"), QStringLiteral("--"), QStringLiteral("-reverse")},
         "demo=1 folder=[] program=[-reverse]"},
        {{QStringLiteral("--demo"), QStringLiteral("/s"), QStringLiteral("--"), QStringLiteral("a b"),
          QStringLiteral("--demo")},
         "demo=1 folder=[/s] program=[a b][--demo]"},
        {{QStringLiteral("--"), QStringLiteral("--demo"), QStringLiteral("--")},
         "demo=0 folder=[] program=[--demo][--]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess shell;
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(
            QStringLiteral("bash"),
            QStringList{
                QStringLiteral("-c"),
                QStringLiteral(
                    "script=\"$1\"; shift; source \"$script\"; parse_arguments \"$@\"; "
                    "printf 'demo=%s folder=[%s] program=' \"$demo\" \"$demo_folder\"; "
                    "for a in ${program_args[@]+\"${program_args[@]}\"}; do printf '[%s]' \"$a\"; done"),
                QStringLiteral("bash"), QStringLiteral(KX7_SOURCE_DIR "/scripts/run")} +
                c.arguments);
        if (!shell.waitForFinished(borne(30000))) {
            shell.kill();
            shell.waitForFinished(borne(5000));
            FAIL() << "the sourced script did not return: " << shell.readAll().toStdString();
        }
        EXPECT_EQ(QString::fromUtf8(shell.readAll()), QString::fromUtf8(c.read));
        EXPECT_EQ(shell.exitCode(), 0);
    }
}

// The set-up's one line before a build speaks of minutes only for the first build of a folder: a
// later build that has work says how many steps, and one with nothing to do says nothing.
TEST(ScriptsRun, SetupSpeaksOfMinutesOnlyOnTheFirstBuild)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const auto setup = [&build] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KX7_BUILD_DIR"), build.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"),
                {QStringLiteral(KX7_SOURCE_DIR "/scripts/setup"), QStringLiteral("KX7_Trelvin_Kill")});
        EXPECT_TRUE(p.waitForFinished(borne(600000)));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAll());
    };
    const QString first = setup();
    EXPECT_TRUE(first.contains(QStringLiteral("the first build takes several minutes")))
        << first.toStdString();
    const QString nothing = setup();
    EXPECT_EQ(nothing, QString());
    ASSERT_TRUE(QFile::remove(build.path() + QStringLiteral("/bin/KX7_Trelvin_Kill")));
    const QString again = setup();
    EXPECT_TRUE(
        again.startsWith(QStringLiteral("setup: building KX7_Trelvin_Kill in %1: ").arg(build.path())))
        << again.toStdString();
    EXPECT_FALSE(again.contains(QStringLiteral("minutes"))) << again.toStdString();
}

// A capability the operator gave a built program (setcap, for the UDP ports below 1024) survives the
// build that replaces its file, as the upgrade's "git pull; scripts/run" relinks the program.
TEST(ScriptsRun, ARebuildGivesAProgramBackTheCapabilityItHad)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const QString closer = build.path() + QStringLiteral("/bin/KX7_Trelvin_Kill");
    const auto run = [](const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(borne(600000)));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAll()));
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX7_BUILD_DIR"), build.path());
    const QStringList setup{QStringLiteral(KX7_SOURCE_DIR "/scripts/setup"), QStringLiteral("KX7_Trelvin_Kill")};
    ASSERT_EQ(run(QStringLiteral("bash"), setup, env).first, 0);
    if (run(QStringLiteral("setcap"), {QStringLiteral("cap_net_bind_service=ep"), closer}).first != 0)
        GTEST_SKIP() << "setcap needs root here";
    // An input newer than the program: the build links it again, as after a pull.
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@1000000000"), closer}).first, 0);
    const auto [status, said] = run(QStringLiteral("bash"), setup, env);
    EXPECT_EQ(status, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("setup: building KX7_Trelvin_Kill"))) << said.toStdString();
    EXPECT_GT(QFileInfo(closer).lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_TRUE(run(QStringLiteral("getcap"), {closer}).second.contains(QStringLiteral("cap_net_bind_service=ep")))
        << said.toStdString();
}

// The demo run: the suite is made in the default folder, the program copied into it runs in suite
// mode and its first cart shows its title; a second run reuses the suite, and each quit writes the
// suite's bank.
TEST(ScriptsRun, DemoRunShowsTheSuitesCartsAndReusesItsFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString suite = home.path() + QStringLiteral("/.local/share/KX7_Trelvin/demo-suite");
    const QString bank = suite + QStringLiteral("/Local/KX7_Trelvin/Bank/Banque_00.txt");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        RunScript run(home.path());
        run.start({QStringLiteral("--demo")});
        ASSERT_TRUE(run.waitForDisplay(300000)) << run.output.toStdString();
        EXPECT_EQ(run.output.contains("Making the demo suite"), pass == 0) << run.output.toStdString();
        ASSERT_TRUE(QFileInfo::exists(suite + QStringLiteral("/KX7_Trelvin")));
        ASSERT_TRUE(run.waitForWall(90000)) << run.diagnostic();
        const QStringList displayServers = run.displayServers();
        EXPECT_EQ(displayServers.size(), 1);
        for (const QString& name : run.windows())
            EXPECT_TRUE(name.startsWith(QStringLiteral("Veltaro: Trelvin")))
                << "window shown: " << name.toStdString();
        const QImage shot = run.screenshot();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(ink(shot, titleBandOfA1(run)), 300) << "cart A1 shows no title";

        ASSERT_TRUE(run.end()) << "SIGTERM did not end the script";
        EXPECT_EQ(run.script.exitCode(), 0) << run.output.toStdString();
        EXPECT_GE(QFileInfo(bank).lastModified(), before) << "the suite's bank was not saved at the quit";
        QFile saved(bank);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("00:")) << "cart A1 is not in the saved bank";
        EXPECT_FALSE(run.jackAnswers()) << "the dummy JACK server outlived the run";
        EXPECT_TRUE(RunScript::gone(displayServers)) << "the virtual display outlived the run";
    }
}
