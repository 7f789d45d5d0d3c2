// The bound every source puts on its samples before the mix: a sample that is not a number or is
// infinite is silence, one beyond full scale is full scale, every other passes bit for bit. Then a
// damaged float file played by a cart on the null backend, read back sample by sample.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/PleineEchelle.h"

namespace {

using player::NullAudio;

uint32_t bits(float x)
{
    uint32_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

TEST(PleineEchelle, NonFiniteIsSilenceBeyondFullScaleIsFullScaleTheRestUnchanged)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {
        {nan, 0.0f},
        {-nan, 0.0f},
        {std::numeric_limits<float>::signaling_NaN(), 0.0f},
        {inf, 0.0f},
        {-inf, 0.0f},
        {1e6f, 1.0f},
        {-1e6f, -1.0f},
        {std::numeric_limits<float>::max(), 1.0f},
        {-std::numeric_limits<float>::max(), -1.0f},
        {std::nextafter(1.0f, 2.0f), 1.0f},
        {std::nextafter(-1.0f, -2.0f), -1.0f},
        // Within full scale: the very same bits.
        {1.0f, 1.0f},
        {-1.0f, -1.0f},
        {0.5f, 0.5f},
        {-0.25f, -0.25f},
        {std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 0.0f)},
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
        {denormal, denormal},
        {-denormal, -denormal},
        {std::numeric_limits<float>::min(), std::numeric_limits<float>::min()},
    };
    std::vector<float> block;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(bits(player::pleineEchelle(c.in)), bits(c.out));
        block.push_back(c.in);
    }
    player::ramenerAPleineEchelle(block.data(), block.size());
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(bits(block[i]), bits(cases[i].out)) << "sample " << i;
}

// A float WAV at the device's rate is copied as it is decoded: what the cart sends is the file's
// sound bit for bit, but for its damaged samples, silenced or at full scale.
TEST(PleineEchelle, Cart_DamagedFloatFileIsSilencedOrLimitedWhereDamagedAndUnchangedElsewhere)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("damaged.wav"));
    ASSERT_TRUE(player_test::makeDamagedFloatWav(file, 2, 48000, 32, 1));
    NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
    Amp3dj control;
    ASSERT_EQ(control.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(control.LoadSoundFast(0, file), 0);
    ASSERT_EQ(control.PlaySound(0), 0);
    NullAudio::advance(200);

    const std::vector<float>& out = NullAudio::output(0);
    ASSERT_EQ(out.size(), 9600u * 2);
    const std::vector<double> damaged = player_test::damagedValues();
    size_t next = 0;
    int wrong = 0;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        for (size_t c = 0; c < 2; ++c) {
            float expected =
                static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * static_cast<double>(f) / 48000));
            if (f % 48 == 47) {
                // Every damaged value is either not a number, infinite or beyond full scale.
                const double value = damaged[next++ % damaged.size()];
                expected = std::isfinite(value) ? std::copysign(1.0f, static_cast<float>(value)) : 0.0f;
            }
            if (bits(out[f * 2 + c]) != bits(expected) && ++wrong <= 5)
                ADD_FAILURE() << "frame " << f << " channel " << c << ": " << out[f * 2 + c] << " for "
                              << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    control.CloseSound(0);
}

}  // namespace
