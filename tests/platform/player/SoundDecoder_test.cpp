// Decoding of real sound formats, through the control on the null backend: MP3, the suite's
// ".s48" files (MPEG-1 Layer II at 48 kHz, whatever the case of the extension), chained Ogg files,
// files found by their content rather than their name, and what is no sound or no local file.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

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

    // Plays slot 0 to its end on the driven clock, 10 ms a step, at most steps of them: whether it
    // ended, how many new lengths were announced meanwhile, and the frame after the last one heard
    // on the left.
    struct PlayedToEnd {
        bool done = false;
        int lengthChanges = 0;
        int64_t endFrame = 0;
    };
    PlayedToEnd playToEnd(int steps)
    {
        PlayedToEnd played;
        const QMetaObject::Connection lengths =
            QObject::connect(&control, &Amp3dj::SoundDurationChanged, [&played] { ++played.lengthChanges; });
        const QMetaObject::Connection end =
            QObject::connect(&control, &Amp3dj::SoundDone, [&played] { played.done = true; });
        EXPECT_EQ(control.PlaySound(0), 0);
        int64_t frames = 0, lastHeard = -1;
        for (int step = 0; step < steps && !played.done; ++step) {
            NullAudio::advance(10);
            QCoreApplication::processEvents();
            const std::vector<float>& out = NullAudio::output(0);
            for (size_t f = 0; f < out.size() / 2; ++f)
                if (std::fabs(out[2 * f]) > 0.01f)
                    lastHeard = frames + static_cast<int64_t>(f);
            frames += static_cast<int64_t>(out.size() / 2);
        }
        QObject::disconnect(lengths);
        QObject::disconnect(end);
        played.endFrame = lastHeard + 1;
        return played;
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

// Chained Ogg files (parts joined end to end, each of its own rate and channels; one cut short in
// its last page, as a recording stopped in the middle of a page is): the length a file gives, and
// the one a load announces, is that of the whole sound from the open; the play runs to the end of
// the last part without a new length announced, and its end falls where the sound ends.
TEST_F(SoundDecoderTest, ChainedOgg_TheWholeLengthIsKnownFromTheOpen)
{
    const QStringList vorbis{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    const QStringList opus{QStringLiteral("-c:a"), QStringLiteral("libopus")};
    struct Case {
        const char* name;
        std::vector<player_test::Piece> pieces;
        QStringList codec;
        int cut;  // bytes cut off the end
    };
    const Case cases[] = {
        {"vorbis.ogg", {{2, 44100, 1.8}, {1, 22050, 1.2}, {2, 48000, 1.5}}, vorbis, 0},
        {"opus.opus", {{2, 48000, 6.0}, {1, 48000, 1.5}}, opus, 0},
        {"coupe.opus", {{1, 48000, 1.5}, {2, 48000, 3.5}}, opus, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        ASSERT_TRUE(player_test::makeJoined(file, c.pieces, c.codec, QFileInfo(file).suffix()));
        // The pieces' own lengths (the ffmpeg program adds a few frames where Vorbis parts meet);
        // for a file cut short, what the ffmpeg program decodes of it.
        double decoded = 0;
        for (const player_test::Piece& piece : c.pieces)
            decoded += piece.seconds;
        if (c.cut > 0) {
            ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() - c.cut));
            decoded = player_test::decodedSeconds(file);
        }
        EXPECT_NEAR(Amp3dj::FileDurationMs(file), decoded * 1000, 10);
        ASSERT_EQ(control.LoadSoundFast(0, file), 0);
        EXPECT_NEAR(control.GetSoundDuration(0), decoded * 1000, 10);
        const PlayedToEnd played = playToEnd(1000);
        EXPECT_TRUE(played.done);
        EXPECT_EQ(played.lengthChanges, 0) << "a new length announced while playing";
        EXPECT_NEAR(played.endFrame / 48000.0, decoded, 0.03) << "where the sound ended";
        ASSERT_EQ(control.CloseSound(0), 0);
    }
}

// A point anywhere in a chained Ogg file (a part's start and end, its middle, the last frames of
// the sound) is sought in the part that holds it: the frames read from there are those a decode
// from the start gives at that place, and reading on crosses into the next part.
TEST_F(SoundDecoderTest, ChainedOgg_ASeekGivesTheSoundOfThatPlaceInAnyPart)
{
    const QString vorbis = path("seek.ogg");
    ASSERT_TRUE(player_test::makeJoined(vorbis, {{2, 48000, 2.5}, {1, 44100, 3.0}, {2, 48000, 2.0}},
                                        {QStringLiteral("-c:a"), QStringLiteral("libvorbis")},
                                        QStringLiteral("ogg")));
    const QString opus = path("seek.opus");
    ASSERT_TRUE(player_test::makeJoined(opus, {{2, 48000, 2.5}, {1, 48000, 3.0}, {2, 48000, 2.0}},
                                        {QStringLiteral("-c:a"), QStringLiteral("libopus")},
                                        QStringLiteral("opus")));
    for (const QString& file : {vorbis, opus}) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<player::SoundDecoder> decoder;
        ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
        ASSERT_TRUE(decoder->setOutputRate(48000));
        std::vector<float> all(48000 * 2 * 8);
        const int total = decoder->read(all.data(), 48000 * 8);
        ASSERT_NEAR(total, 48000 * 7.5, 48);
        // Part starts at 2.5 s and 5.5 s.
        for (const int64_t target :
             {int64_t{100}, int64_t{70000}, int64_t{119000}, int64_t{120000}, int64_t{200000},
              int64_t{263000}, int64_t{264000}, int64_t{300000}, int64_t{total - 2000}}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder->seek(target));
            std::vector<float> part(2 * 4000);
            ASSERT_EQ(decoder->read(part.data(), 2000), 2000);
            // On past the end of the part where it comes within the frames read.
            ASSERT_EQ(decoder->read(part.data() + 4000, 2000),
                      std::min<int>(2000, total - static_cast<int>(target) - 2000));
            // Against the decode from the start at that place and one frame either side of it: within
            // half a frame (the phase a resampled part starts its resampler at), never a frame off.
            const auto error = [&](int64_t shift) {
                double sum = 0;
                for (size_t i = 0; i < 2000; ++i)
                    sum += std::fabs(part[i * 2] - all[static_cast<size_t>(target + shift) * 2 + i * 2]);
                return sum / 2000;
            };
            EXPECT_LT(error(0), 1.25 * std::min(error(-1), error(1)));
        }
    }
}

// A stream recorded track by track into one file holds hundreds of parts (here 500 of a second
// each, the last one of another tone): its whole length is known from the open, as the file tells
// it, and a point in its last part is sought there at once, its sound that of the last part.
TEST_F(SoundDecoderTest, ChainedOgg_HundredsOfPartsTakeTheirLengthFromTheOpen)
{
    struct Case {
        const char* name;
        QStringList codec;
    };
    const Case cases[] = {
        {"centaines.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
        {"centaines.opus",
         {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("16k")}},
    };
    constexpr int kParts = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        const QString suffix = QLatin1Char('.') + QFileInfo(file).suffix();
        const QString part = file + QStringLiteral(".partie") + suffix;
        const QString last = file + QStringLiteral(".derniere") + suffix;
        const QStringList mono = QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + c.codec;
        ASSERT_TRUE(player_test::makeMedia(
            part, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=1"), mono));
        ASSERT_TRUE(player_test::makeMedia(
            last, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"), mono));
        ASSERT_TRUE(player_test::makeLongChain(file, part, kParts - 1, last));

        EXPECT_NEAR(Amp3dj::FileDurationMs(file), kParts * 1000, 50);
        std::unique_ptr<player::SoundDecoder> decoder;
        ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
        EXPECT_TRUE(decoder->durationIsExact());
        ASSERT_TRUE(decoder->setOutputRate(48000));
        // Into the last part, a quarter of a second in.
        ASSERT_TRUE(decoder->seek(int64_t{48000} * (kParts - 1) + 12000));
        std::vector<float> frames(static_cast<size_t>(24000));
        ASSERT_EQ(decoder->read(frames.data(), 24000), 24000);
        EXPECT_NEAR(player_test::frequency(frames, 1, 0, 0, frames.size(), 48000), 440.0, 10.0);
    }
}

// Chained files as recorders and hostile hands make them (parts of a second each, the last one of
// another tone): a part that holds only its headers (a track opened and closed before any sound),
// first, last or among hundreds, is a part of no length; a part whose last page tells no position
// (-1) keeps the sound of that page; parts that take again the serial number of an earlier part,
// or all of one serial number, are each a part of their own. The whole length is known from the
// open, by the bank and by the load alone, the sound decoded to its end is that long, and a point
// in the last part with sound is heard there.
TEST_F(SoundDecoderTest, ChainedOgg_EmptyPartsAndHostilePagesKeepTheWholeLength)
{
    const QStringList vorbis{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    const QStringList opus{QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
                           QStringLiteral("16k")};
    enum Serials { Own, InPairs, SevenAgain, One };
    struct Case {
        const char* name;
        QStringList codec;
        int parts;
        int empty;   // the part that holds only its headers, -1 none
        int forged;  // the part whose last page tells no position, -1 none
        Serials serials;
    };
    const Case cases[] = {
        // A part of headers alone among hundreds, first or last.
        {"vide.ogg", vorbis, 300, 150, -1, Own},
        {"vide.opus", opus, 300, 150, -1, Own},
        {"videdebut.opus", opus, 20, 0, -1, Own},
        {"videfin.ogg", vorbis, 20, 19, -1, Own},
        // A part's last page without a position.
        {"position.ogg", vorbis, 100, -1, 50, Own},
        {"position.opus", opus, 100, -1, 50, Own},
        // The same with each part's packets on one page: no page of that part tells a position.
        {"pageunique.opus", opus + QStringList{QStringLiteral("-page_duration"), QStringLiteral("2000000")},
         100, -1, 50, Own},
        // Serial numbers taken again by the next part, every seven parts, or one for all.
        {"paires.ogg", vorbis, 100, -1, -1, InPairs},
        {"paires.opus", opus, 100, -1, -1, InPairs},
        {"series.ogg", vorbis, 100, -1, -1, SevenAgain},
        {"series.opus", opus, 100, -1, -1, SevenAgain},
        {"uneserie.opus", opus, 100, -1, -1, One},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        const QString suffix = QLatin1Char('.') + QFileInfo(file).suffix();
        const QStringList mono = QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + c.codec;
        const QString tone = file + QStringLiteral(".partie") + suffix;
        const QString last = file + QStringLiteral(".derniere") + suffix;
        const QString empty = file + QStringLiteral(".vide") + suffix;
        ASSERT_TRUE(player_test::makeMedia(
            tone, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=1"), mono));
        ASSERT_TRUE(player_test::makeMedia(
            last, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1"), mono));
        ASSERT_TRUE(player_test::makeMedia(empty, QStringLiteral("sine=frequency=440:sample_rate=48000"),
                                           QStringList{QStringLiteral("-t"), QStringLiteral("0")} + mono));
        const int lastWithSound = c.empty == c.parts - 1 ? c.parts - 2 : c.parts - 1;
        std::vector<QByteArray> parts;
        std::vector<uint32_t> serials;
        for (int i = 0; i < c.parts; ++i) {
            QByteArray bytes = player_test::fileBytes(i == c.empty         ? empty
                                                      : i == lastWithSound ? last
                                                                           : tone);
            if (i == c.forged)
                bytes = player_test::withLastGranule(bytes, -1);
            ASSERT_FALSE(bytes.isEmpty());
            parts.push_back(bytes);
            const uint32_t serial = c.serials == Own          ? i
                                    : c.serials == InPairs    ? i / 2
                                    : c.serials == SevenAgain ? i % 7
                                                              : 0;
            serials.push_back(0x4B583700u + serial);
        }
        ASSERT_TRUE(player_test::makeChain(file, parts, serials));
        const int withSound = c.parts - (c.empty >= 0 ? 1 : 0);
        // The sound each part gives when the ffmpeg program decodes it alone.
        QByteArray forged;
        if (c.forged >= 0) {
            forged = parts[static_cast<size_t>(c.forged)];
            QFile f(file + QStringLiteral(".forgee") + suffix);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(forged) == forged.size());
        }
        const bool opus = !c.codec.contains(QStringLiteral("libvorbis"));
        const double toneAlone = player_test::decodedSeconds(tone);
        // An Opus part whose last page tells no position keeps that page's sound: the part as it
        // was encoded, give or take its last packet's padding.
        const double forgedAlone =
            c.forged < 0 ? 0
            : opus       ? toneAlone
                         : player_test::decodedSeconds(file + QStringLiteral(".forgee") + suffix);
        const double decodedAlone =
            toneAlone * (withSound - 1 - (c.forged >= 0)) + player_test::decodedSeconds(last) + forgedAlone;
        // A part's last page that tells no position: a Vorbis part is decoded whole, its last
        // packet past the sound's end included, as when the whole file is decoded at once; an Opus
        // part with that page's packets, their padding included (at most a packet of 20 ms).
        double expected = withSound * 1000.0;
        if (c.forged >= 0 && !opus)
            expected = player_test::decodedSeconds(file) * 1000;
        const double tolerance = c.forged >= 0 && opus ? 20 : 10;

        EXPECT_NEAR(Amp3dj::FileDurationMs(file), expected, tolerance) << "the bank's length";
        std::unique_ptr<player::SoundDecoder> decoder;
        ASSERT_EQ(player::SoundDecoder::open(file, decoder), 0);
        EXPECT_TRUE(decoder->durationIsExact());
        EXPECT_NEAR(decoder->durationMs(), expected, tolerance);
        ASSERT_TRUE(decoder->setOutputRate(48000));
        // Decoded to its end: as long as announced.
        std::vector<float> frames(static_cast<size_t>(48000));
        int64_t decoded = 0;
        for (int got = 0; (got = decoder->read(frames.data(), 48000)) > 0;)
            decoded += got;
        EXPECT_NEAR(decoded / 48.0, decodedAlone * 1000, tolerance)
            << "decoded to the end, each part as alone";
        // A quarter of a second into the last part with sound (a second long).
        const int64_t lastStart = decoder->durationMs() * 48 - 48000;
        ASSERT_TRUE(decoder->seek(lastStart + 12000));
        ASSERT_EQ(decoder->read(frames.data(), 24000), 24000);
        EXPECT_NEAR(player_test::frequency(frames, decoder->channels(), 0, 0, 24000, 48000), 440.0, 10.0);

        ASSERT_EQ(control.LoadSoundFast(0, file), 0);
        EXPECT_NEAR(control.GetSoundDuration(0), expected, tolerance) << "the length the load announces";
        ASSERT_EQ(control.CloseSound(0), 0);
    }
}

// A chained file whose first part's last page tells a position that is not its sound's (forged
// or damaged: back at the part's first audio page, or ten seconds past its end): the length known
// at the load is the one decoding finds, no new length announced while it plays to its end.
TEST_F(SoundDecoderTest, ChainedOgg_APartEndPositionThatLiesIsCheckedAtTheLoad)
{
    struct Case {
        const char* name;
        QStringList codec;
        bool tooLong;
    };
    const QStringList vorbis{QStringLiteral("-c:a"), QStringLiteral("libvorbis")};
    const QStringList opus{QStringLiteral("-c:a"), QStringLiteral("libopus")};
    const Case cases[] = {
        {"court.ogg", vorbis, false},
        {"long.ogg", vorbis, true},
        {"court.opus", opus, false},
        {"long.opus", opus, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        ASSERT_TRUE(player_test::makeJoined(file, {{2, 48000, 3.5}, {2, 48000, 2.0}}, c.codec,
                                            QFileInfo(file).suffix()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The pages of the first part: its first audio page (the first with a position) and its last.
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i >= 0 && i + 27 <= bytes.size(); i = bytes.indexOf("OggS", i + 1)) {
            if (i > 0 && (static_cast<uint8_t>(bytes[i + 5]) & 0x02))
                break;
            if (first < 0 && qFromLittleEndian<qint64>(bytes.constData() + i + 6) > 0)
                first = i;
            last = i;
        }
        ASSERT_GT(first, 0);
        ASSERT_GT(last, first);
        const qint64 granule = qFromLittleEndian<qint64>(bytes.constData() + last + 6);
        const qint64 forged =
            c.tooLong ? granule + 480000 : qFromLittleEndian<qint64>(bytes.constData() + first + 6);
        qToLittleEndian<qint64>(forged, bytes.data() + last + 6);
        const int segments = static_cast<uint8_t>(bytes[last + 26]);
        qsizetype size = 27 + segments;
        for (int i = 0; i < segments; ++i)
            size += static_cast<uint8_t>(bytes[last + 27 + i]);
        qToLittleEndian<quint32>(player_test::oggCrc(bytes.mid(last, size)), bytes.data() + last + 22);
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();

        // What the ffmpeg program decodes of it.
        const double decoded = player_test::decodedSeconds(file);
        ASSERT_EQ(control.LoadSoundFast(0, file), 0);
        const int32_t loaded = control.GetSoundDuration(0);
        EXPECT_NEAR(loaded, decoded * 1000, 60);
        const PlayedToEnd played = playToEnd(2000);
        EXPECT_TRUE(played.done);
        EXPECT_EQ(played.lengthChanges, 0) << "the length changed while playing";
        EXPECT_NEAR(played.endFrame / 48.0, loaded, 60) << "where the sound ended";
        ASSERT_EQ(control.CloseSound(0), 0);
    }
}

// A mono part followed by a true stereo part (a 1 kHz tone on the left, 440 Hz on the right), as a
// chained Ogg file and as MP3 or ADTS AAC files joined byte for byte, on a stereo output and on a
// pair of a multichannel device's channels: each part plays as a file of its own would there. The
// mono part at its level, on both sides of the stereo output and on the first channel of the pair
// (as a mono file plays there); the stereo part with its own two sides.
TEST_F(SoundDecoderTest, JoinedFiles_EveryPartPlaysWithItsOwnChannels)
{
    NullAudio::use(
        {{QStringLiteral("Sortie"), 0, 2, 48000, true}, {QStringLiteral("Jack"), 1, 4, 48000, true}}, 240);
    ASSERT_EQ(control.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
    const QString plainMono = path("seul.wav");
    ASSERT_TRUE(player_test::makeMedia(plainMono,
                                       QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=2"),
                                       {QStringLiteral("-ac"), QStringLiteral("1")}));
    struct Case {
        const char* name;
        QStringList codec;
    };
    const Case cases[] = {
        {"monostereo.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
        {"monostereo.opus", {QStringLiteral("-c:a"), QStringLiteral("libopus")}},
        {"monostereo.mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
        {"monostereo.aac",
         {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("adts")}},
    };
    // Plays the file to its end from player 0 on the device (on the pair from channel `first`);
    // what the device received, its channels interleaved.
    const auto play = [&](const QString& file, int16_t device, int first) {
        std::vector<float> heard;
        EXPECT_EQ(control.StreamOutputDeviceSet(0, device), 0);
        EXPECT_EQ(control.LoadSoundFast(0, file), 0);
        if (first >= 0) {
            EXPECT_EQ(control.ASIO().PlayerOutputChannelSet(0, first), 0);
        }
        bool done = false;
        const QMetaObject::Connection end =
            QObject::connect(&control, &Amp3dj::SoundDone, [&done] { done = true; });
        EXPECT_EQ(control.PlaySound(0), 0);
        for (int step = 0; step < 1000 && !done; ++step) {
            NullAudio::advance(10);
            QCoreApplication::processEvents();
            const std::vector<float>& out = NullAudio::output(device);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        QObject::disconnect(end);
        EXPECT_TRUE(done);
        EXPECT_EQ(control.CloseSound(0), 0);
        return heard;
    };
    const auto peak = [](const std::vector<float>& s, int channels, int channel, size_t from, size_t to) {
        float p = 0;
        for (size_t f = from; f < to && (f + 1) * channels <= s.size(); ++f)
            p = std::max(p, std::fabs(s[f * channels + channel]));
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        const QString suffix = QFileInfo(file).suffix();
        const QString mono = file + QStringLiteral(".1.") + suffix;
        const QString stereo = file + QStringLiteral(".2.") + suffix;
        ASSERT_TRUE(
            player_test::makeMedia(mono, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=2"),
                                   QStringList{QStringLiteral("-ac"), QStringLiteral("1")} + c.codec));
        ASSERT_TRUE(player_test::makeMedia(
            stereo,
            QStringLiteral("aevalsrc=exprs='0.125*sin(2*PI*1000*t)|0.125*sin(2*PI*440*t)':s=48000:d=2"),
            c.codec));
        QFile a(mono), b(stereo), out(file);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
                    out.open(QIODevice::WriteOnly));
        // Ogg parts each have a serial number of their own; other files are joined as they are.
        const bool ogg = suffix == QLatin1String("ogg") || suffix == QLatin1String("opus");
        out.write(a.readAll() + (ogg ? player_test::withSerial(b.readAll(), 0x4B5838AAu) : b.readAll()));
        out.close();

        struct Routing {
            int16_t device;
            int first;  // -1: the output's two channels
            int channels;
        };
        for (const Routing& r : {Routing{0, -1, 2}, Routing{1, 2, 4}}) {
            SCOPED_TRACE(r.device);
            const int left = std::max(r.first, 0);
            const std::vector<float> plain = play(plainMono, r.device, r.first);
            const std::vector<float> heard = play(file, r.device, r.first);
            // The middle of each part: 0.5 s to 1.5 s, and 2.5 s to 3.5 s.
            const size_t monoFrom = 24000, monoTo = 72000, stereoFrom = 120000, stereoTo = 168000;
            const float level = peak(plain, r.channels, left, monoFrom, monoTo);
            ASSERT_GT(level, 0.1f);
            EXPECT_NEAR(peak(heard, r.channels, left, monoFrom, monoTo), level, level * 0.1f) << "mono part";
            EXPECT_NEAR(peak(heard, r.channels, left + 1, monoFrom, monoTo),
                        peak(plain, r.channels, left + 1, monoFrom, monoTo), level * 0.1f)
                << "mono part, second channel";
            EXPECT_NEAR(player_test::frequency(heard, r.channels, left, stereoFrom, stereoTo, 48000), 1000.0,
                        20.0)
                << "stereo part, left";
            EXPECT_NEAR(player_test::frequency(heard, r.channels, left + 1, stereoFrom, stereoTo, 48000),
                        440.0, 10.0)
                << "stereo part, right";
        }
    }
}

}  // namespace
