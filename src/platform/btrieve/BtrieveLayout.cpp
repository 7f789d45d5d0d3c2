/*
 * Turns a create layout into a FileLayout and back, and turns record keys into the bytes that the
 * index compares. parseCreateSpec reads the words, then hands the result to validateSpec, which
 * the store also calls on a layout read back from a file. buildCreateSpec goes the other way, for
 * the store's Stat. For a record being written, extractKey comes first and indexForm then folds
 * and inverts what it gave.
 */
#include "platform/btrieve/BtrieveLayout.h"

#include <array>
#include <cstring>

#include "platform/btrieve/Btrieve.h"

namespace Btrieve {
namespace {

constexpr int FileLayoutSize = 16;
constexpr int KeyLayoutSize = 16;
// Btrieve's own limit on the number of keys of a file.
constexpr int MaxKeys = 119;
// The attributes the store honours; the others (null keys, alternate collating sequences,
// supplemental and manual keys) would need an order it does not keep.
constexpr int SupportedFlags = KeyFlag::Duplicates | KeyFlag::Modifiable | KeyFlag::Binary |
                               KeyFlag::Segmented | KeyFlag::Descending | KeyFlag::NoCase | 256;
constexpr int ExtendedTypeFlag = 256;
constexpr int StringType = 0;

// Both offset and offset + 1 must lie inside bytes; the callers compare the sizes first. The bytes
// 0x34 0x12 give 0x1234, and the result stays between 0 and 65535, so it is never negative.
int word(std::span<const uint8_t> bytes, size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8);
}

void putWord(QByteArray& out, int offset, int value)
{
    out[offset] = static_cast<char>(value & 0xFF);
    out[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

constexpr std::array<uint8_t, 256> makeFoldTable()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = static_cast<uint8_t>(c - 0x20);
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7)
            table[c] = static_cast<uint8_t>(c - 0x20);
    }
    table[0x9A] = 0x8A;  // š Š
    table[0x9C] = 0x8C;  // œ Œ
    table[0x9E] = 0x8E;  // ž Ž
    return table;
}

constexpr std::array<uint8_t, 256> FoldTable = makeFoldTable();

}  // namespace

int FileLayout::segmentCount() const
{
    int count = 0;
    for (const KeyDefinition& key : keys)
        count += static_cast<int>(key.segments.size());
    return count;
}

// The first broken rule decides the status. extractKey and indexForm copy by these positions and
// lengths with no check of their own, so a layout has to pass here before it meets a record.
int16_t validateSpec(const FileLayout& spec)
{
    if (spec.recordLength < 1)
        return Status::InvalidRecordLength;
    if (spec.keys.empty() || spec.keys.size() > MaxKeys)
        return Status::InvalidNumberOfKeys;
    for (const KeyDefinition& key : spec.keys) {
        if (key.segments.empty())
            return Status::InvalidNumberOfKeys;
        int length = 0;
        for (const Segment& segment : key.segments) {
            if (segment.length < 1)
                return Status::InvalidKeyLength;
            // Positions count from 1, hence the minus one: in a 100-byte record a 10-byte segment
            // may start at 91 (91 + 10 - 1 = 100) but not at 92.
            if (segment.position < 1 || segment.position + segment.length - 1 > spec.recordLength)
                return Status::InvalidKeyPosition;
            if ((segment.flags & ~SupportedFlags) != 0)
                return Status::InvalidKeyFlags;
            if ((segment.flags & ExtendedTypeFlag) != 0 && segment.extendedType != StringType)
                return Status::InvalidKeyFlags;
            length += segment.length;
        }
        // The store copies keys into buffers of MaxKeyLength bytes and takes key.length as the sum
        // of the segments.
        if (length > MaxKeyLength || length != key.length)
            return Status::InvalidKeyLength;
    }
    return Status::Success;
}

int16_t parseCreateSpec(std::span<const uint8_t> bytes, FileLayout& spec)
{
    if (bytes.size() < FileLayoutSize)
        return Status::DataBufferTooShort;
    // Filled aside, so that spec keeps its former content when the layout is refused.
    FileLayout parsed;
    parsed.recordLength = word(bytes, 0);
    parsed.pageSize = word(bytes, 2);
    const int keyCount = word(bytes, 4);
    parsed.fileFlags = word(bytes, 10);
    if (keyCount < 1 || keyCount > MaxKeys)
        return Status::InvalidNumberOfKeys;

    size_t offset = FileLayoutSize;
    for (int k = 0; k < keyCount; ++k) {
        KeyDefinition key;
        bool more = true;
        while (more) {
            // A last segment that still carries the segmented flag asks for one more key layout,
            // and the loop ends here once the bytes run out.
            if (offset + KeyLayoutSize > bytes.size())
                return Status::DataBufferTooShort;
            Segment segment;
            segment.position = word(bytes, offset);
            segment.length = word(bytes, offset + 2);
            segment.flags = word(bytes, offset + 4);
            segment.extendedType = bytes[offset + 10];
            offset += KeyLayoutSize;
            more = (segment.flags & KeyFlag::Segmented) != 0;
            key.segments.push_back(segment);
            key.length += segment.length;
        }
        // Every segment of a key carries the key's attributes; the first one speaks for the key.
        key.duplicates = (key.segments.front().flags & KeyFlag::Duplicates) != 0;
        key.modifiable = (key.segments.front().flags & KeyFlag::Modifiable) != 0;
        parsed.keys.push_back(std::move(key));
    }
    const int16_t status = validateSpec(parsed);
    if (status == Status::Success)
        spec = std::move(parsed);
    return status;
}

QByteArray buildCreateSpec(const FileLayout& spec, int minimumSize)
{
    // Three segments need 16 + 3 * 16 = 64 bytes. Bytes that no field is written to stay zero,
    // among them 6 to 9, where the store's stat puts the record count.
    const int size = std::max(minimumSize, FileLayoutSize + KeyLayoutSize * spec.segmentCount());
    QByteArray out(size, '\0');
    putWord(out, 0, spec.recordLength);
    putWord(out, 2, spec.pageSize);
    putWord(out, 4, static_cast<int>(spec.keys.size()));
    putWord(out, 10, spec.fileFlags);
    int offset = FileLayoutSize;
    for (const KeyDefinition& key : spec.keys) {
        for (const Segment& segment : key.segments) {
            putWord(out, offset, segment.position);
            putWord(out, offset + 2, segment.length);
            putWord(out, offset + 4, segment.flags);
            out[offset + 10] = static_cast<char>(segment.extendedType);
            offset += KeyLayoutSize;
        }
    }
    return out;
}

uint8_t foldCase(uint8_t byte)
{
    return FoldTable[byte];
}

void extractKey(const KeyDefinition& key, const uint8_t* record, uint8_t* out)
{
    for (const Segment& segment : key.segments) {
        std::memcpy(out, record + segment.position - 1, static_cast<size_t>(segment.length));
        out += segment.length;
    }
}

void indexForm(const KeyDefinition& key, const uint8_t* callerKey, uint8_t* out)
{
    for (const Segment& segment : key.segments) {
        const bool noCase = (segment.flags & KeyFlag::NoCase) != 0;
        const bool descending = (segment.flags & KeyFlag::Descending) != 0;
        for (int i = 0; i < segment.length; ++i) {
            uint8_t b = callerKey[i];
            if (noCase)
                b = FoldTable[b];
            // Comes after the fold, so that both cases of a letter invert to the same byte. In a
            // segment with both flags 'a' folds to 0x41 and is stored as 0xBE, 'B' as 0xBD, and
            // the ascending index then gives B before A.
            if (descending)
                b = static_cast<uint8_t>(0xFF - b);
            out[i] = b;
        }
        callerKey += segment.length;
        out += segment.length;
    }
}

}  // namespace Btrieve
