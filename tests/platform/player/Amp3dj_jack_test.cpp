// The player on a real JACK server (the dummy driver of the test fixture, 48 kHz, 256 frames):
// what leaves the program is read on the input ports of a client of the test's own. That client
// has four inputs, so PortAudio lists it as a four-channel JACK device: the multichannel
// ("ASIO") device the player is routed to. The server runs in real time; every wait is on a
// condition with a bound.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"

namespace {

constexpr int kRate = 48000;

// A JACK client with input ports that records what reaches them.
class JackReader {
public:
    ~JackReader()
    {
        if (client_)
            jack_client_close(client_);
    }

    bool open(const char* name, int count)
    {
        client_ = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client_)
            return false;
        for (int i = 0; i < count; ++i) {
            const std::string port = "in_" + std::to_string(i + 1);
            ports_.push_back(
                jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        }
        buffer_.assign(static_cast<size_t>(kRate) * 4 * ports_.size(), 0.0f);
        frameTimes_.assign(static_cast<size_t>(kRate) * 4, 0);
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

    // Records the next frames frames; false when they did not come within the bound.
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
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Amp3djJackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(player_test::makeLevel(dir_->filePath("half.wav"), 0.5, 20));
        ASSERT_TRUE(player_test::makeRamp(dir_->filePath("ramp10.wav"), 10));
        reader_ = new JackReader;
        ASSERT_TRUE(reader_->open("kx7reader", 4)) << "the JACK fixture server is not reachable";
        // The device list is read when the backend starts: after the reader's ports exist.
        player::useBackend(player::Backend::PortAudio);
        const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].description == QLatin1String("kx7reader"))
                device_ = static_cast<int>(i);
        ASSERT_GE(device_, 0) << "PortAudio does not list the reader as a JACK device";
        EXPECT_EQ(devices[static_cast<size_t>(device_)].driverType, 1);
        EXPECT_EQ(devices[static_cast<size_t>(device_)].channels, 4);
        EXPECT_EQ(devices[static_cast<size_t>(device_)].sampleRate, kRate);
    }
    static void TearDownTestSuite()
    {
        player::useBackend(player::Backend::Null);
        delete reader_;
        delete dir_;
    }

    void SetUp() override
    {
        ASSERT_GE(device_, 0);
        ASSERT_EQ(control.InitDJSystem(1, 0, device_, device_, device_, device_), 1);
    }
    void TearDown() override { control.CloseSound(0); }

    // Plays and waits until the sound reaches the given port.
    void playUntilHeard(int port)
    {
        ASSERT_EQ(control.PlaySound(0), 0);
        ASSERT_TRUE(waitFor([port] {
            reader_->record(2400);
            return reader_->peak(port) > 0.05f;
        })) << "nothing reached port "
            << port + 1;
    }

    static QTemporaryDir* dir_;
    static JackReader* reader_;
    static int device_;
    Amp3dj control;
};

QTemporaryDir* Amp3djJackTest::dir_ = nullptr;
JackReader* Amp3djJackTest::reader_ = nullptr;
int Amp3djJackTest::device_ = -1;

TEST_F(Amp3djJackTest, ChannelRouting_SoundOnOutputs3And4AndSilenceOn1And2)
{
    Amp3djAsio& asio = control.ASIO();
    const int32_t a = asio.DeviceGetIndexFromOutput(device_);
    ASSERT_GE(a, 0);
    EXPECT_EQ(asio.DeviceGetChannelsCount(a, 0), 4);
    EXPECT_EQ(asio.DeviceGetChannelDesc(a, 2, 0), QStringLiteral("in_3")) << "channels named after the ports";

    ASSERT_EQ(control.LoadSoundFast(0, dir_->filePath("half.wav")), 0);
    ASSERT_EQ(asio.PlayerOutputChannelSet(0, 2), 0);
    playUntilHeard(2);
    ASSERT_TRUE(reader_->record(kRate / 2));
    EXPECT_NEAR(reader_->peak(2), 0.5f, 1e-4);
    EXPECT_NEAR(reader_->peak(3), 0.5f, 1e-4);
    EXPECT_EQ(reader_->peak(0), 0.0f);
    EXPECT_EQ(reader_->peak(1), 0.0f);

    // The device's master volume scales what leaves it.
    ASSERT_EQ(asio.DeviceMasterVolumeSet(a, 0, 50, 0), 0);
    ASSERT_TRUE(waitFor([] {
        reader_->record(2400);
        return std::fabs(reader_->peak(2) - 0.25f) < 1e-3;
    }));
    ASSERT_EQ(asio.DeviceMasterVolumeSet(a, 0, 100, 0), 0);
}

TEST_F(Amp3djJackTest, FadeOut_LowersTheLevelToSilenceInTheTimeAsked)
{
    ASSERT_EQ(control.LoadSoundFast(0, dir_->filePath("half.wav")), 0);
    int slides = 0;
    int16_t direction = -1;
    QObject::connect(&control, &Amp3dj::VolumeSlideCompleted, [&](int16_t, int16_t d) {
        ++slides;
        direction = d;
    });
    playUntilHeard(0);

    reader_->start(kRate);
    ASSERT_TRUE(waitFor([] { return reader_->started(); }));
    const jack_nframes_t asked = reader_->now();
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideDown, 500, 1, Amp3dj::Now), 0);
    ASSERT_TRUE(reader_->finish());

    // The last sound before silence, counted from the call, in ms.
    size_t last = 0;
    for (size_t f = 0; f < reader_->frames(); ++f)
        if (reader_->at(f, 0) != 0.0f)
            last = f;
    const double silentAfterMs = (static_cast<double>(reader_->frameTime(last)) - asked) * 1000.0 / kRate;
    EXPECT_NEAR(silentAfterMs, 500.0, 25.0);
    // Half way through, about half the level.
    size_t middle = 0;
    while (middle < last && reader_->frameTime(middle) < asked + kRate / 4)
        ++middle;
    if (reader_->undisturbed()) {
        EXPECT_NEAR(std::fabs(reader_->at(middle, 0)), 0.25f, 0.03f);
    }
    EXPECT_EQ(reader_->peak(0, last + 1), 0.0f);

    ASSERT_TRUE(waitFor([&] { return slides > 0; }));
    EXPECT_EQ(slides, 1);
    EXPECT_EQ(direction, Amp3dj::SlideDown);
    float level = -1;
    ASSERT_EQ(control.StreamVolumeLevelGet(0, level, 0), 0);
    EXPECT_EQ(level, 0.0f);
}

TEST_F(Amp3djJackTest, LoopedRange_RepeatsOnTheOutput)
{
    ASSERT_EQ(control.LoadSoundFast(0, dir_->filePath("ramp10.wav")), 0);
    int triggers = 0;
    QObject::connect(&control, &Amp3dj::TriggerReached, [&](int16_t, int32_t) { ++triggers; });
    ASSERT_EQ(control.TriggersAdd(0, 1, 1100), 0);
    ASSERT_EQ(control.PlaySoundRange(0, 1000, 1200, -1), 0);
    ASSERT_TRUE(waitFor([] {
        reader_->record(2400);
        return reader_->peak(0) > 0.05f;
    }));
    ASSERT_TRUE(reader_->record(kRate));

    // Every sample lies in the range (0.100 .. 0.120); the ramp climbs one step a frame and
    // falls back to the range start once per 200 ms.
    int wraps = 0;
    int gaps = 0;
    int outside = 0;
    for (size_t f = 1; f < reader_->frames(); ++f) {
        const float value = reader_->at(f, 0);
        const float step = value - reader_->at(f - 1, 0);
        if (value < 0.1f - 1e-6f || value > 0.12f + 1e-6f)
            ++outside;
        if (step < -0.01f)
            ++wraps;
        else if (std::fabs(step - 1.0f / 480000.0f) > 1e-6f && reader_->continuous(f))
            ++gaps;
    }
    if (reader_->undisturbed()) {
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(gaps, 0) << "no missing or repeated piece inside a pass";
        EXPECT_GE(wraps, 4);
        EXPECT_LE(wraps, 6);
    } else {
        // A late cycle of the server may have lost a period of the program's output.
        EXPECT_LT(outside, kRate / 10);
        EXPECT_GE(wraps, 3);
    }
    ASSERT_TRUE(waitFor([&] { return triggers >= 4; })) << "the trigger fires on every pass";
}

}  // namespace
