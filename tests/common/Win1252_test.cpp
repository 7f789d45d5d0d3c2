#include <gtest/gtest.h>

#include "common/TextFile.h"
#include "common/Win1252.h"

namespace {

struct Case {
    unsigned char byte;
    char16_t unicode;
};

// The bytes where Windows-1252 differs from Latin-1, and neighbours that do not.
const Case kCases[] = {
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D},
    {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178}, {0x7F, 0x007F}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
    {0xFF, 0x00FF},
    // Undefined in the code page: kept as the control character of the same number.
    {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
};

}  // namespace

TEST(Win1252, DecodesAndEncodesEveryHighByteBothWays)
{
    for (const Case& c : kCases) {
        const QByteArray byte(1, static_cast<char>(c.byte));
        const QString decoded = Win1252::decode(byte);
        ASSERT_EQ(decoded.size(), 1);
        EXPECT_EQ(decoded[0].unicode(), c.unicode) << "byte 0x" << std::hex << int(c.byte);
        EXPECT_EQ(Win1252::encode(QString(QChar(c.unicode))), byte) << "U+" << std::hex << int(c.unicode);
    }
}

TEST(Win1252, AllBytesRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Win1252::encode(Win1252::decode(all)), all);
}

TEST(Win1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // Cyrillic, a CJK ideograph and an emoji (a surrogate pair in UTF-16).
    const QString text = QStringLiteral("a\u0416b\u4E2Dc") + QString::fromUcs4(U"\U0001F3B5") + QStringLiteral("d");
    EXPECT_EQ(Win1252::encode(text), QByteArray("a?b?c?d"));
}

TEST(TextFile, DecodesUtf8OnlyWhenTheWholeFileIsValidUtf8)
{
    EXPECT_EQ(TextFile::decode(QByteArray("Caf\xC3\xA9")), QStringLiteral("Café"));
    EXPECT_EQ(TextFile::decode(QByteArray("\xEF\xBB\xBFK=v")), QStringLiteral("K=v"));
    // A lone 0xE9 is not UTF-8: the whole file is Windows-1252, including a valid-looking pair.
    EXPECT_EQ(TextFile::decode(QByteArray("Caf\xE9 \x80 \xC3\xA9")), QStringLiteral("Café € Ã©"));
    EXPECT_EQ(TextFile::decode(QByteArray("plain")), QStringLiteral("plain"));
}

TEST(TextFile, SplitsMixedLineEnds)
{
    struct Split {
        QString text;
        QStringList lines;
    };
    const Split cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
        {"", {}},
        {"\r\n", {""}},
        {"last", {"last"}},
    };
    for (const Split& c : cases)
        EXPECT_EQ(TextFile::splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFile, WritesWindows1252WithCrLfAndReadsItBack)
{
    const QStringList lines = {QStringLiteral("Titre=Déjà “vu” €"), QString(), QStringLiteral("Z=1")};
    EXPECT_EQ(TextFile::encodeLines(lines), QByteArray("Titre=D\xE9j\xE0 \x93vu\x94 \x80\r\n\r\nZ=1\r\n"));
    EXPECT_EQ(TextFile::splitLines(TextFile::decode(TextFile::encodeLines(lines))), lines);
}
