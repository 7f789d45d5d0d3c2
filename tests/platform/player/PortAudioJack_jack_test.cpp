// Proves the JACK test server is reachable through PortAudio, the output library of the player
// layer: if this fails, every audio integration test would fail for a reason of the fixture.
#include <cstdlib>

#include <gtest/gtest.h>
#include <portaudio.h>

TEST(PortAudioJack, SeesTheFixtureServerAsAnOutputDevice)
{
    ASSERT_NE(std::getenv("JACK_DEFAULT_SERVER"), nullptr) << "the JACK fixture sets the server name";
    ASSERT_EQ(Pa_Initialize(), paNoError);

    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    ASSERT_GE(jack, 0) << "PortAudio has no JACK host API";
    const PaHostApiInfo* api = Pa_GetHostApiInfo(jack);
    ASSERT_NE(api, nullptr);
    ASSERT_GT(api->deviceCount, 0) << "the JACK host API lists no device: the server is not reachable";

    bool output = false;
    for (int i = 0; i < api->deviceCount; ++i) {
        const PaDeviceIndex device = Pa_HostApiDeviceIndexToDeviceIndex(jack, i);
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (info && info->maxOutputChannels >= 2) {
            output = true;
            EXPECT_DOUBLE_EQ(info->defaultSampleRate, 48000.0);
        }
    }
    EXPECT_TRUE(output) << "no JACK device with a stereo output";

    Pa_Terminate();
}
