// Test side of the Btrieve client: create layouts written byte by byte as the callers
// lay them out (independent of the store's own builder), title records of file 22, and a
// client that makes calls the way the database code does (255-byte key buffers, one position
// block per open file).
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

#include "common/Win1252.h"
#include "platform/btrieve/Btrieve.h"

namespace BtrieveTest {

struct Seg {
    int position;
    int length;
    int flags;
};

inline void put16(QByteArray& bytes, int offset, int value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The 160-byte create layout: file layout, then one key layout per segment.
inline QByteArray createSpec(int recordLength,
                             int pageSize,
                             int keys,
                             const std::vector<Seg>& segments,
                             bool compression = true)
{
    QByteArray spec(160, '\0');
    put16(spec, 0, recordLength);
    put16(spec, 2, pageSize);
    put16(spec, 4, keys);
    put16(spec, 10, compression ? 8 : 0);
    for (size_t k = 0; k < segments.size(); ++k) {
        const int at = 16 + 16 * static_cast<int>(k);
        put16(spec, at, segments[k].position);
        put16(spec, at + 2, segments[k].length);
        put16(spec, at + 4, segments[k].flags);
    }
    return spec;
}

// Titles ("Morceaux"): code 1-8 unique, artist 9-13, 19-23, 64-68, category 69-73, and the first
// 20 characters of the title (24-43) case-insensitive with duplicates.
inline QByteArray titleSpec()
{
    return createSpec(900, 2048, 6,
                      {{1, 8, 2}, {9, 5, 3}, {19, 5, 3}, {64, 5, 3}, {69, 5, 3}, {24, 20, 1027}});
}

inline void place(QByteArray& record, int position, const QByteArray& text)
{
    for (int i = 0; i < text.size(); ++i)
        record[position - 1 + i] = text[i];
}

inline QByteArray titleRecord(const QByteArray& code,
                              const QByteArray& artist,
                              const QByteArray& title,
                              const QByteArray& category = "ROCK ")
{
    QByteArray record(900, ' ');
    place(record, 1, code.leftJustified(8, ' ', true));
    place(record, 9, artist.leftJustified(5, ' ', true));
    place(record, 24, title.leftJustified(40, ' ', true));
    place(record, 69, category.leftJustified(5, ' ', true));
    return record;
}

// A key as the database code hands it over: its bytes, then zeros up to 255.
inline QByteArray key255(const QByteArray& text)
{
    return text + QByteArray(255 - text.size(), '\0');
}

class Client {
public:
    Btrieve::PositionBlock block = Btrieve::freshPositionBlock();
    int32_t dataLength = 0;

    int16_t call(int16_t operation,
                 QByteArray& data,
                 QByteArray& key,
                 int16_t keyNumber,
                 int32_t length = -1,
                 int16_t keyLength = 255)
    {
        dataLength = length < 0 ? static_cast<int32_t>(data.size()) : length;
        return BTRCALL(operation, block, Btrieve::bytes(data), dataLength, Btrieve::bytes(key), keyLength,
                       keyNumber);
    }

    int16_t open(const QString& path, int16_t mode = Btrieve::OpenMode::Normal)
    {
        block = Btrieve::freshPositionBlock();
        QByteArray data(900, ' ');
        QByteArray key = key255(Win1252::encode(path));
        return call(Btrieve::Op::Open, data, key, mode);
    }

    // The callers' close: Stop with a new block and the path.
    static int16_t closeByPath(const QString& path)
    {
        Client closer;
        QByteArray data(900, ' ');
        QByteArray key = key255(Win1252::encode(path));
        return closer.call(Btrieve::Op::Stop, data, key, 0);
    }

    static int16_t create(const QString& path, QByteArray spec)
    {
        Client creator;
        QByteArray key = Win1252::encode(path);
        return creator.call(Btrieve::Op::Create, spec, key, 0, 160, static_cast<int16_t>(key.size()));
    }

    int16_t insert(QByteArray record, int16_t keyNumber = 0)
    {
        QByteArray key = key255(QByteArray(100, ' '));
        return call(Btrieve::Op::Insert, record, key, keyNumber);
    }

    // A read into a fresh 900-byte record and 255-byte key buffer; record and key hold the result.
    int16_t get(int16_t operation, const QByteArray& keyText, int16_t keyNumber)
    {
        record = QByteArray(900, '#');
        key = key255(keyText);
        return call(operation, record, key, keyNumber);
    }

    QByteArray code() const { return record.left(8); }
    QByteArray title() const { return record.mid(23, 20); }

    QByteArray record;
    QByteArray key;
};

}  // namespace BtrieveTest
