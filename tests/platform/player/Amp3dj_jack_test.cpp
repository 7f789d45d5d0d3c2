// The player on a real JACK server (the dummy driver of the test fixture, 48 kHz, 256 frames):
// the player is routed to the server's four playback ports (the multichannel, "ASIO", device),
// and what leaves it there is read on the input ports of a client of the test's own, patched to
// those ports as a studio would patch a recorder. The server runs in real time; every wait is on a
// condition with a bound.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"

namespace {

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;

class Amp3djJackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(player_test::makeLevel(dir_->filePath("half.wav"), 0.5, 20));
        ASSERT_TRUE(player_test::makeRamp(dir_->filePath("ramp10.wav"), 10));
        reader_ = new JackReader;
        ASSERT_TRUE(reader_->open("kx7reader", 4)) << "the JACK fixture server is not reachable";
        // The device list is read when the backend starts: after the reader's ports exist. The
        // reader, a client with inputs of its own, is never a device; the server's sound card is.
        player::useBackend(player::Backend::PortAudio);
        const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
        for (size_t i = 0; i < devices.size(); ++i) {
            EXPECT_NE(devices[i].description, QLatin1String("kx7reader"));
            if (devices[i].description == QLatin1String("system"))
                device_ = static_cast<int>(i);
        }
        ASSERT_GE(device_, 0) << "PortAudio does not list the server's playback ports as a JACK device";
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
        // The device's stream now feeds the sound card: the reader is patched to what it gets.
        static const bool patched = reader_->listenToPlayback();
        ASSERT_TRUE(patched) << "nothing reaches the sound card's playback ports";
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
    EXPECT_EQ(asio.DeviceGetChannelDesc(a, 2, 0), QStringLiteral("playback_3"))
        << "channels named after the ports";

    ASSERT_EQ(control.LoadSoundFast(0, dir_->filePath("half.wav")), 0);
    ASSERT_EQ(asio.PlayerOutputChannelSet(0, 2), 0);
    playUntilHeard(2);
    ASSERT_TRUE(reader_->record(kRate / 2));
    EXPECT_NEAR(reader_->peak(2), 0.5f, 1e-4);
    EXPECT_NEAR(reader_->peak(3), 0.5f, 1e-4);
    EXPECT_EQ(reader_->peak(0), 0.0f);
    EXPECT_EQ(reader_->peak(1), 0.0f);

    // The device's master volume below 10 scales what leaves it.
    ASSERT_EQ(asio.DeviceMasterVolumeSet(a, 0, 5, 0), 0);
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

    reader_->start(2 * kRate);
    ASSERT_TRUE(waitFor([] { return reader_->started(); }));
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideDown, 500, 1, Amp3dj::Now), 0);
    ASSERT_TRUE(reader_->finish());

    // Measured on the port, from its first attenuated frame: however late the output takes up
    // the call, the fade itself lasts what was asked, lowers the level steadily and ends silent.
    const jack_test::FadeOut fade = jack_test::measureFadeOut(*reader_, 0, 0.5f);
    ASSERT_TRUE(fade.found) << "no fade to silence on the port";
    if (reader_->undisturbed()) {
        EXPECT_NEAR(fade.ms, 500.0, 1.0);
        EXPECT_NEAR(fade.middle, 0.25f, 0.01f);
        EXPECT_LT(fade.largestStep, 0.001f);
    } else {
        // A late cycle of the server may have held the output back, never shortened the fade.
        EXPECT_GE(fade.ms, 499.0);
    }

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
