// A program the process started (a converter) outlives the process, which died without closing
// its JACK client. The server must learn the client is gone at once: a client it keeps waits for
// ever in the graph, and every other client of the studio with it. The program started must not
// hold the process's sockets to the server.
//
// The process is this program started again; it opens its client as the program does, then starts
// a program that inherits what it may.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <jack/jack.h>

#include <QProcess>

#include <gtest/gtest.h>

#include "platform/player/JackClient.h"
#include "support/Attente.h"
#include "support/Signal.h"

extern char** environ;

using player::JackClient;

namespace {

[[noreturn]] void enfant()
{
    jack_client_t* client = JackClient::openOwn("kx7heritier");
    if (!client || jack_activate(client) != 0)
        std::_Exit(2);
    pid_t pid = 0;
    char programme[] = "/bin/sleep";
    char duree[] = "60";
    char* argv[] = {programme, duree, nullptr};
    if (::posix_spawn(&pid, programme, nullptr, nullptr, argv, environ) != 0)
        std::_Exit(3);
    std::cout << "pret " << pid << std::endl;
    for (;;)
        ::pause();
}

const bool estEnfant = [] {
    if (std::getenv("KX7_CLIENT_HERITIER"))
        enfant();
    return false;
}();

std::atomic<int> partis{0};
void enregistrement(const char* nom, int arrive, void*)
{
    if (!arrive && std::string(nom) == "kx7heritier")
        partis.fetch_add(1);
}

}  // namespace

TEST(JackClientHeritage, TheProcessDiesBeforeTheProgramItStarted_TheServerDropsItsClientAtOnce)
{
    ASSERT_FALSE(estEnfant);
    jack_client_t* temoin = jack_client_open("kx7temoin", JackNoStartServer, nullptr);
    ASSERT_NE(temoin, nullptr) << "the JACK fixture server is not reachable";
    jack_set_client_registration_callback(temoin, &enregistrement, nullptr);
    ASSERT_EQ(jack_activate(temoin), 0);

    QProcess processus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX7_CLIENT_HERITIER"), QStringLiteral("1"));
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    processus.start(QStringLiteral("/proc/self/exe"), {});
    ASSERT_TRUE(processus.waitForStarted(borne(10000)));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(10000));
    while (!processus.canReadLine() && processus.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < limite)
        processus.waitForReadyRead(100);
    const QByteArray ligne = processus.readLine().trimmed();
    ASSERT_TRUE(ligne.startsWith("pret ")) << "the process never opened its client: " << ligne.toStdString();
    const pid_t programme = static_cast<pid_t>(ligne.mid(5).toLong());
    ASSERT_GT(programme, 0);

    signaler(processus.processId(), SIGKILL);
    processus.waitForFinished(borne(5000));
    const bool retire = attendre([] { return partis.load() > 0; }, 5000);
    ::kill(programme, SIGKILL);
    EXPECT_TRUE(retire) << "the server kept the dead process's client while the program it started ran";
    EXPECT_TRUE(attendre([] { return partis.load() > 0; }, 5000));
    jack_deactivate(temoin);
    jack_client_close(temoin);
}
