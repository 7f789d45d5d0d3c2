/*
 * Covers conversion between Windows colour integers and QColor in both directions, and between
 * twips and pixels.
 */
#include <gtest/gtest.h>

#include "common/WinColor.h"

TEST(WinColor, BlueIsTheHighByte)
{
    struct Case {
        int32_t win;
        int r, g, b;
    };
    // Red sits in the low byte: 0x00FF9E gives red 0x9E, green 0xFF and blue 0.
    const Case cases[] = {
        {0x000000FF, 255, 0, 0},
        {0x0000FF00, 0, 255, 0},
        {0x00FF0000, 0, 0, 255},
        {0x00FF9E, 0x9E, 0xFF, 0},  // "&HFF9E&"
        {0x00FFFFFF, 255, 255, 255},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QColor q = WinColor::toQColor(c.win);
        EXPECT_EQ(q, QColor(c.r, c.g, c.b)) << std::hex << c.win;
        EXPECT_EQ(WinColor::fromQColor(q), c.win);
    }
}

// The colour depends on the palette in use, so the test checks validity rather than a fixed value.
TEST(WinColor, SystemColoursComeFromThePalette)
{
    // &H8000000F& is the face of a button, the default back colour of most controls.
    EXPECT_TRUE(WinColor::toQColor(static_cast<int32_t>(0x8000000F)).isValid());
}

TEST(Twips, FifteenPerPixelRoundedHalfToEven)
{
    struct Case {
        int twips;
        int pixels;
    };
    // 15 is odd, so no whole twip count falls on an exact half: 22 / 15 is 1.47 and gives 1, 23 /
    // 15 is 1.53 and gives 2.
    const Case cases[] = {{0, 0}, {15, 1}, {1440, 96}, {7, 0}, {8, 1}, {22, 1}, {23, 2},
                          {-15, -1}, {-22, -1}, {-23, -2}, {30, 2}, {37, 2}, {38, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(Twips::toPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(Twips::fromPixels(96), 1440);
}
