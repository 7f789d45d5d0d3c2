// The layout of a Btrieve file as its create layout gives it (record length, keys and
// their segments), and the byte form in which the store indexes each key.
//
// The create layout is a 16-byte file layout followed by one 16-byte key
// layout per segment; a key of several segments carries the segmented flag on every
// segment but its last. Numbers are little-endian 16-bit.
//
// Keys are compared as unsigned bytes. A case-insensitive segment is indexed upper-cased by the
// Windows-1252 rule of the stations: a-z, the accented small letters 0xE0-0xFE (but 0xF7, the
// division sign) and š œ ž become their capitals; ÿ (0xFF) is left as it is so that a bound of
// 0xFF bytes stays above every key, and ß and µ have no single-byte capital. A descending segment
// is indexed with every byte inverted. The key handed back to the caller is always the record's
// own bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QByteArray>

namespace Btrieve {

// The cursor of a file keeps the indexed form of its key inside the 128-byte position block, so
// no key may be longer than the room left there.
inline constexpr int MaxKeyLength = 102;

struct Segment {
    int position = 0;  // 1-based within the record
    int length = 0;
    int flags = 0;
    int extendedType = 0;
};

struct KeyDefinition {
    std::vector<Segment> segments;
    bool duplicates = false;
    bool modifiable = false;
    int length = 0;  // sum of the segments' lengths
};

struct FileLayout {
    int recordLength = 0;
    int pageSize = 0;
    int fileFlags = 0;
    std::vector<KeyDefinition> keys;

    int segmentCount() const;
};

// Reads a create layout. Answers Status::Success and fills spec, or the status that
// Create gives for it: DataBufferTooShort when the bytes end before the last key's last segment,
// InvalidRecordLength, InvalidNumberOfKeys, InvalidKeyPosition, InvalidKeyLength, InvalidKeyFlags.
int16_t parseCreateSpec(std::span<const uint8_t> bytes, FileLayout& spec);

// Checks a layout (also one read back from a file): Success or the status parseCreateSpec gives.
int16_t validateSpec(const FileLayout& spec);

// The create bytes of a layout: 16 bytes and 16 per segment, padded with zeros to at
// least minimumSize bytes.
QByteArray buildCreateSpec(const FileLayout& spec, int minimumSize = 0);

// Upper-casing of one byte for a case-insensitive segment (see above).
uint8_t foldCase(uint8_t byte);

// The key of a record as the caller sees it: the bytes of its segments, one after the other.
// out holds key.length bytes.
void extractKey(const KeyDefinition& key, const uint8_t* record, uint8_t* out);

// The indexed form of a key given in the caller's form (key.length bytes): case-insensitive
// segments folded, descending segments inverted.
void indexForm(const KeyDefinition& key, const uint8_t* callerKey, uint8_t* out);

}  // namespace Btrieve
