/*
 * Pins down how text and doubles turn into numbers under Visual Basic's rules. Val reads as much
 * of the start as makes a number and gives 0 when nothing does, whereas IsNumeric wants the whole
 * text to be one. The conversions reject text that is not wholly numeric, round to a whole number
 * for the integer types and report a failure as an empty optional.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "common/VbNumber.h"

TEST(VbVal, ReadsTheLeadingNumberAsTheOriginalDid)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Without a closing "&", four hex digits with the top bit set go negative: &H8000 is 32768 -
    // 65536 = -32768, while &HFFFF& stays 65535. Eight digits wrap the same way at 32 bits.
    const Case cases[] = {
        {"42", 42},
        {"  12.5abc", 12.5},
        {"1 2 3", 123},            // blanks are skipped anywhere
        {"\t-7", -7},
        {"+3", 3},
        {"3,5", 3},                // "," is not a decimal separator
        {".5", 0.5},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"2D2", 200},
        {"1e", 1},                 // an exponent without digits is not read
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"&HFF9E&", 65438},        // the colour literal of the settings files
        {"&HFF", 255},
        {"&HFFFF", -1},            // four hex digits without "&" are a 16-bit integer
        {"&HFFFF&", 65535},
        {"&H8000", -32768},
        {"&H10000", 65536},
        {"&HFFFFFFFF", -1},
        {"&H7FFFFFFF", 2147483647},
        {"&hff", 255},
        {"&O17", 15},
        {"&H", 0},
        {"&X12", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Vb::Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(VbVal, TooLargeHexLiteralIsAFailure)
{
    // Starts true so that the first check proves the call cleared it; the later success must set
    // it back, as it is false by then.
    bool ok = true;
    EXPECT_EQ(Vb::Val(QStringLiteral("&H100000000"), &ok), 0);
    EXPECT_FALSE(ok);
    Vb::Val(QStringLiteral("&HFF"), &ok);
    EXPECT_TRUE(ok);
}

TEST(VbIsNumeric, AcceptsWholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool numeric;
    };
    // "1 2" and "12a" fail here although Val gets a number from such texts.
    const Case cases[] = {
        {"12", true},    {" 12 ", true},  {"-1.5", true}, {"1e5", true},    {"&HFF", true}, {"&HFF&", true},
        {"", false},     {"  ", false},   {"12a", false}, {"1 2", false},   {"1e", false},  {".", false},
        {"-", false},    {"&H", false},   {"1,5", false}, {"abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vb::IsNumeric(QString::fromUtf8(c.text)), c.numeric) << c.text;
}

TEST(VbConvert, RoundsHalfToEvenAndReportsOverflow)
{
    struct Case {
        double value;
        std::optional<int16_t> cint;
        std::optional<int32_t> clng;
    };
    // Rounding comes before the range check: 32767.5 ties to the even 32768 and no longer fits 16
    // bits, while -32768.5 ties to -32768 and does.
    const Case cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 4},
        {-2.5, -2, -2},
        {-3.5, -4, -4},
        {0.5, 0, 0},
        {1.4999, 1, 1},
        {32767.4, 32767, 32767},
        {32767.5, std::nullopt, 32768},
        {-32768.5, -32768, -32768},
        {-32769, std::nullopt, -32769},
        {2147483647.4, std::nullopt, 2147483647},
        {2147483647.5, std::nullopt, std::nullopt},
        {NAN, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vb::CInt(c.value), c.cint) << c.value;
        EXPECT_EQ(Vb::CLng(c.value), c.clng) << c.value;
    }
}

TEST(VbConvert, TextsMustBeNumeric)
{
    EXPECT_EQ(Vb::CInt(QStringLiteral(" 2.5 ")), std::optional<int16_t>(2));
    // Fits because the literal reads as -1; as 65535 it would overflow 16 bits.
    EXPECT_EQ(Vb::CInt(QStringLiteral("&HFFFF")), std::optional<int16_t>(-1));
    EXPECT_EQ(Vb::CLng(QStringLiteral("&HFF9E&")), std::optional<int32_t>(65438));
    EXPECT_EQ(Vb::CInt(QStringLiteral("12abc")), std::nullopt);
    EXPECT_EQ(Vb::CInt(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(Vb::CInt(QStringLiteral("40000")), std::nullopt);
    EXPECT_EQ(Vb::CDbl(QStringLiteral("1e3")), std::optional<double>(1000));
}
