// Whether the JACK library lets a client open now, asked in a process of its own.
//
// Every client open of the JACK library first opens its metadata database (Berkeley DB,
// /dev/shm/jack_db-<uid>), under the library's lock on every other open and close of the process. A
// process killed while it held that database's lock leaves every open of every program of the user
// waiting there for good; the program's own process would then never open a client again, not even
// once the database is removed (its open stays waiting on the old one, holding the library's
// lock). So the program asks here first: this process opens a client on a server that does not
// exist, which goes through the database and ends at once when nothing holds it.
//
// Exit status 0: the open ended (the library lets clients open). 3: the database the open waits on
// was removed meanwhile: a new one is made at the next open, asked again. A process that waits is
// never ended by the program: one that waits for a lock and is killed is granted it once it is let
// go, and then holds it in turn for good. It ends when the open ends, or once its database is gone.
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include <jack/jack.h>

namespace {

constexpr int kBaseRetiree = 3;

std::mutex verrou;
std::condition_variable fin;
bool finie = false;

// The database files the process maps were removed: the open waits on a database nobody uses.
bool baseRetiree()
{
    std::ifstream maps("/proc/self/maps");
    std::string ligne;
    while (std::getline(maps, ligne))
        if (ligne.find("/jack_db-") != std::string::npos && ligne.ends_with(" (deleted)"))
            return true;
    return false;
}

// The open asked about, on a thread of its own; tells main once it ended.
void* ouvrir(void*)
{
    const std::string serveur = "kx7-sonde-sans-serveur-" + std::to_string(::getpid());
    jack_status_t statut{};
    jack_client_t* client = jack_client_open("kx7sonde", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &statut, serveur.c_str());
    if (client)
        jack_client_close(client);
    const std::lock_guard<std::mutex> garde(verrou);
    finie = true;
    fin.notify_one();
    return nullptr;
}

}  // namespace

int main()
{
    // Its complaints (no such server) are what is asked for.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    // The answer is given as soon as the open ends; the database is looked at between waits.
    // A plain thread of the system's: the open may never end, and nothing is to be joined. The
    // type-erased state of a std::thread is looked at by the checked build's type checker, which
    // was seen spinning there for minutes on a loaded machine, before the open even began.
    pthread_t fil;
    if (pthread_create(&fil, nullptr, &ouvrir, nullptr) != 0)
        return 0;
    pthread_detach(fil);
    std::unique_lock<std::mutex> attente(verrou);
    for (;;) {
        // Ended at once, as the other answer: the open's thread may still be leaving the library,
        // and nothing of the process's end (destructors, a checker's pass over its threads) may
        // meet it there or hold the answer back.
        if (fin.wait_for(attente, std::chrono::milliseconds(50), [] { return finie; }))
            ::_exit(0);
        if (baseRetiree())
            ::_exit(kBaseRetiree);
    }
}
