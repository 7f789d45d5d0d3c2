#include "platform/player/JackClient.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jack/thread.h>

namespace player {

namespace {

constexpr size_t kPlaces = 32;
// Opens of one client at most, whatever made an open fail or be made again (see openOwn).
constexpr int kOuvertures = 5;

struct Etat {
    // One open of the program's client at a time, taken before `mutex`: the server names a second
    // client of the same name "<name>-01", and the program's ports would go to whichever of the two
    // was taken last (a prepare under way while MIDI takes the client on the interface thread).
    std::mutex openMutex;
    std::mutex mutex;  // take, release, join, leave; never the process callback
    jack_client_t* client = nullptr;
    // The client prepare() made and did not hand over yet: a take that finds no client takes it
    // (it is the one under the program's name) instead of opening a second one.
    jack_client_t* waiting = nullptr;
    // A prepared client a take made the program's own before it was handed: when it comes back
    // (take, reopen, discard) it is no longer its bearer's to use or close.
    jack_client_t* adopted = nullptr;
    int users = 0;
    std::string name;
    std::string asked;  // the name the first take asked for, asked again by reopen
    std::array<std::atomic<const JackClient::Participant*>, kPlaces> parts{};
    std::atomic<bool> inCycle{false};
    std::atomic<bool> serverGone{false};
    // The client whose server's end counts: the one taken or opened again, from its activation
    // on (a client prepared and not taken, or one left for dead, goes unheard).
    std::atomic<jack_client_t*> watched{nullptr};
    std::atomic<unsigned long> cycles{0};
    std::atomic<bool> open{false};
    std::atomic<unsigned long> portChanges{0};
    std::atomic<unsigned long> reopenings{0};
};

Etat& etat()
{
    static Etat* e = new Etat;
    return *e;
}

// The JACK process thread: every part in turn.
int process(jack_nframes_t frames, void*)
{
    Etat& e = etat();
    e.inCycle.store(true);
    for (auto& place : e.parts)
        if (const JackClient::Participant* part = place.load())
            part->process(frames, part->user);
    e.cycles.fetch_add(1);
    e.inCycle.store(false);
    return 0;
}

// The server's notification thread: a port or client came or went, or a port was renamed.
void portsChanged()
{
    etat().portChanges.fetch_add(1);
}
void portRegistered(jack_port_id_t, int, void*)
{
    portsChanged();
}
void clientRegistered(const char*, int, void*)
{
    portsChanged();
}
void portRenamed(jack_port_id_t, const char*, const char*, void*)
{
    portsChanged();
}

// Runs on a thread of the JACK library: the server went away. No cycle runs any more, so nobody
// waits for one; the user-interface thread learns it from the flag.
void shutdown(void* client)
{
    Etat& e = etat();
    if (client == e.watched.load())
        e.serverGone.store(true);
}

// A client opened with its callbacks set, not yet running; nullptr when no server answers.
// Under the state's mutex: the prepared client its bearer hands back, as the bearer may still use or
// close it; nullptr when a take made it the program's own meanwhile (it is the client taken, or it
// went with it).
jack_client_t* reclaim(Etat& e, jack_client_t* prepared)
{
    if (!prepared)
        return nullptr;
    if (prepared == e.waiting) {
        e.waiting = nullptr;
        return prepared;
    }
    if (prepared == e.adopted) {
        e.adopted = nullptr;
        return nullptr;
    }
    return prepared == e.client ? nullptr : prepared;
}

jack_client_t* openClient(const char* name)
{
    jack_client_t* client = JackClient::openOwn(name);
    if (!client)
        return nullptr;
    jack_on_shutdown(client, &shutdown, client);
    if (jack_set_process_callback(client, &process, nullptr) != 0 ||
        jack_set_port_registration_callback(client, &portRegistered, nullptr) != 0 ||
        jack_set_client_registration_callback(client, &clientRegistered, nullptr) != 0 ||
        jack_set_port_rename_callback(client, &portRenamed, nullptr) != 0) {
        jack_client_close(client);
        return nullptr;
    }
    return client;
}

// The threads the JACK library starts (jack_set_thread_creator) while openOwn opens a client: the
// client's notification thread (and the library's message thread, at the process's first open).
// They are cancelled only at a blocking call (see the head of JackClient.h). The others (a
// client's process thread, started by jack_activate; the threads of a client the program did not
// open) are cancelled as the library asks.
struct FilJack {
    void* (*routine)(void*);
    void* arg;
    bool differe;
};
thread_local bool ouverture = false;
thread_local bool annulationDifferee = false;

void* demarrerFil(void* p)
{
    const FilJack fil = *static_cast<FilJack*>(p);
    delete static_cast<FilJack*>(p);
    annulationDifferee = fil.differe;
    return fil.routine(fil.arg);
}

int creerFil(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg)
{
    auto* fil = new FilJack{routine, arg, ouverture};
    const int res = pthread_create(thread, attr, &demarrerFil, fil);
    if (res != 0)
        delete fil;
    return res;
}

// The library keeps, for the whole process, the wake-up of each client of the server under the
// client's number: mapped when a client of the process learns of that client, let go when it learns
// that the client left. A client that leaves while one of ours is being opened is told to the
// opening client before the library can act on it, and the library then keeps the leaver's wake-up.
// The next client given that number is never woken by ours: its cycle waits for ever, and the
// server's graph with it (a patchbay or a start-up script's server probe that ends as the program
// opens). The wake-ups are shared-memory files the server removes when their client leaves: one
// still mapped after that is such a leftover, unless the news of a departure is on its way.
//
// The inodes of the removed wake-ups the process still maps.
std::set<unsigned long> reveilsRetires()
{
    std::set<unsigned long> inodes;
    std::ifstream maps("/proc/self/maps");
    std::string ligne;
    while (std::getline(maps, ligne)) {
        if (ligne.find("/jack_sem.") == std::string::npos || !ligne.ends_with(" (deleted)"))
            continue;
        // address perms offset device inode path
        std::istringstream champs(ligne);
        std::string ignore;
        unsigned long inode = 0;
        if (champs >> ignore >> ignore >> ignore >> ignore >> inode)
            inodes.insert(inode);
    }
    return inodes;
}

// True when a removed wake-up stays mapped past the time the news of its client's departure takes
// to come (other clients coming and going meanwhile map and let go of their own).
bool reveilPerime()
{
    std::set<unsigned long> restants = reveilsRetires();
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!restants.empty()) {
        if (std::chrono::steady_clock::now() > limite)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::set<unsigned long> encore = reveilsRetires();
        std::erase_if(restants, [&encore](unsigned long inode) { return !encore.contains(inode); });
    }
    return false;
}

// The socket a client's notification thread listens on for the server's call is named after the
// client alone (its server's name is not in it). Two processes that open a client of one name on
// two servers at once (two studios' programs on one machine) can take each other's: the server of
// one reaches the other's thread. The open then fails, or it succeeds with the server's news going
// to the other process, and the client never hears of a port, a client or its server's end. The
// library closes the socket once its server called; one still listening after the open is the sign.
//
// The library's sockets are also inherited by every program the process starts (a converter): if
// the process died first, the server would keep its clients, never finished, and the whole graph
// would wait on them for as long as that program runs. They are closed at the start of another
// program.
//
// Marks the process's sockets to its server and client's notification sockets to be closed at the
// start of another program; true when one of those still listens (its server called elsewhere).
bool examinerSockets(jack_client_t* client)
{
    const char* nom = jack_get_client_name(client);
    if (!nom)
        return false;
    const std::string uid = std::to_string(::getuid());
    const std::string notification = "/jack_" + std::string(nom) + "_" + uid + "_0";
    const std::string serveur = "/jack_" + JackClient::serverName() + "_" + uid + "_0";
    const auto nomDe = [](const sockaddr_un& adresse) {
        return std::string(adresse.sun_path, ::strnlen(adresse.sun_path, sizeof adresse.sun_path));
    };
    bool detournees = false;
    std::error_code erreur;
    for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd", erreur)) {
        const std::string numero = entree.path().filename().string();
        char* reste = nullptr;
        const long fd = std::strtol(numero.c_str(), &reste, 10);
        if (!reste || *reste != '\0' || fd < 0)
            continue;
        const int descripteur = static_cast<int>(fd);
        sockaddr_un local{};
        socklen_t longueur = sizeof local;
        if (::getsockname(descripteur, reinterpret_cast<sockaddr*>(&local), &longueur) != 0 ||
            local.sun_family != AF_UNIX)
            continue;
        sockaddr_un pair{};
        longueur = sizeof pair;
        const bool versServeur = ::getpeername(descripteur, reinterpret_cast<sockaddr*>(&pair), &longueur) == 0 &&
                                 nomDe(pair).ends_with(serveur);
        const bool deNotification = nomDe(local).ends_with(notification);
        if (!versServeur && !deNotification)
            continue;
        const int drapeaux = ::fcntl(descripteur, F_GETFD);
        if (drapeaux >= 0 && !(drapeaux & FD_CLOEXEC))
            ::fcntl(descripteur, F_SETFD, drapeaux | FD_CLOEXEC);
        int ecoute = 0;
        socklen_t taille = sizeof ecoute;
        if (deNotification && ::getsockopt(descripteur, SOL_SOCKET, SO_ACCEPTCONN, &ecoute, &taille) == 0 && ecoute)
            detournees = true;
    }
    return detournees;
}

// The probe of the library (JackClient::libraryOpens): the one process asked, while it runs.
struct Sonde {
    std::timed_mutex mutex;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point libreA{};  // the last probe that ended well
    bool libreUneFois = false;
    std::atomic<bool> bloquee{false};
};
Sonde& sonde()
{
    static Sonde* s = new Sonde;
    return *s;
}

// A probe that ended well this long ago still answers for the library (the backend's listing and
// its client open follow one another at once).
constexpr auto kReponseValable = std::chrono::milliseconds(500);
// Exit status of a probe whose database was removed while it waited (see sondejack/main.cpp).
constexpr int kSondeBaseRetiree = 3;

// The probe program beside the running one; empty when there is none.
const std::string& cheminSonde()
{
    static const std::string chemin = [] {
        std::error_code erreur;
        const std::filesystem::path programme = std::filesystem::read_symlink("/proc/self/exe", erreur);
        if (erreur)
            return std::string();
        const std::filesystem::path sonde = programme.parent_path() / "KX7_Trelvin_SondeJack";
        return ::access(sonde.c_str(), X_OK) == 0 ? sonde.string() : std::string();
    }();
    return chemin;
}

// Starts the probe; -1 when it cannot start. It may outlive the program (it is never ended while
// it waits): its standard streams go to /dev/null and it holds none of the program's files (a
// terminal, a pipe or a socket it kept would keep a reader waiting or a port taken), and it runs in
// a session of its own, out of reach of the signals a terminal sends the program's group.
pid_t lancerSonde(const std::string& chemin)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    posix_spawnattr_t attributs;
    if (posix_spawnattr_init(&attributs) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSID);
    char* arguments[] = {const_cast<char*>(chemin.c_str()), nullptr};
    pid_t pid = -1;
    const int res = posix_spawn(&pid, chemin.c_str(), &actions, &attributs, arguments, environ);
    posix_spawnattr_destroy(&attributs);
    posix_spawn_file_actions_destroy(&actions);
    return res == 0 ? pid : -1;
}

// The library's messages when the process keeps them off the terminal.
std::atomic<bool> messagesTus{false};
void taire(const char*) {}

}  // namespace

void JackClient::silenceLibraryMessages()
{
    messagesTus.store(true);
    restoreLibraryMessages();
}

void JackClient::restoreLibraryMessages()
{
    // A null function puts back the library's own, which writes to the terminal.
    jack_set_error_function(messagesTus.load() ? &taire : nullptr);
    jack_set_info_function(messagesTus.load() ? &taire : nullptr);
}

const std::string& JackClient::serverName()
{
    static const std::string server = [] {
        const char* named = std::getenv("JACK_DEFAULT_SERVER");
        return std::string(named && *named ? named : "default");
    }();
    return server;
}

bool JackClient::libraryOpens(std::chrono::milliseconds bound)
{
    const std::string& chemin = cheminSonde();
    if (chemin.empty())
        return true;
    Sonde& s = sonde();
    const auto limite = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::timed_mutex> verrou(s.mutex, std::defer_lock);
    // Another caller waits on the probe meanwhile: its answer is this one's too.
    if (!verrou.try_lock_until(limite))
        return !s.bloquee.load();
    for (;;) {
        const auto maintenant = std::chrono::steady_clock::now();
        if (s.pid < 0) {
            if (s.libreUneFois && maintenant - s.libreA < kReponseValable)
                return true;
            s.pid = lancerSonde(chemin);
            // Nothing to ask: the open is made as it is.
            if (s.pid < 0)
                return true;
        }
        int statut = 0;
        const pid_t fin = ::waitpid(s.pid, &statut, WNOHANG);
        if (fin < 0) {
            // Reaped by someone else: nothing known; the open is made as it is.
            s.pid = -1;
            return true;
        }
        if (fin == s.pid) {
            s.pid = -1;
            if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0) {
                s.libreUneFois = true;
                s.libreA = std::chrono::steady_clock::now();
                s.bloquee.store(false);
                return true;
            }
            // Its database removed while it waited (a new one is made at the next open), or ended
            // by someone: asked again.
            if (!(WIFEXITED(statut) && WEXITSTATUS(statut) == kSondeBaseRetiree))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (maintenant >= limite) {
            s.bloquee.store(true);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool JackClient::libraryBlocked()
{
    return sonde().bloquee.load();
}

jack_client_t* JackClient::openOwn(const char* name)
{
    // An open that would wait for good is never made here (see libraryOpens).
    if (!libraryOpens(kOuvertureLaPlusLongue))
        return nullptr;
    static std::once_flag createur;
    std::call_once(createur, [] { jack_set_thread_creator(&creerFil); });
    // The library's state of the process, leftover wake-ups included, goes when the process's
    // last client closes: a client opened with one is closed and opened again (with no other
    // client of the process open, the next one starts clean). A bound: a client the library keeps
    // for a server gone away keeps that state too.
    //
    // A server that answers and refuses (status without JackServerFailed), or a client whose
    // notification socket another process took, is tried again after a pause drawn at random, so
    // that two programs that met do not meet again.
    static thread_local std::minstd_rand hasard(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));
    const auto pause = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 60)(hasard)));
    };
    for (int essai = 1;; ++essai) {
        ouverture = true;
        jack_status_t statut{};
        jack_client_t* client = jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                 &statut, serverName().c_str());
        ouverture = false;
        if (!client) {
            if ((statut & JackServerFailed) || !(statut & JackServerError) || essai >= kOuvertures)
                return nullptr;
            pause();
            continue;
        }
        const bool detournees = examinerSockets(client);
        if (essai >= kOuvertures)
            return client;
        if (detournees) {
            jack_client_close(client);
            pause();
            continue;
        }
        if (!reveilPerime())
            return client;
        jack_client_close(client);
    }
}

jack_client_t* JackClient::openOwnWithin(const char* name,
                                         std::chrono::milliseconds bound,
                                         const std::function<bool()>& abandon)
{
    struct Ouverture {
        std::mutex mutex;
        std::condition_variable finie;
        bool faite = false;
        bool abandonnee = false;
        jack_client_t* client = nullptr;
    };
    const auto ouverture = std::make_shared<Ouverture>();
    std::thread([ouverture, nom = std::string(name)] {
        jack_client_t* client = openOwn(nom.c_str());
        std::unique_lock<std::mutex> lock(ouverture->mutex);
        if (ouverture->abandonnee) {
            lock.unlock();
            if (client)
                jack_client_close(client);
            return;
        }
        ouverture->client = client;
        ouverture->faite = true;
        ouverture->finie.notify_all();
    }).detach();
    const auto limite = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(ouverture->mutex);
    const auto faite = [&] { return ouverture->faite; };
    while (!ouverture->finie.wait_for(lock, std::chrono::milliseconds(20), faite)) {
        if (std::chrono::steady_clock::now() >= limite || (abandon && abandon())) {
            ouverture->abandonnee = true;
            return nullptr;
        }
    }
    return ouverture->client;
}

jack_client_t* JackClient::prepare()
{
    Etat& e = etat();
    std::lock_guard<std::mutex> ouvre(e.openMutex);
    std::string name;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        // Taken meanwhile under the program's name (by MIDI): a second client would only be renamed.
        if (e.client && !e.serverGone.load())
            return nullptr;
        name = e.asked;
    }
    // Opened outside the state's lock: a server half started may keep it waiting.
    jack_client_t* client = name.empty() ? nullptr : openClient(name.c_str());
    std::lock_guard<std::mutex> lock(e.mutex);
    if (client) {
        // Handed over through the event loop; a take made before then takes it (see Etat).
        e.waiting = client;
        if (e.adopted == client)
            e.adopted = nullptr;
    }
    return client;
}

void JackClient::discard(jack_client_t* prepared)
{
    Etat& e = etat();
    std::unique_lock<std::mutex> lock(e.mutex);
    prepared = reclaim(e, prepared);
    lock.unlock();
    if (prepared)
        jack_client_close(prepared);
}

jack_client_t* JackClient::take(const char* name, jack_client_t* prepared)
{
    Etat& e = etat();
    std::unique_lock<std::mutex> lock(e.mutex);
    prepared = reclaim(e, prepared);
    if (!e.client && !prepared && e.users == 0 && !e.waiting) {
        // Opened here, one open at a time: a prepare under way ends first, and its client is taken.
        lock.unlock();
        std::unique_lock<std::mutex> ouvre(e.openMutex, std::defer_lock);
        ouvre.lock();
        lock.lock();
        if (!e.client && e.users == 0 && !e.waiting) {
            e.asked = name;
            prepared = openClient(name);
            if (!prepared)
                return nullptr;
        }
    }
    if (e.client) {
        if (prepared)
            jack_client_close(prepared);
    } else {
        // A server gone under its users comes back through reopen only.
        if (e.users > 0) {
            if (prepared)
                jack_client_close(prepared);
            return nullptr;
        }
        // Asked again when a server answers later (prepare).
        e.asked = name;
        jack_client_t* client = prepared;
        if (!client && e.waiting) {
            client = e.waiting;
            e.waiting = nullptr;
            e.adopted = client;
        }
        if (!client)
            return nullptr;
        e.serverGone.store(false);
        e.watched.store(client);
        // Activated at once and left running until the last user goes: a client deactivated
        // and activated again can miss the connections made right after.
        if (jack_activate(client) != 0) {
            // Nothing taken: a server gone meanwhile is no loss of the program's.
            e.watched.store(nullptr);
            e.serverGone.store(false);
            jack_client_close(client);
            return nullptr;
        }
        e.client = client;
        e.name = jack_get_client_name(client);
        // A new value: what was listed before the client opened is read again.
        portsChanged();
        e.open.store(true);
    }
    ++e.users;
    return e.client;
}

void JackClient::release()
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (e.users == 0 || --e.users > 0)
        return;
    e.open.store(false);
    e.watched.store(nullptr);
    // A client whose server went away is never touched again (see the head of JackClient.h).
    if (e.client && !e.serverGone.load()) {
        jack_deactivate(e.client);
        jack_client_close(e.client);
    }
    e.client = nullptr;
    e.name.clear();
    e.serverGone.store(false);
    for (auto& place : e.parts)
        place.store(nullptr);
}

unsigned long JackClient::reopenings()
{
    return etat().reopenings.load();
}

jack_client_t* JackClient::current()
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.serverGone.load() ? nullptr : e.client;
}

bool JackClient::serverGone()
{
    return etat().serverGone.load();
}

bool JackClient::reopen(jack_client_t* prepared)
{
    Etat& e = etat();
    jack_client_t* client = prepared;
    std::vector<const Participant*> parts;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        client = reclaim(e, client);
        if (!client)
            return false;
        if (!e.serverGone.load() || e.users == 0) {
            jack_client_close(client);
            return false;
        }
        if (e.client) {
            // Freed by the library at the open that prepared the new one, if no other open of
            // the process did it already (see the head of JackClient.h).
            e.open.store(false);
            e.client = nullptr;
            e.name.clear();
        }
        for (auto& place : e.parts)
            if (const Participant* part = place.load())
                parts.push_back(part);
        // From its activation on, the end of the new client's server is a loss again (an end
        // before the state below is written included).
        e.watched.store(client);
        e.serverGone.store(false);
    }
    // The parts' ports, on a client that does not run yet: no cycle sees a part half made.
    for (const Participant* part : parts)
        if (part->reopened)
            part->reopened(client, part->user);
    if (jack_activate(client) != 0) {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.watched.store(nullptr);
        e.serverGone.store(true);
        jack_client_close(client);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.client = client;
        e.name = jack_get_client_name(client);
        e.reopenings.fetch_add(1);
        portsChanged();
        e.open.store(true);
    }
    for (const Participant* part : parts)
        if (part->reconnect)
            part->reconnect(client, part->user);
    return true;
}

bool JackClient::join(const Participant* part)
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    for (auto& place : e.parts) {
        const Participant* expected = nullptr;
        if (place.compare_exchange_strong(expected, part))
            return true;
    }
    return false;
}

void JackClient::leave(const Participant* part)
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    for (auto& place : e.parts) {
        const Participant* expected = part;
        if (place.compare_exchange_strong(expected, nullptr))
            break;
    }
    // The cycle under way may still run the part: it is let finish (a stopped server runs none,
    // hence the bound).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (e.inCycle.load() && !e.serverGone.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

std::string JackClient::name()
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.name;
}

int JackClient::sampleRate()
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.client || e.serverGone.load())
        return 0;
    return static_cast<int>(jack_get_sample_rate(e.client));
}

unsigned long JackClient::cycles()
{
    return etat().cycles.load();
}

unsigned long JackClient::portsGeneration()
{
    // The open counted once already: never 0 while open.
    Etat& e = etat();
    return e.open.load() ? e.portChanges.load() : 0;
}

}  // namespace player

// The JACK library asks each of its threads for asynchronous cancellation as it starts. A thread
// it started while openOwn opened a client gets deferred cancellation instead (see the head of
// JackClient.h); every other caller gets what it asks.
extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int type, int* oldtype)
{
    using Fonction = int (*)(int, int*);
    static const auto suivante = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (!suivante)
        return ENOSYS;
    if (player::annulationDifferee && type == PTHREAD_CANCEL_ASYNCHRONOUS)
        type = PTHREAD_CANCEL_DEFERRED;
    return suivante(type, oldtype);
}
