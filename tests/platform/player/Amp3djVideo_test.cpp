// The video players on the null backend: the sound's clock (moved by the test) chooses the picture
// shown, late pictures are dropped, the sound reaches the device, the VU values follow it, a video
// without sound runs and ends on the clock, and what is no video is refused. The mixer paints
// each player by its transparency and stacking level.
#include <algorithm>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/player/Amp3djVideo.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/VideoMedia.h"
#include "platform/player/VideoWidgets.h"
#include "support/Attente.h"

using player::NullAudio;

namespace {

class Amp3djVideoTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ASSERT_TRUE(player_test::makeRedThenBlue(path("son.mkv"), 2));
        ASSERT_TRUE(player_test::makeRedThenBlue(path("muet.mkv"), 2, false));
        ASSERT_TRUE(player_test::makePlain(path("vert.mkv"), 2, 0, 255, 0));
        ASSERT_TRUE(player_test::makeLevel(path("son.wav"), 0.5, 1));
        QFile text(path("texte.mkv"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("pas une video\n");
        text.close();
        // The first half of a video.
        QFile whole(path("son.mkv"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(path("coupe.mkv"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(whole.size() / 2));
    }
    static void TearDownTestSuite() { delete dir_; }
    static QString path(const char* name) { return dir_->filePath(QLatin1String(name)); }

    void SetUp() override
    {
        NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
        ASSERT_GE(video.InitDJSystem(2, 0, 0, 0, 0, 0), 0);
        QObject::connect(&video, &Amp3djVideo::SoundSyncLoaded, [this](int16_t p, int32_t r) {
            events << QStringLiteral("Loaded %1 %2").arg(p).arg(r);
        });
        QObject::connect(&video, &Amp3djVideo::SoundDone,
                         [this](int16_t p) { events << QStringLiteral("Done %1").arg(p); });
        QObject::connect(&video, &Amp3djVideo::SoundStopped,
                         [this](int16_t p) { events << QStringLiteral("Stopped %1").arg(p); });
        QObject::connect(&video, &Amp3djVideo::VUMeterValueChange, [this](int16_t p, int16_t l, int16_t) {
            if (p == 0)
                vuLeft = std::max(vuLeft, l);
        });
    }

    // The colour at the middle of the picture player p shows, once the decoder has it.
    QColor shownAfter(int16_t p, int32_t ms)
    {
        NullAudio::advance(ms);
        const int64_t target = video.VideoPlayerPositionGet(p);
        QColor colour;
        attendre([&] {
            video.tick();
            const QImage& f = video.CurrentFrame(p);
            if (f.isNull())
                return false;
            colour = f.pixelColor(f.width() / 2, f.height() / 2);
            // Wait for the picture of this moment (the red/blue switch is at 1 s).
            return (target < 1000) == (colour.red() > colour.blue());
        });
        return colour;
    }

    static QTemporaryDir* dir_;
    Amp3djVideo video;
    QStringList events;
    int16_t vuLeft = -1;
};

QTemporaryDir* Amp3djVideoTest::dir_ = nullptr;

TEST_F(Amp3djVideoTest, SoundClocksThePicturesAndLatePicturesAreDropped)
{
    ASSERT_EQ(video.VideoPlayerLoadSync(0, path("son.mkv")), 0);
    EXPECT_TRUE(events.isEmpty()) << "the loaded event comes after the call";
    ASSERT_TRUE(attendre([&] { return events.contains(QStringLiteral("Loaded 0 0")); }));
    EXPECT_EQ(video.GetPlayerStatus(0), Amp3djVideo::Stopped);
    EXPECT_NEAR(video.GetSoundDuration(0), 2000, 50);

    // Stopped: the clock does not move the picture or the sound.
    NullAudio::advance(300);
    EXPECT_EQ(video.VideoPlayerPositionGet(0), 0);

    ASSERT_EQ(video.VideoPlayerPlay(0), 0);
    EXPECT_EQ(video.GetPlayerStatus(0), Amp3djVideo::Playing);
    video.VUMeterStart(0, 0);
    const QColor early = shownAfter(0, 400);
    EXPECT_GT(early.red(), 200);
    EXPECT_LT(early.blue(), 60);
    EXPECT_GT(NullAudio::peak(0, 0), 0.08f) << "the video's sound reaches the device";
    EXPECT_NEAR(video.VideoPlayerPositionGet(0), 400, 20);
    EXPECT_GT(vuLeft, 2000) << "VU values come from what was played";

    // A jump of the clock past many pictures shows the one due and drops the ones in between.
    const uint64_t droppedBefore = video.FramesDropped(0);
    const QColor late = shownAfter(0, 1000);
    EXPECT_GT(late.blue(), 200);
    EXPECT_LT(late.red(), 60);
    EXPECT_GT(video.FramesDropped(0), droppedBefore);

    // Pause holds the position; resume goes on from it.
    ASSERT_EQ(video.VideoPlayerPause(0), 0);
    const int32_t held = video.VideoPlayerPositionGet(0);
    NullAudio::advance(300);
    EXPECT_EQ(video.VideoPlayerPositionGet(0), held);
    EXPECT_EQ(video.GetPlayerStatus(0), Amp3djVideo::Paused);
    ASSERT_EQ(video.VideoPlayerResume(0), 0);

    // The end of the sound ends the video: stopped at the start, still loaded.
    events.clear();
    NullAudio::advance(800);
    ASSERT_TRUE(attendre([&] { return events.contains(QStringLiteral("Done 0")); }));
    EXPECT_EQ(video.GetPlayerStatus(0), Amp3djVideo::Stopped);
    EXPECT_EQ(shownAfter(0, 0).red() > 200, true) << "back at the first picture";
}

TEST_F(Amp3djVideoTest, VideoWithoutSoundRunsOnTheClockAndEnds)
{
    ASSERT_EQ(video.VideoPlayerLoadSync(1, path("muet.mkv")), 0);
    ASSERT_EQ(video.VideoPlayerPlay(1), 0);
    EXPECT_GT(shownAfter(1, 1500).blue(), 200);
    NullAudio::advance(600);
    video.tick();
    ASSERT_TRUE(attendre([&] { return events.contains(QStringLiteral("Done 1")); }));
    EXPECT_EQ(video.GetPlayerStatus(1), Amp3djVideo::Stopped);

    // Stop and close: a closed player is empty and shows nothing.
    ASSERT_EQ(video.VideoPlayerStop(1), 0);
    ASSERT_TRUE(attendre([&] { return events.contains(QStringLiteral("Stopped 1")); }));
    ASSERT_EQ(video.VideoPlayerClose(1), 0);
    EXPECT_EQ(video.GetPlayerStatus(1), Amp3djVideo::NoVideo);
    EXPECT_TRUE(video.CurrentFrame(1).isNull());
    EXPECT_EQ(video.VideoPlayerPlay(1), -20);
}

TEST_F(Amp3djVideoTest, WhatIsNoVideoIsRefused)
{
    for (const QString& bad :
         {path("texte.mkv"), path("son.wav"), dir_->path(), path("absent.mkv"), QString()})
        EXPECT_EQ(video.VideoPlayerLoadSync(0, bad), -6) << qPrintable(bad);
    EXPECT_EQ(video.GetPlayerStatus(0), Amp3djVideo::NoVideo);
    EXPECT_EQ(video.VideoPlayerLoadSync(2, path("son.mkv")), -1);

    // A truncated video loads and plays what it holds, then ends.
    ASSERT_EQ(video.VideoPlayerLoadSync(0, path("coupe.mkv")), 0);
    ASSERT_EQ(video.VideoPlayerPlay(0), 0);
    for (int i = 0; i < 30 && !events.contains(QStringLiteral("Done 0")); ++i) {
        NullAudio::advance(100);
        video.tick();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(events.contains(QStringLiteral("Done 0")));
}

TEST_F(Amp3djVideoTest, MixerPaintsByTransparencyAndStacking)
{
    QWidget screen;
    screen.resize(160, 120);
    const int32_t id = video.VideoMixerCreate(&screen, 0, 0, 160, 120, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(video.VideoMixerCreate(&screen, 0, 0, 160, 120, 0), 0) << "one mixer per control";
    ASSERT_EQ(video.VideoPlayerAttachToMixer(0, id), 0);
    ASSERT_EQ(video.VideoPlayerAttachToMixer(1, id), 0);
    ASSERT_EQ(video.VideoPlayerLoadSync(0, path("son.mkv")), 0);
    ASSERT_EQ(video.VideoPlayerLoadSync(1, path("vert.mkv")), 0);
    ASSERT_TRUE(attendre([&] {
        video.tick();
        return !video.CurrentFrame(0).isNull() && !video.CurrentFrame(1).isNull();
    }));
    EXPECT_EQ(video.CurrentFrame(0).size(), QSize(160, 120)) << "pictures come at the painted size";
    const auto centre = [&] { return screen.grab().toImage().pixelColor(80, 60); };
    video.VideoMixerZOrderSet(id, 0, 0);
    video.VideoMixerZOrderSet(id, 1, 100);
    EXPECT_GT(centre().green(), 200) << "B in front";
    video.VideoMixerTransparencySet(id, 1, 100);
    EXPECT_GT(centre().red(), 200) << "B fully transparent shows A";
    video.VideoMixerTransparencySet(id, 1, 50);
    const QColor half = centre();
    EXPECT_NEAR(half.red(), 128, 20);
    EXPECT_NEAR(half.green(), 128, 20);

    // A player in its own rectangle; the rest of the screen shows the one behind.
    video.VideoMixerTransparencySet(id, 1, 0);
    video.VideoMixerOutputRectSet(id, 1, 0, 0, 50, 100);
    const QImage split = screen.grab().toImage();
    EXPECT_GT(split.pixelColor(20, 60).green(), 200);
    EXPECT_GT(split.pixelColor(140, 60).red(), 200);

    // Kept proportions on a wide screen: bars left and right in the back colour.
    screen.resize(320, 120);
    video.VideoMixerMove(id, 0, 0, 320, 120);
    video.VideoMixerOutputRectReset(id, 1);
    video.VideoPlayerKeepProportions(1, 1);
    EXPECT_EQ(video.Mixer()->placement(1), QRect(80, 0, 160, 120));
    const QImage boxed = screen.grab().toImage();
    EXPECT_GT(boxed.pixelColor(160, 60).green(), 200);
    EXPECT_GT(boxed.pixelColor(10, 60).red(), 200) << "A, stretched, shows beside B's picture";

    EXPECT_EQ(video.VideoMixerDestroy(id), 0);
    EXPECT_EQ(video.VideoMixerTransparencySet(id, 0, 10), -1);
}

}  // namespace
