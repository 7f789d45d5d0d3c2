// The choice of the output backend: from the environment at the first use, and by a switch,
// which leaves every control to be set up again.
#include <gtest/gtest.h>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"

namespace {

// Runs first in this program: nothing touched the backend before.
TEST(AudioOutput, FirstUse_TakesTheNullBackendFromTheEnvironment)
{
    qputenv("KX7_AUDIO", "null");
    Amp3dj control;
    EXPECT_EQ(control.GetOutputDevicesCount(), 1) << "the device list is read on the first question";
    EXPECT_EQ(player::currentBackend(), player::Backend::Null);
    EXPECT_EQ(control.GetOutputDeviceDriverType(0), 0);
    EXPECT_EQ(control.InitDJSystem(2, 0, 0, 0, 0, 0), 2);
    const std::vector<player::OutputDeviceInfo> devices = player::outputDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].channels, 2);
    EXPECT_EQ(devices[0].sampleRate, 48000);

    // A switch closes everything: the control must be set up again.
    player::NullAudio::use(
        {{QStringLiteral("A"), 0, 2, 48000, true}, {QStringLiteral("B"), 1, 8, 48000, true}});
    EXPECT_EQ(control.PlaySound(0), Amp3dj::ErrNotInitialised);
    EXPECT_EQ(control.GetOutputDevicesCount(), 2);
    EXPECT_EQ(control.InitDJSystem(1, 0, 1, 1, 1, 1), 1);

    // Device order 3 lists the multichannel devices first.
    EXPECT_EQ(control.SetUnnamedSetting(319, 3), 0);
    EXPECT_EQ(control.GetOutputDeviceDesc(0), QStringLiteral("B"));
    EXPECT_EQ(control.ASIO().DeviceGetOutputIndex(0), 0);
    EXPECT_EQ(control.SetOutputDevicesOrder(0), 0);
    EXPECT_EQ(control.GetOutputDeviceDesc(0), QStringLiteral("A"));
}

}  // namespace
