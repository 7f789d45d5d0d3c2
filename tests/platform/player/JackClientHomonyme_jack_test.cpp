// The program's JACK client opened while another process opens a client of the same name on
// another server (two studios' programs on one machine). The socket on which a client's
// notification thread waits for its server's call is named after the client alone, so the two
// opens can take each other's: the server refuses the open, or it lets it open with its news going
// to the other process, and the client never hears of a port, a client or its server's end. The
// client the program opens is one that hears its own server.
//
// The other process is this program started again, with a client on a second server started by
// the fixture's script. The meeting is made at the program's bind of its notification socket.
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <jack/jack.h>
#include <jack/thread.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/JackClient.h"
#include "support/Attente.h"

using player::JackClient;

namespace {

constexpr const char* kNom = "kx7homonyme";

// The name of a client's notification socket ends so.
std::string finNotification()
{
    return "/jack_" + std::string(kNom) + "_" + std::to_string(::getuid()) + "_0";
}

bool estNotification(const sockaddr* adresse, socklen_t longueur)
{
    if (!adresse || adresse->sa_family != AF_UNIX || longueur <= sizeof(sa_family_t))
        return false;
    const auto* un = reinterpret_cast<const sockaddr_un*>(adresse);
    return std::string(un->sun_path).ends_with(finNotification());
}

// --- The other process: a client of the same name on the second server ------------------------

// Set once the child's library bound its notification socket: the next thread it starts is the
// notification thread, and the child's open waits there (after that thread started, before it asks
// its own server) until the test is done, so that its thread answers whatever server calls it.
std::atomic<bool> enfantLie{false};

int creerEnfant(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    const int res = pthread_create(thread, attr, routine, arg);
    if (res == 0 && enfantLie.exchange(false)) {
        std::cout << "lie" << std::endl;
        std::string ordre;
        std::getline(std::cin, ordre);
    }
    return res;
}

[[noreturn]] void enfant(const char* serveur)
{
    jack_set_thread_creator(&creerEnfant);
    std::cout << "pret" << std::endl;
    std::string ordre;
    if (!std::getline(std::cin, ordre) || ordre != "ouvre")
        std::_Exit(2);
    jack_status_t statut{};
    jack_client_t* client = jack_client_open(kNom, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &statut, serveur);
    if (client)
        jack_client_close(client);
    std::_Exit(0);
}

const bool estEnfant = [] {
    if (const char* serveur = std::getenv("KX7_CLIENT_HOMONYME"))
        enfant(serveur);
    return false;
}();

// --- The test's side -------------------------------------------------------------------------

// What the test's thread does at the program's bind of its notification socket.
enum class Rencontre { Aucune, SocketEfface, SocketPris };

struct Bind {
    static inline std::atomic<Rencontre> rencontre{Rencontre::Aucune};
    static inline pthread_t fil{};
    static inline QProcess* autre = nullptr;
    static inline bool pris = false;           // the other process bound the name after ours
    static inline std::atomic<int> liaisons{0};  // binds of the name by the test's thread
};

// The child's next line, within the bound; true when it begins with attendue.
bool ligne(QProcess& p, const QByteArray& attendue, int ms = 10000)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(ms));
    while (!p.canReadLine()) {
        if (std::chrono::steady_clock::now() > limite || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(100);
    }
    return p.readLine().trimmed().startsWith(attendue);
}

// The second server, through the fixture's script, for the life of the object.
class AutreServeur {
public:
    AutreServeur() : nom_(QStringLiteral("kx7homonyme-%1").arg(::getpid()))
    {
        ok_ = script(QStringLiteral("start"));
    }
    ~AutreServeur()
    {
        script(QStringLiteral("stop"));
    }
    bool ok() const
    {
        return ok_;
    }
    std::string nom() const
    {
        return nom_.toStdString();
    }

private:
    bool script(const QString& action)
    {
        return QProcess::execute(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT"), {action, nom_, etat_.path()}) == 0;
    }
    QString nom_;
    QTemporaryDir etat_;
    bool ok_ = false;
};

// Whether the client hears another client of its server come: it is made to run, and a client
// comes.
std::atomic<int> venus{0};
void venu(const char* nom, int arrive, void*)
{
    if (arrive && std::string(nom) == "kx7temoin")
        venus.fetch_add(1);
}
bool entendArrivee(jack_client_t* client)
{
    venus = 0;
    if (jack_set_client_registration_callback(client, &venu, nullptr) != 0 || jack_activate(client) != 0)
        return false;
    jack_client_t* temoin = jack_client_open("kx7temoin", JackNoStartServer, nullptr);
    if (!temoin)
        return false;
    const bool entendu = attendre([] { return venus.load() > 0; }, 5000);
    jack_client_close(temoin);
    jack_deactivate(client);
    return entendu;
}

}  // namespace

extern "C" int bind(int fd, const sockaddr* adresse, socklen_t longueur)
{
    using Fonction = int (*)(int, const sockaddr*, socklen_t);
    static const auto suivante = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "bind"));
    const int res = suivante(fd, adresse, longueur);
    if (res != 0 || !estNotification(adresse, longueur))
        return res;
    if (estEnfant || std::getenv("KX7_CLIENT_HOMONYME")) {
        enfantLie = true;
        return res;
    }
    if (!pthread_equal(pthread_self(), Bind::fil))
        return res;
    Bind::liaisons.fetch_add(1);
    const std::string chemin = reinterpret_cast<const sockaddr_un*>(adresse)->sun_path;
    switch (Bind::rencontre.exchange(Rencontre::Aucune)) {
    case Rencontre::Aucune:
        break;
    case Rencontre::SocketEfface:
        // As when the other process took the name and its server called it first: nothing answers
        // here any more.
        ::unlink(chemin.c_str());
        break;
    case Rencontre::SocketPris: {
        QProcess& p = *Bind::autre;
        p.write("ouvre\n");
        p.waitForBytesWritten(1000);
        Bind::pris = ligne(p, "lie");
        break;
    }
    }
    return res;
}

TEST(JackClientHomonyme, TheServerRefusesTheOpen_ItIsOpenedAgainAndHearsItsServer)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    Bind::fil = pthread_self();
    Bind::liaisons = 0;
    Bind::rencontre = Rencontre::SocketEfface;
    jack_client_t* client = JackClient::openOwn(kNom);
    Bind::rencontre = Rencontre::Aucune;
    ASSERT_NE(client, nullptr) << "an open refused once is given up";
    EXPECT_EQ(Bind::liaisons.load(), 2);
    EXPECT_TRUE(entendArrivee(client));
    jack_client_close(client);
}

TEST(JackClientHomonyme, AnotherProcessTakesTheNotificationSocket_TheClientOpenedHearsItsOwnServer)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    AutreServeur serveur;
    ASSERT_TRUE(serveur.ok()) << "the second server did not start";

    QProcess autre;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX7_CLIENT_HOMONYME"), QString::fromStdString(serveur.nom()));
    autre.setProcessEnvironment(env);
    autre.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    autre.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    autre.start(QStringLiteral("/proc/self/exe"), {});
    ASSERT_TRUE(autre.waitForStarted(borne(10000)));
    ASSERT_TRUE(ligne(autre, "pret"));

    Bind::fil = pthread_self();
    Bind::autre = &autre;
    Bind::pris = false;
    Bind::liaisons = 0;
    Bind::rencontre = Rencontre::SocketPris;
    jack_client_t* client = JackClient::openOwn(kNom);
    Bind::rencontre = Rencontre::Aucune;
    autre.write("fin\n");
    autre.waitForBytesWritten(1000);
    ASSERT_TRUE(Bind::pris) << "the other process did not take the name";
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(entendArrivee(client)) << "the client's news go to the other process";
    jack_client_close(client);
    EXPECT_TRUE(autre.state() == QProcess::NotRunning || autre.waitForFinished(borne(10000)));
}
