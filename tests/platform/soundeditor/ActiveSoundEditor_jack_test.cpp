// The sound editor's playback on a real JACK server (the dummy driver of the test fixture):
// what leaves the control is read back on the input ports of a client of the test's own, which
// PortAudio lists as a JACK device. The sound is three one-second tones, 440, 1000 and 2500 Hz.
#include <cmath>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/soundeditor/EditorMedia.h"

namespace {

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;

// First and last frames of the recording louder than a faint level on port 0, -1 when none.
std::pair<long, long> soundedSpan(const JackReader& reader)
{
    long first = -1;
    long last = -1;
    for (size_t f = 0; f < reader.frames(); ++f)
        if (std::fabs(reader.at(f, 0)) > 0.01f) {
            if (first < 0)
                first = static_cast<long>(f);
            last = static_cast<long>(f);
        }
    return {first, last};
}

// Frequency of the tone on port 0 over [from, to), from its zero crossings.
double toneFrequency(const JackReader& reader, long from, long to)
{
    int crossings = 0;
    for (long f = from + 1; f < to; ++f)
        if ((reader.at(static_cast<size_t>(f - 1), 0) < 0) != (reader.at(static_cast<size_t>(f), 0) < 0))
            ++crossings;
    return crossings / 2.0 * kRate / static_cast<double>(to - from);
}

class SoundEditorJackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(editor_test::makeThreeTones(dir_->filePath("tones.wav")));
        reader_ = new JackReader;
        ASSERT_TRUE(reader_->open("kx7editorreader", 2)) << "the JACK fixture server is not reachable";
        device_ = jack_test::carteSon();
        ASSERT_TRUE(jack_test::ecouterCarteSon(*reader_, device_)) << "nothing reaches the sound card";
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
        ASSERT_EQ(editor.OutputDeviceSet(static_cast<int16_t>(device_)), 0);
        ASSERT_EQ(editor_test::loadAndWait(editor, log, dir_->filePath("tones.wav")), 1);
    }

    bool heard()
    {
        return waitFor([] {
            reader_->record(2400);
            return reader_->peak(0) > 0.05f && reader_->peak(1) > 0.05f;
        });
    }
    bool silent()
    {
        return waitFor([] {
            reader_->record(2400);
            return reader_->peak(0) == 0.0f && reader_->peak(1) == 0.0f;
        });
    }

    static QTemporaryDir* dir_;
    static JackReader* reader_;
    static int device_;
    ActiveSoundEditor editor;
    editor_test::EventLog log{editor};
};

QTemporaryDir* SoundEditorJackTest::dir_ = nullptr;
JackReader* SoundEditorJackTest::reader_ = nullptr;
int SoundEditorJackTest::device_ = -1;

TEST_F(SoundEditorJackTest, PlayPauseAndStop_SoundThenSilenceOnThePort)
{
    ASSERT_EQ(editor.PlaySound(), 0);
    EXPECT_TRUE(heard());
    ASSERT_EQ(editor.PauseSound(), 0);
    EXPECT_TRUE(silent());
    const int32_t pausedAt = editor.PlaybackPosition();
    ASSERT_TRUE(reader_->record(kRate / 5));
    EXPECT_EQ(reader_->peak(0), 0.0f);
    EXPECT_EQ(editor.PlaybackPosition(), pausedAt);
    ASSERT_EQ(editor.ResumeSound(), 0);
    EXPECT_TRUE(heard());
    ASSERT_EQ(editor.StopSound(), 0);
    EXPECT_TRUE(silent());
    ASSERT_TRUE(reader_->record(kRate / 5));
    EXPECT_EQ(reader_->peak(0), 0.0f);
}

TEST_F(SoundEditorJackTest, PlaySoundRange_GivesOnlyTheMiddleTone)
{
    // A recording the server disturbed (a late cycle on a busy machine: a period may be missing)
    // is made again; when every one was, the tones are still told apart, the length is not.
    bool whole = false;
    for (int attempt = 0; attempt < 5 && !whole; ++attempt) {
        const int done = log.count("SoundPlaybackDone");
        reader_->start(2 * kRate);
        ASSERT_TRUE(waitFor([] { return reader_->started(); }));
        ASSERT_EQ(editor.PlaySoundRange(1000, 2000), 0);
        ASSERT_TRUE(reader_->finish());
        ASSERT_TRUE(waitFor([&] { return log.count("SoundPlaybackDone") == done + 1; }));
        whole = reader_->undisturbed();
    }

    const auto [first, last] = soundedSpan(*reader_);
    ASSERT_GE(first, 0) << "nothing was heard";
    const double margin = whole ? 30 : 150;
    if (whole) {
        EXPECT_NEAR(static_cast<double>(last - first) / kRate, 1.0, 0.01);
    }
    // The whole sounded part, its first and its last tenth of a second: 1000 Hz throughout,
    // neither 440 nor 2500.
    EXPECT_NEAR(toneFrequency(*reader_, first, last), 1000, margin);
    EXPECT_NEAR(toneFrequency(*reader_, first, first + kRate / 10), 1000, margin);
    EXPECT_NEAR(toneFrequency(*reader_, last - kRate / 10, last), 1000, margin);
    EXPECT_EQ(editor.GetPlayerStatus(), 0);
}

}  // namespace
