// A device for the tests on the JACK fixture: a JACK MIDI client of a given name that plays the
// messages the test gives it and records the messages it receives.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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
        jack_activate(client_);
    }
    ~ClientMidi() { fermer(); }

    bool ouvert() const { return client_ != nullptr; }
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
        return recus_;
    }
    // The steady-clock time of the cycle that last played something; -1 before any.
    int64_t joueNs() const { return joueNs_; }
    void oublier()
    {
        const std::lock_guard<std::mutex> verrou(mutex_);
        recus_.clear();
    }

private:
    static int traiter(jack_nframes_t trames, void* arg)
    {
        auto* self = static_cast<ClientMidi*>(arg);
        void* in = jack_port_get_buffer(self->entree_, trames);
        void* out = jack_port_get_buffer(self->sortie_, trames);
        jack_midi_clear_buffer(out);
        const std::lock_guard<std::mutex> verrou(self->mutex_);
        const jack_nframes_t n = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) == 0)
                self->recus_ << QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char*>(e.buffer), static_cast<qsizetype>(e.size))
                        .toHex(' '));
        }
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

    jack_client_t* client_ = nullptr;
    jack_port_t* sortie_ = nullptr;
    jack_port_t* entree_ = nullptr;
    std::mutex mutex_;
    std::vector<QByteArray> aJouer_;
    std::atomic<int64_t> joueNs_{-1};
    QStringList recus_;
};
