// The program's one JACK client. The JACK output devices (their audio ports) and the JACK MIDI
// devices (their MIDI ports) all live on it, and its single process callback serves them all: an
// idle program costs the server one realtime wake-up per period, however many devices are open.
//
// Users take the client (the first take opens and activates it, JackNoStartServer) and give it
// back; the last give-back closes it. Each user joins the process callback with a Participant of
// its own and leaves before it unregisters its ports.
//
// Threads: take, release, join and leave are called on the user-interface thread or on the thread
// that prepares the audio backend, under a lock of their own. The parts run on the JACK process
// thread: there, no lock, no allocation, no Qt object.
#pragma once

#include <string>

#include <jack/jack.h>

namespace player {

class JackClient {
public:
    // Runs on the JACK process thread, once per cycle, for one user.
    struct Participant {
        void (*process)(jack_nframes_t frames, void* user) = nullptr;
        void* user = nullptr;
    };

    // The client, opened under `name` by the first take (a later take gets it under the name it
    // already has); nullptr when no server answers. Each non-null take is given back once.
    static jack_client_t* take(const char* name);
    static void release();
    // Adds a part to the process callback; false when every place is taken.
    static bool join(const Participant* part);
    // Removes a part; on return the callback no longer runs it.
    static void leave(const Participant* part);
    // The client's name on the server while it is open, empty otherwise.
    static std::string name();
    // Cycles run so far (a user waits on it for what it handed to the callback to go out).
    static unsigned long cycles();
    // While the client is open, a number that moves whenever the server's ports may have changed
    // (a port or a client came or went, a port was renamed); 0 while it is closed. A list of
    // ports read when it had a non-zero value still holds while the value stays the same.
    static unsigned long portsGeneration();
};

}  // namespace player
