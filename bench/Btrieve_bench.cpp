// The music database's two hot paths on a titles file of 200,000 records: a title looked up by its
// code (Get Equal on key 0), and the title list walked in title order (Get Next on key 5).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include <QByteArray>
#include <QTemporaryDir>

#include "common/Win1252.h"
#include "platform/btrieve/Btrieve.h"

namespace {

constexpr int TitleCount = 200000;

// Stores value low byte first, so 900 (0x0384) becomes 0x84 then 0x03. Only the low 16 bits are
// kept, and offset + 1 must lie inside bytes.
void put16(QByteArray& bytes, int offset, int value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Zero-fills the key to the default keyLength of call(). The text must be no longer than 255
// bytes, or the padding count goes negative.
QByteArray key255(const QByteArray& text)
{
    return text + QByteArray(255 - text.size(), '\0');
}

// The length passed is data's current size, so the caller sizes the buffer first: 160 bytes for
// the create specification, 900 for a record.
int16_t call(int16_t op,
             Btrieve::PositionBlock& block,
             QByteArray& data,
             QByteArray& key,
             int16_t keyNumber,
             int16_t keyLength = 255)
{
    int32_t length = static_cast<int32_t>(data.size());
    return BTRCALL(op, block, Btrieve::bytes(data), length, Btrieve::bytes(key), keyLength, keyNumber);
}

// Zero-padding to a fixed width (42 gives "00000042") makes byte order agree with numeric order.
QByteArray codeOf(int i)
{
    return QByteArray::number(i).rightJustified(8, '0');
}

// The titles file, built once: 900-byte records, six keys, titles made of a few common words so
// that key 5 holds many duplicates and both letter cases.
struct TitlesFile {
    QTemporaryDir dir;
    QByteArray path;
    Btrieve::PositionBlock block = Btrieve::freshPositionBlock();

    TitlesFile()
    {
        path = Win1252::encode(dir.filePath(QStringLiteral("KXDBA22.bt6")));
        // 16 bytes of file settings, then 16 for each of the six keys, end at byte 112; the
        // remaining 48 stay zero.
        QByteArray spec(160, '\0');
        put16(spec, 0, 900);
        put16(spec, 2, 2048);
        put16(spec, 4, 6);
        put16(spec, 10, 8);
        // Each row starts with a position counted from 1, then a length. {24, 20} therefore covers
        // the title that the loop below writes at offset 23; moving a field means changing both
        // places.
        const int segments[6][3] = {{1, 8, 2}, {9, 5, 3}, {19, 5, 3}, {64, 5, 3}, {69, 5, 3}, {24, 20, 1027}};
        for (int k = 0; k < 6; ++k) {
            put16(spec, 16 + 16 * k, segments[k][0]);
            put16(spec, 18 + 16 * k, segments[k][1]);
            put16(spec, 20 + 16 * k, segments[k][2]);
        }
        Btrieve::PositionBlock creator = Btrieve::freshPositionBlock();
        QByteArray createKey = path;
        if (call(Btrieve::Op::Create, creator, spec, createKey, 0, static_cast<int16_t>(path.size())) != 0)
            throw std::runtime_error("create failed");
        QByteArray owner(900, ' ');
        QByteArray openKey = key255(path);
        if (call(Btrieve::Op::Open, block, owner, openKey, 0) != 0)
            throw std::runtime_error("open failed");

        const char* words[] = {"Love",      "love", "Night", "DANCE", "Soleil",
                               "\xE9t\xE9", "Blue", "Heart", "Rain",  "Fire"};
        // The fixed seed gives the same records on each run, so timings stay comparable.
        std::mt19937 random(1);
        QByteArray none(1, ' ');
        QByteArray noKey(1, ' ');
        Btrieve::PositionBlock control = Btrieve::freshPositionBlock();
        // One transaction spans all the inserts, so they are committed together rather than one at
        // a time.
        call(Btrieve::Op::BeginTransaction, control, none, noKey, 0);
        for (int i = 0; i < TitleCount; ++i) {
            QByteArray record(900, ' ');
            record.replace(0, 8, codeOf(i));
            record.replace(8, 5, "AR" + QByteArray::number(random() % 1000).rightJustified(3, '0'));
            const QByteArray title = QByteArray(words[random() % 10]) + " " + words[random() % 10] + " " +
                                     QByteArray::number(random() % 100);
            // Replacing exactly title.size() bytes keeps the record at 900. The longest title,
            // such as "Soleil Soleil 99", takes 16 bytes and fits the 20 of key 5.
            record.replace(23, title.size(), title);
            record.replace(68, 5, "CAT" + QByteArray::number(random() % 20).rightJustified(2, '0'));
            QByteArray key = key255(QByteArray(100, ' '));
            if (call(Btrieve::Op::Insert, block, record, key, 0) != 0)
                throw std::runtime_error("insert failed");
        }
        if (call(Btrieve::Op::EndTransaction, control, none, noKey, 0) != 0)
            throw std::runtime_error("commit failed");
    }
};

// Built on the first call, which both benchmarks make before their timed loops. They share one
// position block, so neither may count on the position the other left.
TitlesFile& titles()
{
    static TitlesFile file;
    return file;
}

}  // namespace

static void BM_GetEqualKey0(benchmark::State& state)
{
    TitlesFile& file = titles();
    // The keys are prepared ahead so that formatting them is not timed. Each code is below
    // TitleCount and therefore exists in the file.
    std::mt19937 random(2);
    std::vector<QByteArray> keys;
    for (int i = 0; i < 4096; ++i)
        keys.push_back(key255(codeOf(static_cast<int>(random() % TitleCount))));
    QByteArray record(900, ' ');
    size_t next = 0;
    for (auto _ : state) {
        // The mask wraps the index because 4096 is a power of two: 4096 & 4095 is 0.
        QByteArray& key = keys[next++ & 4095];
        if (call(Btrieve::Op::GetEqual, file.block, record, key, 0) != 0)
            state.SkipWithError("Get Equal failed");
        benchmark::DoNotOptimize(record.constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEqualKey0);

static void BM_GetNextKey5(benchmark::State& state)
{
    TitlesFile& file = titles();
    QByteArray record(900, ' ');
    // A key of zero bytes sorts before the titles, so this call sets the position on key 5 that
    // Get Next continues from.
    QByteArray key = key255(QByteArray(20, '\0'));
    if (call(Btrieve::Op::GetGreaterOrEqual, file.block, record, key, 5) != 0)
        state.SkipWithError("Get Greater or Equal failed");
    for (auto _ : state) {
        int16_t status = call(Btrieve::Op::GetNext, file.block, record, key, 5);
        // The benchmark may ask for more iterations than there are records; at the end the walk
        // restarts from the first title, and that iteration's time includes both calls.
        if (status == Btrieve::Status::EndOfFile)
            status = call(Btrieve::Op::GetFirst, file.block, record, key, 5);
        if (status != 0)
            state.SkipWithError("Get Next failed");
        benchmark::DoNotOptimize(record.constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetNextKey5);

BENCHMARK_MAIN();
