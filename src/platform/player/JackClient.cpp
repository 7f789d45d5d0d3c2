#include "platform/player/JackClient.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace player {

namespace {

constexpr size_t kPlaces = 32;

struct Etat {
    std::mutex mutex;  // take, release, join, leave; never the process callback
    jack_client_t* client = nullptr;
    int users = 0;
    std::string name;
    std::array<std::atomic<const JackClient::Participant*>, kPlaces> parts{};
    std::atomic<bool> inCycle{false};
    std::atomic<bool> serverGone{false};
    std::atomic<unsigned long> cycles{0};
    std::atomic<bool> open{false};
    std::atomic<unsigned long> portChanges{0};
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

// The server went away: no cycle runs any more, so nobody waits for one.
void shutdown(void*)
{
    etat().serverGone.store(true);
}

}  // namespace

jack_client_t* JackClient::take(const char* name)
{
    Etat& e = etat();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.client) {
        jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client)
            return nullptr;
        e.serverGone.store(false);
        jack_on_shutdown(client, &shutdown, nullptr);
        // Activated at once and left running until the last user goes: a client deactivated
        // and activated again can miss the connections made right after.
        if (jack_set_process_callback(client, &process, nullptr) != 0 ||
            jack_set_port_registration_callback(client, &portRegistered, nullptr) != 0 ||
            jack_set_client_registration_callback(client, &clientRegistered, nullptr) != 0 ||
            jack_set_port_rename_callback(client, &portRenamed, nullptr) != 0 || jack_activate(client) != 0) {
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
    if (!e.client || --e.users > 0)
        return;
    e.open.store(false);
    jack_deactivate(e.client);
    jack_client_close(e.client);
    e.client = nullptr;
    e.name.clear();
    for (auto& place : e.parts)
        place.store(nullptr);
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
