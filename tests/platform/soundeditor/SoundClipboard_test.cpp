// The editor's clipboard: a copied range comes back sample for sample, as a new sound or added
// to the one in the editor; payloads of other programs are read in their own formats and made to
// the editor's rate; damaged payloads are refused whole before anything changes.
#include <cstring>

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/soundeditor/EditorMedia.h"
#include "platform/soundeditor/SoundClipboard.h"
#include "platform/soundeditor/SoundLoader.h"

using editor_test::EventLog;
using editor_test::loadAndWait;
using editor_test::makeMedia;

namespace {

// Created by SetUpTestSuite and deleted by TearDownTestSuite, so media() gives usable paths only
// while tests of this suite run.
QTemporaryDir* g_dir = nullptr;

QString media(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}

// The clipboard's WAV payload as samples (empty when it holds none that reads).
std::vector<float> clipboardSamples(soundeditor::WavInfo& info)
{
    // A clipboard without this type yields an empty array, which the header reader refuses, so the
    // caller gets no samples instead of an error.
    const QByteArray payload = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("audio/wav"));
    if (soundeditor::readWavHeader(payload, info) != 0)
        return {};
    return soundeditor::wavSamples(payload, info);
}

// Every sample of the editor's sound, taken through a copy of all of it.
std::vector<float> soundSamples(ActiveSoundEditor& e)
{
    soundeditor::WavInfo info;
    // The copy replaces whatever the clipboard held. A test that needs its own payload there must
    // put it on after this call, not before.
    if (e.CopyRangeToClipboard(0, -1) != 0)
        return {};
    return clipboardSamples(info);
}

// from and to count frames, with to left out, and the result is interleaved: 48000 to 96000 of a
// stereo file gives 96000 floats. The path must name a file that decodes, because the result is
// used without a look at its error.
std::vector<float> fileSamples(const QString& path, int64_t from, int64_t to)
{
    const auto r = soundeditor::decodeSound(path, {});
    std::vector<float> out(static_cast<size_t>((to - from) * r.sound->channels()));
    r.sound->read(from, to - from, out.data());
    return out;
}

void putClipboard(const QByteArray& payload, const QString& type = QStringLiteral("audio/wav"))
{
    auto* data = new QMimeData;
    data->setData(type, payload);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// A WAV header with the given format fields, then data bytes.
QByteArray wav(int format,
               int channels,
               int rate,
               int bits,
               const QByteArray& data,
               int64_t dataSizeField = -1)
{
    // The four dots hold the place of the RIFF size, which is known only once all the data is
    // appended. The finished header is 44 bytes: the format fields start at byte 20, the data
    // chunk at 36 and the samples at 44.
    QByteArray out("RIFF....WAVEfmt ");
    auto put = [&out](uint32_t v, int bytes) {
        char b[4];
        // All four bytes are written, and the low-order ones come first, so appending only the
        // first two gives a correct 16-bit field.
        qToLittleEndian(v, b);
        out.append(b, bytes);
    };
    put(16, 4);
    put(static_cast<uint32_t>(format), 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<uint32_t>(channels * bits / 8), 2);
    put(static_cast<uint32_t>(bits), 2);
    out.append("data");
    // A negative dataSizeField means the true size. Any other value is written as given, which
    // lets a case claim 1000 bytes over a payload of 200.
    put(static_cast<uint32_t>(dataSizeField >= 0 ? dataSizeField : data.size()), 4);
    out.append(data);
    // The RIFF size leaves out the first 8 bytes: 200 bytes of samples make 244 in all and a field
    // of 236. It follows the real length, so a false data size is the only wrong size in such a
    // payload.
    qToLittleEndian(static_cast<uint32_t>(out.size() - 8), out.data() + 4);
    return out;
}

QByteArray pcm16(const std::vector<int16_t>& v)
{
    QByteArray out(static_cast<qsizetype>(v.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < v.size(); ++i)
        qToLittleEndian(v[i], out.data() + i * 2);
    return out;
}

class ClipboardTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir;
        ASSERT_TRUE(editor_test::makeThreeTones(media("tones.wav")));
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
    // The clipboard is shared by the whole process. Without this a payload left by one test would
    // make the next see a sound before it has copied any.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
};

TEST_F(ClipboardTest, CopyThenPaste_GivesBackTheSameSamples)
{
    ActiveSoundEditor e;
    EventLog log(e);
    // With no sound loaded the answer is -111, even for a range that would fit later.
    EXPECT_EQ(e.CopyRangeToClipboard(0, 1000), -111);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    EXPECT_FALSE(e.ClipboardSoundAvailable());
    EXPECT_EQ(e.CopyRangeToClipboard(2500, 2000), -3);
    // The sound is 3000 ms long, so from 3000 to its end there is nothing to copy, and the empty
    // range is refused like the reversed one above.
    EXPECT_EQ(e.CopyRangeToClipboard(3000, -1), -3);

    log.events.clear();
    ASSERT_EQ(e.CopyRangeToClipboard(1000, 2000), 0);
    EXPECT_TRUE(e.ClipboardSoundAvailable());
    // Queued events are delivered here. Without this step the empty log would prove only that
    // nothing was raised inside the call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.events.isEmpty()) << "a copy raises no event";
    soundeditor::WavInfo info;
    const std::vector<float> copied = clipboardSamples(info);
    EXPECT_EQ(info.rate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_TRUE(info.isFloat);
    // 1000 to 2000 ms at 48 kHz are frames 48000 to 96000. The comparison is exact because the
    // payload is float and no rate changes.
    EXPECT_EQ(copied, fileSamples(media("tones.wav"), 48000, 96000));

    // Into an editor without a sound: the copy becomes the sound.
    ActiveSoundEditor other;
    EventLog otherLog(other);
    // Without a sound the mode cannot take effect, which -111 tells, and the load below makes a
    // new sound instead of appending.
    EXPECT_EQ(other.SetLoadingMode(1), -111);
    ASSERT_EQ(other.LoadSoundFromClipboard(), 0);
    EXPECT_TRUE(otherLog.events.isEmpty()) << "an event was raised inside the call";
    ASSERT_TRUE(otherLog.waitFor("SoundLoadingDone"));
    EXPECT_EQ(otherLog.withoutProgress().filter("SoundLoading"),
              (QStringList{"SoundLoadingStarted", "SoundLoadingDone(1)"}));
    EXPECT_EQ(other.SoundDuration(), 1000);
    EXPECT_EQ(other.GetSampleRate(), 48000);
    EXPECT_EQ(soundSamples(other), copied);

    // Appended to the sound it came from: the end of the sound is the copy, sample for sample.
    putClipboard(wav(3, 2, 48000, 32,
                     QByteArray(reinterpret_cast<const char*>(copied.data()),
                                static_cast<qsizetype>(copied.size() * 4)),
                     -1),
                 QStringLiteral("audio/x-wav"));
    // The clipboard now offers the samples under audio/x-wav alone, so this and the load below
    // show that the second type name is accepted too.
    EXPECT_TRUE(e.ClipboardSoundAvailable());
    ASSERT_EQ(e.SetLoadingMode(1), 0);
    log.events.clear();
    ASSERT_EQ(e.LoadSoundFromClipboard(), 0);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    EXPECT_EQ(log.withoutProgress().filter("SoundLoading"),
              (QStringList{"SoundLoadingStarted", "SoundLoadingDone(1)"}));
    EXPECT_EQ(e.SoundDuration(), 4000);
    const std::vector<float> all = soundSamples(e);
    // 4 s of stereo at 48 kHz are 4 * 96000 values, so the appended second starts at value 3 *
    // 96000.
    ASSERT_EQ(all.size(), size_t{4 * 96000});
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), all.begin() + 3 * 96000));
    EXPECT_TRUE(e.UndoAvailable());
}

TEST_F(ClipboardTest, ForeignPayload_IsMadeToTheSoundsRateAndChannels)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    // Half a second of a mono 16-bit constant at 24 kHz, inserted at 1000 ms.
    putClipboard(wav(1, 1, 24000, 16, pcm16(std::vector<int16_t>(12000, 16384))));
    ASSERT_EQ(e.SetInsertPos(1000), 0);
    ASSERT_EQ(e.SetLoadingMode(3), 0);
    log.events.clear();
    ASSERT_EQ(e.LoadSoundFromClipboard(), 0);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone"));
    EXPECT_EQ(log.events.last(), "SoundLoadingDone(1)");
    // 12000 frames at 24 kHz last 500 ms, which makes 3000 + 500. At 48 kHz they become 24000
    // frames, or 48000 values in stereo.
    EXPECT_EQ(e.SoundDuration(), 3500);
    const std::vector<float> all = soundSamples(e);
    ASSERT_EQ(all.size(), size_t{3500 * 96});
    const std::vector<float> source = fileSamples(media("tones.wav"), 0, 144000);
    // Before the insert point the sound, then the paste on both sides, then the rest of the sound.
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 96000, all.begin()));
    // The paste fills frames 48000 to 72000. The outer points stay 200 frames inside, where the
    // resampler's edges do not reach, and 16384 of 32768 is the expected 0.5.
    for (int64_t frame : {48000 + 200, 60000, 72000 - 200}) {
        EXPECT_NEAR(all[static_cast<size_t>(frame * 2)], 0.5f, 2e-3f) << frame;
        EXPECT_NEAR(all[static_cast<size_t>(frame * 2 + 1)], 0.5f, 2e-3f) << frame;
    }
    EXPECT_TRUE(std::equal(source.begin() + 96000, source.end(), all.begin() + 96000 + 48000));
}

TEST_F(ClipboardTest, DamagedPayload_IsRefusedWholeAndNothingChanges)
{
    ActiveSoundEditor e;
    EventLog log(e);
    ASSERT_EQ(loadAndWait(e, log, media("tones.wav")), 1);
    const std::vector<float> before = soundSamples(e);
    const QByteArray good = wav(1, 1, 24000, 16, pcm16(std::vector<int16_t>(100, 1000)));
    // Writing through b.data() detaches the copy, so good keeps its right size for the other cases
    // and for the final load.
    auto riffSize = [&](uint32_t size) {
        QByteArray b = good;
        qToLittleEndian(size, b.data() + 4);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray payload;
    };
    // Each case departs from a payload that would load. The RIFF size case writes 244 where 236 is
    // right, thus pointing 8 bytes past the end. The size near 4 GB is one that wraps if a reader
    // adds an offset to it in 32 bits.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", QByteArray("RIFX") + good.mid(4)},
        {"not WAVE", good.left(8) + "AVI " + good.mid(12)},
        {"RIFF size past the payload", riffSize(static_cast<uint32_t>(good.size()))},
        {"data size past the payload", wav(1, 1, 24000, 16, pcm16(std::vector<int16_t>(100, 0)), 1000)},
        {"data size near 4 GB", wav(1, 1, 24000, 16, pcm16(std::vector<int16_t>(100, 0)), 0xFFFFFFF0u)},
        {"cut in the format chunk", good.left(24)},
        {"no data chunk", good.left(36)},
        {"no frame", wav(1, 1, 24000, 16, QByteArray())},
        {"three channels", wav(1, 3, 24000, 16, pcm16(std::vector<int16_t>(300, 0)))},
        {"12-bit samples", wav(1, 1, 24000, 12, pcm16(std::vector<int16_t>(100, 0)))},
        {"16-bit float", wav(3, 1, 24000, 16, pcm16(std::vector<int16_t>(100, 0)))},
        {"compressed format", wav(2, 1, 24000, 16, pcm16(std::vector<int16_t>(100, 0)))},
        {"rate 0", wav(1, 1, 0, 16, pcm16(std::vector<int16_t>(100, 0)))},
    };
    // Append mode makes a wrongly accepted payload visible: the sound would grow past 3000 ms and
    // gain an undo step.
    ASSERT_EQ(e.SetLoadingMode(1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putClipboard(c.payload);
        log.events.clear();
        // A bad payload is refused by the call itself, with no Started or Done event. A bad file,
        // by contrast, is answered with 0 and fails later in its Done event.
        EXPECT_EQ(e.LoadSoundFromClipboard(), -6);
        EXPECT_EQ(e.LastErrorCode(), -6);
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.events.isEmpty());
    }
    EXPECT_EQ(e.SoundDuration(), 3000);
    EXPECT_FALSE(e.UndoAvailable());
    EXPECT_EQ(soundSamples(e), before);
    // The same payload with its sizes right is taken.
    putClipboard(good);
    // Taking the undamaged payload in the same editor and mode shows that the refusals above came
    // from the damage and not from the setup.
    EXPECT_EQ(e.LoadSoundFromClipboard(), 0);
    ASSERT_TRUE(log.waitFor("SoundLoadingDone(1)"));
    // A clipboard holding text only offers no sound.
    QGuiApplication::clipboard()->setText(QStringLiteral("RIFF"));
    // The text reads RIFF but is offered as text, so the type decides and not the content.
    EXPECT_FALSE(e.ClipboardSoundAvailable());
    EXPECT_EQ(e.LoadSoundFromClipboard(), -6);
}

}  // namespace
