// The player control on the null backend: every transport, fade, trigger and routing behaviour
// the engine relies on, on a clock the test moves and with the output read back sample by
// sample. The ramp files tell from each output sample which position of the file was played.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/ControlCore.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/SoundDecoder.h"
#include "support/Attente.h"
#include "support/FichierReecrit.h"

using player::NullAudio;

namespace {

// What the control raised, in order, as short texts ("Playing 0", "Trigger 0 1", ...).
class Recorder {
public:
    explicit Recorder(Amp3dj& control)
    {
        QObject::connect(&control, &Amp3dj::SoundLoaded, [this](int16_t p, int32_t) { add("Loaded", p); });
        QObject::connect(&control, &Amp3dj::SoundPlaying, [this](int16_t p) { add("Playing", p); });
        QObject::connect(&control, &Amp3dj::SoundPaused, [this](int16_t p) { add("Paused", p); });
        QObject::connect(&control, &Amp3dj::SoundStopped, [this](int16_t p) { add("Stopped", p); });
        QObject::connect(&control, &Amp3dj::SoundDone, [this](int16_t p) { add("Done", p); });
        QObject::connect(&control, &Amp3dj::SoundClosed, [this](int16_t p) { add("Closed", p); });
        QObject::connect(&control, &Amp3dj::TriggerReached,
                         [this](int16_t p, int32_t n) { add("Trigger", p, QString::number(n)); });
        QObject::connect(&control, &Amp3dj::VolumeSlideCompleted,
                         [this](int16_t p, int16_t d) { add("Slide", p, QString::number(d)); });
    }
    // Delivers what is posted, then hands over the list and clears it.
    QStringList take()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QStringList out = events_;
        events_.clear();
        return out;
    }
    QStringList peek() const { return events_; }

private:
    void add(const char* name, int16_t p, const QString& more = {})
    {
        QString text = QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(p);
        if (!more.isEmpty())
            text += QLatin1Char(' ') + more;
        events_ << text;
    }
    QStringList events_;
};

// A copy of the file of its own, whose length no decode found yet.
QString copieNeuve(const QString& file)
{
    static int copies = 0;
    const QString copy = file + QStringLiteral(".%1.").arg(++copies) + QFileInfo(file).suffix();
    return QFile::copy(file, copy) ? copy : QString();
}

// Until the seeks running beside the interface have ended and what they posted is delivered.
bool seeksDone()
{
    const bool ended = attendre([] { return player::seeksUnderWay() == 0; }, 60000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return ended;
}

class Amp3djTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ASSERT_TRUE(player_test::makeRamp(path("ramp10.wav"), 10));
        ASSERT_TRUE(player_test::makeRamp(path("ramp05.wav"), 0.5));
        ASSERT_TRUE(player_test::makeLevel(path("half.wav"), 0.5, 3));
        ASSERT_TRUE(player_test::makeLevel(path("mono.wav"), 0.5, 3, true));
        ASSERT_TRUE(player_test::makeRamp(path("ramp1.wav"), 1));
        ASSERT_TRUE(player_test::makeLevel(path("half1.wav"), 0.5, 1));
        QFile text(path("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Ceci n'est pas un son.\n");
    }
    static void TearDownTestSuite() { delete dir_; }
    static QString path(const char* name) { return dir_->filePath(QLatin1String(name)); }

    void SetUp() override
    {
        // Device 0: stereo; device 1: a four-channel multichannel device; device 2: at 44.1 kHz;
        // device 3: one that cannot be opened.
        NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true},
                        {QStringLiteral("Jack"), 1, 4, 48000, true},
                        {QStringLiteral("Lent"), 0, 2, 44100, true},
                        {QStringLiteral("Absent"), 0, 2, 48000, false}},
                       240);
        ASSERT_EQ(control.InitDJSystem(2, 0, 0, 0, 0, 0), 2);
        events.take();
    }

    // Loads a file on player 0 and forgets the load event.
    void load(const char* name)
    {
        ASSERT_EQ(control.LoadSoundFast(0, path(name)), 0);
        events.take();
    }
    double positionMs(int16_t p = 0)
    {
        double ms = -1;
        EXPECT_EQ(control.SoundPositionGet(p, ms), 0);
        return ms;
    }
    float level(int16_t p = 0)
    {
        float l = -1;
        EXPECT_EQ(control.StreamVolumeLevelGet(p, l, 0), 0);
        return l;
    }
    // The sample of one channel at frame i of the last advance.
    static float sample(int16_t device, int channels, size_t frame, int channel)
    {
        const std::vector<float>& out = NullAudio::output(device);
        const size_t i = frame * static_cast<size_t>(channels) + static_cast<size_t>(channel);
        return i < out.size() ? out[i] : NAN;
    }

    static QTemporaryDir* dir_;
    Amp3dj control;
    Recorder events{control};
};

QTemporaryDir* Amp3djTest::dir_ = nullptr;

TEST_F(Amp3djTest, SetUp_CodesForPlayersDevicesAndAnUninitialisedControl)
{
    Amp3dj fresh;
    EXPECT_EQ(fresh.PlaySound(0), Amp3dj::ErrNotInitialised);
    EXPECT_EQ(fresh.LoadSoundFast(0, path("ramp10.wav")), Amp3dj::ErrNotInitialised);
    EXPECT_EQ(fresh.LastError(), Amp3dj::ErrNotInitialised);
    EXPECT_EQ(fresh.InitDJSystem(0, 0, 0, 0, 0, 0), Amp3dj::ErrOutOfRange);
    EXPECT_EQ(fresh.InitDJSystem(2, 0, 3, 3, 3, 3), Amp3dj::ErrNoValidDriver);
    EXPECT_EQ(fresh.InitDJSystem(2, 0, 7, 7, 7, 7), Amp3dj::ErrNoValidDriver);
    EXPECT_EQ(fresh.InitDJSystem(1, 0, 1, 0, 0, 0), 1);
    EXPECT_EQ(fresh.PlaySound(1), Amp3dj::ErrNotInitialised) << "player 1 does not exist";
    EXPECT_EQ(fresh.PlaySound(0), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(fresh.StopSound(0), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(fresh.CloseSound(0), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(fresh.TriggersRemove(0, 0), Amp3dj::ErrTriggerMissing);
    EXPECT_EQ(fresh.TriggersAdd(0, 0, 100), Amp3dj::ErrNoSoundLoaded);

    EXPECT_EQ(control.GetOutputDevicesCount(), 4);
    EXPECT_EQ(control.GetOutputDeviceDesc(1), QStringLiteral("Jack"));
    EXPECT_EQ(control.GetOutputDeviceDriverType(0), 0);
    EXPECT_EQ(control.GetOutputDeviceDriverType(1), 1);
    EXPECT_EQ(control.GetOutputDeviceDriverType(9), Amp3dj::ErrInvalidDevice);
    EXPECT_EQ(control.GetOutputDeviceSpeakers(1), 4);
    EXPECT_EQ(control.StreamOutputDeviceSet(0, 3), Amp3dj::ErrNoValidDriver);
    EXPECT_EQ(control.StreamOutputDeviceSet(0, 1), 0);
    EXPECT_EQ(control.SetUnnamedSetting(119, 500), 0);

    NullAudio::use({});
    Amp3dj none;
    EXPECT_EQ(none.InitDJSystem(1, 0, 0, 0, 0, 0), Amp3dj::ErrNotCompatibleCard);
    EXPECT_EQ(none.GetOutputDevicesCount(), 0);
}

TEST_F(Amp3djTest, Load_RefusesWhatIsNoSoundAndPostsItsEventAfterTheCall)
{
    EXPECT_EQ(control.LoadSoundFast(0, path("absent.wav")), Amp3dj::ErrInvalidSoundFile);
    EXPECT_EQ(control.LoadSoundFast(0, path("notes.txt")), Amp3dj::ErrInvalidSoundFile);
    EXPECT_EQ(control.LoadSoundFast(0, QString()), Amp3dj::ErrInvalidSoundFile);
    EXPECT_EQ(control.LastError(), Amp3dj::ErrInvalidSoundFile);
    EXPECT_EQ(control.GetSoundFileDuration(path("notes.txt")), Amp3dj::ErrInvalidSoundFile);

    EXPECT_EQ(control.LoadSoundFast(0, path("ramp10.wav")), 0);
    EXPECT_TRUE(events.peek().isEmpty()) << "no event inside the call";
    EXPECT_EQ(events.take(), QStringList{"Loaded 0"});
    EXPECT_EQ(control.LastError(), 0);
    double duration = 0;
    EXPECT_EQ(control.SoundDurationGet(0, duration, 0), 0);
    EXPECT_EQ(duration, 10000);
    EXPECT_EQ(control.GetSoundDuration(0), 10000);
    EXPECT_EQ(Amp3dj::FileDurationMs(path("ramp05.wav")), 500);
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Stopped);
    EXPECT_EQ(control.ReadSoundInfo(0), 0);
    EXPECT_EQ(control.GetChannels(0), 2);
    ASSERT_EQ(control.LoadSoundFast(0, path("mono.wav")), 0);
    EXPECT_EQ(control.GetChannels(0), 1);
    EXPECT_EQ(control.ReadSoundInfo(1), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(control.GetChannels(1), Amp3dj::ErrNoSoundLoaded);
}

TEST_F(Amp3djTest, Play_OutputFollowsThePositionOfTheFileOnTheTestClock)
{
    // A copy whose length no decode found yet.
    ASSERT_EQ(control.LoadSoundFast(0, copieNeuve(path("ramp10.wav"))), 0);
    events.take();
    ASSERT_EQ(control.SeekSound(0, 2000), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    EXPECT_TRUE(events.peek().isEmpty());
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Playing);
    NullAudio::advance(100);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    EXPECT_NEAR(positionMs(), 2100, 0.5);
    EXPECT_EQ(control.GetSoundPosition(0), 2100);
    // First frame: position 2.000 s; frame 4800 would be 2.100 s.
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.2f, 1e-5);
    EXPECT_NEAR(sample(0, 2, 0, 1), -0.2f, 1e-5);
    EXPECT_NEAR(sample(0, 2, 4799, 0), 0.2f + 4799.0f / 480000.0f, 1e-5);
    EXPECT_EQ(NullAudio::output(0).size(), 4800u * 2);
    EXPECT_EQ(NullAudio::output(1).size(), 4800u * 4) << "an open device that plays nothing gets silence";
    EXPECT_EQ(NullAudio::peak(1, 0), 0.0f);
    EXPECT_EQ(NullAudio::nowMs(), 100);

    // Pause freezes the position; resume goes on from it.
    ASSERT_EQ(control.PauseSound(0), 0);
    NullAudio::advance(100);
    EXPECT_EQ(events.take(), QStringList{"Paused 0"});
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Paused);
    EXPECT_NEAR(positionMs(), 2100, 0.5);
    EXPECT_EQ(NullAudio::peak(0, 0), 0.0f);
    ASSERT_EQ(control.PlaySound(0), 0) << "play on a paused player resumes it";
    NullAudio::advance(50);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.21f, 1e-5);
    ASSERT_EQ(control.PauseSound(0), 0);
    ASSERT_EQ(control.ResumeSound(0), 0);
    EXPECT_EQ(events.take(), (QStringList{"Paused 0", "Playing 0"}));

    // Seek on a playing player jumps there at once.
    ASSERT_EQ(control.SeekSound(0, 5000), 0);
    NullAudio::advance(10);
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.5f, 1e-5);
    // Beyond the length the file announces, only a decode tells whether the sound goes on: it runs
    // beside, the player playing on meanwhile and staying where it is when the sound ends first.
    // Once the length is known, a point beyond it is refused at once.
    ASSERT_EQ(control.SeekSound(0, 10001), 0);
    ASSERT_TRUE(seeksDone());
    NullAudio::advance(10);
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.501f, 1e-5) << "the seek beyond the sound moved the player";
    EXPECT_TRUE(events.take().isEmpty());
    EXPECT_EQ(control.SeekSound(0, 10001), Amp3dj::ErrOutOfRange);
    EXPECT_EQ(control.SeekSound(0, -1), Amp3dj::ErrOutOfRange);
}

TEST_F(Amp3djTest, NaturalEnd_StopsWithTheSoundLoadedReadyToPlayAgain)
{
    load("ramp05.wav");
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(400);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    NullAudio::advance(200);
    EXPECT_EQ(events.take(), QStringList{"Done 0"}) << "no stopped event at the natural end";
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Stopped);
    EXPECT_EQ(positionMs(), 0);
    EXPECT_EQ(NullAudio::peak(0, 0, 100 * 48), 0.0f) << "silence once the sound has ended";

    ASSERT_EQ(control.PlaySound(0), 0) << "the sound is still loaded";
    NullAudio::advance(100);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.0f, 1e-6);
    EXPECT_NEAR(sample(0, 2, 2400, 0), 0.005f, 1e-5);

    // A stop (also of a stopped player that holds a sound) raises its event and keeps the sound.
    ASSERT_EQ(control.StopSound(0), 0);
    ASSERT_EQ(control.StopSound(0), 0);
    EXPECT_EQ(events.take(), (QStringList{"Stopped 0", "Stopped 0"}));
    EXPECT_EQ(positionMs(), 0);
    ASSERT_EQ(control.CloseSound(0), 0);
    EXPECT_EQ(events.take(), QStringList{"Closed 0"});
    EXPECT_EQ(control.PlaySound(0), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(control.CloseSound(0), Amp3dj::ErrNoSoundLoaded);
}

TEST_F(Amp3djTest, Range_PlaysFromStartToEndOnceOrRepeated)
{
    struct Case {
        int32_t start, end;
        int32_t code;
    };
    load("ramp10.wav");
    for (const Case& c : {Case{1000, 1000, Amp3dj::ErrOutOfRange}, Case{2000, 1000, Amp3dj::ErrOutOfRange},
                          Case{-5, 1000, Amp3dj::ErrOutOfRange}, Case{10000, -1, Amp3dj::ErrOutOfRange}})
        EXPECT_EQ(control.PlaySoundRange(0, c.start, c.end), c.code) << c.start << ".." << c.end;
    EXPECT_TRUE(events.take().isEmpty());
    // An end beyond the length the file announces is checked by a decode beside: the range ends
    // without playing anything when the sound does not reach it, and is refused at once once the
    // length is known.
    ASSERT_EQ(control.LoadSoundFast(1, copieNeuve(path("ramp10.wav"))), 0);
    events.take();
    ASSERT_EQ(control.PlaySoundRange(1, 1000, 10001), 0);
    ASSERT_TRUE(seeksDone());
    EXPECT_EQ(events.take(), QStringList{"Done 1"});
    NullAudio::advance(10);
    EXPECT_EQ(NullAudio::peak(0, 0), 0.0f);
    EXPECT_EQ(control.PlaySoundRange(1, 1000, 10001), Amp3dj::ErrOutOfRange);

    ASSERT_EQ(control.PlaySoundRange(0, 1000, 1200), 0);
    NullAudio::advance(300);
    EXPECT_EQ(events.take(), (QStringList{"Playing 0", "Done 0"}));
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.1f, 1e-5);
    EXPECT_NEAR(sample(0, 2, 9599, 0), 0.1f + 9599.0f / 480000.0f, 1e-5);
    EXPECT_EQ(NullAudio::peak(0, 0, 9600), 0.0f) << "nothing after the end of the range";

    // Looped: after the end comes the start again, without a done event.
    ASSERT_EQ(control.PlaySoundRange(0, 1000, 1200, -1), 0);
    NullAudio::advance(1050);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    for (size_t frame : {0u, 9599u, 9600u, 19200u, 47999u, 48000u, 50399u}) {
        const float expected = 0.1f + static_cast<float>(frame % 9600) / 480000.0f;
        EXPECT_NEAR(sample(0, 2, frame, 0), expected, 1e-5) << frame;
    }
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Playing);
    EXPECT_NEAR(positionMs(), 1050, 0.5) << "five passes of 200 ms and 50 ms";

    // Play on a repeating player plays on to the end of the sound, once.
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(300);
    EXPECT_NEAR(sample(0, 2, 14399, 0), 0.105f + 14399.0f / 480000.0f, 1e-5) << "past the end of the range";

    // A counted loop ends with the done event after its passes; an end of -1 is the end of the sound.
    ASSERT_EQ(control.PlaySoundRange(0, 1000, 1100, 3), 0);
    NullAudio::advance(290);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    NullAudio::advance(20);
    EXPECT_EQ(events.take(), QStringList{"Done 0"});
    ASSERT_EQ(control.PlaySoundRange(0, 9900, -1), 0);
    NullAudio::advance(150);
    EXPECT_EQ(events.take(), (QStringList{"Playing 0", "Done 0"}));
}

TEST_F(Amp3djTest, Triggers_FireWhenPlayPassesThemAndAgainAfterALoopOrASeekBack)
{
    load("ramp10.wav");
    EXPECT_EQ(control.TriggersAdd(0, 1, 300), 0);
    EXPECT_EQ(control.TriggersAdd(0, 1, 400), Amp3dj::ErrTriggerExists);
    EXPECT_EQ(control.TriggersAdd(0, 2, 150), 0);
    EXPECT_EQ(control.TriggersAdd(0, 4, 5000), 0);
    EXPECT_EQ(control.TriggersRemove(0, 4), 0);
    EXPECT_EQ(control.TriggersRemove(0, 4), Amp3dj::ErrTriggerMissing);
    EXPECT_EQ(control.TriggersAdd(0, -1, 100), Amp3dj::ErrOutOfRange);

    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(140);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    NullAudio::advance(20);
    EXPECT_EQ(events.take(), QStringList{"Trigger 0 2"});
    NullAudio::advance(160);
    EXPECT_EQ(events.take(), QStringList{"Trigger 0 1"});
    NullAudio::advance(500);
    EXPECT_TRUE(events.take().isEmpty()) << "each trigger once per pass";

    ASSERT_EQ(control.SeekSound(0, 200), 0);
    NullAudio::advance(200);
    EXPECT_EQ(events.take(), QStringList{"Trigger 0 1"}) << "a seek back re-arms it";

    ASSERT_EQ(control.SeekSound(0, 100), 0);
    ASSERT_EQ(control.TriggersRemove(0, 2), 0);
    NullAudio::advance(300);
    EXPECT_EQ(events.take(), QStringList{"Trigger 0 1"}) << "a removed trigger stays silent";

    // A looped range passes its trigger on every pass.
    ASSERT_EQ(control.PlaySoundRange(0, 200, 400, -1), 0);
    NullAudio::advance(1000);
    EXPECT_EQ(events.take(), (QStringList{"Playing 0", "Trigger 0 1", "Trigger 0 1", "Trigger 0 1",
                                          "Trigger 0 1", "Trigger 0 1"}));

    // Triggers belong to the sound: a new load or a close removes them.
    load("ramp10.wav");
    EXPECT_EQ(control.TriggersRemove(0, 1), Amp3dj::ErrTriggerMissing);
}

TEST_F(Amp3djTest, Events_ComeInTheOrderThingsHappened)
{
    load("ramp05.wav");
    ASSERT_EQ(control.TriggersAdd(0, 3, 450), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(100);
    ASSERT_EQ(control.PauseSound(0), 0);
    ASSERT_EQ(control.ResumeSound(0), 0);
    NullAudio::advance(500);
    ASSERT_EQ(control.PlaySound(0), 0);
    ASSERT_EQ(control.CloseSound(0), 0);
    EXPECT_EQ(events.take(), (QStringList{"Playing 0", "Paused 0", "Playing 0", "Trigger 0 3", "Done 0",
                                          "Playing 0", "Stopped 0", "Closed 0"}));
}

TEST_F(Amp3djTest, FadeIn_RampsTheEnvelopeAndZeroMillisecondsIsNoSlide)
{
    load("half.wav");
    // Armed at 0 ms (what every load sets up): full volume at once and no slide to complete,
    // so nothing waiting for the end of a fade-in runs.
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideUp, 0, 1, Amp3dj::AtEachStart), 0);
    ASSERT_EQ(control.StreamVolumeDirectSoundBufferSet(0, 40, 0), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    EXPECT_TRUE(events.peek().isEmpty());
    NullAudio::advance(10);
    EXPECT_EQ(events.take(), QStringList{"Playing 0"});
    EXPECT_EQ(level(), 100.0f) << "the envelope, not the cart's volume of 40";
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.5f * 0.4f, 1e-5);

    // A 500 ms fade-in: half way at 250 ms, full at 500 ms, one event at its end.
    ASSERT_EQ(control.StopSound(0), 0);
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideUp, 500, 1, Amp3dj::AtEachStart), 0);
    ASSERT_EQ(control.StreamVolumeDirectSoundBufferSet(0, 100, 0), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    EXPECT_EQ(events.take(), (QStringList{"Stopped 0", "Playing 0"}));
    NullAudio::advance(250);
    EXPECT_NEAR(level(), 50.0f, 0.5f);
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.0f, 1e-3);
    EXPECT_NEAR(sample(0, 2, 6000, 0), 0.5f * 0.25f, 1e-3);
    EXPECT_NEAR(sample(0, 2, 11999, 0), 0.5f * 0.5f, 1e-3);
    EXPECT_TRUE(events.take().isEmpty());
    NullAudio::advance(260);
    EXPECT_EQ(events.take(), QStringList{"Slide 0 1"});
    EXPECT_EQ(level(), 100.0f);
    EXPECT_NEAR(sample(0, 2, 11999, 1), 0.5f, 1e-4);

    // A resume is no start: no fade-in.
    ASSERT_EQ(control.PauseSound(0), 0);
    ASSERT_EQ(control.ResumeSound(0), 0);
    NullAudio::advance(10);
    EXPECT_EQ(events.take(), (QStringList{"Paused 0", "Playing 0"}));
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.5f, 1e-5);
}

TEST_F(Amp3djTest, FadeOut_LowersToSilenceInTheTimeAskedAndTellsItsDirection)
{
    load("half.wav");
    ASSERT_EQ(control.StreamVolumeDirectSoundBufferSet(0, 100, 0), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(100);
    events.take();
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideDown, 200, 1, Amp3dj::Now), 0);
    NullAudio::advance(100);
    EXPECT_NEAR(level(), 50.0f, 1.0f);
    EXPECT_TRUE(events.take().isEmpty());
    NullAudio::advance(110);
    EXPECT_EQ(events.take(), QStringList{"Slide 0 0"});
    EXPECT_EQ(level(), 0.0f) << "a fade-out end is never read as a fade-in end";
    EXPECT_EQ(NullAudio::peak(0, 0, 100 * 48 + 1), 0.0f);
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Playing) << "the caller stops it";

    // The reset a load makes restores the envelope without an event; the next start is heard.
    ASSERT_EQ(control.StopSound(0), 0);
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideDown, 0, 1, Amp3dj::Now), 0);
    EXPECT_EQ(level(), 100.0f);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(10);
    EXPECT_EQ(events.take(), (QStringList{"Stopped 0", "Playing 0"}));
    EXPECT_NEAR(sample(0, 2, 0, 0), 0.5f, 1e-5);

    // The older member fades out as well; on a stopped player the slide completes at once.
    ASSERT_EQ(control.SetSmoothingTimeLength(0, 0, 100), 0);
    NullAudio::advance(110);
    EXPECT_EQ(events.take(), QStringList{"Slide 0 0"});
    ASSERT_EQ(control.StopSound(0), 0);
    ASSERT_EQ(control.StreamVolumeSmoothingSet(0, Amp3dj::SlideDown, 300, 1, Amp3dj::Now), 0);
    EXPECT_EQ(events.take(), (QStringList{"Stopped 0", "Slide 0 0"}));
    EXPECT_EQ(control.StreamVolumeSmoothingSet(0, 2, 300, 1, Amp3dj::Now), Amp3dj::ErrOutOfRange);
    EXPECT_EQ(control.StreamVolumeSmoothingSet(0, 0, 300, 1, 7), Amp3dj::ErrOutOfRange);
}

TEST_F(Amp3djTest, Volume_ScalesTheSoundAndNeverRaisesItAboveFull)
{
    struct Case {
        float volume;
        int32_t scale;
        float gain;
    };
    load("half.wav");
    ASSERT_EQ(control.PlaySound(0), 0);
    for (const Case& c : {Case{100, 0, 1.0f}, Case{50, 0, 0.5f}, Case{0, 0, 0.0f}, Case{150, 0, 1.0f},
                          Case{-100, 1, 0.0f}, Case{-6, 1, 0.501187f}, Case{10, 1, 1.0f}}) {
        ASSERT_EQ(control.StreamVolumeSet(0, c.volume, c.scale), 0);
        NullAudio::advance(20);  // the first period glides to the new gain
        EXPECT_NEAR(sample(0, 2, 479, 0), 0.5f * c.gain, 1e-4) << c.volume << " scale " << c.scale;
    }
    EXPECT_EQ(control.SetPlayerVolumeEx(0, 50, 3), Amp3dj::ErrOutOfRange);
}

TEST_F(Amp3djTest, Routing_ChannelsOfAMultichannelDeviceAndItsMasterVolume)
{
    Amp3djAsio& asio = control.ASIO();
    EXPECT_EQ(asio.DeviceGetCount(), 1);
    EXPECT_EQ(asio.DeviceGetDesc(0), QStringLiteral("Jack"));
    EXPECT_EQ(asio.DeviceGetOutputIndex(0), 1);
    EXPECT_EQ(asio.DeviceGetOutputIndex(1), Amp3dj::ErrInvalidAsioDevice);
    EXPECT_EQ(asio.DeviceGetIndexFromOutput(1), 0);
    EXPECT_EQ(asio.DeviceGetIndexFromOutput(0), Amp3dj::ErrInvalidAsioDevice);
    EXPECT_EQ(asio.DeviceGetChannelsCount(0, 0), 4);
    EXPECT_EQ(asio.DeviceGetChannelDesc(0, 3, 0), QStringLiteral("Out 4"));
    EXPECT_EQ(asio.DeviceGetChannelDesc(0, 4, 0), QString()) << "one past the last channel";
    EXPECT_EQ(asio.DeviceOpen(0, 0, 0, 0), 0);

    EXPECT_EQ(asio.PlayerOutputChannelSet(0, 2), Amp3dj::ErrInvalidAsioChannel) << "device 0 is stereo";
    ASSERT_EQ(control.StreamOutputDeviceSet(0, 1), 0);
    EXPECT_EQ(asio.PlayerOutputChannelSet(0, 2), Amp3dj::ErrNoSoundLoaded) << "kept all the same";
    load("ramp10.wav");
    ASSERT_EQ(control.SeekSound(0, 1000), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(20);
    EXPECT_EQ(NullAudio::peak(1, 0), 0.0f);
    EXPECT_EQ(NullAudio::peak(1, 1), 0.0f);
    EXPECT_NEAR(sample(1, 4, 0, 2), 0.1f, 1e-5);
    EXPECT_NEAR(sample(1, 4, 0, 3), -0.1f, 1e-5);
    EXPECT_EQ(NullAudio::peak(0, 0), 0.0f) << "the player has left device 0";
    EXPECT_EQ(asio.PlayerOutputChannelSet(0, 4), Amp3dj::ErrInvalidAsioChannel);

    // The master volume reads back as set; from 10 up the device plays every sound at its own
    // level (a fresh settings file's volume is 10), below 10 it is turned down in proportion.
    const struct {
        float volume;
        float gain;
    } volumes[] = {{50, 1.0f}, {10, 1.0f}, {100, 1.0f}, {5, 0.5f}, {1, 0.1f}, {0, 0.0f}};
    float ramp = 0.1f;  // the ramp's value at the start of the next period, 0.002 more each 20 ms
    for (const auto& c : volumes) {
        ramp += 0.002f;
        ASSERT_EQ(asio.DeviceMasterVolumeSet(0, 0, c.volume, 0), 0);
        EXPECT_EQ(asio.DeviceMasterVolumeGet(0, 0, 0), c.volume);
        NullAudio::advance(20);
        EXPECT_NEAR(sample(1, 4, 0, 2), ramp * c.gain, 1e-5) << "master volume " << c.volume;
    }

    // A mono sound on a chosen channel plays there alone; by default on channels 0 and 1.
    ASSERT_EQ(control.LoadSoundFast(1, path("mono.wav")), 0);
    ASSERT_EQ(control.StreamOutputDeviceSet(1, 1), 0);
    ASSERT_EQ(asio.PlayerOutputChannelSet(1, 1), 0);
    ASSERT_EQ(asio.DeviceMasterVolumeSet(0, 0, 100, 0), 0);
    ASSERT_EQ(control.StopSound(0), 0);
    ASSERT_EQ(control.PlaySound(1), 0);
    NullAudio::advance(20);
    EXPECT_EQ(NullAudio::peak(1, 0), 0.0f);
    EXPECT_NEAR(NullAudio::peak(1, 1), 0.5f, 1e-5);
    EXPECT_EQ(NullAudio::peak(1, 2), 0.0f);
    // Another device takes the player back to channels 0 and 1.
    ASSERT_EQ(control.StreamOutputDeviceSet(1, 0), 0);
    NullAudio::advance(20);
    EXPECT_NEAR(NullAudio::peak(0, 0), 0.5f, 1e-5);
    EXPECT_NEAR(NullAudio::peak(0, 1), 0.5f, 1e-5);
    EXPECT_EQ(NullAudio::peak(1, 1), 0.0f);
}

TEST_F(Amp3djTest, Routing_ToADeviceOfAnotherRateKeepsPositionsInMilliseconds)
{
    load("ramp10.wav");
    ASSERT_EQ(control.TriggersAdd(0, 0, 1500), 0);
    ASSERT_EQ(control.SeekSound(0, 1000), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(100);
    ASSERT_EQ(control.StreamOutputDeviceSet(0, 2), 0);
    EXPECT_NEAR(positionMs(), 1100, 1);
    NullAudio::advance(200);
    EXPECT_NEAR(positionMs(), 1300, 1);
    EXPECT_EQ(NullAudio::output(2).size(), 8820u * 2);
    EXPECT_NEAR(sample(2, 2, 4410, 0), 0.12f, 2e-4);
    NullAudio::advance(250);
    EXPECT_EQ(events.take(), (QStringList{"Playing 0", "Trigger 0 0"}));
}

// Files joined from pieces announce less than they hold. Each plays to where decoding ends from a
// range that ends at the length announced (the engine's start "to the end"), the control announcing
// the true length before the sound has played up to each length it announced; a later load of the
// unchanged file knows its true length at once and plays it whole from a plain start.
TEST_F(Amp3djTest, JoinedFiles_PlayToTheirDecodedEndAndAnnounceTheirTrueLength)
{
    for (const player_test::JoinedKind& kind : player_test::joinedKinds()) {
        SCOPED_TRACE(kind.name);
        const QString file = path(kind.name);
        ASSERT_TRUE(player_test::makeJoinedKind(file, kind));
        const double decoded = player_test::decodedSeconds(file);
        ASSERT_GT(decoded, 4.4);
        for (const bool known : {false, true}) {
            SCOPED_TRACE(known ? "loaded again" : "first load");
            const int16_t p = known ? 0 : 1;
            ASSERT_EQ(control.LoadSoundFast(p, file), 0);
            const int32_t announced = control.GetSoundDuration(p);
            if (known) {
                EXPECT_NEAR(announced, decoded * 1000, 50);
                EXPECT_EQ(Amp3dj::FileDurationMs(file), announced);
            } else {
                ASSERT_LT(announced, (decoded - 0.3) * 1000) << "the file no longer shows the fault";
            }
            std::vector<int32_t> lengths;
            QObject::connect(&control, &Amp3dj::SoundDurationChanged, &control,
                             [&](int16_t player, int32_t ms) {
                                 if (player == p)
                                     lengths.push_back(ms);
                             });
            events.take();
            ASSERT_EQ(known ? control.PlaySound(p) : control.PlaySoundRange(p, 0, announced), 0);
            // Played 10 ms at a time: the last frame heard, and every length announced against
            // where the sound stood then.
            int64_t frames = 0;
            int64_t lastHeard = -1;
            bool done = false;
            for (int step = 0; step < 800 && !done; ++step) {
                const double positionBefore = positionMs(p);
                const size_t before = lengths.size();
                NullAudio::advance(10);
                const std::vector<float>& out = NullAudio::output(0);
                for (size_t f = 0; f < out.size() / 2; ++f)
                    if (std::fabs(out[2 * f]) > 0.01f)
                        lastHeard = frames + static_cast<int64_t>(f);
                frames += static_cast<int64_t>(out.size() / 2);
                done = events.take().contains(QStringLiteral("Done %1").arg(p));
                for (size_t i = before; i < lengths.size(); ++i)
                    EXPECT_GT(lengths[i], positionBefore + 500) << "a length announced when already played";
            }
            ASSERT_TRUE(done);
            QObject::disconnect(&control, &Amp3dj::SoundDurationChanged, &control, nullptr);
            EXPECT_NEAR((lastHeard + 1) / 48000.0, decoded, 0.03) << "where the sound stopped";
            if (known) {
                EXPECT_TRUE(lengths.empty()) << "the true length was known from the load";
            } else {
                ASSERT_FALSE(lengths.empty()) << "no new length announced";
                EXPECT_NEAR(lengths.back(), decoded * 1000, 50);
                EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
            }
            EXPECT_NEAR(control.GetSoundDuration(p), decoded * 1000, 50);
            ASSERT_EQ(control.CloseSound(p), 0);
        }
    }
}

// An operator's point beyond the length a joined file announces, on its first load: a range that
// ends there plays to that point, and a start there is taken, as long as the sound reaches it
// (the player then knows and announces the true length, found beside the interface); a start
// beyond the decoded sound ends without playing, and a point beyond a length known is refused.
TEST_F(Amp3djTest, JoinedFiles_APointBeyondTheAnnouncedLengthIsCheckedAgainstTheDecodedSound)
{
    const std::vector<player_test::JoinedKind> kinds = player_test::joinedKinds();
    for (const player_test::JoinedKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString file = path(kind.name);
        const QString suffix = QLatin1Char('.') + QFileInfo(file).suffix();
        ASSERT_TRUE(player_test::makeJoinedKind(file, kind));
        const double decoded = player_test::decodedSeconds(file);
        // Each case on a copy of its own, never decoded before.
        int copies = 0;
        auto fresh = [&] {
            const QString copy = file + QString::number(++copies) + suffix;
            EXPECT_TRUE(QFile::copy(file, copy));
            EXPECT_EQ(control.LoadSoundFast(0, copy), 0);
            const int32_t announced = control.GetSoundDuration(0);
            EXPECT_LT(announced, (decoded - 0.3) * 1000) << "the file no longer shows the fault";
            events.take();
            return announced;
        };
        std::vector<int32_t> lengths;
        QObject::connect(&control, &Amp3dj::SoundDurationChanged, &control,
                         [&](int16_t, int32_t ms) { lengths.push_back(ms); });

        // Seconds heard from the start of the play to its end.
        auto heard = [&] {
            int64_t frames = 0, lastHeard = -1;
            bool done = false;
            for (int step = 0; step < 600 && !done; ++step) {
                NullAudio::advance(10);
                const std::vector<float>& out = NullAudio::output(0);
                for (size_t f = 0; f < out.size() / 2; ++f)
                    if (std::fabs(out[2 * f]) > 0.01f)
                        lastHeard = frames + static_cast<int64_t>(f);
                frames += static_cast<int64_t>(out.size() / 2);
                done = events.take().contains(QStringLiteral("Done 0"));
            }
            EXPECT_TRUE(done);
            return (lastHeard + 1) / 48000.0;
        };

        // A range from 0.5 s to 0.4 s before the end plays exactly that, heard to its end point.
        const int32_t end = static_cast<int32_t>(decoded * 1000) - 400;
        fresh();
        ASSERT_EQ(control.PlaySoundRange(0, 500, end), 0);
        ASSERT_TRUE(seeksDone());
        events.take();
        ASSERT_FALSE(lengths.empty()) << "the true length was not announced";
        EXPECT_NEAR(lengths.back(), decoded * 1000, 50);
        EXPECT_NEAR(control.GetSoundDuration(0), decoded * 1000, 50);
        EXPECT_NEAR(heard(), (end - 500) / 1000.0, 0.03) << "where the range stopped";

        // A start 1 s before the end, beyond the length announced, plays that last second.
        fresh();
        ASSERT_EQ(control.SeekSound(0, end - 600), 0);
        ASSERT_EQ(control.PlaySound(0), 0);
        ASSERT_TRUE(seeksDone());
        EXPECT_NEAR(heard(), decoded - (end - 600) / 1000.0, 0.03) << "what was heard from the start";

        // Beyond the sound: before its length is known, the start ends without playing once a
        // decode beside found the length; refused at once after.
        const int32_t announced = fresh();
        EXPECT_EQ(control.PlaySoundRange(0, 500, end + 1500), 0);
        ASSERT_TRUE(seeksDone());
        EXPECT_EQ(events.take(), QStringList{"Done 0"});
        EXPECT_EQ(control.SeekSound(0, end + 1500), Amp3dj::ErrOutOfRange);
        EXPECT_EQ(control.PlaySoundRange(0, end + 1500, -1), Amp3dj::ErrOutOfRange);
        EXPECT_NEAR(control.GetSoundDuration(0), decoded * 1000, 50);
        EXPECT_EQ(control.PlaySoundRange(0, 500, announced), 0) << "a point within the sound";
        ASSERT_EQ(control.StopSound(0), 0);
        QObject::disconnect(&control, &Amp3dj::SoundDurationChanged, &control, nullptr);
        ASSERT_EQ(control.CloseSound(0), 0);
        events.take();
    }
}

// The engine asks for a joined file's true length ahead, as soon as a cart loads it with a cue point
// beyond the length the file announces: the file is decoded on another thread, the player (and any
// other that holds the file) takes the length it finds, and the check of the point at the start
// then reads no file at all.
TEST_F(Amp3djTest, JoinedFiles_ATrueLengthFoundAheadSparesTheStartAnyDecoding)
{
    const player_test::JoinedKind kind = player_test::joinedKinds()[0];
    const QString file = path("ahead.mp3");
    ASSERT_TRUE(player_test::makeJoinedKind(file, kind));
    const double decoded = player_test::decodedSeconds(file);
    ASSERT_EQ(control.LoadSoundFast(0, file), 0);
    ASSERT_EQ(control.LoadSoundFast(1, file), 0);
    ASSERT_LT(control.GetSoundDuration(0), (decoded - 1) * 1000) << "the file no longer shows the fault";
    std::vector<int16_t> announced;
    QObject::connect(&control, &Amp3dj::SoundDurationChanged, &control, [&](int16_t p, int32_t ms) {
        announced.push_back(std::abs(ms - decoded * 1000) <= 50 ? p : -1);
    });
    control.PrepareTrueLength(0);
    for (int i = 0; i < 1000 && announced.size() < 2; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    QObject::disconnect(&control, &Amp3dj::SoundDurationChanged, &control, nullptr);
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<int16_t>{0, 1})) << "both players take the true length";
    EXPECT_EQ(Amp3djLengths::TrueLengthMs(file), control.GetSoundDuration(0));

    const uint64_t opened = player::SoundDecoder::filesOpened();
    EXPECT_EQ(control.PlaySoundRange(0, 500, static_cast<int32_t>(decoded * 1000) - 400), 0);
    EXPECT_EQ(player::SoundDecoder::filesOpened(), opened) << "the start decoded the file";
    ASSERT_EQ(control.StopSound(0), 0);
    events.take();
}

// A player moved to a device of another rate makes its own decoder at that rate: a load of the same
// file takes it back from there as at the former rate, and reads the file no more.
TEST_F(Amp3djTest, Load_TheSameUnchangedFileReadsItNoMoreAtAnyRateAndAnythingElseReadsIt)
{
    ASSERT_EQ(QFileInfo(path("ramp1.wav")).size(), QFileInfo(path("half1.wav")).size());
    const QString son = path("change.wav");
    struct Case {
        const char* between;  // what happens between the two loads
        std::function<void()> action;
        int32_t code;        // of the second load
        bool reads;          // the second load opens the file
        int16_t device;      // where the player plays afterwards
        float first, later;  // left samples at 0 ms and 100 ms once started
    };
    const float ramp100 = 0.01f;
    const Case cases[] = {
        {"nothing", [] {}, 0, false, 0, 0.0f, ramp100},
        {"a trigger placed", [&] { ASSERT_EQ(control.TriggersAdd(0, 1, 50), 0); }, 0, false, 0, 0.0f,
         ramp100},
        {"the file rewritten, its size and modification time kept",
         [&] {
             QFile source(path("half1.wav"));
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             ASSERT_TRUE(fichier_reecrit::reecrireEnGardantLesDates(son, source.readAll()));
         },
         0, true, 0, 0.5f, 0.5f},
        {"the file replaced by another one",
         [&] {
             ASSERT_TRUE(QFile::remove(son));
             ASSERT_TRUE(QFile::copy(path("half1.wav"), son));
         },
         0, true, 0, 0.5f, 0.5f},
        {"the file gone", [&] { ASSERT_TRUE(QFile::remove(son)); }, Amp3dj::ErrInvalidSoundFile, false, 0,
         0.0f, ramp100},
        {"a play and a stop",
         [&] {
             ASSERT_EQ(control.PlaySound(0), 0);
             NullAudio::advance(300);
             ASSERT_EQ(control.StopSound(0), 0);
         },
         0, false, 0, 0.0f, ramp100},
        {"a seek", [&] { ASSERT_EQ(control.SeekSound(0, 500), 0); }, 0, false, 0, 0.0f, ramp100},
        {"a move to a device of another rate", [&] { ASSERT_EQ(control.StreamOutputDeviceSet(0, 2), 0); }, 0,
         false, 2, 0.0f, ramp100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        ASSERT_EQ(control.StreamOutputDeviceSet(0, 0), 0);
        QFile::remove(son);
        ASSERT_TRUE(QFile::copy(path("ramp1.wav"), son));
        ASSERT_EQ(control.LoadSoundFast(0, son), 0);
        events.take();
        c.action();
        events.take();
        const int32_t serial = control.SoundSerialGet(0);
        const uint64_t opened = player::SoundDecoder::filesOpened();

        ASSERT_EQ(control.LoadSoundFast(0, son), c.code);
        EXPECT_EQ(player::SoundDecoder::filesOpened() - opened, c.reads ? 1u : 0u);
        if (c.code != 0)
            continue;
        EXPECT_TRUE(events.peek().isEmpty()) << "no event inside the call";
        EXPECT_EQ(events.take(), QStringList{"Loaded 0"});
        EXPECT_EQ(control.SoundSerialGet(0), serial + 2) << "a close and a load";
        EXPECT_EQ(control.GetSoundDuration(0), 1000);
        EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Stopped);
        EXPECT_EQ(positionMs(), 0);
        EXPECT_EQ(control.TriggersRemove(0, 1), Amp3dj::ErrTriggerMissing) << "a load removes the triggers";
        ASSERT_EQ(control.PlaySound(0), 0);
        NullAudio::advance(200);
        const int rate = c.device == 2 ? 44100 : 48000;
        EXPECT_NEAR(sample(c.device, 2, 0, 0), c.first, 2e-4);
        EXPECT_NEAR(sample(c.device, 2, static_cast<size_t>(rate / 10), 0), c.later, 2e-4);
        ASSERT_EQ(control.StopSound(0), 0);
        events.take();
    }
}

TEST_F(Amp3djTest, PrepareLoad_TheLoadTakesTheFileOpenedAheadWhileItIsUnchangedAndOpensItOtherwise)
{
    const QString son = path("avance.wav");
    const float ramp100 = 0.01f;
    struct Case {
        const char* between;  // what happens between the opening ahead and the load
        int16_t preparer;     // the player that opens the file ahead (-1: none)
        std::function<void()> action;
        int32_t code;  // of the load
        bool reads;    // the load opens the file itself
        float later;   // left sample at 100 ms once started
    };
    const Case cases[] = {
        {"nothing", 0, [] {}, 0, false, ramp100},
        {"nothing, opened ahead for a player at 44.1 kHz", 1, [] {}, 0, false, ramp100},
        {"the file replaced by another one", 0,
         [&] {
             ASSERT_TRUE(QFile::remove(son));
             ASSERT_TRUE(QFile::copy(path("half1.wav"), son));
         },
         0, true, 0.5f},
        {"the file rewritten, its size and modification time kept", 0,
         [&] {
             QFile source(path("half1.wav"));
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             ASSERT_TRUE(fichier_reecrit::reecrireEnGardantLesDates(son, source.readAll()));
         },
         0, true, 0.5f},
        {"the file gone", 0, [&] { ASSERT_TRUE(QFile::remove(son)); }, Amp3dj::ErrInvalidSoundFile, false, 0},
        {"what was opened ahead forgotten", 0, [] { Amp3dj::ForgetPreparedLoads(); }, 0, true, ramp100},
        {"nothing opened ahead", -1, [] {}, 0, true, ramp100},
    };
    ASSERT_EQ(control.StreamOutputDeviceSet(1, 2), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        QFile::remove(son);
        ASSERT_TRUE(QFile::copy(path("ramp1.wav"), son));
        const uint64_t before = player::SoundDecoder::filesOpened();
        if (c.preparer >= 0) {
            control.PrepareLoad(c.preparer, son);
            // Its opening has begun: the load waits for it rather than opening the file itself.
            for (int i = 0; i < 5000 && player::SoundDecoder::filesOpened() == before; ++i)
                QThread::msleep(1);
            ASSERT_EQ(player::SoundDecoder::filesOpened(), before + 1);
        }
        c.action();
        const uint64_t opened = player::SoundDecoder::filesOpened();
        ASSERT_EQ(control.LoadSoundFast(0, son), c.code);
        EXPECT_EQ(player::SoundDecoder::filesOpened() - opened, c.reads ? 1u : 0u);
        if (c.code == 0) {
            EXPECT_EQ(events.take(), QStringList{"Loaded 0"});
            EXPECT_EQ(control.GetSoundDuration(0), 1000);
            ASSERT_EQ(control.PlaySound(0), 0);
            NullAudio::advance(200);
            EXPECT_NEAR(sample(0, 2, 4800, 0), c.later, 2e-4) << "at the player's own rate";
            ASSERT_EQ(control.StopSound(0), 0);
            ASSERT_EQ(control.CloseSound(0), 0);
        }
        Amp3dj::ForgetPreparedLoads();
        events.take();
    }

    // One file on two players: each load takes its own opening.
    ASSERT_TRUE(QFile::remove(son));
    ASSERT_TRUE(QFile::copy(path("ramp1.wav"), son));
    const uint64_t before = player::SoundDecoder::filesOpened();
    control.PrepareLoad(0, son);
    control.PrepareLoad(1, son);
    for (int i = 0; i < 5000 && player::SoundDecoder::filesOpened() < before + 2; ++i)
        QThread::msleep(1);
    ASSERT_EQ(player::SoundDecoder::filesOpened(), before + 2);
    ASSERT_EQ(control.LoadSoundFast(0, son), 0);
    ASSERT_EQ(control.LoadSoundFast(1, son), 0);
    EXPECT_EQ(player::SoundDecoder::filesOpened(), before + 2);
    EXPECT_EQ(control.GetSoundDuration(1), 1000);
    Amp3dj::ForgetPreparedLoads();
}

TEST_F(Amp3djTest, Reset_ClosesEverySoundWithoutEvents)
{
    load("ramp10.wav");
    ASSERT_EQ(control.LoadSoundFast(1, path("half.wav")), 0);
    ASSERT_EQ(control.PlaySound(1), 0);
    events.take();
    EXPECT_EQ(control.ResetEngine(), 0);
    EXPECT_TRUE(events.take().isEmpty());
    EXPECT_EQ(control.PlaySound(0), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(control.PlaySound(1), Amp3dj::ErrNoSoundLoaded);
    EXPECT_EQ(control.ResetControl(1, 0, 1, 1, 1, 1), 1);
    EXPECT_EQ(control.PlaySound(1), Amp3dj::ErrNotInitialised);
}

}  // namespace

// Cue points of an operator's on a joined file, on its first load: a loop beyond the length the
// file announces plays on, pass after pass, and a start within that length plays from there to the
// sound's end. Neither shortens the sound's length.
TEST_F(Amp3djTest, JoinedFiles_CuePointsPlayFromWhereTheyStandAndNeverShortenTheSound)
{
    const std::vector<player_test::JoinedKind> kinds = player_test::joinedKinds();
    for (const player_test::JoinedKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QString file = path(kind.name);
        const QString suffix = QLatin1Char('.') + QFileInfo(file).suffix();
        ASSERT_TRUE(player_test::makeJoinedKind(file, kind));
        const double decoded = player_test::decodedSeconds(file);
        std::vector<int32_t> lengths;
        QObject::connect(&control, &Amp3dj::SoundDurationChanged, &control,
                         [&](int16_t, int32_t ms) { lengths.push_back(ms); });
        const struct {
            const char* name;
            std::function<int32_t(int32_t announced)> start;  // the start's result
            double seconds;                                   // heard, from its start
            double window;                                    // played
            int64_t gap;  // the longest silence heard may hold, in frames (a join holds some)
        } cases[] = {
            {"a loop beyond the length announced",
             [&](int32_t announced) {
                 return control.PlaySoundRange(0, announced + 235, announced + 735, -1);
             },
             3.0, 3.0, 48},
            {"a start within the length announced",
             [&](int32_t) { return control.SeekSound(0, 1000) == 0 ? control.PlaySound(0) : -1; },
             decoded - 1.0, decoded - 0.5, 48000 / 10},
        };
        int copies = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString copy = file + QStringLiteral(".point") + QString::number(++copies) + suffix;
            ASSERT_TRUE(QFile::copy(file, copy));
            ASSERT_EQ(control.LoadSoundFast(0, copy), 0);
            const int32_t announced = control.GetSoundDuration(0);
            ASSERT_LT(announced, (decoded - 0.3) * 1000) << "the file no longer shows the fault";
            lengths.clear();
            events.take();
            ASSERT_EQ(c.start(announced), 0);
            ASSERT_TRUE(seeksDone());
            // Played 10 ms at a time: from the first frame heard to the last, and the longest silence
            // between them.
            int64_t frames = 0, first = -1, last = -1, gap = 0;
            for (int step = 0; step < static_cast<int>(c.window * 100); ++step) {
                NullAudio::advance(10);
                const std::vector<float>& out = NullAudio::output(0);
                for (size_t f = 0; f < out.size() / 2; ++f, ++frames) {
                    if (std::fabs(out[2 * f]) > 0.01f) {
                        first = first < 0 ? frames : first;
                        gap = last >= 0 ? std::max(gap, frames - last) : gap;
                        last = frames;
                    }
                }
                events.take();
            }
            EXPECT_NEAR((last - first + 1) / 48000.0, c.seconds, 0.03) << "what was heard";
            EXPECT_LT(gap, c.gap) << "a silence in the sound";
            for (const int32_t ms : lengths)
                EXPECT_GE(ms, announced) << "a length below the one announced";
            EXPECT_NEAR(control.GetSoundDuration(0), decoded * 1000, 50);
            ASSERT_EQ(control.StopSound(0), 0);
            ASSERT_EQ(control.CloseSound(0), 0);
            events.take();
        }
        QObject::disconnect(&control, &Amp3dj::SoundDurationChanged, &control, nullptr);
    }
}

namespace {

// A recording split track by track: 149 parts of two seconds of a 1 kHz tone, then one of three
// seconds at 440 Hz, chained in one Ogg Vorbis file whose pages no longer tell its parts (the first
// audio page of its first part flagged as going on with a packet begun before it), so that the
// player reads it as a whole and a point deep in it is reached only by decoding from its start.
// Made once.
QString longueChaineLue(const QString& dossier)
{
    const QString chaine = dossier + QStringLiteral("/chaine longue.ogg");
    if (QFileInfo::exists(chaine))
        return chaine;
    const QStringList vorbis{QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                             QStringLiteral("libvorbis")};
    const QString partie = dossier + QStringLiteral("/partie.ogg");
    const QString derniere = dossier + QStringLiteral("/derniere.ogg");
    if (!player_test::makeMedia(partie, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=2"),
                                vorbis) ||
        !player_test::makeMedia(derniere, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
                                vorbis) ||
        !player_test::makeLongChain(chaine, partie, 149, derniere) || !player_test::breakFirstPart(chaine))
        return {};
    return chaine;
}

constexpr int32_t kDeepMs = 298500;  // into the last part

}  // namespace

// A start deep in a long chained file read as a whole (the point beyond the length the file
// announces, reached only by decoding from its start), by a range and by a seek then a start: the
// call answers at once, and another player's start asked right after it sounds first, since the
// deep point is sought beside the interface. Then the deep start sounds from its point.
TEST_F(Amp3djTest, DeepStart_AnswersAtOnceAndSoundsFromItsPointOnceSought)
{
    const QString chaine = longueChaineLue(dir_->path());
    ASSERT_FALSE(chaine.isEmpty());
    const struct {
        const char* name;
        std::function<int32_t()> start;
    } cases[] = {
        {"PlaySoundRange", [&] { return control.PlaySoundRange(0, kDeepMs, -1); }},
        {"SeekSound then PlaySound",
         [&] { return control.SeekSound(0, kDeepMs) == 0 ? control.PlaySound(0) : -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(control.LoadSoundFast(0, copieNeuve(chaine)), 0);
        ASSERT_LT(control.GetSoundDuration(0), kDeepMs) << "the file no longer hides its length";
        ASSERT_EQ(control.SoundDurationKnown(0), 0);
        ASSERT_EQ(control.LoadSoundFast(1, path("half.wav")), 0);
        events.take();

        ASSERT_EQ(c.start(), 0);
        ASSERT_EQ(control.PlaySound(1), 0);
        const QStringList first = events.take();
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(first.front(), QStringLiteral("Playing 1")) << "the deep start held the other one";
        EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Playing);

        ASSERT_TRUE(seeksDone());
        EXPECT_TRUE((first + events.take()).contains(QStringLiteral("Playing 0")));
        ASSERT_EQ(control.StopSound(1), 0);
        NullAudio::advance(500);
        std::vector<float> out = NullAudio::output(0);
        EXPECT_NEAR(player_test::frequency(out, 2, 0, 0, out.size() / 2, 48000), 440.0, 10.0)
            << "not the sound of the point";
        NullAudio::advance(3000);
        EXPECT_EQ(events.take(), (QStringList{"Stopped 1", "Done 0"}));
        ASSERT_EQ(control.CloseSound(0), 0);
        ASSERT_EQ(control.CloseSound(1), 0);
        events.take();
    }
}

// An order that arrives while a deep start seeks its point wins: the player stops (or closes, or
// loads another sound) and never plays the start; nothing of it reaches the output.
TEST_F(Amp3djTest, DeepStart_AStopWhileItSeeksWins)
{
    const QString chaine = longueChaineLue(dir_->path());
    ASSERT_FALSE(chaine.isEmpty());
    const struct {
        const char* name;
        std::function<int32_t()> order;
        QStringList events;
    } cases[] = {
        {"StopSound", [&] { return control.StopSound(0); }, {"Stopped 0"}},
        {"CloseSound", [&] { return control.CloseSound(0); }, {"Closed 0"}},
        {"LoadSoundFast", [&] { return control.LoadSoundFast(0, path("half.wav")); }, {"Loaded 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(control.LoadSoundFast(0, copieNeuve(chaine)), 0);
        ASSERT_EQ(control.SoundDurationKnown(0), 0);
        events.take();
        ASSERT_EQ(control.PlaySoundRange(0, kDeepMs, -1), 0);
        ASSERT_EQ(c.order(), 0);
        ASSERT_TRUE(seeksDone());
        EXPECT_EQ(events.take(), c.events);
        NullAudio::advance(300);
        const std::vector<float>& out = NullAudio::output(0);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }))
            << "the start was heard";
        EXPECT_TRUE(events.take().isEmpty());
        EXPECT_NE(control.GetPlayerStatus(0), Amp3dj::Playing);
        control.CloseSound(0);
        events.take();
    }
}

// The Stop's fade asked of a player whose start waits for its placement, a placement made on a
// thread of the decoding side: whether that thread is still placing, or has told the placement made
// and not yet switched the player on, the start is silenced for good and never switched on after.
TEST_F(Amp3djTest, FadeOut_AStartThatWaitsForItsPlacementIsSilencedForGood)
{
    const struct {
        const char* name;
        bool placementMade;
    } cases[] = {{"the placement under way", false}, {"the placement just made", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player::ControlCore core(control);
        player::ControlCore::Player p;
        p.voice = std::make_shared<player::Voice>();
        p.status = player::ControlCore::Status::Playing;
        player::Voice& v = *p.voice;
        v.placementsAsked.store(1);
        player::AudioEngine::playWhenPlaced(v);
        if (c.placementMade)
            v.placementsMade.store(1);
        EXPECT_TRUE(core.silenceUnheardStart(p)) << "the start was left to play, and then fade";
        // The placing thread's switch, from the armed state of its placement (Armed + 4 * n).
        int armed = player::Armed + 4 * 1;
        EXPECT_FALSE(v.state.compare_exchange_strong(armed, player::Playing)) << "the start played";
        EXPECT_EQ(v.state.load(), player::Parked);
    }
}

// A start beyond the end of a sound whose length only a decode tells: the call answers at once, the
// player ends it without playing anything (SoundDone alone), and the length found is told to
// whatever follows the file, the player announcing it too.
TEST_F(Amp3djTest, DeepStart_BeyondTheTrueEndEndsWithoutPlayingAndTellsTheLength)
{
    const QString chaine = longueChaineLue(dir_->path());
    ASSERT_FALSE(chaine.isEmpty());
    const double decoded = player_test::decodedSeconds(chaine);
    const QString copie = copieNeuve(chaine);
    ASSERT_EQ(control.LoadSoundFast(0, copie), 0);
    ASSERT_EQ(control.SoundDurationKnown(0), 0);
    events.take();
    std::vector<int32_t> found;
    QObject::connect(Amp3djLengths::instance(), &Amp3djLengths::TrueLengthFound, &control,
                     [&](const QString& file, int32_t ms) {
                         if (file == copie)
                             found.push_back(ms);
                     });
    ASSERT_EQ(control.PlaySoundRange(0, static_cast<int32_t>(decoded * 1000) + 5000, -1), 0);
    ASSERT_TRUE(seeksDone());
    EXPECT_TRUE(attendre([&] { return !found.empty(); }));
    EXPECT_EQ(events.take(), QStringList{"Done 0"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found.front(), decoded * 1000, 60);
    EXPECT_NEAR(control.GetSoundDuration(0), decoded * 1000, 60);
    EXPECT_EQ(control.GetPlayerStatus(0), Amp3dj::Stopped);
    NullAudio::advance(300);
    const std::vector<float>& out = NullAudio::output(0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
    QObject::disconnect(Amp3djLengths::instance(), nullptr, &control, nullptr);
}
