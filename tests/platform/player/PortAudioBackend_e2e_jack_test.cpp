// The real program on the JACK fixture server, started after a studio client with four inputs (a
// recorder, a meter, an encoder): the program connects its outputs to the sound card's playback
// ports and never to that client, which stays as the studio patched it: unconnected.
//
// The server killed in the first moments of a start, at each step of the program's way onto it:
// the program lives on every time, and once it had its client open, it traces the loss as it does
// later in a run; the JACK library's own complaints never reach the terminal.
//
// A process killed there (the server, a program that SIGTERM did not end) can leave the JACK
// library's metadata database locked for every later client open of the user (see
// MondeJackPrive.h): these tests run in a JACK world of their own, on a server of their own made
// by the fixture's script, so that the fixture server of the tests after them never sees it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/player/MondeJackPrive.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

namespace {

// The world of the test's own, made before main while the process has one thread; without one
// (no right to a mount namespace), the fixture server as the other tests.
const bool g_mondePrive = jack_test::mondePrive();

// Its server, under the fixture's name, its state in a folder of its own (the fixture's script
// would otherwise stop the fixture server of the other tests, whose process it can see).
class ServeurDuMonde : public testing::Environment {
public:
    void SetUp() override
    {
        if (!g_mondePrive)
            return;
        etat_ = std::make_unique<QTemporaryDir>();
        if (!etat_->isValid())
            return;
        qputenv("KX7_JACK_FIXTURE_STATE", etat_->path().toLocal8Bit());
        jack_test::ServeurFixture().demarrer();
    }
    void TearDown() override
    {
        if (etat_)
            QProcess::execute(
                qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT"),
                {QStringLiteral("stop"), qEnvironmentVariable("JACK_DEFAULT_SERVER"), etat_->path()});
    }

private:
    std::unique_ptr<QTemporaryDir> etat_;
};
testing::Environment* const g_serveurDuMonde = testing::AddGlobalTestEnvironment(new ServeurDuMonde);

// A JACK client with four audio inputs that records every connection made to or from its ports.
class ClientStudio {
public:
    ClientStudio()
    {
        client_ = jack_client_open("kx7studio", JackNoStartServer, nullptr);
        if (!client_)
            return;
        for (int i = 1; i <= 4; ++i)
            ports_.push_back(jack_port_register(client_, ("in_" + std::to_string(i)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        jack_set_port_connect_callback(client_, &ClientStudio::connexion, this);
        jack_set_client_registration_callback(client_, &ClientStudio::clientVenu, this);
        ouvert_ = jack_activate(client_) == 0;
    }
    ~ClientStudio()
    {
        if (client_)
            jack_client_close(client_);
    }
    bool ouvert() const { return ouvert_; }
    jack_client_t* client() const { return client_; }
    // The program's clients gone from the server, as this client's notifications told it. The
    // library handles a client's departure under a lock of its own, and a close made meanwhile
    // (which stops the thread that holds it) never returns: the test closes once it is told.
    int programmesPartis() const { return partis_.load(); }

    // Every connection that touched one of this client's ports, as "a -> b".
    std::vector<std::string> connexions()
    {
        std::lock_guard<std::mutex> verrou(mutex_);
        return connexions_;
    }

private:
    static void connexion(jack_port_id_t a, jack_port_id_t b, int connecte, void* moi)
    {
        auto* self = static_cast<ClientStudio*>(moi);
        const jack_port_t* pa = jack_port_by_id(self->client_, a);
        const jack_port_t* pb = jack_port_by_id(self->client_, b);
        if (!connecte || !pa || !pb)
            return;
        const std::string na = jack_port_name(pa);
        const std::string nb = jack_port_name(pb);
        if (na.rfind("kx7studio:", 0) != 0 && nb.rfind("kx7studio:", 0) != 0)
            return;
        std::lock_guard<std::mutex> verrou(self->mutex_);
        self->connexions_.push_back(na + " -> " + nb);
    }

    static void clientVenu(const char* nom, int venu, void* moi)
    {
        if (!venu && std::string(nom).rfind("KX7_Trelvin", 0) == 0)
            static_cast<ClientStudio*>(moi)->partis_.fetch_add(1);
    }

    jack_client_t* client_ = nullptr;
    std::atomic<int> partis_{0};
    std::vector<jack_port_t*> ports_;
    bool ouvert_ = false;
    std::mutex mutex_;
    std::vector<std::string> connexions_;
};

// The ports connected to a port, by name.
std::vector<std::string> connectesA(jack_client_t* client, const char* port)
{
    std::vector<std::string> noms;
    const jack_port_t* p = jack_port_by_name(client, port);
    if (!p)
        return noms;
    if (const char** liste = jack_port_get_all_connections(client, p)) {
        for (int i = 0; liste[i]; ++i)
            noms.emplace_back(liste[i]);
        jack_free(liste);
    }
    return noms;
}

// A client of the test's that sees the program arrive on the server: the registration of its first
// client (whatever opens it, the program's own or a library's), and of its first audio output.
class Guetteur {
public:
    Guetteur()
    {
        client_ = jack_client_open("kx7guetteur", JackNoStartServer, nullptr);
        if (!client_)
            return;
        jack_set_client_registration_callback(client_, &Guetteur::clientVenu, this);
        jack_set_port_registration_callback(client_, &Guetteur::portVenu, this);
        ouvert_ = jack_activate(client_) == 0;
    }
    ~Guetteur()
    {
        if (client_)
            jack_client_close(client_);
    }
    bool ouvert() const { return ouvert_; }
    std::atomic<bool> client{false};
    std::atomic<bool> sortie{false};

private:
    static void clientVenu(const char* nom, int venu, void* moi)
    {
        if (venu && std::string(nom) != "kx7guetteur")
            static_cast<Guetteur*>(moi)->client = true;
    }
    static void portVenu(jack_port_id_t id, int venu, void* moi)
    {
        auto* self = static_cast<Guetteur*>(moi);
        const jack_port_t* port = venu ? jack_port_by_id(self->client_, id) : nullptr;
        if (port && std::string(jack_port_name(port)).rfind("KX7_Trelvin:", 0) == 0 &&
            (jack_port_flags(port) & JackPortIsOutput))
            self->sortie = true;
    }
    jack_client_t* client_ = nullptr;
    bool ouvert_ = false;
};

}  // namespace

TEST(PortAudioBackendProgramme, ServerKilledEarlyInAStart_TheProgramLivesOnAndTracesTheLoss)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());
    struct Cas {
        const char* moment;
        bool aLaSortie;  // false: at the registration of the program's first client
        int apresMs;
    };
    const Cas cas[] = {
        {"at its first client", false, 0},
        {"20 ms after its first client", false, 20},
        {"100 ms after its first client", false, 100},
        {"250 ms after its first client", false, 250},
        {"once its outputs exist", true, 0},
    };
    constexpr int kFois = 2;
    jack_test::ServeurFixture serveur;
    for (const Cas& c : cas) {
        for (int fois = 1; fois <= kFois; ++fois) {
            SCOPED_TRACE(std::string(c.moment) + ", start " + std::to_string(fois));
            ASSERT_TRUE(serveur.demarrer()) << "the JACK fixture server did not start";
            QTemporaryDir maison;
            ASSERT_TRUE(maison.isValid());
            Guetteur guetteur;
            ASSERT_TRUE(guetteur.ouvert());
            QProcessEnvironment env =
                ProgrammeReel::environnement(maison.path(), QStringLiteral("offscreen"));
            env.remove(QStringLiteral("KX7_AUDIO"));
            QProcess p;
            p.setProcessEnvironment(env);
            // Its output goes to a file: a pipe the test leaves unread while it watches the server
            // would hold up the program once full.
            const QString fichierSortie = maison.filePath(QStringLiteral("sortie.txt"));
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.setStandardOutputFile(fichierSortie);
            p.start(programme, {});
            ASSERT_TRUE(p.waitForStarted(borne(10000)));
            const std::atomic<bool>& signe = c.aLaSortie ? guetteur.sortie : guetteur.client;
            // Watched without the event loop's delays: the moment is a few milliseconds wide.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(30000));
            while (!signe.load() && std::chrono::steady_clock::now() < limite)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const bool vu = signe.load();
            bool tue = false;
            if (vu) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.apresMs));
                tue = serveur.tuer();
            }
            // A program that the loss ends does so within moments (an abort, a broken pipe).
            const bool fini = p.waitForFinished(borne(3000));
            const QString journal = ProgrammeReel::journalDuJour(ProgrammeReel::documents(maison.path()));
            const auto trace = [&] {
                QFile f(journal);
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("The audio server went away");
            };
            const bool tracee = !fini && c.aLaSortie && attendre(trace, 10000);
            if (!fini)
                signaler(p.processId(), SIGTERM);
            const bool termine = fini || p.waitForFinished(borne(15000));
            if (!termine)
                p.kill();
            // The JACK library's complaints (no server at each try to open the client again) stay
            // off the terminal: the program traces the loss itself.
            QFile f(fichierSortie);
            const QString sortie = f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
            for (const char* plainte : {"Cannot connect to server", "jack server is not running", "JackShm"})
                EXPECT_FALSE(sortie.contains(QLatin1String(plainte))) << sortie.toStdString();
            ASSERT_TRUE(vu) << "the program never reached the server; its output:\n"
                            << sortie.toStdString() << "its log:\n" << [&] {
                                   QFile f(journal);
                                   return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
                               }();
            ASSERT_TRUE(tue) << "the server outlived its kill";
            EXPECT_FALSE(fini) << "the program ended with the server: exit status " << p.exitCode()
                               << (p.exitStatus() == QProcess::CrashExit ? " (signal)" : "") << "; its output:\n"
                               << sortie.toStdString();
            if (c.aLaSortie && !fini) {
                EXPECT_TRUE(tracee) << "the loss was not traced";
            }
            EXPECT_TRUE(termine) << "SIGTERM did not end the program";
        }
    }
}

TEST(PortAudioBackendProgramme, AStudioClientStartedBeforeTheProgramGetsNoConnection)
{
    ClientStudio studio;
    ASSERT_TRUE(studio.ouvert()) << "the JACK fixture server is not reachable";
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    const QString programme = ProgrammeReel::chemin();
    ASSERT_FALSE(programme.isEmpty());

    QProcessEnvironment env = ProgrammeReel::environnement(maison.path(), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("KX7_AUDIO"));  // the program's own output: PortAudio on the server
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    // The program opens its devices one after the other in one step of its start-up, without
    // handling events in between: once the sound card is fed, every device it opens is open.
    const char* const carteSon[] = {"system:playback_1", "system:playback_2", "system:playback_3",
                                    "system:playback_4"};
    // The outputs are connected one after the other: wait for the last of the four.
    const bool carte = attendre(
        [&] {
            for (const char* port : carteSon)
                if (connectesA(studio.client(), port).empty())
                    return false;
            return true;
        },
        30000);
    std::vector<std::string> versLaCarte;
    for (const char* port : carteSon)
        for (const std::string& source : connectesA(studio.client(), port))
            versLaCarte.push_back(source + " -> " + port);
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_TRUE(attendre([&] { return studio.programmesPartis() > 0; }, 10000))
        << "the server never told the program's client gone";
    ASSERT_TRUE(carte) << "the program never fed the sound card";

    // Its outputs went to the sound card's four playback ports, and nowhere else.
    EXPECT_EQ(versLaCarte.size(), 4u);
    const std::vector<std::string> studioConnecte = studio.connexions();
    EXPECT_TRUE(studioConnecte.empty()) << studioConnecte.front();
}
