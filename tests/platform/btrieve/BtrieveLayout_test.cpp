/*
 * Checks how the 160-byte create layout is parsed into a FileLayout and built back, and how key
 * bytes are folded for the index. The tests write the layout bytes with createSpec, hand them to
 * parseCreateSpec through view, and compare the resulting fields, statuses or key bytes. No file
 * is opened, so the tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/btrieve/Btrieve.h"
#include "platform/btrieve/BtrieveClient.h"
#include "platform/btrieve/BtrieveLayout.h"

using namespace Btrieve;
using BtrieveTest::createSpec;
using BtrieveTest::Seg;

namespace {

// The span borrows the array's memory. A temporary passed straight into the parse call lives until
// that full expression ends, but a stored span needs a named array.
std::span<const uint8_t> view(const QByteArray& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())};
}

}  // namespace

TEST(BtrieveLayout, ReadsKeysAndSegmentsOfTheCreateLayout)
{
    // Additional keys: key 1 is made of two segments, the first case-insensitive and segmented.
    const QByteArray bytes = createSpec(100, 512, 3, {{1, 18, 3}, {1, 10, 1043}, {19, 20, 1027}, {11, 8, 3}});
    // Four segments make three keys: flags 1043 are 1024 (case-insensitive) + 16 (another segment
    // follows) + 2 (modifiable) + 1 (duplicates). Key 1 is therefore 10 + 20 = 30 bytes long.
    FileLayout spec;
    ASSERT_EQ(parseCreateSpec(view(bytes), spec), Status::Success);
    EXPECT_EQ(spec.recordLength, 100);
    EXPECT_EQ(spec.pageSize, 512);
    EXPECT_EQ(spec.fileFlags, 8);
    ASSERT_EQ(spec.keys.size(), 3u);
    EXPECT_EQ(spec.keys[0].length, 18);
    EXPECT_TRUE(spec.keys[0].duplicates);
    ASSERT_EQ(spec.keys[1].segments.size(), 2u);
    EXPECT_EQ(spec.keys[1].length, 30);
    EXPECT_EQ(spec.keys[1].segments[0].flags, 1043);
    EXPECT_EQ(spec.keys[1].segments[1].position, 19);
    EXPECT_EQ(spec.keys[2].segments[0].position, 11);
    EXPECT_EQ(spec.keys[2].length, 8);

    // Unique keys are the ones without the duplicates flag.
    FileLayout titles;
    ASSERT_EQ(parseCreateSpec(view(BtrieveTest::titleSpec()), titles), Status::Success);
    EXPECT_FALSE(titles.keys[0].duplicates);
    EXPECT_TRUE(titles.keys[0].modifiable);
    EXPECT_TRUE(titles.keys[5].duplicates);

    // The store's own builder writes the same bytes back (Stat answers with them).
    EXPECT_EQ(buildCreateSpec(spec, 160), bytes);
}

TEST(BtrieveLayout, RefusesLayoutsItCannotKeep)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int16_t status;
    };
    // The bounds are tight: a segment at 95 of length 8 ends at byte 102 of a 100-byte record, and
    // flags 18 (16 + 2) announce a further segment that left(32) cuts off.
    const Case cases[] = {
        {"no key", createSpec(100, 512, 0, {}), Status::InvalidNumberOfKeys},
        {"zero record length", createSpec(0, 512, 1, {{1, 8, 2}}), Status::InvalidRecordLength},
        {"segment beyond the record", createSpec(100, 512, 1, {{95, 8, 2}}), Status::InvalidKeyPosition},
        {"position 0", createSpec(100, 512, 1, {{0, 8, 2}}), Status::InvalidKeyPosition},
        {"empty segment", createSpec(100, 512, 1, {{1, 0, 2}}), Status::InvalidKeyLength},
        {"key longer than the cursor holds", createSpec(300, 512, 1, {{1, 103, 2}}),
         Status::InvalidKeyLength},
        {"null key", createSpec(100, 512, 1, {{1, 8, 8}}), Status::InvalidKeyFlags},
        {"alternate collating sequence", createSpec(100, 512, 1, {{1, 8, 32}}), Status::InvalidKeyFlags},
        {"keys beyond the buffer", createSpec(100, 512, 1, {{1, 8, 2}}).left(16), Status::DataBufferTooShort},
        {"last key still segmented at the end", createSpec(100, 512, 1, {{1, 8, 18}}).left(32),
         Status::DataBufferTooShort},
        {"no file layout", QByteArray(10, '\0'), Status::DataBufferTooShort},
    };
    for (const Case& c : cases) {
        FileLayout spec;
        // 77 occurs in none of the cases, so a partly written result would show.
        spec.recordLength = 77;
        EXPECT_EQ(parseCreateSpec(view(c.bytes), spec), c.status) << c.what;
        EXPECT_EQ(spec.recordLength, 77) << c.what << ": a refused layout leaves the layout alone";
    }
    // The limit counts the whole key, not one segment: 50 + 52 = 102 bytes pass, while 103 were
    // refused above.
    FileLayout longest;
    EXPECT_EQ(parseCreateSpec(view(createSpec(300, 512, 1, {{1, 50, 18}, {60, 52, 2}})), longest),
              Status::Success);
}

TEST(BtrieveLayout, FoldsCaseLikeTheStationsUpperCasing)
{
    struct Case {
        uint8_t in;
        uint8_t out;
    };
    // Accented letters lie 0x20 above their capitals (0xE9 to 0xC9), but š, œ and ž only 0x10
    // (0x9A to 0x8A), so one offset does not serve both ranges.
    const Case cases[] = {
        {'a', 'A'},   {'z', 'Z'}, {'A', 'A'}, {'0', '0'}, {' ', ' '}, {0x00, 0x00}, {0xE9, 0xC9},  // é É
        {0xE0, 0xC0},                                                                              // à À
        {0xFE, 0xDE},                                                                              // þ Þ
        {0xF7, 0xF7},  // division sign stays
        {0x9A, 0x8A},  // š Š
        {0x9C, 0x8C},  // œ Œ
        {0x9E, 0x8E},  // ž Ž
        {0xFF, 0xFF},  // ÿ stays: a bound of 0xFF bytes stays above every key
        {0xDF, 0xDF},  // ß has no capital
        {0xB5, 0xB5},  // µ neither
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldCase(c.in), c.out) << int(c.in);
}

TEST(BtrieveLayout, IndexFormFoldsOnlyCaseInsensitiveSegments)
{
    FileLayout spec;
    ASSERT_EQ(parseCreateSpec(view(createSpec(100, 512, 1, {{1, 3, 1043}, {4, 3, 3 | 64}})), spec),
              Status::Success);
    const uint8_t record[] = {'a', 0xE9, 'c', 'x', 0x00, 0xFF};
    uint8_t key[6];
    // Extraction copies the record's bytes unfolded, since this form goes back to callers in the
    // key buffer.
    extractKey(spec.keys[0], record, key);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(key), 6),
              QByteArray(reinterpret_cast<const char*>(record), 6));
    uint8_t indexed[6];
    indexForm(spec.keys[0], key, indexed);
    // Flag 64 makes the second segment descending: each byte becomes 0xFF minus itself, so 0x00
    // turns into 0xFF and an ascending byte comparison yields descending order.
    const uint8_t expected[] = {'A', 0xC9, 'C', 0xFF - 'x', 0xFF, 0x00};
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(indexed), 6),
              QByteArray(reinterpret_cast<const char*>(expected), 6));
}
