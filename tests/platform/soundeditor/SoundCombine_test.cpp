// Loads that add a file to the sound in the editor (append, mix, insert, overwrite): the file is
// made to the sound's rate and channels, lands where its mode says, and is taken back by one
// undo; a file that cannot be read leaves the sound as it was, without hanging on a FIFO.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/SoundClipboard.h"
#include "platform/soundeditor/SoundLoader.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;

namespace {

QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// Every sample of the editor's sound, taken through a copy of all of it.
std::vector<float> soundSamples(ActiveSoundEditor& e)
{
    // This overwrites the clipboard. When the copy is refused the result is empty, and at() then
    // answers with values that fail the checks.
    if (e.CopyRangeToClipboard(0, -1) != 0)
        return {};
    const QByteArray payload = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("audio/wav"));
    soundeditor::WavInfo info;
    if (soundeditor::readWavHeader(payload, info) != 0)
        return {};
    return soundeditor::wavSamples(payload, info);
}

// Runs one load and tells the loading events it raised (progress left out).
QStringList loadIn(ActiveSoundEditor& e, EventLog& log, const QString& path, int expectedAnswer = 0)
{
    // Old events must go first, or waitFor could be satisfied by the Done of an earlier load.
    log.events.clear();
    EXPECT_EQ(e.LoadSound(path), expectedAnswer);
    // A load refused by its answer raises no Done event, so waiting for one would only run into
    // the timeout.
    if (expectedAnswer != 0)
        return {};
    EXPECT_TRUE(log.events.isEmpty()) << "an event was raised inside the call";
    EXPECT_TRUE(log.waitFor("SoundLoadingDone"));
    return log.withoutProgress();
}

class LoadModesTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        // Float samples hold 0.25 and 0.5 exactly, so no rounding of the test files enters the
        // comparisons.
        const QStringList f32{"-c:a", "pcm_f32le"};
        // The sound: 2 s of stereo at 48 kHz, 0.25 on the left and -0.25 on the right.
        ASSERT_TRUE(makeMedia(media("base.wav"), "aevalsrc=exprs='0.25|-0.25':s=48000:d=2", f32));
        // The files added: mono at 22050 Hz, a level of 0.5, one second and 300 ms.
        ASSERT_TRUE(makeMedia(media("added.wav"), "aevalsrc=exprs='0.5':s=22050:d=1", f32));
        ASSERT_TRUE(makeMedia(media("short.wav"), "aevalsrc=exprs='0.5':s=22050:d=0.3", f32));
        ASSERT_TRUE(makeMedia(media("cut.wav"), "sine=frequency=440:sample_rate=48000:duration=4", f32));
        QFile cut(media("cut.wav"));
        // The header still promises 4 s while the data now ends after about 2 s.
        ASSERT_TRUE(cut.resize(cut.size() / 2));
        QFile text(media("text.wav"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
        text.close();
        QFile empty(media("empty.wav"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
        // here. A loader that opens the path without checking what it is would hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(media("fifo.wav")).constData(), 0600), 0);
        ASSERT_TRUE(QDir(g_dir->path()).mkdir(QStringLiteral("folder.wav")));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    void SetUp() override { soundeditor::setAvailableMemoryProbe(nullptr); }
    // The probe is shared by the process, and a failed ASSERT leaves a test before its own reset.
    // Clearing it here keeps a faked memory size out of whatever runs next.
    void TearDown() override { soundeditor::setAvailableMemoryProbe(nullptr); }
};

// Left and right sample at ms.
std::pair<float, float> at(const std::vector<float>& s, int ms)
{
    // 48 frames per millisecond holds only for sounds at 48 kHz, the rate the added files are
    // converted to.
    const size_t frame = static_cast<size_t>(ms) * 48;
    // A time past the end gives 99, which no expected level comes near, so a sound that is too
    // short fails its check instead of being read out of bounds.
    if (frame * 2 + 1 >= s.size())
        return {99.0f, 99.0f};
    return {s[frame * 2], s[frame * 2 + 1]};
}

TEST_F(LoadModesTest, EachModeAddsTheFileWhereItSaysAndOneUndoTakesItBack)
{
    struct Point {
        int ms;
        float left;
        float right;
    };
    struct Case {
        const char* name;
        std::function<void(ActiveSoundEditor&)> set;
        const char* file;
        int durationMs;
        std::vector<Point> points;
    };
    // 300 ms lies before the earliest position used below, so this point must keep the sound's own
    // levels in each case.
    const Point sound0{300, 0.25f, -0.25f};
    const Case cases[] = {
        {"append",
         [](ActiveSoundEditor& e) { e.SetLoadingMode(1); },
         "added.wav",
         3000,
         {sound0, {1990, 0.25f, -0.25f}, {2010, 0.5f, 0.5f}, {2990, 0.5f, 0.5f}}},
        {"insert at 500 ms",
         [](ActiveSoundEditor& e) {
             e.SetInsertPos(500);
             e.SetLoadingMode(3);
         },
         "added.wav",
         3000,
         {sound0,
          {490, 0.25f, -0.25f},
          {510, 0.5f, 0.5f},
          {1490, 0.5f, 0.5f},
          {1510, 0.25f, -0.25f},
          {2990, 0.25f, -0.25f}}},
        {"overwrite 500 to 1000 ms",
         [](ActiveSoundEditor& e) {
             // The range is replaced by the whole file, not filled up to its end: 2000 - 500 +
             // 1000 gives 2500 ms, and what stood at 1000 ms now follows at 1500.
             e.SetOverwriteRange(500, 1000);
             e.SetLoadingMode(4);
         },
         "added.wav",
         2500,
         {sound0,
          {490, 0.25f, -0.25f},
          {510, 0.5f, 0.5f},
          {1490, 0.5f, 0.5f},
          {1510, 0.25f, -0.25f},
          {2490, 0.25f, -0.25f}}},
        {"mix over 500 ms to the end",
         [](ActiveSoundEditor& e) {
             // Mixing adds the levels: 0.25 + 0.5 = 0.75 on the left and -0.25 + 0.5 = 0.25 on the
             // right. The file lasts 300 ms, so from 800 ms on the sound is unchanged and its
             // length stays 2000.
             e.SetMixingPos(500, -1);
             e.SetLoadingMode(2);
         },
         "short.wav",
         2000,
         {sound0, {490, 0.25f, -0.25f}, {650, 0.75f, 0.25f}, {790, 0.75f, 0.25f}, {950, 0.25f, -0.25f}}},
        {"background: looped at 50 %",
         [](ActiveSoundEditor& e) {
             e.SetMixingPos(500, 1900);
             // At 50 % the file adds 0.25, giving 0.5 and 0. It is repeated until 1900 ms, which
             // is why 950 and 1850 carry it and 1950 does not.
             e.SetMixingOptions(0, -1, 100.0f, 50.0f, 0);
             e.SetLoadingMode(2);
         },
         "short.wav",
         2000,
         {sound0,
          {490, 0.25f, -0.25f},
          {650, 0.5f, 0.0f},
          {950, 0.5f, 0.0f},
          {1850, 0.5f, 0.0f},
          {1950, 0.25f, -0.25f}}},
        {"the mix after it is once at 100 %",
         [](ActiveSoundEditor& e) {
             // No options are set here on purpose: those of the case before must have lasted for
             // one mix only. This case therefore has to stay directly behind it.
             e.SetMixingPos(500, 1900);
             e.SetLoadingMode(2);
         },
         "short.wav",
         2000,
         {sound0, {650, 0.75f, 0.25f}, {950, 0.25f, -0.25f}, {1850, 0.25f, -0.25f}}},
    };
    // One editor serves all cases. The undo at the end of each brings back the base sound, so the
    // expected lengths and levels always count from the same 2 s.
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("base.wav")), 1);
    const std::vector<float> base = soundSamples(e);
    ASSERT_EQ(base.size(), size_t{96000 * 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(e);
        EXPECT_EQ(loadIn(e, log, media(c.file)), (QStringList{"SoundLoadingStarted", "SoundLoadingDone(1)"}));
        EXPECT_EQ(e.GetSampleRate(), 48000);
        EXPECT_EQ(e.GetChannelCount(), 2);
        // One millisecond of slack allows for the frame count after converting 22050 Hz to 48 kHz.
        EXPECT_NEAR(e.SoundDuration(), c.durationMs, 1);
        const std::vector<float> s = soundSamples(e);
        for (const Point& p : c.points) {
            EXPECT_NEAR(at(s, p.ms).first, p.left, 2e-3f) << p.ms << " ms";
            EXPECT_NEAR(at(s, p.ms).second, p.right, 2e-3f) << p.ms << " ms";
        }
        // What comes before the added file is the sound itself, sample for sample.
        EXPECT_TRUE(std::equal(base.begin(), base.begin() + 400 * 96, s.begin()));

        ASSERT_TRUE(e.UndoAvailable());
        log.events.clear();
        ASSERT_EQ(e.Undo(), 0);
        // Undo answers at once and finishes through the same events as a load, so the sound may be
        // read only after Done.
        ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
        EXPECT_EQ(log.withoutProgress(), (QStringList{"SoundLoadingStarted", "SoundLoadingDone(1)"}));
        EXPECT_EQ(soundSamples(e), base);
        EXPECT_FALSE(e.UndoAvailable());
    }
}

TEST_F(LoadModesTest, PositionsOutsideTheSoundAndBusyAreRefusedAtOnce)
{
    ActiveSoundEditor e;
    EventLog log(e);
    EXPECT_EQ(e.SetLoadingMode(5), -3);
    EXPECT_EQ(e.SetInsertPos(-1), -3);
    EXPECT_EQ(e.SetMixingPos(1000, 500), -3);
    EXPECT_EQ(e.SetOverwriteRange(-5, -1), -3);
    // NaN fails every ordinary comparison, so a plain range check can let it through; it needs a
    // refusal of its own.
    EXPECT_EQ(e.SetMixingOptions(0, 0, 100.0f, std::nanf(""), 0), -3);
    EXPECT_EQ(e.SetMixingOptions(0, 0, 100.0f, -1.0f, 0), -3);

    // Without a sound every mode loads a new sound.
    EXPECT_EQ(e.SetLoadingMode(3), -111);
    // The mode is stored although the answer was -111. It stays set through the first load and
    // applies to the next one, once a sound is there.
    EXPECT_EQ(e.GetLoadingMode(), 3);
    EXPECT_EQ(loadIn(e, log, media("base.wav")).last(), "SoundLoadingDone(1)");
    EXPECT_EQ(e.SoundDuration(), 2000);
    EXPECT_FALSE(e.UndoAvailable());

    // The setter takes 2001 because it does not measure against the sound. The load does, and
    // refuses a position past the 2000 ms with -3 before raising any event.
    ASSERT_EQ(e.SetInsertPos(2001), 0);
    loadIn(e, log, media("added.wav"), -3);
    ASSERT_EQ(e.SetLoadingMode(2), 0);
    // 2000 is the very end, so a mix from there to the end has nothing to cover.
    ASSERT_EQ(e.SetMixingPos(2000, -1), 0);
    loadIn(e, log, media("added.wav"), -3);
    ASSERT_EQ(e.SetLoadingMode(4), 0);
    ASSERT_EQ(e.SetOverwriteRange(2500, 3000), 0);
    loadIn(e, log, media("added.wav"), -3);
    EXPECT_EQ(e.LastErrorCode(), -3);

    ASSERT_EQ(e.SetLoadingMode(1), 0);
    ASSERT_EQ(e.LoadSound(media("added.wav")), 0);
    // No events are processed between these calls, so the first load is still open, and both a
    // second load and an edit get -110. The 3000 ms below confirm that the file was added once.
    EXPECT_EQ(e.LoadSound(media("added.wav")), -110);
    EXPECT_EQ(e.DeleteRange(0, 100), -110);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    EXPECT_EQ(e.SoundDuration(), 3000);
}

TEST_F(LoadModesTest, UnreadableFile_EndsInAFailedDoneAndLeavesTheSoundAsItWas)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("base.wav")), 1);
    const std::vector<float> base = soundSamples(e);
    struct Case {
        const char* name;
        QString path;
        int32_t error;
    };
    // The device is a source that never ends, so reading it to its end would not finish.
    const Case cases[] = {
        {"missing", media("missing.wav"), -6},
        {"empty", media("empty.wav"), -6},
        {"FIFO", media("fifo.wav"), -6},
        {"folder", media("folder.wav"), -6},
        {"device", QStringLiteral("/dev/zero"), -6},
        {"not audio", media("text.wav"), -6},
    };
    for (int mode : {1, 2, 3, 4}) {
        ASSERT_EQ(e.SetLoadingMode(mode), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(QString("%1 in mode %2").arg(c.name).arg(mode).toStdString());
            // The call itself answers 0 for these files. The failure shows in Done(0) and in
            // LastErrorCode, and callers must look there.
            EXPECT_EQ(loadIn(e, log, c.path), (QStringList{"SoundLoadingStarted", "SoundLoadingDone(0)"}));
            EXPECT_EQ(e.LastErrorCode(), c.error);
            EXPECT_EQ(e.SoundDuration(), 2000);
        }
    }
    // Memory that cannot hold the file: -2, and nothing changes either.
    soundeditor::setAvailableMemoryProbe([] { return int64_t{64} << 20; });
    EXPECT_EQ(loadIn(e, log, media("added.wav")).last(), "SoundLoadingDone(0)");
    EXPECT_EQ(e.LastErrorCode(), -2);
    soundeditor::setAvailableMemoryProbe(nullptr);
    // After every failed load in all four modes there must be no undo step, as there is no change
    // to take back.
    EXPECT_FALSE(e.UndoAvailable());
    EXPECT_EQ(soundSamples(e), base);

    // A file cut short is no unreadable file: it adds the sound it holds, as the wall plays it.
    ASSERT_EQ(e.SetLoadingMode(1), 0);
    EXPECT_EQ(loadIn(e, log, media("cut.wav")).last(), "SoundLoadingDone(1)");
    // 2000 ms of base plus the roughly 2000 ms left in the cut file, not the 4000 its header
    // promises.
    EXPECT_NEAR(e.SoundDuration(), 4000, 2);
}

TEST_F(LoadModesTest, FileModeAddsTheFileToTheSoundsTemporaryFile)
{
    ActiveSoundEditor e;
    EventLog log(e);
    // The store mode is chosen before the load, so that the base sound already goes to the
    // temporary file.
    ASSERT_EQ(e.SetStoreMode(1), 0);
    ASSERT_EQ(loadAndWait(e, log, media("base.wav")), 1);
    const QString temp = e.GetTempFilePathname();
    const int32_t before = e.GetTempFileSize();
    ASSERT_FALSE(temp.isEmpty());
    ASSERT_EQ(e.SetLoadingMode(1), 0);
    EXPECT_EQ(loadIn(e, log, media("added.wav")).last(), "SoundLoadingDone(1)");
    EXPECT_EQ(e.GetTempFilePathname(), temp);
    // One added second at 48 kHz, stereo, 4 bytes a sample, is 384000 bytes. The unchanged path
    // and this growth together show that the file was extended and not replaced.
    EXPECT_GE(e.GetTempFileSize(), before + 48000 * 2 * 4);
    // In this mode no samples may be held in the memory buffer, even after an append.
    EXPECT_EQ(e.GetMemoryBufferSize(), 0);
    const std::vector<float> s = soundSamples(e);
    EXPECT_NEAR(at(s, 2500).first, 0.5f, 2e-3f);
    EXPECT_NEAR(at(s, 1000).first, 0.25f, 2e-3f);
}
}  // namespace
