// The internal reverb and balance effects, driven as the sound-editor layer drives them: buffers
// of interleaved stereo floats handed one after the other.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/Lib_Editeur.h"

namespace {

using Lib_Editeur::BalanceCallback;
using Lib_Editeur::ReverbCallback;

int32_t octets(const std::vector<float>& v)
{
    return static_cast<int32_t>(v.size() * sizeof(float));
}

// Runs the reverb over `trames` stereo frames cut into buffers of `parBuffer` frames.
std::vector<float> reverbeEnMorceaux(std::vector<float> son, size_t parBuffer)
{
    for (size_t debut = 0; debut < son.size(); debut += parBuffer * 2) {
        const size_t n = std::min(parBuffer * 2, son.size() - debut);
        ReverbCallback(son.data() + debut, static_cast<int32_t>(n * sizeof(float)), 0);
    }
    return son;
}

class ReverbTest : public ::testing::Test {
protected:
    void SetUp() override { Lib_Editeur::ReverbReset(); }
};

}  // namespace

TEST_F(ReverbTest, ImpulseEchoesOnTheOtherChannelAtHalfLevelEvery1200Frames)
{
    std::vector<float> son(2 * 5000, 0.0f);
    son[0] = 1.0f;  // one left sample at frame 0
    // Buffers of 256 frames: the echo runs on across the buffer boundaries.
    const auto sortie = reverbeEnMorceaux(son, 256);
    struct Cas {
        size_t trame;
        int canal;
        float attendu;
    };
    const Cas cas[] = {{0, 0, 1.0f},    {0, 1, 0.0f},       {1199, 1, 0.0f}, {1200, 1, 0.5f},
                       {1200, 0, 0.0f}, {2400, 0, 0.25f},   {2400, 1, 0.0f}, {3600, 1, 0.125f},
                       {3600, 0, 0.0f}, {4800, 0, 0.0625f}, {4799, 0, 0.0f}};
    for (const auto& c : cas)
        EXPECT_FLOAT_EQ(sortie[2 * c.trame + c.canal], c.attendu)
            << "frame " << c.trame << " channel " << c.canal;
    // Nothing else anywhere.
    int nonNuls = 0;
    for (float x : sortie)
        nonNuls += x != 0.0f;
    EXPECT_EQ(nonNuls, 5);
}

TEST_F(ReverbTest, FirstOutputFramesEqualTheInputAndEachApplicationStartsClean)
{
    std::vector<float> son(2 * 1500);
    for (size_t i = 0; i < son.size(); ++i)
        son[i] = static_cast<float>((i % 17) - 8) / 10.0f;
    const auto premiere = reverbeEnMorceaux(son, 1500);
    for (size_t i = 0; i < 2 * 1200; ++i)
        ASSERT_EQ(premiere[i], son[i]) << i;
    EXPECT_NE(premiere[2 * 1200], son[2 * 1200]);  // the echo of the first frames

    // The reverb command clears the line before applying again: the same input gives the same
    // output, the echo of the first application is not replayed.
    Lib_Editeur::ReverbReset();
    EXPECT_EQ(reverbeEnMorceaux(son, 100), premiere);
    // Without the reset the second application would start with the first one's echoes.
    EXPECT_NE(reverbeEnMorceaux(son, 1500), premiere);
}

TEST_F(ReverbTest, NullShortAndOddBuffers)
{
    ReverbCallback(nullptr, 4096, 0);
    float un = 0.7f;
    ReverbCallback(&un, 3, 0);
    EXPECT_EQ(Lib_Editeur::PbLReverbIndex, 0);
    EXPECT_EQ(un, 0.7f);

    // Three floats: two frames, the second without its right sample, which is neither read nor
    // written, but the frame still advances the line.
    float tampon[4] = {0.1f, 0.2f, 0.3f, 9.0f};
    ReverbCallback(tampon, 3 * sizeof(float), 0);
    EXPECT_EQ(Lib_Editeur::PbLReverbIndex, 2);
    EXPECT_EQ(tampon[3], 9.0f);
    EXPECT_FLOAT_EQ(Lib_Editeur::PbTReverbDelai[1][0], 0.3f);
    EXPECT_FLOAT_EQ(Lib_Editeur::PbTReverbDelai[1][1], 0.0f);
}

TEST(BalanceTest, LowersOneChannelByThePercentage)
{
    const std::vector<float> son = {0.8f, -0.4f, 1.0f, 0.5f, -0.2f, 0.9f, 0.33f};  // odd: last right missing
    struct Cas {
        int16_t balance;
        double gauche;
        double droite;
    };
    const Cas cas[] = {{0, 1.0, 1.0}, {-100, 1.0, 0.0}, {100, 0.0, 1.0}, {25, 0.75, 1.0}, {-50, 1.0, 0.5}};
    for (const auto& c : cas) {
        Lib_Editeur::PbIDspBalancePercentage = c.balance;
        auto v = son;
        BalanceCallback(v.data(), octets(v), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            const double facteur = i % 2 == 0 ? c.gauche : c.droite;
            EXPECT_FLOAT_EQ(v[i], static_cast<float>(son[i] * facteur))
                << "balance " << c.balance << " i " << i;
        }
        if (c.balance == 0) {
            EXPECT_EQ(std::memcmp(v.data(), son.data(), son.size() * sizeof(float)), 0);
        }
    }
    Lib_Editeur::PbIDspBalancePercentage = 100;
    BalanceCallback(nullptr, 64, 0);
    Lib_Editeur::PbIDspBalancePercentage = 0;
}
