// The program's JACK client opened as another client of the server leaves, the news of the
// departure reaching the opening client before the JACK library has finished opening it (as a
// start-up script's server probe ends while the program opens its client). The library then keeps
// the leaver's wake-up under its number; the next client given that number, fed by the program, is
// never woken, and the server's graph stalls. The client the program opens keeps no such leftover,
// and a reader given the leaver's number hears what the program plays.
//
// The leaver and the reader live in a child process (this program started again), as a studio's
// other programs do. The departure is made at the library's first attach of the server's shared
// memory after the server took the client in, and the test goes on once the opening client's
// notification thread read it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <jack/jack.h>
#include <jack/thread.h>

#include <QProcess>

#include <gtest/gtest.h>

#include "platform/player/JackClient.h"
#include "support/Attente.h"

using player::JackClient;

namespace {

constexpr float kNiveau = 0.5f;

// --- The child: a client that leaves when told, then a reader --------------------------------

struct Lecteur {
    jack_port_t* port = nullptr;
    std::atomic<int> cycles{0};
    std::atomic<float> crete{0};
};

int lire(jack_nframes_t frames, void* p)
{
    auto* l = static_cast<Lecteur*>(p);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(l->port, frames));
    float c = l->crete.load();
    for (jack_nframes_t i = 0; i < frames; ++i)
        c = std::max(c, std::abs(in[i]));
    l->crete.store(c);
    l->cycles.fetch_add(1);
    return 0;
}

void dire(const char* texte)
{
    std::cout << texte << std::endl;
}

[[noreturn]] void enfant()
{
    std::string ordre;
    jack_client_t* partant = jack_client_open("kx7partant", JackNoStartServer, nullptr);
    if (!partant)
        std::_Exit(2);
    dire("pret");
    if (!std::getline(std::cin, ordre) || ordre != "ferme")
        std::_Exit(3);
    jack_client_close(partant);
    dire("ferme");
    if (!std::getline(std::cin, ordre) || ordre != "ecoute")
        std::_Exit(4);
    static Lecteur lecteur;
    jack_client_t* ecoute = jack_client_open("kx7ecoute", JackNoStartServer, nullptr);
    if (!ecoute)
        std::_Exit(5);
    lecteur.port = jack_port_register(ecoute, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(ecoute, &lire, &lecteur);
    if (!lecteur.port || jack_activate(ecoute) != 0)
        std::_Exit(6);
    dire("ouvert");
    if (!std::getline(std::cin, ordre) || ordre != "mesure")
        std::_Exit(7);
    lecteur.crete = 0;
    lecteur.cycles = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(10000));
    while (lecteur.cycles.load() < 20 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::cout << "cycles " << lecteur.cycles.load() << " crete " << lecteur.crete.load() << std::endl;
    jack_client_close(ecoute);
    std::_Exit(0);
}

const bool estEnfant = [] {
    if (std::getenv("KX7_CLIENT_PARTANT"))
        enfant();
    return false;
}();

// --- The test's side -------------------------------------------------------------------------

// The threads the JACK library starts, by their kernel number.
std::mutex filsMutex;
std::vector<pid_t> fils;

struct Depart {
    void* (*routine)(void*);
    void* arg;
};
void* demarrer(void* p)
{
    const Depart d = *static_cast<Depart*>(p);
    delete static_cast<Depart*>(p);
    {
        std::lock_guard<std::mutex> lock(filsMutex);
        fils.push_back(static_cast<pid_t>(::syscall(SYS_gettid)));
    }
    return d.routine(d.arg);
}
int creer(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    return pthread_create(thread, attr, &demarrer, new Depart{routine, arg});
}

// True once one of the library's threads waits in a read of a socket with nothing left to read:
// the notification thread took in all the server sent it, and acted on it.
bool notificationsLues()
{
    std::vector<pid_t> liste;
    {
        std::lock_guard<std::mutex> lock(filsMutex);
        liste = fils;
    }
    for (pid_t tid : liste) {
        std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long numero = -1;
        std::string fd;
        if (!(f >> numero >> fd) || numero != SYS_read)
            continue;
        const int descripteur = static_cast<int>(std::stol(fd, nullptr, 16));
        struct stat st {};
        int enAttente = -1;
        if (::fstat(descripteur, &st) == 0 && S_ISSOCK(st.st_mode) &&
            ::ioctl(descripteur, FIONREAD, &enAttente) == 0 && enAttente == 0)
            return true;
    }
    return false;
}

// Set by the test: at the opening thread's first attach of the server's shared memory, the child's
// client leaves, and the opening thread goes on once its notification thread read the news.
struct Fenetre {
    static inline std::atomic<bool> armee{false};
    static inline pthread_t fil{};
    static inline QProcess* enfant = nullptr;
    static inline bool faite = false;
};

// The child's next line, within the bound; true when it begins with attendue (the line in lue).
bool ligne(QProcess& p, const QByteArray& attendue, int ms = 10000, QByteArray* lue = nullptr)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(ms));
    while (!p.canReadLine()) {
        if (std::chrono::steady_clock::now() > limite || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(100);
    }
    const QByteArray l = p.readLine().trimmed();
    if (lue)
        *lue = l;
    return l.startsWith(attendue);
}

// Some shared memory of the server's, mapped by a process that keeps a removed client's wake-up.
bool reveilPerimeMappe()
{
    std::ifstream maps("/proc/self/maps");
    std::string l;
    while (std::getline(maps, l))
        if (l.find("/jack_sem.") != std::string::npos && l.ends_with(" (deleted)"))
            return true;
    return false;
}

struct Joueur {
    jack_port_t* port = nullptr;
};
int jouer(jack_nframes_t frames, void* p)
{
    auto* out = static_cast<float*>(jack_port_get_buffer(static_cast<Joueur*>(p)->port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
        out[i] = kNiveau;
    return 0;
}

}  // namespace

extern "C" int shm_open(const char* name, int oflag, mode_t mode)
{
    using Fonction = int (*)(const char*, int, mode_t);
    static const auto suivante = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "shm_open"));
    const std::string nom = name ? name : "";
    if (Fenetre::armee.load() && pthread_equal(pthread_self(), Fenetre::fil) && nom.rfind("/jack-", 0) == 0 &&
        nom.find("registry") == std::string::npos) {
        Fenetre::armee = false;
        QProcess& p = *Fenetre::enfant;
        p.write("ferme\n");
        p.waitForBytesWritten(1000);
        Fenetre::faite = ligne(p, "ferme") && attendre([] { return notificationsLues(); }, 10000);
    }
    return suivante(name, oflag, mode);
}

TEST(JackClientDepart, AClientLeavesAsOursOpens_NoWakeUpLeftAndTheNextClientIsFed)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    // The library's threads numbered from here on (the program's own creator is set at its first
    // open).
    jack_client_t* premier = JackClient::openOwn("kx7prealable");
    ASSERT_NE(premier, nullptr) << "the JACK fixture server is not reachable";
    jack_client_close(premier);
    jack_set_thread_creator(&creer);

    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KX7_CLIENT_PARTANT"), QStringLiteral("1"));
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    enfant.start(QStringLiteral("/proc/self/exe"), {});
    ASSERT_TRUE(enfant.waitForStarted(borne(10000)));
    ASSERT_TRUE(ligne(enfant, "pret")) << "the leaving client never opened";

    Fenetre::enfant = &enfant;
    Fenetre::fil = pthread_self();
    Fenetre::armee = true;
    jack_client_t* client = JackClient::openOwn("kx7essai");
    Fenetre::armee = false;
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(Fenetre::faite) << "the client did not leave while ours was being opened";
    EXPECT_TRUE(attendre([] { return !reveilPerimeMappe(); }, 2000))
        << "the process keeps the wake-up of the client that left";

    Joueur joueur;
    joueur.port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(joueur.port, nullptr);
    jack_set_process_callback(client, &jouer, &joueur);
    ASSERT_EQ(jack_activate(client), 0);
    enfant.write("ecoute\n");
    ASSERT_TRUE(ligne(enfant, "ouvert")) << "the reader never opened";
    EXPECT_EQ(jack_connect(client, jack_port_name(joueur.port), "kx7ecoute:in"), 0);
    enfant.write("mesure\n");
    QByteArray mesure;
    ligne(enfant, "cycles", 20000, &mesure);
    jack_deactivate(client);
    jack_client_close(client);
    enfant.waitForFinished(borne(10000));

    int cycles = 0;
    float crete = 0;
    std::sscanf(mesure.constData(), "%*s %d %*s %f", &cycles, &crete);
    EXPECT_GE(cycles, 20) << "the reader fed by the program was never woken";
    EXPECT_NEAR(crete, kNiveau, 1e-3);
}
