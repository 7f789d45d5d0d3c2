// Level, time and pitch effects of the sound-editor control and its silence removal, heard on
// the null backend: what each effect does to small generated tones (lengths, frequencies,
// peaks, DC, sample for sample where nothing should change), the events of each edit, the undo
// of each one, and the refusals.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>

#include "platform/player/AudioOutput.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/SoundLoader.h"
#include "support/Attente.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;
using soundeditor::VolumePoint;

namespace {

// Created in SetUpTestSuite and deleted in TearDownTestSuite, so the media are generated once and
// shared by the whole suite. The tests just read them.
QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// The rate must equal the s= value in the expression that generates the file: open() gives it to
// the null device, and an unequal rate would bring a conversion into comparisons that are made
// sample for sample.
struct Medium {
    const char* file;
    int rate;
};
// Left 440 Hz at 0.5, right 1000 Hz at 0.25.
const Medium kStereo48{"stereo48.wav", 48000};
// 300 Hz at 0.5 for 25 s: long enough for the time effects to run in segments.
const Medium kMono8{"mono8.wav", 8000};
// 440 Hz at -12 dBFS on both channels.
const Medium kQuiet44{"quiet44.wav", 44100};
// A tone over an offset: left +0.2, right -0.1.
const Medium kOffset22{"offset22.wav", 22050};
// Mono tone 1 s, silence 1 s, tone 1 s, silence 0.3 s, tone 1 s.
const Medium kGaps16{"gaps16.wav", 16000};

// What the device played: one channel's samples at the sound's own rate.
struct Heard {
    // left and right grow together, one push each per frame in hear(), so they have the same
    // length and share one frame index.
    std::vector<float> left;
    std::vector<float> right;
    int rate = 0;

    double seconds() const { return static_cast<double>(left.size()) / rate; }
    // Truncates to a whole frame: 500 ms at 48000 Hz is frame 24000. The checks use it for both
    // ends of a range, the end frame being the first one outside.
    int64_t frame(double ms) const { return static_cast<int64_t>(ms * rate / 1000.0); }
    // Frequency from the zero crossings of a channel between two times (ms).
    double frequency(double fromMs, double toMs, bool useRight = false) const
    {
        // The window has to lie inside the sound, because this loop indexes up to toMs without the
        // clamp that peak() has. The cases therefore stop short of the expected end, for instance
        // at 1500 ms in a result of 1818 ms.
        const std::vector<float>& s = useRight ? right : left;
        int crossings = 0;
        // Starts one frame in, since each step compares a sample with the one before it. A zero
        // sample counts as positive, so a tone that touches zero exactly is not counted twice.
        for (int64_t i = frame(fromMs) + 1; i < frame(toMs); ++i)
            if ((s[static_cast<size_t>(i - 1)] < 0) != (s[static_cast<size_t>(i)] < 0))
                ++crossings;
        // A sine crosses zero twice per cycle. 440 Hz over 1200 ms gives about 1056 crossings, and
        // 1056 / 2 / 1.2 is 440 again. A crossing gained or lost at an edge moves the result by
        // less than 1 Hz there, which is why the checks use long windows.
        return crossings / 2.0 / ((toMs - fromMs) / 1000.0);
    }
    float peak(double fromMs, double toMs, bool useRight = false) const
    {
        const std::vector<float>& s = useRight ? right : left;
        float p = 0;
        // Clamped to the samples received, so a window that reaches the nominal end also works on
        // a result that came out a few frames shorter. A window wholly past the end gives 0.
        for (int64_t i = frame(fromMs); i < std::min<int64_t>(frame(toMs), s.size()); ++i)
            p = std::max(p, std::fabs(s[static_cast<size_t>(i)]));
        return p;
    }
    double mean(bool useRight) const
    {
        // Averages the whole channel. The tones measured this way run for whole cycles (440 Hz for
        // 2 s is 880 of them), so the sine cancels out and what remains is the DC offset.
        const std::vector<float>& s = useRight ? right : left;
        double sum = 0;
        for (float v : s)
            sum += v;
        return sum / static_cast<double>(s.size());
    }
};

// Plays the whole sound on the null device (at the sound's rate, so that every sample reaches
// it as it is) and keeps what it received.
Heard hear(ActiveSoundEditor& e)
{
    // The checks in here are EXPECT and not ASSERT because an ASSERT returns without a value,
    // which a function returning Heard does not allow.
    Heard h;
    h.rate = e.GetSampleRate();
    const int32_t ms = e.SoundDuration();
    EXPECT_EQ(e.PlaySoundRange(0, -1), 0);
    // Moves the null device 100 ms past the end, so the last buffers are delivered too. The
    // surplus is cut off again by the frame count below.
    NullAudio::advance(ms + 100);
    const std::vector<float>& out = NullAudio::output(0);
    // The duration in whole milliseconds sets the length kept: 2000 ms at 48000 Hz gives 96000
    // frames, read from 192000 interleaved floats. Without this limit the 100 ms played after the
    // end would count as part of the sound and upset the length comparison in firstDifference().
    const int64_t frames = static_cast<int64_t>(ms) * h.rate / 1000;
    for (int64_t i = 0; i < frames && static_cast<size_t>(i * 2 + 1) < out.size(); ++i) {
        h.left.push_back(out[static_cast<size_t>(i * 2)]);
        h.right.push_back(out[static_cast<size_t>(i * 2 + 1)]);
    }
    // Stops playback and delivers the events still queued, so they land in the log now and not in
    // the middle of the next step. Callers that check the log afterwards clear it after hearing.
    e.StopSound();
    QCoreApplication::processEvents();
    return h;
}

// The first frame where two hearings differ, -1 when they are the same sample for sample.
int64_t firstDifference(const std::vector<float>& a,
                        const std::vector<float>& b,
                        int64_t from = 0,
                        int64_t to = -1)
{
    // With no end given, the longer of the two sets the limit, so a difference in length is a
    // difference too: 10 samples against the same first 8 gives 8.
    if (to < 0)
        to = static_cast<int64_t>(std::max(a.size(), b.size()));
    // Compares with exact equality on purpose. The callers use it where an effect must not touch a
    // sample at all, and a tolerance would hide a needless multiplication or conversion.
    for (int64_t i = from; i < to; ++i)
        if (static_cast<size_t>(i) >= a.size() || static_cast<size_t>(i) >= b.size() ||
            a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)])
            return i;
    return -1;
}

// Each test opens its own control through open(), drives it, and waits with finish(). The
// generated media are shared, the control and its log are not.
class SoundEffectsLevelsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        // Float PCM stores the generated values without rounding them to integers, so the measured
        // levels and offsets depend on the effect and not on the file.
        const QStringList f32{"-c:a", "pcm_f32le"};
        ASSERT_TRUE(makeMedia(media(kStereo48.file),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.25*sin(2*PI*1000*t)':s=48000:d=2", f32));
        ASSERT_TRUE(makeMedia(media(kMono8.file), "aevalsrc=exprs='0.5*sin(2*PI*300*t)':s=8000:d=25", f32));
        ASSERT_TRUE(makeMedia(media(kQuiet44.file),
                              "aevalsrc=exprs='0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t)':s=44100:d=3", f32));
        ASSERT_TRUE(makeMedia(media(kOffset22.file),
                              "aevalsrc=exprs='0.2+0.3*sin(2*PI*440*t)|-0.1+0.3*sin(2*PI*440*t)':s=22050:d=2",
                              f32));
        // The sum of conditions is 1 or 0: 1 up to 1 s, 0 until 2 s, 1 until 3 s, 0 until 3.3 s,
        // then 1 to the end at 4.3 s. That leaves one silence longer than the 500 ms limit used by
        // the cases and one shorter.
        ASSERT_TRUE(makeMedia(
            media(kGaps16.file),
            "aevalsrc=exprs='0.5*sin(2*PI*440*t)*(lt(t,1)+between(t,2,3)+gte(t,3.3))':s=16000:d=4.3", f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    // Resets the probe even when a test returned early from a failed ASSERT; otherwise the small
    // memory figure would make edits in the following tests fail.
    void TearDown() override { soundeditor::setAvailableMemoryProbe(nullptr); }

    // A control on a null device at the medium's rate, the medium loaded.
    std::unique_ptr<ActiveSoundEditor> open(const Medium& m, EventLog*& log)
    {
        // The device runs at the medium's own rate with two channels, so a mono sound is also
        // heard as stereo frames and hear() can read every medium in the same way.
        NullAudio::use({{QStringLiteral("Sortie"), 0, 2, m.rate, true}}, 256);
        auto e = std::make_unique<ActiveSoundEditor>();
        // The fixture keeps the log while the test body keeps the control, so the control is
        // destroyed first and its log is still there if it raises something on the way out. The
        // caller's log pointer is only borrowed.
        logs_.push_back(std::make_unique<EventLog>(*e));
        log = logs_.back().get();
        EXPECT_EQ(loadAndWait(*e, *log, media(m.file)), 1);
        // Drops the events of the load, so a test sees just what its own calls raise.
        log->events.clear();
        return e;
    }

    // Waits for the edit's done event; the edit events without the progress ones.
    static QStringList finish(EventLog& log)
    {
        EXPECT_TRUE(log.waitFor("SoundEditDone", borne(60000)));
        // One more round of events after the done event, so that a second done event already
        // queued shows up in the returned list and fails the comparison.
        QCoreApplication::processEvents();
        // Returns a filtered copy and leaves log.events as it is, progress included; the effects
        // test reads the progress from there afterwards.
        return log.withoutProgress().filter("SoundEdit");
    }

    // One log per call of open(). The effects test opens a control for each case, so they add up
    // until the fixture goes.
    std::vector<std::unique_ptr<EventLog>> logs_;
};

using Check = std::function<void(const Heard& before, const Heard& after)>;

// Each case starts with a fresh control and goes through the same steps: hear the sound, apply the
// effect, wait for its events, hear the result, undo, hear again. The table holds what differs:
// the call, the command number, the length and the measurement.
TEST_F(SoundEffectsLevelsTest, Effects_MeasuredOutcomesEventsAndUndo)
{
    using E = ActiveSoundEditor;
    struct Case {
        const char* name;
        Medium medium;
        // The number carried by the edit events. The undo of the effect must report the same one.
        int command;
        std::function<int32_t(E&)> apply;
        // Counts the whole sound, not just the range edited. Tempo -99 % on 50 ms of a 2000 ms
        // sound leaves 1950 ms and turns the 50 ms into 50 / 0.01 = 5000 ms, 6950 in all.
        double durationMs;  // expected duration after the effect
        double toleranceMs;
        // May be nullptr: the case then checks events, duration and undo, but does not measure the
        // sound.
        Check check;
    };
    const auto unchangedRight = [](const Heard& b, const Heard& a) {
        EXPECT_EQ(firstDifference(b.right, a.right), -1);
    };
    // The silence cases come from the layout of gaps16. With a limit of 500 ms the 1 s gap goes
    // and the 300 ms one stays: 4300 - 1000 = 3300 ms, where 3 s of 440 Hz average 440 * 3 / 3.3 =
    // 400 Hz. Limited to 0..1500 ms, the range holds just the gap's first half, 1000 to 1500, so
    // 500 ms go and 3800 remain; a gap of exactly the limit counts as silence.
    const Case cases[] = {
        {"flat 50 % on the left only", kStereo48, 3,
         [](E& e) { return e.Effects.VolumeFlatApply(0, -1, 1, 50.0f, 0); }, 2000, 0,
         [&](const Heard& b, const Heard& a) {
             // 0.5 * 50 % is 0.25 on the left. The right channel was not selected, so it must come
             // back identical and not merely close.
             EXPECT_NEAR(a.peak(0, 2000), 0.25, 0.002);
             unchangedRight(b, a);
         }},
        {"flat 200 % on a mono sound, right asked", kMono8, 3,
         [](E& e) { return e.Effects.VolumeFlatApply(1000, 2000, 2, 200.0f, 0); }, 25000, 0,
         [](const Heard& b, const Heard& a) {
             // Selecting the right channel of a mono sound still edits its one channel: 0.5 * 200
             // % is 1.0. The window stays 100 ms inside the range; the two comparisons below cover
             // everything outside it.
             EXPECT_NEAR(a.peak(1100, 1900), 1.0, 0.01);
             EXPECT_EQ(firstDifference(b.left, a.left, 0, b.frame(1000)), -1);
             EXPECT_EQ(firstDifference(b.left, a.left, b.frame(2000)), -1);
         }},
        {"fade in 0 to 100 % on 500..1500 ms", kStereo48, 4,
         [](E& e) { return e.Effects.VolumeSlidingApply(500, 1500, 0, 0.0f, 100.0f, 0); }, 2000, 0,
         [](const Heard& b, const Heard& a) {
             const int64_t from = b.frame(500);
             const int64_t to = b.frame(1500);
             // The ramp takes its first value on the first frame of the range and its last value
             // on the last frame inside it, to - 1. At 100 % that frame must equal the source
             // exactly, so there is no step where the untouched sound resumes.
             EXPECT_EQ(a.left[static_cast<size_t>(from)], 0.0f);
             EXPECT_EQ(a.left[static_cast<size_t>(to - 1)], b.left[static_cast<size_t>(to - 1)]);
             // Half-way the level is half.
             EXPECT_NEAR(a.peak(990, 1010) / b.peak(990, 1010), 0.5, 0.02);
             // 750 ms is a quarter of the way from 500 to 1500, hence 25 %. It is read on the
             // right channel to show that channel value 0 applies the ramp to both.
             EXPECT_NEAR(a.peak(740, 760, true) / b.peak(740, 760, true), 0.25, 0.02);
             EXPECT_EQ(firstDifference(b.left, a.left, 0, from), -1);
             EXPECT_EQ(firstDifference(b.left, a.left, to), -1);
         }},
        {"envelope 100, 0 at 500 ms, 100 at 1000 ms", kStereo48, 5,
         [](E& e) {
             // The points are given out of time order on purpose. The result must follow their
             // times, 0, 500, 1000, and not their place in the list.
             return e.Effects.VolumeAutomationApply(
                 0, -1, 0, {VolumePoint{1000, 100.0f}, VolumePoint{0, 100.0f}, VolumePoint{500, 0.0f}});
         },
         2000, 0,
         [](const Heard& b, const Heard& a) {
             // 5 ms from the low point the level is 1 %, so the peak in this window is at most 0.5
             // * 0.01 = 0.005.
             EXPECT_LT(a.peak(495, 505), 0.01);
             EXPECT_NEAR(a.peak(245, 255) / b.peak(245, 255), 0.5, 0.03);
             // The last point sits at 1000 ms with 100 %, and that level holds to the end, so
             // every later sample must equal the source.
             EXPECT_EQ(firstDifference(b.left, a.left, b.frame(1000) + 1), -1);
         }},
        {"reverse 500..1500 ms", kStereo48, 13, [](E& e) { return e.Effects.ReverseApply(500, 1500); }, 2000,
         0,
         [](const Heard& b, const Heard& a) {
             const int64_t from = b.frame(500);
             const int64_t to = b.frame(1500);
             // The expected result is built from the first hearing by reversing the half-open
             // range from..to: the frame at 500 ms changes places with the last one before 1500
             // ms, and the rest stays.
             std::vector<float> expected = b.left;
             std::reverse(expected.begin() + from, expected.begin() + to);
             EXPECT_EQ(firstDifference(expected, a.left), -1);
             // The right channel carries another tone, so comparing it on its own also shows that
             // the reversal moves whole frames and does not swap the channels.
             expected = b.right;
             std::reverse(expected.begin() + from, expected.begin() + to);
             EXPECT_EQ(firstDifference(expected, a.right), -1);
         }},
        {"to the highest peak", kQuiet44, 18, [](E& e) { return e.Effects.NormalizationSimpleApply(0, -1); },
         3000, 0,
         [](const Heard&, const Heard& a) {
             // The source peaks at 0.25, about -12 dB. The result must lie less than 1 dB under
             // full scale, above roughly 0.891, and the next line keeps it from passing 1.0.
             EXPECT_GT(20 * std::log10(a.peak(0, 3000)), -1.0);
             EXPECT_LE(a.peak(0, 3000), 1.0f);
             EXPECT_GT(20 * std::log10(a.peak(0, 3000, true)), -1.0);
         }},
        {"to 50 % when under 85 %", kQuiet44, 19,
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 50.0f, 85.0f, 99.0f, 0); }, 3000, 0,
         [](const Heard&, const Heard& a) { EXPECT_NEAR(a.peak(0, 3000), 0.5, 0.005); }},
        {"to 20 % when over 24 %", kQuiet44, 19,
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 20.0f, 10.0f, 24.0f, 0); }, 3000, 0,
         [](const Heard&, const Heard& a) { EXPECT_NEAR(a.peak(0, 3000), 0.2, 0.002); }},
        {"peak between below and above: unchanged", kQuiet44, 19,
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 50.0f, 10.0f, 99.0f, 0); }, 3000, 0,
         [](const Heard& b, const Heard& a) { EXPECT_EQ(firstDifference(b.left, a.left), -1); }},
        {"to 50 % with the DC removed", kOffset22, 19,
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 50.0f, 0.0f, 0.0f, 1); }, 2000, 0,
         [](const Heard&, const Heard& a) {
             EXPECT_NEAR(a.mean(false), 0.0, 1e-3);
             EXPECT_NEAR(a.mean(true), 0.0, 1e-3);
             // The 50 % applies to the louder channel once the offsets are gone. Both tones then
             // peak at 0.3, so the gain is about 0.5 / 0.3 = 1.67. Measured with the offset still
             // in, the left peak would be 0.5 already.
             EXPECT_NEAR(std::max(a.peak(0, 2000), a.peak(0, 2000, true)), 0.5, 0.005);
         }},
        {"DC offset removal", kOffset22, 20, [](E& e) { return e.Effects.DcOffsetRemovalApply(); }, 2000, 0,
         [](const Heard& b, const Heard& a) {
             // Confirms first that the source carries its offset; without that, the zero means
             // below would prove nothing.
             EXPECT_NEAR(b.mean(false), 0.2, 1e-3);
             EXPECT_NEAR(a.mean(false), 0.0, 1e-4);
             EXPECT_NEAR(a.mean(true), 0.0, 1e-4);
             // The left peak was 0.2 + 0.3 = 0.5. Losing the offset leaves the tone's own 0.3,
             // which shows that the waveform was shifted and not scaled.
             EXPECT_NEAR(a.peak(0, 2000), 0.3, 0.002);
         }},
        {"tempo +10 %", kStereo48, 10, [](E& e) { return e.Effects.TempoApply(0, -1, 10.0f); }, 2000 / 1.1, 5,
         [](const Heard&, const Heard& a) {
             // A tempo change alters the length, 2000 / 1.1 = 1818 ms, and keeps both frequencies.
             // The window avoids the start and the end of the processed sound.
             EXPECT_NEAR(a.frequency(300, 1500), 440, 4);
             EXPECT_NEAR(a.frequency(300, 1500, true), 1000, 8);
         }},
        {"tempo +10 % on 500..1500 ms", kStereo48, 10,
         [](E& e) { return e.Effects.TempoApply(500, 1500, 10.0f); }, 1000 + 1000 / 1.1, 5,
         [](const Heard& b, const Heard& a) {
             EXPECT_EQ(firstDifference(b.left, a.left, 0, b.frame(500)), -1);
             // The 1000 ms range shrinks to 909 ms and now ends near 1409 ms, so 600..1300 lies
             // wholly in the processed part.
             EXPECT_NEAR(a.frequency(600, 1300), 440, 4);
         }},
        {"tempo -20 % in segments", kMono8, 10, [](E& e) { return e.Effects.TempoApply(0, -1, -20.0f); },
         25000 / 0.8, 10,
         [](const Heard&, const Heard& a) {
             // At -20 % the result lasts 25000 / 0.8 = 31250 ms, so measuring up to 30000 stays
             // inside it and takes in the places where segments join.
             EXPECT_NEAR(a.frequency(1000, 30000), 300, 2);
             // No dip where the segments meet: the level of every 20 ms stays that of the tone.
             for (double ms = 1000; ms < 30000; ms += 20)
                 ASSERT_NEAR(a.peak(ms, ms + 20), 0.5, 0.1) << ms;
         }},
        // The ends of the accepted ranges.
        {"tempo -99 % on 0..50 ms", kStereo48, 10, [](E& e) { return e.Effects.TempoApply(0, 50, -99.0f); },
         1950 + 5000, 5, nullptr},
        {"pitch +50 semitones", kStereo48, 12, [](E& e) { return e.Effects.PitchApply(0, -1, 50.0f); }, 2000,
         5, nullptr},
        {"pitch +12 semitones", kStereo48, 12, [](E& e) { return e.Effects.PitchApply(0, -1, 12.0f); }, 2000,
         5,
         [](const Heard&, const Heard& a) {
             // Twelve semitones are one octave: 440 becomes 880 and 1000 becomes 2000, while the
             // duration stays at 2000 ms.
             EXPECT_NEAR(a.frequency(300, 1700), 880, 8);
             EXPECT_NEAR(a.frequency(300, 1700, true), 2000, 16);
         }},
        {"pitch -5 semitones in segments", kMono8, 12,
         [](E& e) { return e.Effects.PitchApply(0, -1, -5.0f); }, 25000, 10,
         [](const Heard&, const Heard& a) {
             // Each semitone is a factor of 2^(1/12), so five down turn 300 Hz into about 224.7
             // Hz.
             EXPECT_NEAR(a.frequency(1000, 24000), 300 * std::pow(2.0, -5 / 12.0), 2);
         }},
        {"rate +10 %", kStereo48, 11, [](E& e) { return e.Effects.PlaybackRateApply(0, -1, 10.0f); },
         2000 / 1.1, 1,
         [](const Heard&, const Heard& a) {
             // Unlike tempo, a rate change moves pitch and length together: 440 * 1.1 = 484 Hz in
             // 2000 / 1.1 = 1818 ms.
             EXPECT_NEAR(a.frequency(200, 1600), 484, 3);
             EXPECT_NEAR(a.peak(200, 1600), 0.5, 0.01);
         }},
        {"rate -50 % on a mono sound", kMono8, 11,
         [](E& e) { return e.Effects.PlaybackRateApply(0, -1, -50.0f); }, 50000, 1,
         [](const Heard&, const Heard& a) { EXPECT_NEAR(a.frequency(1000, 49000), 150, 1); }},
        {"silences of 500 ms or more", kGaps16, 14, [](E& e) { return e.RemoveSilence(0, -1, 104, 500); },
         3300, 5, [](const Heard&, const Heard& a) { EXPECT_NEAR(a.frequency(0, 3300), 440 * 3 / 3.3, 5); }},
        {"silences in 0..1500 ms only", kGaps16, 14, [](E& e) { return e.RemoveSilence(0, 1500, 104, 500); },
         3800, 5, nullptr},
        {"threshold 0 finds no silence", kGaps16, 14, [](E& e) { return e.RemoveSilence(0, -1, 0, 500); },
         4300, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog* log = nullptr;
        auto e = open(c.medium, log);
        const Heard before = hear(*e);
        // Playing the sound raised events of its own; they must go before the check that the call
        // itself raises none.
        log->events.clear();

        ASSERT_EQ(c.apply(*e), 0);
        // The effect returns before any of its events is delivered. A caller may rely on this and
        // finish its own work after the call without being re-entered.
        EXPECT_TRUE(log->events.isEmpty()) << "an event was raised inside the call";
        EXPECT_EQ(finish(*log), (QStringList{QString("SoundEditStarted(%1)").arg(c.command),
                                             QString("SoundEditDone(%1,1)").arg(c.command)}));
        // Progress comes between the two, rising to 100.
        const QStringList percs = log->events.filter("SoundEditPerc");
        // An ASSERT, because last() on an empty list is not allowed.
        ASSERT_FALSE(percs.isEmpty());
        EXPECT_EQ(percs.last(), QString("SoundEditPerc(%1,100)").arg(c.command));
        // SoundDuration() gives whole milliseconds while the expected value may be fractional,
        // 1818.18 for example, so 1 ms is added to the case's tolerance.
        EXPECT_NEAR(e->SoundDuration(), c.durationMs, c.toleranceMs + 1);
        EXPECT_TRUE(e->UndoAvailable());
        const Heard after = hear(*e);
        if (c.check)
            c.check(before, after);

        // Cleared so that first() below finds the undo's own start event and not the one left by
        // the effect.
        log->events.clear();
        // The undo is an edit like the others: it returns 0 at once, does its work later, and has
        // to be waited for before the sound is heard again.
        ASSERT_EQ(e->Undo(), 0);
        EXPECT_EQ(finish(*log).first(), QString("SoundEditStarted(%1)").arg(c.command));
        const Heard undone = hear(*e);
        // The undo must give back the very samples of the first hearing, also after effects that
        // changed the length or clipped nothing back into place by themselves.
        EXPECT_EQ(firstDifference(before.left, undone.left), -1);
        EXPECT_EQ(firstDifference(before.right, undone.right), -1);
        // The undo used up the one step stored by the effect.
        EXPECT_FALSE(e->UndoAvailable());
    }
}

// A silent range has a peak of 0, from which no gain can be worked out. The edit must still
// succeed and leave the samples alone, not divide by zero.
TEST_F(SoundEffectsLevelsTest, SilentRange_NormalisationLeavesItAsItIs)
{
    EventLog* log = nullptr;
    auto e = open(kGaps16, log);
    const Heard before = hear(*e);
    // 1100..1900 lies inside the silence from 1000 to 2000 ms, clear of the tones at either side.
    ASSERT_EQ(e->Effects.NormalizationSimpleApply(1100, 1900), 0);
    EXPECT_EQ(finish(*log).last(), "SoundEditDone(18,1)");
    EXPECT_EQ(firstDifference(before.left, hear(*e).left), -1);
}

// All the refusals run on one control, one after the other. A refused call that had started an
// edit would show up as an event, or as the busy code on the next call.
TEST_F(SoundEffectsLevelsTest, Refusals_ChangeNeitherTheSoundNorTheUndoStore)
{
    using E = ActiveSoundEditor;
    // Comparisons with NaN are false, so a range check written as "below the minimum or above the
    // maximum" would let it through. Hence a NaN case beside the ordinary out-of-range values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<int32_t(E&)> apply;
        int code;
    };
    const Case cases[] = {
        {"level not a number", [&](E& e) { return e.Effects.VolumeFlatApply(0, -1, 0, nan, 0); }, -3},
        {"negative level", [](E& e) { return e.Effects.VolumeFlatApply(0, -1, 0, -10.0f, 0); }, -3},
        {"channels 3", [](E& e) { return e.Effects.VolumeFlatApply(0, -1, 3, 50.0f, 0); }, -3},
        {"ramp to infinity", [&](E& e) { return e.Effects.VolumeSlidingApply(0, -1, 0, 0.0f, inf, 0); }, -3},
        {"envelope without points", [](E& e) { return e.Effects.VolumeAutomationApply(0, -1, 0, {}); }, -3},
        {"envelope point before the range",
         [](E& e) {
             return e.Effects.VolumeAutomationApply(0, -1, 0, {VolumePoint{-5, 50.0f}});
         },
         -3},
        {"tempo -100 %", [](E& e) { return e.Effects.TempoApply(0, -1, -100.0f); }, -3},
        {"tempo +150 %", [](E& e) { return e.Effects.TempoApply(0, -1, 150.0f); }, -3},
        {"tempo not a number", [&](E& e) { return e.Effects.TempoApply(0, -1, nan); }, -3},
        {"rate -120 %", [](E& e) { return e.Effects.PlaybackRateApply(0, -1, -120.0f); }, -3},
        {"rate infinite", [&](E& e) { return e.Effects.PlaybackRateApply(0, -1, inf); }, -3},
        {"pitch 50.5 semitones", [](E& e) { return e.Effects.PitchApply(0, -1, 50.5f); }, -3},
        {"pitch -infinity", [&](E& e) { return e.Effects.PitchApply(0, -1, -inf); }, -3},
        {"normalise to 0 %",
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 0.0f, 85, 99, 0); }, -3},
        {"normalise to -5 %",
         [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, -5.0f, 85, 99, 0); }, -3},
        {"normalise to NaN",
         [&](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, nan, 85, 99, 0); }, -3},
        {"below not a number",
         [&](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 98, nan, 99, 0); }, -3},
        {"DC flag 2", [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 98, 85, 99, 2); }, -3},
        {"range past the end", [](E& e) { return e.Effects.ReverseApply(2000, -1); }, -3},
        {"range begins before 0", [](E& e) { return e.Effects.NormalizationSimpleApply(-1, 500); }, -3},
        {"range ends before it begins", [](E& e) { return e.Effects.TempoApply(1500, 500, 10.0f); }, -3},
        {"silence threshold below 0", [](E& e) { return e.RemoveSilence(0, -1, -1, 500); }, -3},
        {"silence length 0", [](E& e) { return e.RemoveSilence(0, -1, 104, 0); }, -3},
        {"silence length below 0", [](E& e) { return e.RemoveSilence(0, -1, 104, -20); }, -3},
    };
    EventLog* log = nullptr;
    auto e = open(kStereo48, log);
    const Heard before = hear(*e);
    log->events.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.apply(*e), c.code);
        // The code is returned and also kept for LastErrorCode(); the two must agree.
        EXPECT_EQ(e->LastErrorCode(), c.code);
    }
    // Events are posted and not raised inside the call, so the test waits a little before it
    // concludes that none came.
    QTest::qWait(50);
    EXPECT_TRUE(log->events.isEmpty()) << log->events.join(' ').toStdString();
    EXPECT_FALSE(e->UndoAvailable());

    // A result the memory cannot hold is refused before anything is made.
    soundeditor::setAvailableMemoryProbe([] { return int64_t{1} << 20; });
    EXPECT_EQ(e->Effects.VolumeFlatApply(0, -1, 0, 50.0f, 0), -2);
    EXPECT_EQ(e->Effects.TempoApply(0, -1, -50.0f), -2);
    EXPECT_EQ(e->LastErrorCode(), -2);
    soundeditor::setAvailableMemoryProbe(nullptr);
    QTest::qWait(50);
    EXPECT_TRUE(log->events.isEmpty());
    EXPECT_FALSE(e->UndoAvailable());
    // The final hearing shows that none of the refused calls, of either kind, changed the sound.
    EXPECT_EQ(firstDifference(before.left, hear(*e).left), -1);
}

TEST_F(SoundEffectsLevelsTest, BusyAndNoSound_AreRefusedByEveryEffect)
{
    using E = ActiveSoundEditor;
    // Every call has arguments that would be accepted on a loaded, idle control, so a refusal can
    // come only from the control's state.
    const std::function<int32_t(E&)> effects[] = {
        [](E& e) { return e.Effects.VolumeFlatApply(0, -1, 0, 50.0f, 0); },
        [](E& e) { return e.Effects.VolumeSlidingApply(0, -1, 0, 0.0f, 100.0f, 0); },
        [](E& e) {
            return e.Effects.VolumeAutomationApply(0, -1, 0, {VolumePoint{0, 50.0f}});
        },
        [](E& e) { return e.Effects.TempoApply(0, -1, 10.0f); },
        [](E& e) { return e.Effects.PlaybackRateApply(0, -1, 10.0f); },
        [](E& e) { return e.Effects.PitchApply(0, -1, 2.0f); },
        [](E& e) { return e.Effects.ReverseApply(0, -1); },
        [](E& e) { return e.Effects.NormalizationSimpleApply(0, -1); },
        [](E& e) { return e.Effects.NormalizationAdvancedApply(0, -1, 98, 85, 99, 1); },
        [](E& e) { return e.Effects.DcOffsetRemovalApply(); },
        [](E& e) { return e.RemoveSilence(0, -1, 104, 500); },
    };
    {
        // With no sound loaded each effect answers -111, even though its range 0..-1 names the
        // whole sound.
        ActiveSoundEditor empty;
        for (const auto& apply : effects)
            EXPECT_EQ(apply(empty), -111);
    }
    EventLog* log = nullptr;
    auto e = open(kMono8, log);
    // The 25 s sound keeps the edit busy, and no events are processed between this call and the
    // loop, so each effect in the list meets an edit under way, a second tempo change included.
    ASSERT_EQ(e->Effects.TempoApply(0, -1, -30.0f), 0);
    for (const auto& apply : effects)
        EXPECT_EQ(apply(*e), -110);
    EXPECT_EQ(e->LastErrorCode(), -110);
    // Exactly one start and one done: the refused calls neither added events nor disturbed the
    // edit already running.
    EXPECT_EQ(finish(*log), (QStringList{"SoundEditStarted(10)", "SoundEditDone(10,1)"}));
    // 25000 / 0.7 is about 35714 ms, so the tempo change was applied once and in full.
    EXPECT_NEAR(e->SoundDuration(), 25000 / 0.7, 10);
}

// Closing must not leave a caller waiting for a done event: the interrupted edit still reports its
// end, with 0 for failure.
TEST_F(SoundEffectsLevelsTest, CloseDuringALongEffect_EndsItOnceAsAFailure)
{
    EventLog* log = nullptr;
    auto e = open(kMono8, log);
    ASSERT_EQ(e->Effects.PitchApply(0, -1, 7.0f), 0);
    // Called while the pitch change is under way. It succeeds, where an effect called at this
    // point would be refused as busy.
    EXPECT_EQ(e->CloseSound(), 0);
    EXPECT_EQ(finish(*log), (QStringList{"SoundEditStarted(12)", "SoundEditDone(12,0)"}));
    // Leaves time for a late done event from the interrupted work, which the count below would
    // catch.
    QTest::qWait(50);
    EXPECT_EQ(log->count("SoundEditDone"), 1);
    EXPECT_EQ(e->SoundDuration(), 0);
    EXPECT_FALSE(e->UndoAvailable());
}

}  // namespace
