// A JACK client of the test's own that records what reaches its input ports, for the tests
// that check what really leaves the program on the JACK fixture server (48 kHz, 256 frames).
// The server runs in real time; every wait is on a condition with a bound.
#pragma once

#include "support/Attente.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <QCoreApplication>

namespace jack_test {

constexpr int kRate = 48000;

// A JACK client with input ports that records what reaches them.
class JackReader {
public:
    ~JackReader()
    {
        if (client_)
            jack_client_close(client_);
    }

    // Closed before its server is stopped: a client whose server went is freed by the next open of
    // the process.
    void close()
    {
        if (client_)
            jack_client_close(client_);
        client_ = nullptr;
        ports_.clear();
    }

    // Opens the client with count input ports, room for `seconds` of recording.
    bool open(const char* name, int count, int seconds = 4)
    {
        client_ = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client_)
            return false;
        for (int i = 0; i < count; ++i) {
            const std::string port = "in_" + std::to_string(i + 1);
            ports_.push_back(
                jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        }
        buffer_.assign(static_cast<size_t>(kRate) * seconds * ports_.size(), 0.0f);
        frameTimes_.assign(static_cast<size_t>(kRate) * seconds, 0);
        jack_set_process_callback(client_, &JackReader::process, this);
        jack_set_xrun_callback(
            client_,
            [](void* self) {
                static_cast<JackReader*>(self)->xruns_.fetch_add(1);
                return 0;
            },
            this);
        return jack_activate(client_) == 0;
    }

    // Listens, as a studio's patch does, to whatever the program sends to the sound card: each
    // input port k takes what is connected to playback port k+1 of the server's "system" client.
    // The program connects itself to the sound card only; a test's reader is patched by the test.
    // False when a playback port has nothing connected within the bound.
    bool listenToPlayback()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(10000));
        for (size_t k = 0; k < ports_.size(); ++k) {
            const std::string playback = "system:playback_" + std::to_string(k + 1);
            const jack_port_t* port = jack_port_by_name(client_, playback.c_str());
            if (!port)
                return false;
            const char** sources = nullptr;
            while (!(sources = jack_port_get_all_connections(client_, port))) {
                if (std::chrono::steady_clock::now() > limit)
                    return false;
                // A program run in this process connects its outputs from its event loop.
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            for (int i = 0; sources[i]; ++i)
                jack_connect(client_, sources[i], jack_port_name(ports_[k]));
            jack_free(sources);
        }
        return true;
    }

    // The ports connected to input port k, for a failure's message (jack_free it); nullptr when none.
    const char** connections(size_t k) const
    {
        return k < ports_.size() ? jack_port_get_all_connections(client_, ports_[k]) : nullptr;
    }

    // Records the next frames frames; false when they did not come within the bound: the time
    // they play for, and 10 s more.
    bool record(size_t frames)
    {
        start(frames);
        return finish();
    }
    void start(size_t frames)
    {
        xrunsAtStart_ = xruns_.load();
        written_.store(0);
        wanted_.store(std::min(frames, buffer_.size() / ports_.size()));
    }
    bool started() const { return written_.load() > 0; }
    bool finish()
    {
        const auto reste = wanted_.load() - std::min(written_.load(), wanted_.load());
        const auto limit = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(reste * 1000 / kRate + static_cast<size_t>(borne(10000)));
        while (written_.load() < wanted_.load()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Whether the server reported a late cycle while recording (a server without real-time
    // scheduling on a busy machine): the sound of a client may then be missing for a cycle.
    bool undisturbed() const { return xruns_.load() == xrunsAtStart_; }
    float at(size_t frame, int port) const
    {
        return buffer_[frame * ports_.size() + static_cast<size_t>(port)];
    }
    size_t frames() const { return written_.load(); }
    float peak(int port, size_t from = 0) const
    {
        float top = 0;
        for (size_t f = from; f < frames(); ++f)
            top = std::max(top, std::fabs(at(f, port)));
        return top;
    }
    // The server's sample rate (a test may start it again at another one than kRate).
    int rate() const { return static_cast<int>(jack_get_sample_rate(client_)); }
    // The frequency between lo and hi (Hz) where a tone on one port is strongest, to a tenth of a
    // hertz: a Goertzel filter swept over the range. A cycle missed by the reader or the program
    // (a server without real-time scheduling under load) only adds a little noise to it.
    double frequency(int port, double lo, double hi) const
    {
        const size_t n = frames();
        double best = 0;
        double strongest = -1;
        for (double f = lo; f <= hi; f += 0.1) {
            const double c = 2 * std::cos(2 * M_PI * f / rate());
            double s1 = 0, s2 = 0;
            for (size_t i = 0; i < n; ++i) {
                const double s0 = at(i, port) + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
            if (power > strongest) {
                strongest = power;
                best = f;
            }
        }
        return best;
    }
    // The server's frame time now, and at a recorded frame.
    jack_nframes_t now() const { return jack_frame_time(client_); }
    jack_nframes_t frameTime(size_t frame) const { return frameTimes_[frame]; }
    // Whether frame came right after the frame before it.
    bool continuous(size_t frame) const { return frameTimes_[frame] == frameTimes_[frame - 1] + 1; }

private:
    static int process(jack_nframes_t count, void* self)
    {
        auto* reader = static_cast<JackReader*>(self);
        const size_t written = reader->written_.load(std::memory_order_relaxed);
        const size_t wanted = reader->wanted_.load(std::memory_order_relaxed);
        if (written >= wanted)
            return 0;
        const size_t n = std::min<size_t>(count, wanted - written);
        const size_t width = reader->ports_.size();
        const jack_nframes_t cycle = jack_last_frame_time(reader->client_);
        for (size_t i = 0; i < n; ++i)
            reader->frameTimes_[written + i] = cycle + static_cast<jack_nframes_t>(i);
        for (size_t p = 0; p < width; ++p) {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(reader->ports_[p], count));
            for (size_t i = 0; i < n; ++i)
                reader->buffer_[(written + i) * width + p] = in[i];
        }
        reader->written_.store(written + n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    std::vector<float> buffer_;
    std::atomic<size_t> written_{0};
    std::atomic<size_t> wanted_{0};
    // Frame time of the cycle each recorded frame came in, to tell a cycle the reader missed
    // (the server without real-time scheduling may skip a late client) from a gap in the sound.
    std::vector<jack_nframes_t> frameTimes_;
    std::atomic<int> xruns_{0};
    int xrunsAtStart_ = 0;
};

template <typename Condition>
bool waitFor(Condition condition, int ms = 5000)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(borne(ms));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A fade-out of a steady sound as one port received it.
struct FadeOut {
    bool found = false;     // the sound was attenuated and then fell silent in the recording
    double ms = 0;          // from the first attenuated frame to the first silent one, server time
    float middle = 0;       // the level half way through
    float largestStep = 0;  // the largest change between two frames that followed each other
};

// Measures the fade-out of a sound that stood at `level` when the recording began.
inline FadeOut measureFadeOut(const JackReader& reader, int port, float level)
{
    FadeOut fade;
    size_t first = reader.frames();
    size_t last = 0;
    for (size_t f = 0; f < reader.frames(); ++f) {
        const float value = std::fabs(reader.at(f, port));
        if (first == reader.frames() && value < level - 1e-4f)
            first = f;
        if (value != 0.0f)
            last = f;
        if (f > 0 && reader.continuous(f))
            fade.largestStep =
                std::max(fade.largestStep, std::fabs(reader.at(f, port) - reader.at(f - 1, port)));
    }
    const size_t silent = last + 1;
    if (first >= silent || silent >= reader.frames())
        return fade;
    fade.found = true;
    const jack_nframes_t begin = reader.frameTime(first);
    const jack_nframes_t end = reader.frameTime(silent);
    fade.ms = static_cast<double>(end - begin) * 1000.0 / kRate;
    size_t middle = first;
    while (middle < silent && reader.frameTime(middle) < begin + (end - begin) / 2)
        ++middle;
    fade.middle = std::fabs(reader.at(middle, port));
    return fade;
}

}  // namespace jack_test
