// Damaged sound files heard on a real JACK server (the dummy driver of the test fixture, 48 kHz):
// whatever a file decodes to, what reaches the sound card's ports from each source that plays
// files (a cart, the web radio, the sound editor) is a number within full scale at every sample.
// The files are made here: float WAVs of 32 and 64 bits holding samples that are not numbers,
// infinite or of a million; lossy files whose frames decode a thousand times beyond full scale;
// an M4A with flipped bits. Each is checked, with the ffmpeg program, to decode so.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/player/Amp3dj.h"
#include "platform/player/Amp3djStream.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/ServeurRadio.h"
#include "platform/soundeditor/EditorMedia.h"

namespace {

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;

// What a recording of the two first ports holds.
struct Heard {
    size_t nonFinite = 0;
    float peak = 0.0f;
};

Heard heard(const JackReader& reader)
{
    Heard h;
    for (size_t f = 0; f < reader.frames(); ++f)
        for (int port = 0; port < 2; ++port) {
            const float x = reader.at(f, port);
            if (std::isfinite(x))
                h.peak = std::max(h.peak, std::fabs(x));
            else
                ++h.nonFinite;
        }
    return h;
}

// An AAC sine in an M4A whose sound bytes lost bits so that its frames decode beyond full scale:
// the first seed of the flips that does (the encoder and decoder of the machine decide which).
bool makeFlippedM4a(const QString& path)
{
    const QString clean = path + QStringLiteral(".clean.m4a");
    if (!player_test::makeSine(clean, 2, {QStringLiteral("-c:a"), QStringLiteral("aac")}))
        return false;
    const QByteArray bytes = player_test::fileBytes(clean);
    const qsizetype sound = bytes.indexOf("mdat");
    if (sound < 0)
        return false;
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        QFile out(path);
        const QByteArray damaged = player_test::withFlippedBits(bytes, sound + 8, 20, seed);
        if (!out.open(QIODevice::WriteOnly) || out.write(damaged) != damaged.size())
            return false;
        out.close();
        QByteArray samples;
        if (player_test::decodedSound(path, samples) && player_test::decodedPeak(samples).peak > 100.0f)
            return true;
    }
    return false;
}

// A lossy file of a sine a thousand times beyond full scale: its encoder keeps the level, and its
// frames decode so.
bool makeHugeLossy(const QString& path, const QString& codec, int rate)
{
    return player_test::makeMedia(
        path,
        QStringLiteral("aevalsrc=exprs='1000*sin(2*PI*440*t)|1000*sin(2*PI*440*t)':s=%1:d=1.5").arg(rate),
        {QStringLiteral("-c:a"), codec});
}

class PleineEchelleJackTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        // Stereo at the device's rate (the frames are copied as they are decoded), and mono at
        // 44.1 kHz (through the resampler, which spreads a sample that is not a number).
        ASSERT_TRUE(player_test::makeDamagedFloatWav(path("float32.wav"), 2, kRate, 32, 3));
        ASSERT_TRUE(player_test::makeDamagedFloatWav(path("float64.wav"), 1, 44100, 64, 1.5));
        ASSERT_TRUE(makeHugeLossy(path("huge.m4a"), QStringLiteral("aac"), 48000));
        ASSERT_TRUE(makeHugeLossy(path("huge.ogg"), QStringLiteral("libvorbis"), 44100));
        ASSERT_TRUE(makeHugeLossy(path("huge.mp3"), QStringLiteral("libmp3lame"), 44100));
        ASSERT_TRUE(makeFlippedM4a(path("flipped.m4a")))
            << "no M4A with flipped bits decodes beyond full scale";
        ASSERT_TRUE(player_test::makeLevel(path("three_quarters.wav"), 0.75, 10));

        reader_ = new JackReader;
        ASSERT_TRUE(reader_->open("kx7pleineechelle", 2)) << "the JACK fixture server is not reachable";
        device_ = jack_test::carteSon();
        ASSERT_TRUE(jack_test::ecouterCarteSon(*reader_, device_)) << "nothing reaches the sound card";
    }
    static void TearDownTestSuite()
    {
        player::useBackend(player::Backend::Null);
        delete reader_;
        delete dir_;
    }

    static QString path(const char* name) { return dir_->filePath(QLatin1String(name)); }

    // Records `seconds` from now, while start() sets something playing.
    template <class Start>
    static Heard recordFromStart(double seconds, Start&& start)
    {
        reader_->start(static_cast<size_t>(seconds * kRate));
        EXPECT_TRUE(waitFor([] { return reader_->started(); }));
        start();
        EXPECT_TRUE(reader_->finish());
        return heard(*reader_);
    }

    static QTemporaryDir* dir_;
    static JackReader* reader_;
    static int device_;
};

QTemporaryDir* PleineEchelleJackTest::dir_ = nullptr;
JackReader* PleineEchelleJackTest::reader_ = nullptr;
int PleineEchelleJackTest::device_ = -1;

TEST_F(PleineEchelleJackTest, Cart_DamagedFilesOfEveryKindReachThePortWithinFullScale)
{
    Amp3dj control;
    ASSERT_EQ(control.InitDJSystem(1, 0, device_, device_, device_, device_), 1);
    for (const char* name :
         {"float32.wav", "float64.wav", "huge.m4a", "huge.ogg", "huge.mp3", "flipped.m4a"}) {
        SCOPED_TRACE(name);
        QByteArray decoded;
        ASSERT_TRUE(player_test::decodedSound(path(name), decoded));
        const player_test::DecodedPeak inFile = player_test::decodedPeak(decoded);
        ASSERT_TRUE(inFile.nonFinite > 0 || inFile.peak > 50.0f) << "the file is not damaged";

        ASSERT_EQ(control.LoadSoundFast(0, path(name)), 0);
        // At half the cart's level: each sample is bounded before its level, as the sound
        // leaves the file, not only where the device takes the sum.
        ASSERT_EQ(control.StreamVolumeSet(0, 50, 0), 0);
        float left = 0;
        float right = 0;
        control.PeaksTake(0, left, right);
        const Heard h = recordFromStart(1.4, [&] { ASSERT_EQ(control.PlaySound(0), 0); });
        EXPECT_EQ(h.nonFinite, 0u);
        EXPECT_LE(h.peak, 0.5f);
        EXPECT_GT(h.peak, 0.05f) << "nothing of the sound was heard";
        // The meters show what was sent, within full scale too.
        ASSERT_EQ(control.PeaksTake(0, left, right), 0);
        EXPECT_LE(std::max(left, right), 0.5f);
        control.CloseSound(0);
    }
}

TEST_F(PleineEchelleJackTest, Carts_TwoSoundsNearFullScaleSumToFullScaleAtMost)
{
    Amp3dj control;
    ASSERT_EQ(control.InitDJSystem(2, 0, device_, device_, device_, device_), 2);
    ASSERT_EQ(control.LoadSoundFast(0, path("three_quarters.wav")), 0);
    ASSERT_EQ(control.LoadSoundFast(1, path("three_quarters.wav")), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    ASSERT_EQ(control.PlaySound(1), 0);
    ASSERT_TRUE(waitFor([] {
        reader_->record(2400);
        return heard(*reader_).peak > 0.8f;
    })) << "the two sounds were never heard together";
    ASSERT_TRUE(reader_->record(kRate / 2));
    const Heard h = heard(*reader_);
    EXPECT_EQ(h.nonFinite, 0u);
    EXPECT_EQ(h.peak, 1.0f) << "1.5 summed is full scale on the port, no more";
}

TEST_F(PleineEchelleJackTest, WebRadio_DamagedStreamReachesThePortWithinFullScale)
{
    player_test::ServeurRadio serveur(path("float32.wav"));
    ASSERT_TRUE(serveur.valide());
    Amp3djStream control;
    ASSERT_EQ(control.InitDJSystem(1, 0, device_, 0, 0, 0), 1);
    bool loaded = false;
    QObject::connect(&control, &Amp3djStream::StreamLoaded, [&](int16_t, int32_t r) { loaded = r == 1; });
    control.OpenURL(0, serveur.url(QStringLiteral("/fin")));
    ASSERT_TRUE(waitFor([&] { return loaded; }, 10000)) << "the stream did not load";
    ASSERT_EQ(control.StreamVolumeSet(0, 50, 0), 0);
    const Heard h = recordFromStart(1.4, [&] { ASSERT_EQ(control.PlaySound(0), 0); });
    EXPECT_EQ(h.nonFinite, 0u);
    EXPECT_LE(h.peak, 0.5f);
    EXPECT_GT(h.peak, 0.05f) << "nothing of the stream was heard";
    control.StopSound(0);
}

TEST_F(PleineEchelleJackTest, Editor_DamagedSoundPlaysWithinFullScale)
{
    ActiveSoundEditor editor;
    editor_test::EventLog log{editor};
    ASSERT_EQ(editor.OutputDeviceSet(static_cast<int16_t>(device_)), 0);
    ASSERT_EQ(editor_test::loadAndWait(editor, log, path("float32.wav")), 1);
    // The editor plays at the sound's own level: the device's master volume at half shows that
    // its samples are bounded before the master, as they enter the mix.
    Amp3dj carts;
    ASSERT_EQ(carts.InitDJSystem(1, 0, device_, device_, device_, device_), 1);
    const int32_t asio = carts.ASIO().DeviceGetIndexFromOutput(device_);
    ASSERT_EQ(carts.ASIO().DeviceMasterVolumeSet(asio, 0, 5, 0), 0);
    const Heard h = recordFromStart(1.4, [&] { ASSERT_EQ(editor.PlaySound(), 0); });
    carts.ASIO().DeviceMasterVolumeSet(asio, 0, 100, 0);
    EXPECT_EQ(h.nonFinite, 0u);
    EXPECT_LE(h.peak, 0.5f);
    EXPECT_GT(h.peak, 0.05f) << "nothing of the sound was heard";
    editor.StopSound();
}

}  // namespace
