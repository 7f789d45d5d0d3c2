// The program's one JACK client. The JACK output devices (their audio ports) and the JACK MIDI
// devices (their MIDI ports) all live on it, and its single process callback serves them all: an
// idle program costs the server one realtime wake-up per period, however many devices are open.
//
// Users take the client (the first take opens and activates it, JackNoStartServer) and give it
// back; the last give-back closes it. Each user joins the process callback with a Participant of
// its own and leaves before it unregisters its ports.
//
// The server can go away under the program (stopped, crashed, restarted by the studio). JACK tells
// it on a thread of its own, where only a flag is raised (serverGone). A client is then prepared
// now and then under the same name, on a thread that may wait on a server half started or half
// gone (prepare); once one is, the user-interface thread hands it to reopen(), which drops the
// dead client, and each part registers its ports on the new client (reopened, before the client
// runs) and connects them (reconnect, once it runs). A server that did not answer the first take
// is waited for the same way, the prepared client handed to take().
//
// A client whose server went away is never closed by the program: the JACK library closes and
// frees every such client of the process at the process's next jack_client_open, whoever makes it
// (a reopen here, a probe, a library), so a close of ours could reach a client already freed.
//
// The library closes a client by cancelling its threads, and asks for asynchronous cancellation in
// them: a thread cancelled inside the C library never releases what it held. When the server goes,
// the client's notification thread writes the failure (strerror: gettext holds the C library's
// locale lock for reading) while the thread that opens, activates or closes the client (or frees
// the clients of a gone server at the next open) cancels it: the lock then stays held for ever,
// and the next setlocale or newlocale (a library whose loading builds a locale, as FFmpeg's TLS
// stack does) waits for ever, with the loader's lock held. So every thread the library starts
// while the program opens its clients (openOwn: the notification thread, the library's message
// thread) is started by the program (jack_set_thread_creator) and keeps deferred cancellation:
// cancelled at its next blocking call (it blocks only in reads, accepts and condition waits, or
// ends), where the C library releases what it holds. A client's process thread, which waits on a
// futex that is no cancellation point, is cancelled as the library asks: its start (which may write
// a failure) ends before jack_activate returns, and then it waits or runs the process callback,
// which locks nothing.
//
// Threads: take, release, join, leave and reopen are called on the user-interface thread or on the
// thread that prepares the audio backend, prepare on any, under a lock of their own (the parts' hooks run
// outside it, on the thread that called reopen). The parts' process runs on the JACK process thread: there,
// no lock, no allocation, no Qt object.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <jack/jack.h>

namespace player {

class JackClient {
public:
    // Runs on the JACK process thread, once per cycle, for one user.
    struct Participant {
        void (*process)(jack_nframes_t frames, void* user) = nullptr;
        void* user = nullptr;
        // Run by reopen() on a new client: registers the part's ports on it (the client does not
        // run yet), then connects them (it runs). Either may be left out.
        void (*reopened)(jack_client_t* client, void* user) = nullptr;
        void (*reconnect)(jack_client_t* client, void* user) = nullptr;
    };

    // The JACK server the program's clients open on: the one the environment names
    // (JACK_DEFAULT_SERVER, "default" without it), read once at the first call. Every client of
    // the program names it when it opens, so the environment may hide the server from a library
    // that must not reach it (see PortAudioBackend) without hiding it from the program.
    static const std::string& serverName();
    // The JACK library writes its failures to the terminal: "Cannot connect to server socket" and
    // three more lines at every start on a machine without a server, others when a server stops.
    // The program traces what they mean to it (the devices found, the server lost and back), so
    // the process may keep them off the terminal. Any thread, before the first client opens.
    static void silenceLibraryMessages();
    // Puts back the process's choice after a part of the program hid the library's messages for
    // a while (see PortAudioBackend).
    static void restoreLibraryMessages();
    // A client of the caller's own on that server (JackNoStartServer): nullptr when none answers,
    // or when the library lets no client open within kOuvertureLaPlusLongue (libraryOpens).
    // Opened again when the library kept a wake-up of a client that left meanwhile, when the
    // server refused it, or when another process took its notification socket (see openOwn).
    static jack_client_t* openOwn(const char* name);
    // How long the interface thread waits at most for a client's open. Listing the devices and
    // opening the client take well under a second, and a second or two on a loaded machine (the
    // opens made again, see openOwn, included); beyond that the library is taken to hang, as it does
    // for good when its metadata database (Berkeley DB, /dev/shm/jack_db-<uid>) was left locked by
    // a process killed while it held the lock: every client open of the process then waits,
    // PortAudio's listing included. The program then goes on as when no server answers, within
    // seconds, and takes the client when the library lets the open end.
    static constexpr std::chrono::seconds kOuvertureLaPlusLongue{5};
    // Whether the JACK library lets a client open now, asked of a process of the program's own
    // (KX7_Trelvin_SondeJack, beside the program: see its head), waited for `bound` at most. A client
    // open of the program's own process that waits for good (the metadata database left locked)
    // would hold the library's lock of the whole process for good: no client of the program would
    // ever open again, even once the database is removed. So every open of the program's (its own,
    // PortAudio's) is made only once the library answered here. A probe that outlives the bound is
    // left to end (it is asked again at the next call, never a second one beside it); false then. A
    // probe that ended well a moment ago answers for it. True when the probe cannot be run (the
    // program without it beside: the open is made as it is). Any thread.
    static bool libraryOpens(std::chrono::milliseconds bound);
    // True from a probe that outlived its bound until one ends well: no output of the program's
    // can open meanwhile.
    static bool libraryBlocked();
    // openOwn for the interface thread, which a JACK library whose open hangs must not hold (see
    // AudioEngine::startBackend): made on a thread of its own and waited for `bound` at most, less
    // when `abandon` (asked every few tens of milliseconds) answers true. nullptr then; the open,
    // left to end, closes what it made.
    static jack_client_t* openOwnWithin(const char* name,
                                        std::chrono::milliseconds bound,
                                        const std::function<bool()>& abandon);

    // Any thread: a client under the name the first take asked for, its callbacks set, not
    // running yet; nullptr when no server answers (or nothing was ever taken). It goes to take()
    // or reopen(), which make it run, or to discard().
    static jack_client_t* prepare();
    static void discard(jack_client_t* prepared);

    // The client, opened under `name` by the first take (a later take gets it under the name it
    // already has); nullptr when no server answers. A client prepared meanwhile is taken as the
    // one opened (it is the take's in any case). Each non-null take is given back once.
    static jack_client_t* take(const char* name, jack_client_t* prepared = nullptr);
    static void release();
    // Adds a part to the process callback; false when every place is taken.
    static bool join(const Participant* part);
    // Removes a part; on return the callback no longer runs it.
    static void leave(const Participant* part);
    // True from the moment the server of the taken client went away until a reopen() succeeds:
    // the parts' ports are gone and no cycle runs.
    static bool serverGone();
    // While the server is gone, on the user-interface thread: the prepared client replaces the
    // dead one; true when it runs, every part's hooks run. The prepared client is reopen's in any
    // case.
    static bool reopen(jack_client_t* prepared);
    // How many times reopen() opened the client again: a client of the user's own on the same
    // server (a probe that lists ports) is as dead as the old one was, and is opened again too.
    static unsigned long reopenings();
    // The client taken, as opened last (nullptr while its server is gone).
    static jack_client_t* current();
    // The client's name on the server while it is open, empty otherwise.
    static std::string name();
    // The server's sample rate as the client open on it reads it; 0 while no client is open.
    static int sampleRate();
    // Cycles run so far (a user waits on it for what it handed to the callback to go out).
    static unsigned long cycles();
    // While the client is open, a number that moves whenever the server's ports may have changed
    // (a port or a client came or went, a port was renamed); 0 while it is closed. A list of
    // ports read when it had a non-zero value still holds while the value stays the same.
    static unsigned long portsGeneration();
};

}  // namespace player
