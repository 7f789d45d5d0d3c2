// A device for the tests on the JACK fixture: a JACK MIDI client of a given name that plays the
// messages the test gives it and records the messages it receives.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QByteArray>
#include <QStringList>

// A JACK MIDI client with one output (what it plays) and one input (what it receives).
class ClientMidi {
public:
    explicit ClientMidi(const char* nom)
    {
        client_ = jack_client_open(nom, JackNoStartServer, nullptr);
        if (client_ == nullptr)
            return;
        sortie_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        entree_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &ClientMidi::traiter, this);
        jack_set_xrun_callback(client_, &ClientMidi::xrun, this);
        jack_set_port_connect_callback(client_, &ClientMidi::connexion, this);
        jack_activate(client_);
    }
    ~ClientMidi() { fermer(); }

    bool ouvert() const { return client_ != nullptr; }
    // Its server went away with it, as a device's bridge goes with a server that stops: the JACK
    // library frees such a client at the process's next client open, so it is never closed here.
    // The object is kept until then (the library's threads may still hold it).
    void abandonner() { client_ = nullptr; }
    void fermer()
    {
        if (client_ == nullptr)
            return;
        jack_deactivate(client_);
        jack_client_close(client_);
        client_ = nullptr;
    }

    void jouer(const QByteArray& message)
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        aJouer_.push_back(message);
    }
    // The messages received so far, one hex text each.
    QStringList recus()
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        relever();
        return recus_;
    }
    // The server's xruns seen so far. A cycle that ran late can lose the MIDI messages written in
    // it, which JACK does not carry again: on a server without realtime scheduling, as the tests'
    // is, a test that misses a message checks this before it calls it lost by the program.
    int xruns() const { return xruns_.load(); }
    // True once what it plays reaches another port: the connection to it is in the server's graph,
    // where a connection asked for comes a cycle later, and whatever was played before is lost.
    bool entendu() const { return client_ != nullptr && jack_port_connected(sortie_) > 0; }
    // The connections made to its input (what it receives), and those undone, since it opened.
    int connexionsEntree() const { return connexionsEntree_.load(); }
    int deconnexionsEntree() const { return deconnexionsEntree_.load(); }
    // The messages received so far, less what the server handed it again: a cycle that begins
    // with exactly the messages of the cycle just before it. A client that missed its cycle under
    // load leaves its last output in its port, and the server gives that to the next cycle of the
    // device once more, alone or ahead of what the client wrote since. A sender that truly sends
    // twice does it through a new connection (connexionsEntree) or in later cycles: the same
    // messages after a quiet cycle, as a program started again sends them, are new.
    QStringList recusSansReprises()
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        relever();
        QStringList uniques;
        QStringList precedent;
        uint64_t cyclePrecedent = 0;
        for (size_t i = 0; i < lus_;) {
            QStringList lot;
            const uint64_t cycle = bruts_[i].cycle;
            for (; i < lus_ && bruts_[i].cycle == cycle; ++i)
                lot << texte(bruts_[i]);
            const bool reprise = !precedent.isEmpty() && cycle == cyclePrecedent + 1 &&
                                 lot.mid(0, precedent.size()) == precedent;
            if (i > oublies_)
                uniques += reprise ? lot.mid(precedent.size()) : lot;
            precedent = lot;
            cyclePrecedent = cycle;
        }
        return uniques;
    }
    // What it received, one line per cycle that brought anything: "<cycle>: <messages>" (for the
    // failure messages).
    QString lots()
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        relever();
        QString texteLots;
        for (size_t i = 0; i < lus_;) {
            const uint64_t cycle = bruts_[i].cycle;
            texteLots += QString::number(cycle) + u':';
            for (; i < lus_ && bruts_[i].cycle == cycle; ++i)
                texteLots += u' ' + texte(bruts_[i]);
            texteLots += u'\n';
        }
        return texteLots;
    }
    // The steady-clock time of the cycle that last played something; -1 before any.
    int64_t joueNs() const { return joueNs_; }
    void oublier()
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        relever();
        recus_.clear();
        oublies_ = lus_;
    }

private:
    // The process thread never waits on the test's thread: a device that misses its cycle loses
    // what the server delivered in it. What it receives goes through a fixed array, what it plays
    // waits for a cycle where the lock is free.
    static int traiter(jack_nframes_t trames, void* arg)
    {
        auto* self = static_cast<ClientMidi*>(arg);
        const uint64_t cycle = self->cycles_++;
        void* in = jack_port_get_buffer(self->entree_, trames);
        void* out = jack_port_get_buffer(self->sortie_, trames);
        jack_midi_clear_buffer(out);
        const jack_nframes_t n = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            const size_t k = self->nbBruts_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&e, in, i) != 0 || k == self->bruts_.size())
                continue;
            Brut& b = self->bruts_[k];
            b.cycle = cycle;
            b.taille = std::min(e.size, sizeof b.octets);
            std::memcpy(b.octets, e.buffer, b.taille);
            self->nbBruts_.store(k + 1, std::memory_order_release);
        }
        const std::unique_lock<std::mutex> verrou(self->mutex_, std::try_to_lock);
        if (!verrou.owns_lock())
            return 0;
        if (!self->aJouer_.empty())
            self->joueNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        for (const QByteArray& m : self->aJouer_)
            jack_midi_event_write(out, 0, reinterpret_cast<const jack_midi_data_t*>(m.constData()),
                                  static_cast<size_t>(m.size()));
        self->aJouer_.clear();
        return 0;
    }

    static int xrun(void* arg)
    {
        static_cast<ClientMidi*>(arg)->xruns_.fetch_add(1);
        return 0;
    }

    // The notification thread: a connection to or from one of its ports came or went.
    static void connexion(jack_port_id_t a, jack_port_id_t b, int connecte, void* arg)
    {
        auto* self = static_cast<ClientMidi*>(arg);
        const jack_port_t* entree = self->entree_;
        if (jack_port_by_id(self->client_, a) != entree && jack_port_by_id(self->client_, b) != entree)
            return;
        (connecte ? self->connexionsEntree_ : self->deconnexionsEntree_).fetch_add(1);
    }

    struct Brut {
        uint64_t cycle = 0;  // the device's process call that received it
        size_t taille = 0;
        uint8_t octets[64] = {};
    };

    static QString texte(const Brut& b)
    {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(b.octets), static_cast<qsizetype>(b.taille)).toHex(' '));
    }

    // Under the lock: the raw messages received since the last call, as hex texts.
    void relever()
    {
        const size_t n = nbBruts_.load(std::memory_order_acquire);
        for (; releves_ < n; ++releves_)
            recus_ << texte(bruts_[releves_]);
        lus_ = n;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* sortie_ = nullptr;
    jack_port_t* entree_ = nullptr;
    std::mutex mutex_;
    std::vector<QByteArray> aJouer_;
    std::atomic<int64_t> joueNs_{-1};
    std::atomic<int> xruns_{0};
    std::atomic<int> connexionsEntree_{0};
    std::atomic<int> deconnexionsEntree_{0};
    uint64_t cycles_ = 0;  // process thread only
    QStringList recus_;
    std::vector<Brut> bruts_ = std::vector<Brut>(16384);
    std::atomic<size_t> nbBruts_{0};
    size_t releves_ = 0;  // moved into recus_ so far
    size_t lus_ = 0;      // raw messages the test thread may read
    size_t oublies_ = 0;  // raw messages before the last oublier()
};
