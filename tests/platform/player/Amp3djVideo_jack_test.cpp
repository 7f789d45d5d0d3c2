// The video players on a real JACK server (the dummy driver of the test fixture): the sounds of
// two videos reach the JACK ports through the player layer's mixer, their levels follow the
// volumes the crossfade sets, and the pictures follow the sound's real clock.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/player/Amp3djVideo.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/VideoMedia.h"

namespace {

using jack_test::JackReader;
using jack_test::waitFor;

TEST(Amp3djVideoJack, TwoVideosHeardOnJackWithTheirVolumesAndPicturesOnTheSoundClock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(player_test::makeRedThenBlue(dir.filePath("a.mkv"), 4));
    ASSERT_TRUE(player_test::makePlain(dir.filePath("b.mkv"), 4, 0, 255, 0));
    JackReader reader;
    ASSERT_TRUE(reader.open("kx7videoreader", 2)) << "the JACK fixture server is not reachable";
    const int device = jack_test::carteSon();
    ASSERT_TRUE(jack_test::ecouterCarteSon(reader, device)) << "nothing reaches the sound card";

    {
        Amp3djVideo video;
        ASSERT_GE(video.InitDJSystem(2, 0, device, device, 0, 0), 0);
        ASSERT_EQ(video.VideoPlayerLoadSync(0, dir.filePath("a.mkv")), 0);
        ASSERT_EQ(video.VideoPlayerLoadSync(1, dir.filePath("b.mkv")), 0);
        // A alone at full volume, then B alone: what the crossfade's two ends give.
        video.StreamVolumeSet(1, 0, 0);
        ASSERT_EQ(video.VideoPlayerPlay(0), 0);
        ASSERT_EQ(video.VideoPlayerPlay(1), 0);
        ASSERT_TRUE(waitFor([&] {
            reader.record(2400);
            return reader.peak(0) > 0.05f;
        }));
        const float seul = reader.peak(0);
        EXPECT_NEAR(seul, 0.088f, 0.01f) << "one sine";
        video.StreamVolumeSet(0, 0, 0);
        video.StreamVolumeSet(1, 100, 0);
        ASSERT_TRUE(waitFor([&] {
            reader.record(2400);
            return std::abs(reader.peak(0) - seul) < 0.02f;
        }));
        video.StreamVolumeSet(1, 0, 0);
        ASSERT_TRUE(waitFor([&] {
            reader.record(2400);
            return reader.peak(0) < 0.001f;
        })) << "both silent";

        // Past the first second of sound, A shows its blue pictures, and the muted B has run as long.
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            video.tick();
            const QImage& f = video.CurrentFrame(0);
            return video.VideoPlayerPositionGet(0) > 1200 && video.VideoPlayerPositionGet(1) > 1200 &&
                   !f.isNull() && f.pixelColor(f.width() / 2, f.height() / 2).blue() > 200;
        }));
        // The muted video runs on its own sound's clock and keeps showing its pictures. A picture
        // can be dropped when a busy machine delays a tick; how many is the benchmark's concern.
        const QImage& muet = video.CurrentFrame(1);
        ASSERT_FALSE(muet.isNull());
        EXPECT_GT(muet.pixelColor(muet.width() / 2, muet.height() / 2).green(), 200);
        EXPECT_GT(video.FramesShown(1), video.FramesDropped(1));
    }
    player::useBackend(player::Backend::Null);
}

}  // namespace
