// Decoding of real sound formats, through the control on the null backend: MP3, the suite's
// ".s48" files (MPEG-1 Layer II at 48 kHz, whatever the case of the extension), files found by
// their content rather than their name, and what is no sound or no local file.
#include <cmath>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/SoundDecoder.h"

using player::NullAudio;

namespace {

class SoundDecoderTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ASSERT_TRUE(
            player_test::makeSine(path("sine.mp3"), 2, {"-c:a", "libmp3lame", "-b:a", "192k"}, 44100));
        ASSERT_TRUE(player_test::makeSine(path("mono.mp3"), 1, {"-ac", "1", "-c:a", "libmp3lame"}, 48000));
        ASSERT_TRUE(
            player_test::makeSine(path("jingle.s48"), 2, {"-c:a", "mp2", "-b:a", "256k", "-f", "mp2"}));
        ASSERT_TRUE(QFile::copy(path("jingle.s48"), path("JINGLE2.S48")));
        // A WAV file named as an MP3, and a file whose name holds a colon.
        ASSERT_TRUE(player_test::makeRamp(path("wave.wav"), 1));
        ASSERT_TRUE(QFile::copy(path("wave.wav"), path("misnamed.mp3")));
        ASSERT_TRUE(QFile::copy(path("wave.wav"), path("concat:wave.wav")));
        QFile text(path("texte.s48"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    static void TearDownTestSuite() { delete dir_; }
    static QString path(const char* name) { return dir_->filePath(QLatin1String(name)); }

    void SetUp() override
    {
        NullAudio::use({NullAudio::Device{}});
        ASSERT_EQ(control.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
    }

    // Loads and plays 200 ms from 500 ms on; the loudest sample of the left channel.
    float playedPeak(const QString& file)
    {
        EXPECT_EQ(control.LoadSoundFast(0, file), 0) << file.toStdString();
        EXPECT_EQ(control.SeekSound(0, 500), 0);
        EXPECT_EQ(control.PlaySound(0), 0);
        NullAudio::advance(200);
        double position = 0;
        control.SoundPositionGet(0, position);
        EXPECT_NEAR(position, 700, 1);
        return NullAudio::peak(0, 0);
    }

    static QTemporaryDir* dir_;
    Amp3dj control;
};

QTemporaryDir* SoundDecoderTest::dir_ = nullptr;

TEST_F(SoundDecoderTest, CompressedFormats_PlayAtTheDeviceRateWithTheirDuration)
{
    struct Case {
        const char* file;
        int32_t duration;
        int channels;
        float peak;
    };
    // The sine of the lavfi source has an amplitude of 1/8, spread over two channels at -3 dB.
    for (const Case& c : {Case{"sine.mp3", 2000, 2, 0.088f}, Case{"mono.mp3", 1000, 1, 0.125f},
                          Case{"jingle.s48", 2016, 2, 0.088f}, Case{"JINGLE2.S48", 2016, 2, 0.088f}}) {
        SCOPED_TRACE(c.file);
        EXPECT_NEAR(Amp3dj::FileDurationMs(path(c.file)), c.duration, 60);
        EXPECT_NEAR(playedPeak(path(c.file)), c.peak, 0.01f);
        EXPECT_EQ(control.GetChannels(0), c.channels);
        EXPECT_NEAR(control.GetSoundDuration(0), c.duration, 60);
    }
}

TEST_F(SoundDecoderTest, Mp3_IsDecodedWithoutGapsAcrossTheWholeSound)
{
    // Played to its end in one go: the done event, and a sine without a hole anywhere.
    ASSERT_EQ(control.LoadSoundFast(0, path("sine.mp3")), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    bool done = false;
    QObject::connect(&control, &Amp3dj::SoundDone, [&done] { done = true; });
    NullAudio::advance(1900);
    const std::vector<float>& out = NullAudio::output(0);
    // Frames after the encoder's start-up: no run of 5 ms of silence (a missing piece).
    int silentRun = 0;
    int longest = 0;
    for (size_t i = 2 * 4800; i < out.size(); i += 2) {
        silentRun = std::fabs(out[i]) < 1e-4f ? silentRun + 1 : 0;
        longest = std::max(longest, silentRun);
    }
    EXPECT_LT(longest, 240);
    EXPECT_FALSE(done);
    NullAudio::advance(300);
    EXPECT_TRUE(done);
}

TEST_F(SoundDecoderTest, Files_AreRecognisedByContentAndOpenedAsLocalFilesOnly)
{
    EXPECT_NEAR(playedPeak(path("misnamed.mp3")), 0.07f, 1e-4) << "a WAV named .mp3";
    EXPECT_NEAR(playedPeak(path("concat:wave.wav")), 0.07f, 1e-4) << "a colon in the name is no protocol";

    for (const QString& bad :
         {path("texte.s48"), path("absent.mp3"), dir_->path(), QStringLiteral("http://127.0.0.1:9/son.mp3"),
          QStringLiteral("concat:") + path("wave.wav")}) {
        EXPECT_EQ(control.LoadSoundFast(0, bad), Amp3dj::ErrInvalidSoundFile) << bad.toStdString();
        EXPECT_EQ(Amp3dj::FileDurationMs(bad), Amp3dj::ErrInvalidSoundFile) << bad.toStdString();
    }
}

TEST_F(SoundDecoderTest, Seek_LandsOnTheFrameAskedWithCleanSound)
{
    // A WAV ramp shows the landing point exactly.
    std::unique_ptr<player::SoundDecoder> decoder;
    ASSERT_EQ(player::SoundDecoder::open(path("wave.wav"), decoder), 0);
    ASSERT_TRUE(decoder->setOutputRate(48000));
    float frame[2] = {};
    ASSERT_TRUE(decoder->seek(12345));
    ASSERT_EQ(decoder->read(frame, 1), 1);
    EXPECT_NEAR(frame[0], 12345.0f / 480000.0f, 1e-6);
    ASSERT_TRUE(decoder->seek(100));
    ASSERT_EQ(decoder->read(frame, 1), 1);
    EXPECT_NEAR(frame[0], 100.0f / 480000.0f, 1e-6);

    // An MP3 (resampled from 44.1 kHz) gives after a seek the very samples a decode from the
    // start gave at that place: no silent or broken first frame, no shift.
    ASSERT_EQ(player::SoundDecoder::open(path("sine.mp3"), decoder), 0);
    ASSERT_TRUE(decoder->setOutputRate(48000));
    std::vector<float> all(48000 * 2 * 3);
    EXPECT_NEAR(decoder->read(all.data(), 48000 * 3), 96000, 2400);
    for (int64_t target : {48000, 1000, 70000}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(decoder->seek(target));
        std::vector<float> part(2 * 2000);
        ASSERT_EQ(decoder->read(part.data(), 2000), 2000);
        double error = 0;
        for (size_t i = 0; i < 2000; ++i)
            error += std::fabs(part[i * 2] - all[(static_cast<size_t>(target) + i) * 2]);
        // Within a fraction of a sample (the resampler's phase); one sample off reads 0.003.
        EXPECT_LT(error / 2000, 0.0025);
    }
}

// ID3v2 tags at the head of an MP3 file, however many and however large, leave its sound as it
// is: the same length, the same frames from the start and from a seek.
TEST_F(SoundDecoderTest, Id3TagsAtTheHead_LeaveTheSoundAsItIs)
{
    const QString nu = path("nu.mp3");
    ASSERT_TRUE(player_test::makeSine(nu, 2, {"-c:a", "libmp3lame", "-id3v2_version", "0"}, 44100));
    QFile f(nu);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray son = f.readAll();
    const auto lire = [](const QString& file, int64_t seekTo, int64_t& duration) {
        std::unique_ptr<player::SoundDecoder> d;
        std::vector<float> all;
        if (player::SoundDecoder::open(file, d) != 0 || !d->setOutputRate(48000) ||
            (seekTo > 0 && !d->seek(seekTo)))
            return all;
        duration = d->durationMs();
        std::vector<float> chunk(2 * 4096);
        while (const int n = d->read(chunk.data(), 4096))
            all.insert(all.end(), chunk.begin(), chunk.begin() + n * d->channels());
        return all;
    };
    const struct Case {
        const char* name;
        QByteArray tags;
    } cases[] = {
        {"one tag", player_test::id3Tag(3)},
        {"a tag with its footer", player_test::id3Tag(3, true)},
        {"two tags", player_test::id3Tag(2) + player_test::id3Tag(5, true)},
        {"20,000 frames", player_test::id3Tag(20000)},
    };
    for (int64_t seekTo : {int64_t{0}, int64_t{30000}}) {
        int64_t duree = 0;
        const std::vector<float> attendu = lire(nu, seekTo, duree);
        ASSERT_GT(attendu.size(), 2u * 24000);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString etiquete = path("etiquete.mp3");
            QFile e(etiquete);
            ASSERT_TRUE(e.open(QIODevice::WriteOnly | QIODevice::Truncate));
            e.write(c.tags + son);
            e.close();
            int64_t dureeEtiquete = 0;
            EXPECT_EQ(lire(etiquete, seekTo, dureeEtiquete), attendu) << "seek to " << seekTo;
            EXPECT_EQ(dureeEtiquete, duree);
        }
    }
}

TEST_F(SoundDecoderTest, DecodeAhead_TheReadsGiveWhatAFreshDecoderGives)
{
    // A decoder that decoded ahead (at the rate asked then) gives, read to its end, the very
    // frames of a decoder opened at the rate of the reads: after a seek to the start or none,
    // after a change of rate, after a seek elsewhere, and when the whole sound was decoded ahead.
    struct Case {
        const char* name;
        const char* file;
        int rateAhead;
        int frames;
        int rateRead;
        int64_t seekTo;  // -1: no seek
    };
    const Case cases[] = {
        {"read at once", "sine.mp3", 48000, 8192, 48000, -1},
        {"seek to the start", "sine.mp3", 48000, 8192, 48000, 0},
        {"other rate", "sine.mp3", 44100, 8192, 48000, 0},
        {"seek elsewhere", "sine.mp3", 48000, 8192, 48000, 30000},
        {"whole sound", "mono.mp3", 48000, 1 << 20, 48000, 0},
        {"whole sound, other rate", "mono.mp3", 44100, 1 << 20, 48000, -1},
    };
    const auto lireTout = [](player::SoundDecoder& d) {
        std::vector<float> all;
        std::vector<float> chunk(2 * 4096);
        while (const int n = d.read(chunk.data(), 4096))
            all.insert(all.end(), chunk.begin(), chunk.begin() + n * d.channels());
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<player::SoundDecoder> fresh;
        ASSERT_EQ(player::SoundDecoder::open(path(c.file), fresh), 0);
        ASSERT_TRUE(fresh->setOutputRate(c.rateRead));
        if (c.seekTo >= 0) {
            ASSERT_TRUE(fresh->seek(c.seekTo));
        }
        const std::vector<float> expected = lireTout(*fresh);
        ASSERT_GE(expected.size(), 48000u);

        std::unique_ptr<player::SoundDecoder> ahead;
        ASSERT_EQ(player::SoundDecoder::open(path(c.file), ahead), 0);
        ASSERT_TRUE(ahead->setOutputRate(c.rateAhead));
        ahead->decodeAhead(c.frames);
        ASSERT_TRUE(ahead->setOutputRate(c.rateRead));
        if (c.seekTo >= 0) {
            ASSERT_TRUE(ahead->seek(c.seekTo));
        }
        EXPECT_EQ(lireTout(*ahead), expected);
    }
}

TEST_F(SoundDecoderTest, JoinedMp3_FollowsItsChangeOfChannelsAndRateToTheEnd)
{
    // Two pieces of one second each; the tone of either is heard at its own pitch, the second
    // piece as loud as a sound of its kind, and the sound ends in the done event.
    struct Case {
        const char* name;
        player_test::Piece first, second;
    };
    const Case cases[] = {
        {"stereo then mono", {2, 44100, 1}, {1, 44100, 1}},
        {"mono then stereo", {1, 44100, 1}, {2, 44100, 1}},
        {"44.1 kHz then 48 kHz", {2, 44100, 1}, {2, 48000, 1}},
        {"48 kHz then 44.1 kHz", {2, 48000, 1}, {2, 44100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("joined.mp3");
        ASSERT_TRUE(player_test::makeJoinedMp3(file, {c.first, c.second}));
        NullAudio::use({NullAudio::Device{}});
        ASSERT_EQ(control.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
        ASSERT_EQ(control.LoadSoundFast(0, file), 0);
        bool done = false;
        const QMetaObject::Connection link =
            QObject::connect(&control, &Amp3dj::SoundDone, [&done] { done = true; });
        ASSERT_EQ(control.PlaySound(0), 0);
        NullAudio::advance(2400);
        QObject::disconnect(link);
        EXPECT_TRUE(done);
        const std::vector<float>& out = NullAudio::output(0);
        EXPECT_NEAR(player_test::frequency(out, 2, 0, 9600, 38400, 48000), 1000.0, 25.0) << "first piece";
        EXPECT_NEAR(player_test::frequency(out, 2, 0, 60000, 88800, 48000), 1000.0, 25.0) << "second piece";
        EXPECT_GT(NullAudio::peak(0, 0, 60000), 0.06f);
    }
}

}  // namespace
