// The sound-editor control: loads of every kind of file, its events (posted, in order, one done
// per operation), one long operation at a time, the storage modes and the memory check, the
// view's selection, lines, items and drawing, the edits and their undo, the mouse on the view,
// and the playback on the null backend with its clock driven by the test.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "platform/player/AudioOutput.h"
#include "platform/player/PleineEchelle.h"
#include "platform/player/SoundDecoder.h"
#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/SoundLoader.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;
using player::NullAudio;

namespace {

QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// Zero crossings per second of the left channel of a stereo capture (a tone's frequency x 2).
double crossingsPerSecond(const std::vector<float>& out, size_t firstFrame, size_t frames)
{
    int crossings = 0;
    for (size_t i = firstFrame + 1; i < firstFrame + frames && (i * 2) < out.size(); ++i)
        if ((out[(i - 1) * 2] < 0) != (out[i * 2] < 0))
            ++crossings;
    return crossings * 48000.0 / static_cast<double>(frames);
}

float peakOf(const std::vector<float>& out)
{
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

class SoundEditorTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        const QStringList f32{"-c:a", "pcm_f32le"};
        ASSERT_TRUE(makeMedia(media("stereo.wav"), "sine=frequency=440:sample_rate=48000:duration=2",
                              QStringList{"-ac", "2"} + f32));
        ASSERT_TRUE(makeMedia(media("mono.wav"), "sine=frequency=440:sample_rate=22050:duration=1", f32));
        ASSERT_TRUE(makeMedia(media("surround.wav"),
                              "aevalsrc=exprs='0.1|0.1|0.1|0.1|0.1|0.1':channel_layout=5.1:s=48000:d=1",
                              f32));
        ASSERT_TRUE(makeMedia(media("song.mp3"), "sine=frequency=440:sample_rate=44100:duration=3",
                              {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}));
        ASSERT_TRUE(makeMedia(media("long.mp3"), "aevalsrc=exprs='0.5*sin(2*PI*t*(200+20*t))':s=44100:d=60",
                              {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"}));
        ASSERT_TRUE(editor_test::makeThreeTones(media("tones.wav")));
        ASSERT_TRUE(makeMedia(media("level.wav"),
                              "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
        ASSERT_TRUE(makeMedia(media("cut.wav"), "sine=frequency=440:sample_rate=48000:duration=4", f32));
        QFile cut(media("cut.wav"));
        ASSERT_TRUE(cut.resize(cut.size() / 2));
        QFile text(media("text.mp3"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
        text.close();
        QFile empty(media("empty.wav"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    void SetUp() override
    {
        NullAudio::use(
            {{QStringLiteral("Sortie"), 0, 2, 48000, true}, {QStringLiteral("Panne"), 0, 2, 48000, false}},
            240);
        soundeditor::setAvailableMemoryProbe(nullptr);
    }
    void TearDown() override { soundeditor::setAvailableMemoryProbe(nullptr); }
};

TEST_F(SoundEditorTest, Load_EndsInOneDoneEventForEveryKindOfFile)
{
    struct Case {
        const char* file;
        int done;
        int channels;
        int rate;
        int durationMs;
        int lastError;
    };
    const Case cases[] = {
        {"stereo.wav", 1, 2, 48000, 2000, 0},
        {"mono.wav", 1, 1, 22050, 1000, 0},
        {"surround.wav", 1, 2, 48000, 1000, 0},
        {"song.mp3", 1, 2, 44100, 3000, 0},
        {"text.mp3", 0, 0, 0, 0, -6},
        {"empty.wav", 0, 0, 0, 0, -6},
        {"cut.wav", 1, 1, 48000, 2000, 0},
        {"missing.wav", 0, 0, 0, 0, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ActiveSoundEditor e;
        EventLog log(e);
        ASSERT_EQ(e.LoadSound(media(c.file)), 0);
        EXPECT_TRUE(log.events.isEmpty()) << "an event was raised inside the call";
        ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
        QCoreApplication::processEvents();
        EXPECT_EQ(log.withoutProgress().filter("SoundLoading"),
                  (QStringList{"SoundLoadingStarted", QString("SoundLoadingDone(%1)").arg(c.done)}));
        EXPECT_EQ(e.GetChannelCount(), c.channels);
        EXPECT_EQ(e.GetSampleRate(), c.rate);
        EXPECT_NEAR(e.SoundDuration(), c.durationMs, c.durationMs / 50 + 1);
        EXPECT_EQ(e.LastErrorCode(), c.lastError);
    }
}

// A WAV whose data chunk announces more than the file holds was cut short: it opens with what it
// holds, wherever the cut falls, as the wall plays it; one that announces no length (0 or
// 0xFFFFFFFF, a recorder that could not write it) or holds a chunk after its data is whole. A FLAC
// header announcing days of sound before noise is no sound, not a sound too large for the memory.
TEST_F(SoundEditorTest, Load_TakesWhatACutWavHoldsAndRefusesGarbledFlac)
{
    const QString whole = media("whole16.wav");
    ASSERT_TRUE(makeMedia(whole, "sine=frequency=440:sample_rate=48000:duration=4",
                          {"-ac", "2", "-c:a", "pcm_s16le"}));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    const qsizetype data = wav.indexOf("data") + 8;
    ASSERT_GT(data, 8);
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    const auto load = [](const QString& path, int32_t* durationMs = nullptr) {
        ActiveSoundEditor e;
        EventLog log(e);
        const int done = loadAndWait(e, log, path);
        if (durationMs)
            *durationMs = e.SoundDuration();
        return std::make_pair(done, e.LastErrorCode());
    };

    for (int percent = 5; percent <= 97; percent += 92 / 19) {
        SCOPED_TRACE(percent);
        const QString cut = media("cut16.wav");
        const qsizetype kept = (wav.size() - data) * percent / 100 / 4 * 4;
        ASSERT_TRUE(write(cut, wav.left(data + kept)));
        int32_t ms = 0;
        EXPECT_EQ(load(cut, &ms), std::make_pair(1, 0));
        EXPECT_NEAR(ms, kept / 4 * 1000 / 48000, 1);
    }
    QByteArray unknown = wav;
    for (const QByteArray& size : {QByteArray::fromHex("ffffffff"), QByteArray::fromHex("00000000")}) {
        SCOPED_TRACE(size.toHex().toStdString());
        unknown.replace(data - 4, 4, size);
        ASSERT_TRUE(write(media("unknown.wav"), unknown));
        EXPECT_EQ(load(media("unknown.wav")), std::make_pair(1, 0));
    }
    ASSERT_TRUE(write(media("tail.wav"), wav + QByteArray("LIST\x04\0\0\0INFO", 12)));
    EXPECT_EQ(load(media("tail.wav")), std::make_pair(1, 0));

    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(write(media("garbled.flac"), editor_test::garbledFlac(seed)));
        EXPECT_EQ(load(media("garbled.flac")), std::make_pair(0, -6));
    }
}

namespace {

// The sound the wall plays of a file: the player's decoder read from its start to its last sample
// at the file's own rate, each sample bounded as the wall's mix takes it; no frames when the wall
// refuses the file.
struct SonDuMur {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

SonDuMur sonDuMur(const QString& path)
{
    SonDuMur son;
    std::unique_ptr<player::SoundDecoder> d;
    if (player::SoundDecoder::open(path, d) != 0 || !d->setOutputRate(d->sourceRate()) || !d->holdsSound())
        return son;
    son.rate = d->sourceRate();
    son.channels = d->channels();
    std::vector<float> piece(4096 * static_cast<size_t>(son.channels));
    while (const int n = d->read(piece.data(), 4096))
        son.samples.insert(son.samples.end(), piece.begin(), piece.begin() + n * son.channels);
    player::ramenerAPleineEchelle(son.samples.data(), son.samples.size());
    return son;
}

}  // namespace

// Damaged files as a disk or a copy leaves them, each opened in the editor as the wall plays it: a
// file cut short anywhere (MP3, FLAC, WAV, short ones decoded in one stretch and long ones in
// several), and a bit flipped in each byte of a FLAC or WAV header (the length, the rate, the
// sizes the header announces). What the wall refuses, the editor refuses; what it plays, the editor
// opens with the same length, rate and samples, none of them beyond full scale.
TEST_F(SoundEditorTest, Load_OpensDamagedFilesAsTheWallPlaysThem)
{
    struct Base {
        const char* file;
        const char* source;
        QStringList codec;
    };
    const QString ton =
        QStringLiteral("aevalsrc=exprs='0.9*sin(2*PI*t*(300+10*t))|0.9*sin(2*PI*t*(500+10*t))'");
    const Base bases[] = {
        {"abime_court.mp3", ":s=44100:d=3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"abime_long.mp3", ":s=44100:d=30", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"abime_court.flac", ":s=48000:d=3", {"-c:a", "flac"}},
        {"abime_long.flac", ":s=48000:d=30", {"-c:a", "flac"}},
        {"abime_court.wav", ":s=48000:d=3", {"-c:a", "pcm_s16le"}},
        {"abime_long.wav", ":s=44100:d=30", {"-c:a", "pcm_s24le"}},
    };
    std::map<QString, QByteArray> octets;
    for (const Base& b : bases) {
        ASSERT_TRUE(makeMedia(media(b.file), ton + b.source, b.codec)) << b.file;
        octets[b.file] = player_test::fileBytes(media(b.file));
        ASSERT_FALSE(octets[b.file].isEmpty());
    }
    struct Abime {
        QString nom;
        QByteArray octets;
        bool coupe;  // cut short, which the wall always plays
    };
    std::vector<Abime> abimes;
    for (const Base& b : bases)
        for (const int pourMille : {100, 500, 903, 998})
            abimes.push_back({QStringLiteral("%1 cut at %2/1000").arg(b.file).arg(pourMille),
                              octets[b.file].left(octets[b.file].size() * pourMille / 1000), true});
    // Every byte of the FLAC files' stream information, and of the WAV files' chunks before their
    // data, one bit of each flipped.
    for (const char* file : {"abime_court.flac", "abime_long.flac"})
        for (qsizetype at = 8; at < 42; ++at) {
            QByteArray b = octets[file];
            b[at] = static_cast<char>(b[at] ^ (1 << (at % 8)));
            abimes.push_back({QStringLiteral("%1 bit %2 of byte %3").arg(file).arg(at % 8).arg(at), b, false});
        }
    for (const char* file : {"abime_court.wav", "abime_long.wav"}) {
        const qsizetype data = octets[file].indexOf("data") + 8;
        ASSERT_GT(data, 8);
        for (qsizetype at = 4; at < data; ++at) {
            QByteArray b = octets[file];
            b[at] = static_cast<char>(b[at] ^ (1 << ((at * 3) % 8)));
            abimes.push_back(
                {QStringLiteral("%1 bit %2 of byte %3").arg(file).arg((at * 3) % 8).arg(at), b, false});
        }
    }

    int joues = 0;
    for (const Abime& a : abimes) {
        SCOPED_TRACE(a.nom.toStdString());
        const QString chemin = media("abime");
        {
            QFile out(chemin);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(a.octets), a.octets.size());
        }
        const SonDuMur mur = sonDuMur(chemin);
        EXPECT_TRUE(!a.coupe || mur.frames() > 0) << "the wall refuses a cut file";
        ActiveSoundEditor e;
        EventLog log(e);
        const int fait = loadAndWait(e, log, chemin);
        if (mur.frames() == 0) {
            EXPECT_EQ(fait, 0) << "the wall refuses this file";
            continue;
        }
        ++joues;
        ASSERT_EQ(fait, 1) << "the wall plays " << mur.frames() << " frames; the editor's error "
                           << e.LastErrorCode();
        EXPECT_EQ(e.GetSampleRate(), mur.rate);
        EXPECT_EQ(e.GetChannelCount(), mur.channels);
        EXPECT_NEAR(e.SoundDuration(), static_cast<double>(mur.frames()) * 1000 / mur.rate, 1);
        // The same sound, sample for sample, as the loader makes it for the control.
        const soundeditor::LoadResult r = soundeditor::decodeSound(chemin, {});
        ASSERT_TRUE(r.sound);
        ASSERT_EQ(static_cast<size_t>(r.sound->frames()), mur.frames());
        std::vector<float> editeur(mur.samples.size());
        r.sound->read(0, r.sound->frames(), editeur.data());
        const auto ecart = std::mismatch(editeur.begin(), editeur.end(), mur.samples.begin());
        EXPECT_TRUE(ecart.first == editeur.end())
            << "first differing sample " << (ecart.first - editeur.begin()) << " of " << editeur.size();
    }
    std::cout << joues << " of " << abimes.size() << " damaged files played by the wall and the editor\n";
}

TEST_F(SoundEditorTest, LongOperations_RunOneAtATimeAndEachEndsOnce)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(e.LoadSound(media("long.mp3")), 0);
    EXPECT_EQ(e.LoadSound(media("stereo.wav")), -110);
    EXPECT_EQ(e.WaveformAnalyzer.AnalyzeFullSound(), -110);
    EXPECT_EQ(e.PlaySound(), -110);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    EXPECT_EQ(log.events.last(), "SoundLoadingDone(1)");

    log.events.clear();
    ASSERT_EQ(e.WaveformAnalyzer.AnalyzeFullSound(), 0);
    EXPECT_EQ(e.DeleteRange(0, 1000), -110);
    EXPECT_EQ(e.Undo(), -110);
    ASSERT_TRUE(log.waitFor("WaveAnalysisDone"));
    EXPECT_EQ(log.events, (QStringList{"WaveAnalysisStart", "WaveAnalysisPerc(100)", "WaveAnalysisDone"}));

    // A close during a load cancels it: its one done event still comes, as a failure.
    log.events.clear();
    ASSERT_EQ(e.LoadSound(media("long.mp3")), 0);
    EXPECT_EQ(e.CloseSound(), 0);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    QTest::qWait(50);
    EXPECT_EQ(log.count("SoundLoadingDone"), 1);
    EXPECT_EQ(log.events.last(), "SoundLoadingDone(0)");
    EXPECT_EQ(e.SoundDuration(), 0);
    EXPECT_EQ(loadAndWait(e, log, media("stereo.wav")), 1);

    // Likewise an edit: its result never comes back over the closed sound.
    log.events.clear();
    ASSERT_EQ(e.DeleteRange(0, 500), 0);
    EXPECT_EQ(e.CloseSound(), 0);
    ASSERT_TRUE(log.waitFor("SoundEditDone"));
    EXPECT_EQ(log.events.last(), "SoundEditDone(1,0)");
    EXPECT_EQ(e.SoundDuration(), 0);
}

TEST_F(SoundEditorTest, MemoryMode_SoundLargerThanTheFreeMemoryFailsWithMinus2)
{
    struct Case {
        const char* name;
        int storeMode;
        int64_t firstAnswer;  // free memory at the check before decoding
        int64_t laterAnswer;  // free memory while decoding
        int done;
    };
    const Case cases[] = {
        {"fits", 0, 1LL << 40, 1LL << 40, 1},
        {"too large before decoding", 0, 140LL << 20, 1LL << 40, 0},
        {"memory runs out while decoding", 0, 1LL << 40, 64LL << 20, 0},
        {"file mode does not need the memory", 1, 64LL << 20, 64LL << 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> calls{0};
        soundeditor::setAvailableMemoryProbe(
            [&, c] { return calls.fetch_add(1) == 0 ? c.firstAnswer : c.laterAnswer; });
        ActiveSoundEditor e;
        EventLog log(e);
        ASSERT_EQ(e.SetStoreMode(c.storeMode), 0);
        EXPECT_EQ(loadAndWait(e, log, media("long.mp3")), c.done);
        EXPECT_EQ(e.LastErrorCode(), c.done ? 0 : -2);
        soundeditor::setAvailableMemoryProbe(nullptr);
    }
}

TEST_F(SoundEditorTest, ParallelDecode_JoinsSampleForSampleAsOneDecoder)
{
    soundeditor::LoadOptions one;
    one.stretches = 1;
    soundeditor::LoadOptions four;
    four.stretches = 4;
    const auto a = soundeditor::decodeSound(media("long.mp3"), one);
    const auto b = soundeditor::decodeSound(media("long.mp3"), four);
    ASSERT_EQ(a.code, 0);
    ASSERT_EQ(b.code, 0);
    ASSERT_EQ(a.sound->frames(), b.sound->frames());
    std::vector<float> x(1 << 16);
    std::vector<float> y(1 << 16);
    int64_t differing = 0;
    for (int64_t f = 0; f < a.sound->frames(); f += 1 << 15) {
        a.sound->read(f, 1 << 15, x.data());
        b.sound->read(f, 1 << 15, y.data());
        for (size_t i = 0; i < x.size(); ++i)
            differing += x[i] != y[i];
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(SoundEditorTest, StoreModes_KeepTheSoundInMemoryOrInAPrivateTemporaryFile)
{
    ActiveSoundEditor e;
    EventLog log(e);
    EXPECT_EQ(e.SetStoreMode(2), -3);
    ASSERT_EQ(e.SetStoreMode(1), 0);
    ASSERT_EQ(loadAndWait(e, log, media("stereo.wav")), 1);
    const QString temp = e.GetTempFilePathname();
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_EQ(QFile::permissions(temp) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_GE(e.GetTempFileSize(), 96000 * 2 * 4);
    EXPECT_EQ(e.GetMemoryBufferSize(), 0);

    // The mode applies from the next load: the loaded sound stays where it is.
    ASSERT_EQ(e.SetStoreMode(0), 0);
    EXPECT_EQ(e.SoundDuration(), 2000);
    EXPECT_TRUE(QFile::exists(temp));
    ASSERT_EQ(loadAndWait(e, log, media("stereo.wav")), 1);
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(e.GetTempFilePathname(), QString());
    EXPECT_EQ(e.GetMemoryBufferSize(), 96000 * 2 * 4);
}

// Memory taken page by page as the decoders fill it costs a fault per page, and the decoders
// queue on each other's faults: a long sound in memory loaded far slower than in a file. The
// faults counted are those the process traps on, in every thread it starts from here on.
TEST_F(SoundEditorTest, MemoryMode_TakesTheSoundsMemoryInLargePieces)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory is taken page by page at every first write: its faults are
    // counted with the sound's and say nothing of how the sound's memory is taken.
    GTEST_SKIP() << "page faults are the sanitizer's own on this build";
#endif
    perf_event_attr attr{};
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_PAGE_FAULTS;
    attr.inherit = 1;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    const int counter = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (counter < 0)
        GTEST_SKIP() << "the system does not let the process count its page faults";
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(e.SetStoreMode(0), 0);
    ioctl(counter, PERF_EVENT_IOC_ENABLE, 0);
    const int loaded = loadAndWait(e, log, media("long.mp3"));
    ioctl(counter, PERF_EVENT_IOC_DISABLE, 0);
    int64_t taken = 0;
    const bool counted = read(counter, &taken, sizeof(taken)) == sizeof(taken);
    close(counter);
    ASSERT_EQ(loaded, 1);
    ASSERT_TRUE(counted);
    const int64_t pages = e.GetMemoryBufferSize() / 4096;
    ASSERT_GE(pages, 60 * 44100 * 2 * 4 / 4096);
    EXPECT_LT(taken, pages / 4) << taken << " page faults for " << pages << " pages of samples";
}

TEST_F(SoundEditorTest, View_SelectionDisplayRangeLinesAndItems)
{
    ActiveSoundEditor e;
    EventLog log(e);
    int32_t x = -9, b = -9, f = -9;
    // No sound, no selection: the menus ask every 100 ms, and an empty editor is no failure.
    EXPECT_EQ(e.WaveformAnalyzer.GetSelection(x, b, f), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(f, 0);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    log.events.clear();

    struct Sel {
        int flag, begin, end;
        int exists, gotBegin, gotEnd;
    };
    const Sel sels[] = {{1, 1000, 2000, 1, 1000, 2000},
                        {-1, 2500, 500, 1, 500, 2500},
                        {1, 1234, 1234, 1, 1234, 1234},
                        {0, 0, 0, 0, 1234, 1234},
                        {1, 2000, -1, 1, 2000, 3000}};
    for (const Sel& s : sels) {
        ASSERT_EQ(e.WaveformAnalyzer.SetSelection(s.flag, s.begin, s.end), 0);
        ASSERT_EQ(e.WaveformAnalyzer.GetSelection(x, b, f), 0);
        EXPECT_EQ((std::array<int, 3>{x, b, f}), (std::array<int, 3>{s.exists, s.gotBegin, s.gotEnd}));
    }
    EXPECT_EQ(e.WaveformAnalyzer.SetSelection(1, 0, 5000), -3);
    EXPECT_TRUE(log.events.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events.first(), "SelectionChange(1,1000,2000)");
    EXPECT_EQ(log.count("SelectionChange"), 5);

    log.events.clear();
    ASSERT_EQ(e.WaveformAnalyzer.SetDisplayRange(500, 1500), 0);
    ASSERT_EQ(e.WaveformAnalyzer.ZoomIn(), 0);
    ASSERT_EQ(e.WaveformAnalyzer.GetDisplayRange(b, f), 0);
    EXPECT_EQ((std::array<int, 2>{b, f}), (std::array<int, 2>{750, 1250}));
    ASSERT_EQ(e.WaveformAnalyzer.ZoomToFullSound(), 0);
    EXPECT_EQ(e.WaveformAnalyzer.SetDisplayRange(2000, 1000), -3);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.events, (QStringList{"DisplayRangeChange(500,1500)", "DisplayRangeChange(750,1250)",
                                       "DisplayRangeChange(0,3000)"}));

    // Lines: the program's own moves raise no line event.
    log.events.clear();
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineAdd(1, "Marqueur 1", 500, 255, 0, 1), 0);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineGetPosition(1), 500);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineSetPosition(1, 700), 0);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineGetPosition(1), 700);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineRemove(1), 0);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineGetPosition(1), -1);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineRemove(1), -113);
    EXPECT_EQ(e.WaveformAnalyzer.VerticalLineSetPosition(1, 10), -113);
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.events.isEmpty());

    // Items: ids from 1, never given twice in a run, across sounds and controls.
    soundeditor::GraphicItemLine line;
    const int32_t first = e.WaveformAnalyzer.GraphicItemAdd("Start Next", "Start Next", 100, line);
    const int32_t second = e.WaveformAnalyzer.GraphicItemAdd("Fade Out", "Fade Out", 200, line);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(e.WaveformAnalyzer.GraphicItemRemove(static_cast<int16_t>(second)), 0);
    EXPECT_EQ(e.WaveformAnalyzer.GraphicItemRemove(static_cast<int16_t>(second)), -113);
    ASSERT_EQ(loadAndWait(e, log, media("stereo.wav")), 1);
    EXPECT_EQ(e.WaveformAnalyzer.GraphicItemAdd("Loop Start", "Loop Start", 0, line), second + 1);
    ActiveSoundEditor other;
    EXPECT_EQ(other.WaveformAnalyzer.GraphicItemAdd("Hook Start", "Hook Start", 0, line), second + 2);
}

TEST_F(SoundEditorTest, Render_DrawsAnyTimeRangeWithSilenceOutsideTheSound)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("level.wav")), 1);
    soundeditor::WaveformSettings look;
    e.WaveformAnalyzer.GetGraphicalSettings2(look);
    const QColor background(0, 0, 0);
    const QColor wave(255, 149, 48);  // the default waveform colour 3184127

    // 400 pixels for -2000 .. 2000 ms: the left half lies before the sound. Two lanes of 50
    // pixels; the peaks of 0.5 reach halfway from each lane's centre (y 25) to its top.
    auto render = [&](float zoom) {
        look.fVerticalZoomFactor = zoom;
        e.WaveformAnalyzer.SetGraphicalSettings2(look);
        QImage image(400, 100, QImage::Format_RGB32);
        QPainter p(&image);
        int32_t begin = -2000, end = 2000;
        EXPECT_EQ(e.WaveformAnalyzer.BitmapViewDrawToHdc(p, 0, 0, 400, 100, 3, 1, 1, begin, end), 0);
        return image;
    };
    QImage image = render(1.0f);
    EXPECT_EQ(image.pixelColor(100, 18), background);  // silence before the sound
    EXPECT_EQ(image.pixelColor(300, 18), wave);
    EXPECT_EQ(image.pixelColor(300, 5), background);
    EXPECT_EQ(image.pixelColor(300, 68), wave);  // the second channel
    image = render(2.0f);
    EXPECT_EQ(image.pixelColor(300, 5), wave);

    // The view shows the whole sound across its width.
    QWidget window;
    window.resize(600, 200);
    ASSERT_EQ(e.WaveformAnalyzer.Create(&window, 10, 10, 500, 150), 0);
    look.fVerticalZoomFactor = 1.0f;
    // Between its rulers: its first, middle and last columns drawn (the peaks without half tint).
    look.bUseHalfColorsForPeaks = 0;
    e.WaveformAnalyzer.SetGraphicalSettings2(look);
    window.show();
    QWidget* view = e.WaveformAnalyzer.view();
    const QImage shot = view->grab().toImage();
    const QRect drawn = view->contentsRect();
    EXPECT_GT(drawn.left(), 0);
    EXPECT_LT(drawn.right(), 499);
    for (int x : {drawn.left(), drawn.center().x(), drawn.right()}) {
        int n = 0;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            n += shot.pixelColor(x, y) == wave ? 1 : 0;
        EXPECT_GT(n, drawn.height() / 4) << x;
    }
}

TEST_F(SoundEditorTest, Edits_DeleteInsertSilenceAndUndo)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    EXPECT_FALSE(e.UndoAvailable());
    EXPECT_FALSE(e.ClipboardSoundAvailable());
    EXPECT_EQ(e.DeleteRange(-1, 100), -3);
    EXPECT_EQ(e.DeleteRange(2000, 1000), -3);
    EXPECT_EQ(e.DeleteRange(3000, -1), -3);
    EXPECT_EQ(e.InsertSilence(100, 0), -3);

    auto edit = [&](int32_t result) {
        log.events.clear();
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_TRUE(log.waitFor("SoundEditDone"));
        return log.withoutProgress().filter("SoundEdit");
    };
    // What plays at 1000 ms after each edit tells which part of the sound is there.
    auto toneAt = [&](int32_t ms) {
        EXPECT_EQ(e.PlaySoundRange(ms, ms + 400), 0);
        NullAudio::advance(300);
        const double f = crossingsPerSecond(NullAudio::output(0), 2400, 9600) / 2;
        e.StopSound();
        QCoreApplication::processEvents();
        return f;
    };

    EXPECT_EQ(edit(e.DeleteRange(1000, 2000)), (QStringList{"SoundEditStarted(1)", "SoundEditDone(1,1)"}));
    EXPECT_EQ(e.SoundDuration(), 2000);
    EXPECT_TRUE(e.UndoAvailable());
    EXPECT_NEAR(toneAt(1000), 2500, 60);

    EXPECT_EQ(edit(e.InsertSilence(1000, 500)).first(), "SoundEditStarted(2)");
    EXPECT_EQ(e.SoundDuration(), 2500);
    EXPECT_EQ(toneAt(1000), 0);

    EXPECT_EQ(edit(e.Undo()), (QStringList{"SoundEditStarted(2)", "SoundEditDone(2,1)"}));
    EXPECT_EQ(e.SoundDuration(), 2000);
    EXPECT_EQ(edit(e.Undo()).first(), "SoundEditStarted(1)");
    EXPECT_EQ(e.SoundDuration(), 3000);
    EXPECT_NEAR(toneAt(1000), 1000, 40);
    EXPECT_FALSE(e.UndoAvailable());
    EXPECT_EQ(e.Undo(), -20);

    // The undo store keeps the last edits only.
    for (int i = 0; i < ActiveSoundEditor::kUndoDepth + 2; ++i)
        edit(e.InsertSilence(0, 10));
    int undone = 0;
    while (e.UndoAvailable()) {
        edit(e.Undo());
        ++undone;
    }
    EXPECT_EQ(undone, ActiveSoundEditor::kUndoDepth);

    // A cut of the whole sound leaves an empty sound.
    EXPECT_EQ(edit(e.DeleteRange(0, -1)).last(), "SoundEditDone(1,1)");
    EXPECT_EQ(e.SoundDuration(), 0);
}

TEST_F(SoundEditorTest, Playback_EventsSoundAndSilenceOnTheNullBackend)
{
    ActiveSoundEditor e;
    EventLog log(e);
    EXPECT_EQ(e.PlaySound(), -20);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    log.events.clear();

    ASSERT_EQ(e.PlaySound(), 0);
    EXPECT_TRUE(log.events.isEmpty());
    NullAudio::advance(500);
    EXPECT_GT(peakOf(NullAudio::output(0)), 0.3f);
    EXPECT_EQ(e.GetPlayerStatus(), 1);
    EXPECT_NEAR(e.PlaybackPosition(), 500, 10);

    ASSERT_EQ(e.PauseSound(), 0);
    NullAudio::advance(200);
    EXPECT_EQ(peakOf(NullAudio::output(0)), 0.0f);
    EXPECT_EQ(e.GetPlayerStatus(), 2);
    ASSERT_EQ(e.ResumeSound(), 0);
    NullAudio::advance(100);
    EXPECT_GT(peakOf(NullAudio::output(0)), 0.3f);
    ASSERT_EQ(e.StopSound(), 0);
    NullAudio::advance(100);
    EXPECT_EQ(peakOf(NullAudio::output(0)), 0.0f);
    EXPECT_EQ(e.GetPlayerStatus(), 0);

    // Seek is clamped; a range plays to its end and ends with the done event.
    ASSERT_EQ(e.SeekSound(99999, 0), 0);
    EXPECT_EQ(e.PlaybackPosition(), 3000);
    ASSERT_EQ(e.PlaySoundRange(2500, -1), 0);
    NullAudio::advance(700);
    EXPECT_EQ(e.GetPlayerStatus(), 0);
    EXPECT_EQ(log.events, (QStringList{"SoundPlaybackPlaying", "SoundPlaybackPaused", "SoundPlaybackPlaying",
                                       "SoundPlaybackStopped", "SoundPlaybackPlaying", "SoundPlaybackDone"}));

    // A load stops the playback first; play during the load is refused.
    log.events.clear();
    ASSERT_EQ(e.PlaySound(), 0);
    ASSERT_EQ(e.LoadSound(media("stereo.wav")), 0);
    EXPECT_EQ(e.PlaySound(), -110);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    EXPECT_EQ(log.withoutProgress().mid(0, 3),
              (QStringList{"SoundPlaybackPlaying", "SoundPlaybackStopped", "SoundLoadingStarted"}));

    // The view's scroll bar stays usable during the playback only when asked.
    QWidget window;
    ASSERT_EQ(e.WaveformAnalyzer.Create(&window, 0, 0, 300, 100), 0);
    window.show();
    auto* scroll = e.WaveformAnalyzer.view()->findChild<QScrollBar*>();
    ASSERT_NE(scroll, nullptr);
    for (int enable : {0, 1}) {
        ASSERT_EQ(e.WaveformAnalyzer.EnableScrollbarsDuringPlayback(enable), 0);
        ASSERT_EQ(e.PlaySound(), 0);
        EXPECT_TRUE(attendre([&] { return scroll->isEnabled() == (enable == 1); }));
        ASSERT_EQ(e.StopSound(), 0);
        EXPECT_TRUE(attendre([&] { return scroll->isEnabled(); }));
    }

    // Devices: the carts' list; one that cannot open answers -5.
    EXPECT_EQ(e.GetOutputDevicesCount(), 2);
    EXPECT_EQ(e.GetOutputDeviceDesc(1), "Panne");
    EXPECT_EQ(e.OutputDeviceSet(7), -3);
    ASSERT_EQ(e.OutputDeviceSet(1), 0);
    EXPECT_EQ(e.PlaySound(), -5);
    EXPECT_EQ(e.LastErrorCode(), -5);
}

TEST_F(SoundEditorTest, Mouse_ActionCodesOfTheView)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    QWidget window;
    window.resize(420, 120);
    ASSERT_EQ(e.WaveformAnalyzer.Create(&window, 0, 0, 400, 100), 0);
    soundeditor::WaveformSettings look;
    e.WaveformAnalyzer.GetGraphicalSettings2(look);
    look.bScrollbarVisibleTop = 0;
    look.bScrollbarVisibleBottom = 0;
    // Nothing around the waveform: it takes the view's whole width.
    look.b3D = 0;
    look.bRulerAmplitudeVisibleLeft = look.bRulerAmplitudeVisibleRight = 0;
    look.bRulerTimeVisibleTop = look.bRulerTimeVisibleBottom = 0;
    e.WaveformAnalyzer.SetGraphicalSettings2(look);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* view = e.WaveformAnalyzer.view();
    // 3000 ms over 400 pixels: 7.5 ms a pixel.
    auto run = [&](auto&& action) {
        QCoreApplication::processEvents();
        log.events.clear();
        action();
        QCoreApplication::processEvents();
        return log.events;
    };

    EXPECT_EQ(run([&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(200, 50)); }),
              (QStringList{"Mouse(0,1,1500)", "SelectionChange(0,1500,1500)", "Mouse(2,0,1500)",
                           "Mouse(6,0,1500)"}));
    EXPECT_EQ(run([&] {
                  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 50));
                  QTest::mouseMove(view, QPoint(300, 50));
                  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 50));
              }),
              (QStringList{"Mouse(0,1,750)", "SelectionChange(1,750,2250)", "Mouse(6,0,2250)"}));
    EXPECT_EQ(run([&] { QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(40, 50)); }).filter("Mouse(3"),
              (QStringList{"Mouse(3,1,300)"}));
    EXPECT_EQ(
        run([&] { QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(40, 50)); }).first(),
        "Mouse(0,9,300)");
    for (int delta : {120, -120}) {
        const QStringList got = run([&] {
            QWheelEvent wheel(QPointF(200, 50), view->mapToGlobal(QPointF(200, 50)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view, &wheel);
        });
        EXPECT_EQ(got, (QStringList{QString("Mouse(%1,0,1500)").arg(delta > 0 ? 9 : 10)}));
    }

    // A line dragged: its end gives the line where the program left it.
    ASSERT_EQ(e.WaveformAnalyzer.VerticalLineAdd(1, "Marqueur 1", 1500, 255, 0, 1), 0);
    QObject::connect(&e, &ActiveSoundEditor::WaveAnalyzerLineMoving, [&](int16_t id, int32_t, int32_t) {
        e.WaveformAnalyzer.VerticalLineSetPosition(id, 1800);
    });
    const QStringList drag = run([&] {
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 50));
        QTest::mouseMove(view, QPoint(300, 50));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 50));
    });
    EXPECT_EQ(drag, (QStringList{"Mouse(0,1,1500)", "LineMoveBegin(1,1500)", "LineMoving(1)",
                                 "LineMoveEnd(1,1800)", "Mouse(6,0,2250)"}));
}

}  // namespace
