/*
 * Runs the Btrieve store through BTRCALL against real files in a temporary folder. The fixture
 * creates a title file with six keys and opens it as titles; the tests then insert records,
 * position on a key, step from there, and check status, record, key and length. Openings,
 * transactions and the disabled switch belong to the store and not to a Client, whose position
 * block only refers to an opening, so the fixture resets them between tests. Several tests also
 * open the same file directly with SQLite, to inspect it, lock it or alter it behind the store.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/btrieve/Btrieve.h"
#include "platform/btrieve/BtrieveClient.h"
#include "platform/btrieve/BtrieveLayout.h"

using namespace Btrieve;
using BtrieveTest::Client;
using BtrieveTest::key255;
using BtrieveTest::titleRecord;

namespace {

// TearDown runs before the members are destroyed, so Reset closes the openings before
// QTemporaryDir removes the folder beneath them.
class BtrieveStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch must be off before the create below, which would otherwise answer
        // RecordManagerInactive.
        setClientDisabled(false);
        // A failed ASSERT here leaves SetUp, and GoogleTest then skips the test body, so tests can
        // rely on a created and opened file.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("KXDBA22.bt6"));
        ASSERT_EQ(Client::create(path, BtrieveTest::titleSpec()), Status::Success);
        ASSERT_EQ(titles.open(path), Status::Success);
    }

    void TearDown() override
    {
        // Every test leaves the store with nothing open.
        Client reset;
        // Reset needs no opening of its own: it goes through a new block, because a test may
        // already have closed the one in titles. One-byte buffers are enough for it.
        QByteArray data(1, ' ');
        QByteArray key(1, ' ');
        reset.call(Op::Reset, data, key, 0);
        setClientDisabled(false);
    }

    QByteArray fileBytes(const QString& file) const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    void writeFile(const QString& file, const QByteArray& bytes) const
    {
        // The QFile closes when the helper returns, so the bytes are on file before the store
        // looks at it. ASSERT_TRUE leaves only this helper, not the calling test.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The codes met by Get Next on a key from where the client stands, until end of file.
    std::vector<QByteArray> rest(Client& c, int16_t keyNumber, int16_t operation = Op::GetNext)
    {
        // The record the client already stands on is not included; a test that wants the whole
        // file pushes titles.code() first.
        std::vector<QByteArray> codes;
        int16_t status;
        // The scan advances from the position block, not from the key text handed over; passing
        // the last key back merely imitates a caller.
        while ((status = c.get(operation, c.key.left(20), keyNumber)) == Status::Success)
            codes.push_back(c.code().trimmed());
        // Any status but Success ends the loop, so an error shows up here as a failure instead of
        // as a short but plausible list.
        EXPECT_EQ(status, Status::EndOfFile);
        return codes;
    }

    QTemporaryDir dir;
    QString path;
    Client titles;
};

}  // namespace

TEST_F(BtrieveStoreTest, CreateMakesOneFileUnderTheCallersNameHoldingTheLayout)
{
    // The file is still open in titles at this point, so a journal kept for the life of the
    // connection would be listed too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("KXDBA22.bt6")})
        << "no temporary or journal file is left beside it";

    // Stat answers with the layout of the create layout and the number of records.
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "Premier")), Status::Success);
    // Room for the 16-byte file layout and one 16-byte key layout for each of the six
    // single-segment keys, 112 bytes in total.
    QByteArray stat(16 + 16 * 6, '\0');
    QByteArray key = key255("");
    ASSERT_EQ(titles.call(Op::Stat, stat, key, 0), Status::Success);
    EXPECT_EQ(titles.dataLength, 16 + 16 * 6);
    QByteArray expected = BtrieveTest::titleSpec().left(16 + 16 * 6);
    // Bytes 6 and 7 are zero in the create layout; Stat puts the record count there, low byte
    // first. The other bytes must come back unchanged.
    expected[6] = 1;  // one record
    EXPECT_EQ(stat.toHex(' '), expected.toHex(' '));

    // Every key is an indexed column; only the keys without duplicates are unique.
    sqlite3* db = nullptr;
    // A second, read-only connection looks at the tables without being able to change them.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The column name is quoted because UNIQUE is an SQL keyword, and the ORDER BY gives the list
    // a fixed order to compare.
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT name, \"unique\" FROM pragma_index_list('btr_record') ORDER BY name",
                           -1, &stmt, nullptr),
        SQLITE_OK);
    QStringList indexes;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        indexes << QStringLiteral("%1:%2").arg(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                               QString::number(sqlite3_column_int(stmt, 1)));
    }
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Only key 0, with flags 2, lacks the duplicates bit and is unique. An additional index on the
    // table would fail the comparison as well.
    EXPECT_EQ(indexes, QStringList({"btr_key0:1", "btr_key1:0", "btr_key2:0", "btr_key3:0", "btr_key4:0",
                                    "btr_key5:0"}));
}

TEST_F(BtrieveStoreTest, CreatedFileTakesTheModeOfEveryFileTheProgramWrites)
{
    // 0666 less the umask, as the program's text files, whatever mode SQLite would choose.
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(0)}) {
        SCOPED_TRACE(mask);
        // Create refuses an existing file, so each mask needs its own name: 022 is 18 in decimal
        // and gives KXDB058, 002 gives KXDB042 and 0 gives KXDB040.
        const QString file = dir.filePath(QStringLiteral("KXDB0%1.bt6").arg(40 + mask));
        // The umask belongs to the whole process. It is put back before the ASSERT, so that a
        // failed create cannot leave it changed for later tests.
        const mode_t before = ::umask(mask);
        const int16_t status = Client::create(file, BtrieveTest::titleSpec());
        ::umask(before);
        ASSERT_EQ(status, Status::Success);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        // For example, 0666 with mask 022 gives 0644, and with mask 002 it gives 0664.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

TEST_F(BtrieveStoreTest, GetEqualFindsTheRecordAndItsKeyOrAnswersNotFoundLeavingTheBuffers)
{
    // The higher code goes in first, so the searches below can only pass if they follow key order
    // rather than insertion order.
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR002", "Deuxieme")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "Premier")), Status::Success);

    ASSERT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    EXPECT_EQ(titles.record, titleRecord("00000001", "AR001", "Premier"));
    EXPECT_EQ(titles.dataLength, 900);
    EXPECT_EQ(titles.key, key255("00000001"));

    // A failing call is never a success with stale buffers, and leaves them as they were.
    const QByteArray blockBefore(reinterpret_cast<const char*>(titles.block.data()), 128);
    // The '#' filling matches no record byte, so even a partial write by the failing call would
    // show.
    titles.record = QByteArray(900, '#');
    titles.key = key255("00000009");
    EXPECT_EQ(titles.call(Op::GetEqual, titles.record, titles.key, 0), Status::KeyNotFound);
    EXPECT_EQ(titles.record, QByteArray(900, '#'));
    EXPECT_EQ(titles.key, key255("00000009"));
    EXPECT_EQ(titles.dataLength, 900);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(titles.block.data()), 128), blockBefore);

    // The search operations around a key.
    struct Case {
        int16_t operation;
        const char* key;
        int16_t status;
        const char* code;
    };
    // Each search starts from its key and not from the previous position, so a failing case does
    // not affect the next. A range search that finds nothing answers EndOfFile, whereas Get Equal
    // above answered KeyNotFound. The lock biases are added to the operation number and must not
    // change the answer.
    const Case cases[] = {
        {Op::GetGreaterOrEqual, "00000001", Status::Success, "00000001"},
        {Op::GetGreaterOrEqual, "00000000", Status::Success, "00000001"},
        {Op::GetGreater, "00000001", Status::Success, "00000002"},
        {Op::GetGreater, "00000002", Status::EndOfFile, ""},
        {Op::GetLess, "00000002", Status::Success, "00000001"},
        {Op::GetLess, "00000001", Status::EndOfFile, ""},
        {Op::GetLessOrEqual, "00000003", Status::Success, "00000002"},
        {Op::GetFirst, "", Status::Success, "00000001"},
        {Op::GetLast, "", Status::Success, "00000002"},
        {Op::GetEqual + Op::SingleWaitLock, "00000002", Status::Success, "00000002"},
        {Op::GetEqual + Op::MultipleNoWaitLock, "00000002", Status::Success, "00000002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles.get(c.operation, c.key, 0), c.status) << c.operation << " " << c.key;
        // The code is compared only on success, because get refills the record with '#' before
        // each call.
        if (c.status == Status::Success) {
            EXPECT_EQ(titles.code(), QByteArray(c.code)) << c.operation << " " << c.key;
        }
    }

    // Get Key (+50) gives the key and a position without touching the data buffer.
    ASSERT_EQ(titles.get(Op::GetEqual + Op::GetKeyBias, "00000001", 0), Status::Success);
    EXPECT_EQ(titles.record, QByteArray(900, '#'));
    // The step starts from the position left by the key-only read, which shows that it counts as a
    // full positioning.
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(titles.code(), "00000002");

    QByteArray data(900, ' ');
    QByteArray key = key255("");
    // An unknown number and a known operation with an unknown bias are both refused.
    EXPECT_EQ(titles.call(99, data, key, 0), Status::InvalidOperation);
    EXPECT_EQ(titles.call(Op::GetEqual + 500, data, key, 0), Status::InvalidOperation);
    // The file has six keys, numbered 0 to 5, so 6 is the first number out of range.
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 6), Status::InvalidKeyNumber);
}

TEST_F(BtrieveStoreTest, DuplicatesComeBackInInsertionOrderAndScansEndWithEndOfFile)
{
    // Key 1 (artist) allows duplicates; the codes are inserted out of order on purpose.
    ASSERT_EQ(titles.insert(titleRecord("00000030", "AR002", "c")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000010", "AR001", "a")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000050", "AR002", "e")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000020", "AR002", "b")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000040", "AR003", "d")), Status::Success);

    // AR002 was inserted as 30, 50, 20. Get Equal lands on the first of them by insertion, not on
    // the lowest code.
    ASSERT_EQ(titles.get(Op::GetEqual, "AR002", 1), Status::Success);
    EXPECT_EQ(titles.code(), "00000030");
    EXPECT_EQ(titles.key.left(5), "AR002");
    // The scan takes the other two duplicates in insertion order and then runs on into AR003: Get
    // Next does not stop where the key value changes.
    std::vector<QByteArray> expected = {"00000050", "00000020", "00000040"};
    EXPECT_EQ(rest(titles, 1), expected);
    // The position stays on the last record after end of file.
    EXPECT_EQ(titles.get(Op::GetNext, "", 1), Status::EndOfFile);

    ASSERT_EQ(titles.get(Op::GetLast, "", 1), Status::Success);
    // Get Last stands on 40, which is left out. Backwards, the duplicates come in exactly reversed
    // insertion order, so both directions agree on one sequence.
    expected = {"00000020", "00000050", "00000030", "00000010"};
    EXPECT_EQ(rest(titles, 1, Op::GetPrevious), expected);

    // Get Less or Equal on a duplicated value stands on its last duplicate, so that Get Previous
    // walks back through all of them.
    ASSERT_EQ(titles.get(Op::GetLessOrEqual, "AR002", 1), Status::Success);
    EXPECT_EQ(titles.code(), "00000020");
}

TEST_F(BtrieveStoreTest, CaseInsensitiveKeyFindsAnyCaseAndGivesBackTheRecordsOwnBytes)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "abba gold")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR001", "ABBA GOLD")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000003", "AR001", "Abc")), Status::Success);
    // The hex escape ends at the 't', which is no hex digit, so the literal needs no splitting
    // here.
    ASSERT_EQ(titles.insert(titleRecord("00000004", "AR001", "\xE9t\xE9 indien")), Status::Success);  // été
    ASSERT_EQ(titles.insert(titleRecord("00000005", "AR001", "Zorro")), Status::Success);

    // The title field is filled with spaces, so the search key must be too; the zeros that key255
    // adds would not match within the 20 bytes of the key.
    ASSERT_EQ(titles.get(Op::GetEqual, QByteArray("Abba Gold").leftJustified(20, ' '), 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000001");
    // The key buffer receives the record's own lower-case bytes, neither the text searched for nor
    // the folded form held in the index.
    EXPECT_EQ(titles.key.left(20), QByteArray("abba gold").leftJustified(20, ' '));
    ASSERT_EQ(titles.get(Op::GetNext, "", 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000002") << "equal without regard to case: insertion order";

    ASSERT_EQ(titles.get(Op::GetEqual, QByteArray("\xC9T\xC9 INDIEN").leftJustified(20, ' '), 5),
              Status::Success);
    EXPECT_EQ(titles.code(), "00000004");

    // The whole file in key order: "ABBA", "ABBA", "ABC", "ZORRO", then É (0xC9) after the letters.
    ASSERT_EQ(titles.get(Op::GetGreaterOrEqual, QByteArray(20, '\0'), 5), Status::Success);
    std::vector<QByteArray> expected = {"00000002", "00000003", "00000005", "00000004"};
    EXPECT_EQ(rest(titles, 5), expected);
}

TEST_F(BtrieveStoreTest, NulAndFfBoundsEncloseAScanAsTheCallersBuildThem)
{
    // With the bounds below, "Rock" qualifies because its trailing spaces lie above NUL, and
    // "rocket man" because 'E' lies below 0xFF. "Rodeo" is outside, since 'D' is greater than 'C'
    // in the third place.
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "Rock")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR001", "rocket man")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000003", "AR001", "Rodeo")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000004", "AR001", QByteArray(20, '\xFF'))), Status::Success);

    // Text followed by NUL up to the upper bound text followed by FF, compared by the caller.
    const QByteArray low = QByteArray("ROCK") + QByteArray(16, '\0');
    const QByteArray high = QByteArray("ROCK") + QByteArray(16, '\xFF');
    std::vector<QByteArray> found;
    int16_t status = titles.get(Op::GetGreaterOrEqual, low, 5);
    while (status == Status::Success) {
        // The store returns the key in the record's own case. Without folding, the 'o' of "Rock"
        // would already compare greater than the 'O' of the bound and end the scan at its first
        // record.
        QByteArray folded = titles.key.left(20).toUpper();
        if (folded > high)
            break;
        found.push_back(titles.code());
        status = titles.get(Op::GetNext, titles.key.left(20), 5);
    }
    EXPECT_EQ(found, (std::vector<QByteArray>{"00000001", "00000002"}));

    // The next calls check both ends: the "or equal" searches may stand on a key equal to the
    // bound, the strict ones must pass over it.
    ASSERT_EQ(titles.get(Op::GetGreaterOrEqual, QByteArray(20, '\0'), 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000001");
    ASSERT_EQ(titles.get(Op::GetLessOrEqual, QByteArray(20, '\xFF'), 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000004") << "a key of 0xFF bytes is found by an 0xFF bound";
    // Record 4 equals the bound and is skipped, which leaves "Rodeo" as the highest key below it.
    ASSERT_EQ(titles.get(Op::GetLess, QByteArray(20, '\xFF'), 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000003");
    EXPECT_EQ(titles.get(Op::GetGreater, QByteArray(20, '\xFF'), 5), Status::EndOfFile);
    EXPECT_EQ(titles.get(Op::GetLess, QByteArray(20, '\0'), 5), Status::EndOfFile);
}

TEST_F(BtrieveStoreTest, UniqueKeyRefusesADuplicateAndKeepsTheFileAsItWas)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "Original")), Status::Success);
    // The artist and title differ; the equal code on key 0 alone is enough for the refusal.
    EXPECT_EQ(titles.insert(titleRecord("00000001", "AR009", "Other")), Status::DuplicateKey);
    ASSERT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    EXPECT_EQ(titles.title().trimmed(), "Original");
    // No second record follows, so the refused insert left nothing behind in the file.
    EXPECT_EQ(titles.get(Op::GetNext, "", 0), Status::EndOfFile);

    // A duplicate on a non-unique key is fine; Insert gives back the key of its key number.
    QByteArray record = titleRecord("00000002", "AR001", "Original");
    // The buffer starts as 100 spaces followed by zeros. Key 1 is 5 bytes long, so just those may
    // change, and the remaining 95 spaces must still be there.
    QByteArray key = key255(QByteArray(100, ' '));
    ASSERT_EQ(titles.call(Op::Insert, record, key, 1), Status::Success);
    EXPECT_EQ(key.left(5), "AR001");
    EXPECT_EQ(key.mid(5, 95), QByteArray(95, ' '));
    // ... and a position on it: Get Next on key 1 goes on from the inserted record.
    EXPECT_EQ(titles.get(Op::GetNext, "", 1), Status::EndOfFile);
    // Both records have artist AR001, and the newer one comes last among the duplicates. Nothing
    // follows it, and the step back reaches record 1.
    ASSERT_EQ(titles.get(Op::GetPrevious, "", 1), Status::Success);
    EXPECT_EQ(titles.code(), "00000001");
}

TEST_F(BtrieveStoreTest, GetNextOnAnotherKeyGivesSevenAndWithoutPositionEight)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR001", "B")), Status::Success);

    // A new opening of the same file starts without a position, even though titles already stands
    // on its last insert.
    Client fresh;
    ASSERT_EQ(fresh.open(path), Status::Success);
    EXPECT_EQ(fresh.get(Op::GetNext, "", 0), Status::InvalidPositioning);
    EXPECT_EQ(fresh.get(Op::GetPrevious, "", 0), Status::InvalidPositioning);

    ASSERT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    titles.record = QByteArray(900, '#');
    // The position was made on key 0. A step on key 5 is refused rather than carried over to the
    // other order, and the data buffer stays as it was.
    EXPECT_EQ(titles.get(Op::GetNext, "A", 5), Status::DifferentKeyNumber);
    EXPECT_EQ(titles.record, QByteArray(900, '#'));
    // Repositioning on the new key with Get Equal, as the callers do, lets the scan go on.
    ASSERT_EQ(titles.get(Op::GetEqual, QByteArray("A").leftJustified(20, ' '), 5), Status::Success);
    ASSERT_EQ(titles.get(Op::GetNext, "", 5), Status::Success);
    EXPECT_EQ(titles.code(), "00000002");
}

TEST_F(BtrieveStoreTest, PositionBlockCarriesItsOwnCursorThroughCopiesAndOtherScans)
{
    for (int i = 1; i <= 40; ++i) {
        // Codes are padded to eight digits so that byte order equals number order. The titles
        // repeat every seven records, so key 5 runs in a different order from key 0.
        const QByteArray code = QByteArray::number(i).rightJustified(8, '0');
        ASSERT_EQ(titles.insert(titleRecord(code, "AR001", "T" + QByteArray::number(i % 7))),
                  Status::Success);
    }
    ASSERT_EQ(titles.get(Op::GetGreaterOrEqual, "00000010", 0), Status::Success);
    // From here two blocks stand on record 10 and must move independently.
    Client copy = titles;  // the block is copied with the call state, as the callers keep it

    // The original scans on, and another scan runs on the same handle between its calls.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    // Twenty steps from 10 arrive at 30.
    EXPECT_EQ(titles.code(), "00000030");
    Client other;
    ASSERT_EQ(other.open(path), Status::Success);
    // This scan uses another key, so a cursor shared by the openings would be moved to a different
    // order.
    ASSERT_EQ(other.get(Op::GetFirst, "", 5), Status::Success);
    ASSERT_EQ(other.get(Op::GetNext, "", 5), Status::Success);

    // The copy goes on from its own record 10 to 11, although the original has meanwhile reached
    // 30. The place in the scan therefore comes from the block and not from the last read on the
    // file.
    ASSERT_EQ(copy.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(copy.code(), "00000011");
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(titles.code(), "00000031");
    // Stepping back from 11 also works from the copied block, after the original has moved once
    // more.
    ASSERT_EQ(copy.get(Op::GetPrevious, "", 0), Status::Success);
    EXPECT_EQ(copy.code(), "00000010");
}

TEST_F(BtrieveStoreTest, LongScansFollowKeyOrderAcrossReadAheadAndSeeWritesMadeDuringThem)
{
    // Titles with many equal first words, so case-folded duplicates run across chunk boundaries.
    std::mt19937 random(7);
    // The literals with \xE9 and \xC9 are split because 'b' and 'B' are hex digits and would be
    // taken into the escape. After folding, the eight words are four, which with five numbers
    // makes 20 different keys: about 75 duplicates for each in 1500 records.
    const char* words[] = {"amour",
                           "Amour",
                           "AMOUR",
                           "b\xE9"
                           "b\xE9",
                           "B\xC9"
                           "B\xC9",
                           "zen",
                           "Zen",
                           "\xE9t\xE9"};
    struct Entry {
        QByteArray folded;
        int order;
        QByteArray code;
    };
    // The expected order is worked out in memory, independently of the store's index.
    std::vector<Entry> model;
    QByteArray none(1, ' ');
    QByteArray noKey(1, ' ');
    // One transaction covers the 1500 inserts, which spares a commit for each record.
    ASSERT_EQ(titles.call(Op::BeginTransaction, none, noKey, 0), Status::Success);
    for (int i = 0; i < 1500; ++i) {
        const QByteArray code = QByteArray::number(i).rightJustified(8, '0');
        const QByteArray title = QByteArray(words[random() % 8]) + " " + QByteArray::number(random() % 5);
        ASSERT_EQ(titles.insert(titleRecord(code, "AR001", title)), Status::Success);
        QByteArray folded = title.leftJustified(20, ' ');
        // The model folds with the store's own foldCase, so this test checks the order and not the
        // folding table. The cast keeps bytes above 0x7F from turning negative.
        for (char& ch : folded)
            ch = static_cast<char>(foldCase(static_cast<uint8_t>(ch)));
        model.push_back({folded, i, code});
    }
    ASSERT_EQ(titles.call(Op::EndTransaction, none, noKey, 0), Status::Success);
    // The sort has to be stable: records with the same folded title must keep their insertion
    // order, as the store's duplicates do.
    std::stable_sort(model.begin(), model.end(),
                     [](const Entry& a, const Entry& b) { return a.folded < b.folded; });
    std::vector<QByteArray> expected;
    for (const Entry& e : model)
        expected.push_back(e.code);

    ASSERT_EQ(titles.get(Op::GetFirst, "", 5), Status::Success);
    std::vector<QByteArray> forward = {titles.code()};
    for (const QByteArray& code : rest(titles, 5))
        forward.push_back(code);
    EXPECT_EQ(forward, expected);

    ASSERT_EQ(titles.get(Op::GetLast, "", 5), Status::Success);
    std::vector<QByteArray> backward = {titles.code()};
    for (const QByteArray& code : rest(titles, 5, Op::GetPrevious))
        backward.push_back(code);
    // Turned round, the backward scan must equal the forward order, including the order within
    // duplicates.
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);

    // A record inserted ahead of a running scan is met by it; one deleted ahead is not.
    ASSERT_EQ(titles.get(Op::GetFirst, "", 5), Status::Success);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(titles.get(Op::GetNext, "", 5), Status::Success);
    Client writer;
    ASSERT_EQ(writer.open(path), Status::Success);
    // "ZZZZ" sorts after the "ZEN" titles and before those beginning with É, well ahead of the
    // scan.
    ASSERT_EQ(writer.insert(titleRecord("NEWCODE1", "AR001", "zzzz")), Status::Success);
    // Entry 10 is also ahead of the scan, but close enough that records fetched in advance could
    // still contain it.
    ASSERT_EQ(writer.get(Op::GetEqual, expected[10], 0), Status::Success);
    QByteArray data(900, ' ');
    QByteArray key = key255("");
    ASSERT_EQ(writer.call(Op::Delete, data, key, 0), Status::Success);
    std::vector<QByteArray> after = rest(titles, 5);
    EXPECT_NE(std::find(after.begin(), after.end(), "NEWCODE1"), after.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), expected[10]), after.end());
    // Of the 1500 records, four were met before the writes, one was deleted and one added, which
    // leaves 1496.
    EXPECT_EQ(after.size(), expected.size() - 4 - 1 + 1);
}

TEST_F(BtrieveStoreTest, AWalkSeesWritesBetweenTwoStepsTurnsBackAndAnswersNinePastItsEnd)
{
    // The tests below work near the position, where a record already fetched for the next step
    // would be out of date.
    for (int i = 1; i <= 6; ++i) {
        const QByteArray code = QByteArray::number(i).rightJustified(8, '0');
        ASSERT_EQ(titles.insert(titleRecord(code, "AR001", "T" + QByteArray::number(i))), Status::Success);
    }
    Client writer;
    ASSERT_EQ(writer.open(path), Status::Success);
    QByteArray key = key255("");
    ASSERT_EQ(titles.get(Op::GetFirst, "", 0), Status::Success);
    // The walk now stands on record 2, so record 3 is the one it would read next.
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);

    // The next record changed, then the one after deleted, through another handle.
    ASSERT_EQ(writer.get(Op::GetEqual, "00000003", 0), Status::Success);
    QByteArray record = titleRecord("00000003", "AR001", "Changed");
    ASSERT_EQ(writer.call(Op::Update, record, key, 0), Status::Success);
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(titles.code(), "00000003");
    // The step must deliver the record as it is now, not a copy read before the update.
    EXPECT_EQ(titles.title().trimmed(), "Changed");
    ASSERT_EQ(writer.get(Op::GetEqual, "00000004", 0), Status::Success);
    ASSERT_EQ(writer.call(Op::Delete, record, key, 0), Status::Success);

    // Forward, back and forward again; past the end, 9 as often as asked, on the last record.
    const std::pair<int16_t, const char*> steps[] = {
        {Op::GetNext, "00000005"},     {Op::GetPrevious, "00000003"}, {Op::GetNext, "00000005"},
        {Op::GetNext, "00000006"},     {Op::GetNext, nullptr},        {Op::GetNext, nullptr},
        {Op::GetPrevious, "00000005"},
    };
    for (const auto& [op, code] : steps) {
        // The trace names the expected code, because the same operation occurs several times in
        // the list.
        SCOPED_TRACE(code ? code : "end");
        const int16_t status = titles.get(op, "", 0);
        if (code == nullptr) {
            EXPECT_EQ(status, Status::EndOfFile);
            continue;
        }
        ASSERT_EQ(status, Status::Success);
        EXPECT_EQ(titles.code(), code);
    }
}

TEST_F(BtrieveStoreTest, UpdateAndDeleteWorkOnThePositionAndRefuseStaleOrFixedKeys)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "One")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR001", "Two")), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000003", "AR001", "Three")), Status::Success);
    QByteArray key = key255("");

    Client fresh;
    ASSERT_EQ(fresh.open(path), Status::Success);
    QByteArray record = titleRecord("00000001", "AR001", "Uno");
    // Update takes its target from the position and not from the code in the record, so an opening
    // that has read nothing has nothing to update.
    EXPECT_EQ(fresh.call(Op::Update, record, key, 0), Status::InvalidPositioning);

    ASSERT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    // The artist changes along with the title; finding the record under AR007 shows that the index
    // of key 1 was updated too.
    record = titleRecord("00000001", "AR007", "Uno");
    ASSERT_EQ(titles.call(Op::Update, record, key, 0), Status::Success);
    ASSERT_EQ(titles.get(Op::GetEqual, "AR007", 1), Status::Success);
    EXPECT_EQ(titles.title().trimmed(), "Uno");

    // A record changed through another handle since it was read is a conflict.
    ASSERT_EQ(fresh.get(Op::GetEqual, "00000002", 0), Status::Success);
    ASSERT_EQ(titles.get(Op::GetEqual, "00000002", 0), Status::Success);
    record = titleRecord("00000002", "AR001", "Dos");
    ASSERT_EQ(titles.call(Op::Update, record, key, 0), Status::Success);
    record = titleRecord("00000002", "AR001", "Deux");
    EXPECT_EQ(fresh.call(Op::Update, record, key, 0), Status::RecordConflict);
    EXPECT_EQ(fresh.call(Op::Delete, record, key, 0), Status::RecordConflict);

    // Duplicate on a unique key, and a key without the modifiable flag.
    record = titleRecord("00000003", "AR001", "Dos");
    // titles still stands on record 2, whose code would become that of record 3. The answer is
    // DuplicateKey and not RecordConflict, so its own earlier update did not make its position
    // stale.
    EXPECT_EQ(titles.call(Op::Update, record, key, 0), Status::DuplicateKey);
    const QString fixedPath = dir.filePath(QStringLiteral("KXDB046.bt6"));
    // Flags 0 give a key that is neither modifiable nor open to duplicates.
    ASSERT_EQ(Client::create(fixedPath, BtrieveTest::createSpec(900, 1024, 1, {{1, 5, 0}})), Status::Success);
    Client fixed;
    ASSERT_EQ(fixed.open(fixedPath), Status::Success);
    // Insert leaves a position on the new record, so the updates below need no read before them.
    ASSERT_EQ(fixed.insert(titleRecord("AAAAA", "", "x")), Status::Success);
    record = titleRecord("BBBBB", "", "x");
    EXPECT_EQ(fixed.call(Op::Update, record, key, 0), Status::KeyNotModifiable);
    // The key bytes are the same and only the title differs. The missing flag forbids a change of
    // the key, not an update of the record.
    record = titleRecord("AAAAA", "", "y");
    EXPECT_EQ(fixed.call(Op::Update, record, key, 0), Status::Success);

    // Delete leaves the cursor where the record was.
    ASSERT_EQ(titles.get(Op::GetEqual, "00000002", 0), Status::Success);
    ASSERT_EQ(titles.call(Op::Delete, record, key, 0), Status::Success);
    // The place is kept after the delete but holds no record any more, so a second delete is
    // refused while the step below still finds the next record.
    EXPECT_EQ(titles.call(Op::Delete, record, key, 0), Status::InvalidPositioning);
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(titles.code(), "00000003");
    EXPECT_EQ(titles.get(Op::GetEqual, "00000002", 0), Status::KeyNotFound);
}

TEST_F(BtrieveStoreTest, CloseByPathClosesOneOpeningOfThatFileOnly)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    // A shared file opened once per station, and another file.
    const QString shared = dir.filePath(QStringLiteral("KXDB037.bt6"));
    ASSERT_EQ(Client::create(shared, BtrieveTest::createSpec(500, 1024, 1, {{1, 8, 2}})), Status::Success);
    Client station1;
    Client station2;
    // Two openings of one path, in this order; closing by path depends on which came first.
    ASSERT_EQ(station1.open(shared), Status::Success);
    ASSERT_EQ(station2.open(shared), Status::Success);
    ASSERT_EQ(station1.insert(QByteArray("ABCDEFGH").leftJustified(500, ' ')), Status::Success);

    // The path says nothing about which station is closing. One close must take one opening only,
    // or the other station would lose its file.
    ASSERT_EQ(Client::closeByPath(shared), Status::Success);
    QByteArray record(500, ' ');
    QByteArray key = key255("ABCDEFGH");
    EXPECT_EQ(station1.call(Op::GetEqual, record, key, 0), Status::FileNotOpen)
        << "the first opening went first";
    EXPECT_EQ(station2.call(Op::GetEqual, record, key, 0), Status::Success);
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success) << "other files stay open";

    ASSERT_EQ(Client::closeByPath(shared), Status::Success);
    EXPECT_EQ(station2.call(Op::GetEqual, record, key, 0), Status::FileNotOpen);
    // Both openings are gone, so a third close by path finds none, while titles keeps its own
    // file.
    EXPECT_EQ(Client::closeByPath(shared), Status::FileNotOpen);
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);

    // Close with the block closes that opening; the block then names no file.
    QByteArray data(900, ' ');
    key = key255("");
    ASSERT_EQ(titles.call(Op::Close, data, key, 0), Status::Success);
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::FileNotOpen);
    // The block was released by the first Close, so using it again is an error and does not close
    // some other opening.
    EXPECT_EQ(titles.call(Op::Close, data, key, 0), Status::FileNotOpen);
}

TEST_F(BtrieveStoreTest, CreateNeverReplacesAFileThatHoldsAnything)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "Keep me")), Status::Success);
    // The comparison below is made on raw bytes, so a create that rewrote the file with the same
    // records would be noticed as well.
    const QByteArray before = fileBytes(path);
    EXPECT_EQ(Client::create(path, BtrieveTest::titleSpec()), Status::FileAlreadyExists);
    // Also under another case of the name, which is the same file for the stations.
    EXPECT_EQ(Client::create(dir.filePath(QStringLiteral("kxdba22.BT6")), BtrieveTest::titleSpec()),
              Status::FileAlreadyExists);
    EXPECT_EQ(fileBytes(path), before);

    const QString text = dir.filePath(QStringLiteral("KXDB047.bt6"));
    // The refusal does not depend on the file being one of the store's own: whatever content it
    // has is enough.
    writeFile(text, "not a database");
    EXPECT_EQ(Client::create(text, BtrieveTest::titleSpec()), Status::FileAlreadyExists);
    EXPECT_EQ(fileBytes(text), "not a database");

    // An empty file counts as missing and is created.
    const QString empty = dir.filePath(QStringLiteral("KXDBA47.bt6"));
    writeFile(empty, "");
    // The layout differs from that of the title file: a 4082-byte record in a 4096-byte page, with
    // a single key of 11 bytes.
    ASSERT_EQ(Client::create(empty, BtrieveTest::createSpec(4082, 4096, 1, {{1, 11, 2}})), Status::Success);
    Client opened;
    EXPECT_EQ(opened.open(empty), Status::Success);

    // Create makes the file but not the folder it should lie in.
    EXPECT_EQ(Client::create(dir.filePath(QStringLiteral("missing/KXDB040.bt6")), BtrieveTest::titleSpec()),
              Status::FileNotFound);
    // The layout has an unusable key as well, but the record length is judged first. The refusal
    // also comes before a file is made, as the next check shows.
    EXPECT_EQ(
        Client::create(dir.filePath(QStringLiteral("KXDB041.bt6")), BtrieveTest::createSpec(0, 512, 1, {})),
        Status::InvalidRecordLength);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("KXDB041.bt6"))));
}

TEST_F(BtrieveStoreTest, OpenAnswersMissingForeignAndReadOnlyFiles)
{
    Client c;
    EXPECT_EQ(c.open(dir.filePath(QStringLiteral("KXDBB22.bt6"))), Status::FileNotFound);
    EXPECT_EQ(c.open(dir.path()), Status::FileNotFound) << "a folder is not a file";
    // An empty path is told apart from a missing file.
    EXPECT_EQ(c.open(QString()), Status::InvalidFileName);

    const QString text = dir.filePath(QStringLiteral("KXDBA20.bt6"));
    writeFile(text, QByteArray(4096, 'x'));
    EXPECT_EQ(c.open(text), Status::NotABtrieveFile);
    // Open refuses the empty file that Create would accept: it has no layout to read.
    const QString empty = dir.filePath(QStringLiteral("KXDBA21.bt6"));
    writeFile(empty, "");
    EXPECT_EQ(c.open(empty), Status::NotABtrieveFile);
    // This one is a real SQLite database, so recognising the file format is not enough; the
    // store's own tables must be in it.
    const QString foreign = dir.filePath(QStringLiteral("KXDBA23.bt6"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(c.open(foreign), Status::NotABtrieveFile);
    EXPECT_EQ(fileBytes(text), QByteArray(4096, 'x')) << "opening never writes into a foreign file";

    // A name written in another case finds the file.
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    ASSERT_EQ(c.open(dir.filePath(QStringLiteral("kxdba22.BT6"))), Status::Success);
    EXPECT_EQ(c.get(Op::GetEqual, "00000001", 0), Status::Success);

    // A file without write permission reads but refuses writes, whoever runs the program.
    const QString readOnly = dir.filePath(QStringLiteral("KXDBA26.bt6"));
    // The copy is taken while titles has the file open. The committed record must be in that one
    // file, since nothing else is copied.
    ASSERT_TRUE(QFile::copy(path, readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Client ro;
    ASSERT_EQ(ro.open(readOnly), Status::Success);
    EXPECT_EQ(ro.get(Op::GetEqual, "00000001", 0), Status::Success);
    // An administrator account can write despite the file's mode, so the refusal has to follow the
    // permissions and not a failed write attempt.
    EXPECT_EQ(ro.insert(titleRecord("00000002", "AR001", "B")), Status::AccessDenied);
    QByteArray key = key255("");
    // The read above left a position on a record, so the answer concerns the access and not a
    // missing position.
    EXPECT_EQ(ro.call(Op::Delete, ro.record, key, 0), Status::AccessDenied);

    // The read-only open mode does the same on a writable file.
    Client mode;
    // The file itself is writable and titles writes to it; the restriction belongs to this opening
    // alone.
    ASSERT_EQ(mode.open(path, OpenMode::ReadOnly), Status::Success);
    EXPECT_EQ(mode.insert(titleRecord("00000002", "AR001", "B")), Status::AccessDenied);
}

TEST_F(BtrieveStoreTest, RecordsThatNoLongerMatchTheLayoutAnswerThirtyAtOpenAndTwoWhenRead)
{
    // The record table loses the column of the title key, as another program could do.
    const auto dropTitleKey = [](const QString& file) {
        // The index goes first because SQLite refuses to drop a column that is still indexed. The
        // busy timeout lets the change wait up to 10 seconds for a lock that the store may still
        // hold from a read.
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        EXPECT_EQ(sqlite3_exec(other, "DROP INDEX btr_key5; ALTER TABLE btr_record DROP COLUMN k5", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    };
    const QString damaged = dir.filePath(QStringLiteral("KXDBA20.bt6"));
    ASSERT_EQ(Client::create(damaged, BtrieveTest::titleSpec()), Status::Success);
    dropTitleKey(damaged);
    Client c;
    // Open compares the table with the stored layout, so the missing column is noticed before a
    // read needs it.
    EXPECT_EQ(c.open(damaged), Status::NotABtrieveFile);

    // Done while the file is open, it is met by the first read on that key, whatever the reads
    // before it; the other keys still read.
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    // A read on key 1 comes first, so the connection has already worked with the old table when
    // the column disappears.
    ASSERT_EQ(titles.get(Op::GetFirst, "", 1), Status::Success);
    dropTitleKey(path);
    // Reads on keys 0 to 4 do not need the lost column. Insert does, because it has to store each
    // of the record's keys.
    EXPECT_EQ(titles.get(Op::GetFirst, "", 5), Status::IoError);
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    EXPECT_EQ(titles.insert(titleRecord("00000002", "AR001", "B")), Status::IoError);
}

TEST_F(BtrieveStoreTest, LengthsAreClampedToTheBuffersReallyHandedOver)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);

    // A record buffer shorter than the record: 22, and nothing written.
    QByteArray small(899, '#');
    QByteArray key = key255("00000001");
    EXPECT_EQ(titles.call(Op::GetEqual, small, key, 0), Status::DataBufferTooShort);
    EXPECT_EQ(small, QByteArray(899, '#'));
    EXPECT_EQ(titles.dataLength, 899);
    QByteArray big(1000, '#');
    // The buffer is large enough here, but the caller declares 899. The smaller of declared length
    // and real size counts.
    EXPECT_EQ(titles.call(Op::GetEqual, big, key, 0, 899), Status::DataBufferTooShort);
    EXPECT_EQ(titles.insert(QByteArray(899, ' ')), Status::DataBufferTooShort);

    // A length that claims more than the buffer holds is cut to the buffer: the bytes around the
    // buffer the store is given stay untouched.
    QByteArray guarded(1000, '#');
    int32_t length = 100000;
    std::span<uint8_t> data = Btrieve::bytes(guarded).subspan(50, 900);
    // The key view is 8 bytes, exactly the length of key 0, although the call below claims 255.
    std::span<uint8_t> keyView = Btrieve::bytes(key).first(8);
    ASSERT_EQ(BTRCALL(Op::GetEqual, titles.block, data, length, keyView, 255, 0), Status::Success);
    // The length comes back as the bytes delivered, no longer the 100000 claimed.
    EXPECT_EQ(length, 900);
    EXPECT_EQ(guarded.left(50), QByteArray(50, '#'));
    EXPECT_EQ(guarded.right(50), QByteArray(50, '#'));
    EXPECT_EQ(guarded.mid(50, 900), titleRecord("00000001", "AR001", "A"));

    // A key buffer shorter than the key: 21, nothing read or written.
    QByteArray record(900, '#');
    // First a real buffer of 7 bytes with a claimed 255, then a 255-byte buffer with a claimed 7.
    // Either one makes the 8-byte key too long.
    QByteArray shortKey("0000000");
    EXPECT_EQ(titles.call(Op::GetEqual, record, shortKey, 0, 900, 255), Status::KeyBufferTooShort);
    QByteArray longKey = key255("00000001");
    EXPECT_EQ(titles.call(Op::GetEqual, record, longKey, 0, 900, 7), Status::KeyBufferTooShort);
    EXPECT_EQ(record, QByteArray(900, '#'));
    // BTRCALL is used directly because Client::call replaces a negative length with the size of
    // the buffer.
    length = -5;
    EXPECT_EQ(
        BTRCALL(Op::GetEqual, titles.block, Btrieve::bytes(record), length, Btrieve::bytes(longKey), 255, 0),
        Status::DataBufferTooShort);
}

TEST_F(BtrieveStoreTest, TransactionsCommitOrAbandonEveryWriteOfTheirFiles)
{
    QByteArray none(1, ' ');
    QByteArray key(1, ' ');
    // This client never opens a file. A transaction belongs to the store, so the inserts made
    // through titles fall inside the one begun here.
    Client control;
    EXPECT_EQ(control.call(Op::EndTransaction, none, key, 0), Status::TransactionNotBegun);
    ASSERT_EQ(control.call(Op::BeginTransaction, none, key, 0), Status::Success);
    // Transactions do not nest, and the refused second begin leaves the first one running, as the
    // abort below shows.
    EXPECT_EQ(control.call(Op::BeginTransaction, none, key, 0), Status::TransactionActive);
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    ASSERT_EQ(control.call(Op::AbortTransaction, none, key, 0), Status::Success);
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::KeyNotFound);

    // Begin with 1000 added is accepted as a begin too, and a plain End Transaction finishes it.
    ASSERT_EQ(control.call(Op::BeginTransaction + 1000, none, key, 0), Status::Success);
    ASSERT_EQ(titles.insert(titleRecord("00000002", "AR001", "B")), Status::Success);
    ASSERT_EQ(control.call(Op::EndTransaction, none, key, 0), Status::Success);
    // Committed: another connection to the file sees it.
    ASSERT_EQ(Client::closeByPath(path), Status::Success);
    Client again;
    ASSERT_EQ(again.open(path), Status::Success);
    EXPECT_EQ(again.get(Op::GetEqual, "00000002", 0), Status::Success);
}

TEST_F(BtrieveStoreTest, AFileLockedByAnotherProgramAnswersBusyInsteadOfWaiting)
{
    ASSERT_EQ(titles.insert(titleRecord("00000001", "AR001", "A")), Status::Success);
    const QString second = dir.filePath(QStringLiteral("KXDBB22.bt6"));
    ASSERT_EQ(Client::create(second, BtrieveTest::titleSpec()), Status::Success);
    // BEGIN EXCLUSIVE shuts out readers as well as writers until it ends. The connection is handed
    // back open, and the caller has to roll back and close it.
    auto lock = [](const QString& file) {
        sqlite3* other = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        return other;
    };
    // One file was open in the store before the lock and the other is opened only under it; both
    // situations must answer FileInUse.
    sqlite3* first = lock(path);
    sqlite3* other = lock(second);

    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::FileInUse);
    EXPECT_EQ(titles.insert(titleRecord("00000002", "AR001", "B")), Status::FileInUse);
    Client late;
    EXPECT_EQ(late.open(second), Status::FileInUse);

    for (sqlite3* db : {first, other}) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The same opening works again once the lock is gone, so a busy answer neither closes it nor
    // leaves it unusable. The refused insert also stored nothing, or its code would now be a
    // duplicate.
    EXPECT_EQ(titles.get(Op::GetEqual, "00000001", 0), Status::Success);
    EXPECT_EQ(titles.insert(titleRecord("00000002", "AR001", "B")), Status::Success);
    EXPECT_EQ(late.open(second), Status::Success);
}

TEST_F(BtrieveStoreTest, AnUnfinishedScanDoesNotKeepAnotherProgramFromWriting)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(titles.insert(titleRecord(QByteArray::number(i).rightJustified(8, '0'), "AR001", "T")),
                  Status::Success);
    // The scan is left on record 2 with three more to come, so its read is not finished.
    ASSERT_EQ(titles.get(Op::GetFirst, "", 0), Status::Success);
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);

    // The scan stops half-way, as a caller's does at its upper bound. Another program that wants
    // the whole file gets it once the store lets its idle read go (bounded by its busy wait).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // The other connection retries for up to 10 seconds. No call reaches the store during that
    // time, so the store has to release its lock by itself.
    sqlite3_busy_timeout(other, 10000);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Letting the read go must not lose the place: the block still leads from record 2 to 3.
    ASSERT_EQ(titles.get(Op::GetNext, "", 0), Status::Success);
    EXPECT_EQ(titles.code(), "00000003");
}

TEST_F(BtrieveStoreTest, AClientThatCannotStartAnswersTwentyToEveryCall)
{
    ASSERT_TRUE(clientAvailable());
    // titles is still open from SetUp, which the check on its old block below relies on.
    setClientDisabled(true);
    EXPECT_FALSE(clientAvailable());
    Client c;
    EXPECT_EQ(c.open(path), Status::RecordManagerInactive);
    EXPECT_EQ(Client::create(dir.filePath(QStringLiteral("KXDB037.bt6")), BtrieveTest::titleSpec()),
              Status::RecordManagerInactive);
    // The refusal comes before the disk is touched, so no file appears.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("KXDB037.bt6"))));

    // Switching it off closed what was open: an old block names no file any more.
    setClientDisabled(false);
    EXPECT_TRUE(clientAvailable());
    // Switching the client on again does not revive earlier openings. A caller has to open the
    // file anew, as c does next.
    EXPECT_EQ(titles.get(Op::GetFirst, "", 0), Status::FileNotOpen);
    EXPECT_EQ(c.open(path), Status::Success);
}
