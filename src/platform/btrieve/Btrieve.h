// The Btrieve client the music database code calls (`BTRCALL`), standing in for the suite's client
// library, which does not exist on Linux. Each Btrieve file is one SQLite database under the same
// name; its create layout becomes its own table of record length, keys and segments, its
// records are kept as byte images and every key is an indexed BLOB compared as unsigned bytes.
// The cursor of a file lives in the caller's 128-byte position block, so a copied block carries
// its position with it.
//
// Threads: every call may come from any thread; calls are serialised inside the store. The store
// never shows a box and never traces: it answers with the Btrieve status of the call.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include <QByteArray>

namespace Btrieve {

inline constexpr int PositionBlockSize = 128;
using PositionBlock = std::array<uint8_t, PositionBlockSize>;

// A new block as the callers hand it to Open, Create and the close: 128 spaces.
PositionBlock freshPositionBlock();

// A byte view of a buffer held in a QByteArray (record and key buffers).
inline std::span<uint8_t> bytes(QByteArray& buffer)
{
    return {reinterpret_cast<uint8_t*>(buffer.data()), static_cast<size_t>(buffer.size())};
}

// Operation codes. A lock bias (+100, +200, +300, +400) may be added to any of them: it is
// accepted and has no effect, since one process never locks itself out. Adding GetKeyBias to a
// Get operation (55 = Get Equal key only) returns the key and position without the record.
namespace Op {
inline constexpr int16_t Open = 0;
inline constexpr int16_t Close = 1;
inline constexpr int16_t Insert = 2;
inline constexpr int16_t Update = 3;
inline constexpr int16_t Delete = 4;
inline constexpr int16_t GetEqual = 5;
inline constexpr int16_t GetNext = 6;
inline constexpr int16_t GetPrevious = 7;
inline constexpr int16_t GetGreater = 8;
inline constexpr int16_t GetGreaterOrEqual = 9;
inline constexpr int16_t GetLess = 10;
inline constexpr int16_t GetLessOrEqual = 11;
inline constexpr int16_t GetFirst = 12;
inline constexpr int16_t GetLast = 13;
inline constexpr int16_t Create = 14;
inline constexpr int16_t Stat = 15;
inline constexpr int16_t BeginTransaction = 19;
inline constexpr int16_t EndTransaction = 20;
inline constexpr int16_t AbortTransaction = 21;
// With a path in the key buffer: closes that file only (the callers' close). With a blank key
// buffer: closes every file, as a real Stop does.
inline constexpr int16_t Stop = 25;
// Closes every file and abandons an open transaction.
inline constexpr int16_t Reset = 28;
inline constexpr int16_t GetKeyBias = 50;
inline constexpr int16_t SingleWaitLock = 100;
inline constexpr int16_t SingleNoWaitLock = 200;
inline constexpr int16_t MultipleWaitLock = 300;
inline constexpr int16_t MultipleNoWaitLock = 400;
}  // namespace Op

// Open modes, passed as the key number of Open.
namespace OpenMode {
inline constexpr int16_t Normal = 0;
inline constexpr int16_t Accelerated = -1;
inline constexpr int16_t ReadOnly = -2;
inline constexpr int16_t Verify = -3;
inline constexpr int16_t Exclusive = -4;
}  // namespace OpenMode

// Create modes, passed as the key number of Create. Whatever the mode, an existing file that
// holds anything is never replaced: Create answers FileAlreadyExists for it.
namespace CreateMode {
inline constexpr int16_t Normal = 0;
inline constexpr int16_t NoOverwrite = -1;
}  // namespace CreateMode

namespace Status {
inline constexpr int16_t Success = 0;
inline constexpr int16_t InvalidOperation = 1;
inline constexpr int16_t IoError = 2;
inline constexpr int16_t FileNotOpen = 3;
inline constexpr int16_t KeyNotFound = 4;
inline constexpr int16_t DuplicateKey = 5;
inline constexpr int16_t InvalidKeyNumber = 6;
inline constexpr int16_t DifferentKeyNumber = 7;
inline constexpr int16_t InvalidPositioning = 8;
inline constexpr int16_t EndOfFile = 9;
inline constexpr int16_t KeyNotModifiable = 10;
inline constexpr int16_t InvalidFileName = 11;
inline constexpr int16_t FileNotFound = 12;
inline constexpr int16_t DiskFull = 18;
inline constexpr int16_t RecordManagerInactive = 20;
inline constexpr int16_t KeyBufferTooShort = 21;
inline constexpr int16_t DataBufferTooShort = 22;
inline constexpr int16_t CreateIoError = 25;
inline constexpr int16_t InvalidNumberOfKeys = 26;
inline constexpr int16_t InvalidKeyPosition = 27;
inline constexpr int16_t InvalidRecordLength = 28;
inline constexpr int16_t InvalidKeyLength = 29;
inline constexpr int16_t NotABtrieveFile = 30;
inline constexpr int16_t TransactionActive = 37;
inline constexpr int16_t TransactionNotBegun = 39;
inline constexpr int16_t InvalidKeyFlags = 45;
inline constexpr int16_t AccessDenied = 46;
inline constexpr int16_t FileAlreadyExists = 59;
inline constexpr int16_t RecordConflict = 80;
inline constexpr int16_t LockError = 81;
inline constexpr int16_t RecordInUse = 84;
inline constexpr int16_t FileInUse = 85;
}  // namespace Status

// Key attribute flags of a segment in the create layout.
namespace KeyFlag {
inline constexpr int16_t Duplicates = 1;
inline constexpr int16_t Modifiable = 2;
inline constexpr int16_t Binary = 4;
inline constexpr int16_t Segmented = 16;
inline constexpr int16_t Descending = 64;
inline constexpr int16_t NoCase = 1024;
}  // namespace KeyFlag

// Whether the client can start. This is the program's "client library missing" path: when it is
// false every call answers RecordManagerInactive (20), nothing is opened, and the caller switches
// suite mode off.
bool clientAvailable();

// Whether another process holds the file locked at this moment, asked without waiting: FileInUse
// while it does, Success when the file can be read now, another status when it cannot be read at
// all (missing, damaged). It goes beside the store (a connection of its own, no wait on any lock,
// nothing of the store's state touched), so any thread may ask, and a check from a thread of its
// own never holds the callers of the store.
int16_t lockStatus(const QByteArray& localPath);

// Switches the client off (true) or back on (false), as if its library were missing. Every file
// still open is closed first. Used by tests, and by a run that must not touch the database.
void setClientDisabled(bool disabled);

}  // namespace Btrieve

// One client call. dataLength comes in as the length the caller offers (clamped to the real data
// buffer) and goes out as the bytes transferred by a successful call; a failing call leaves it,
// the data buffer and the key buffer as they were. keyLength is clamped to the real key buffer.
// Open and Create take the path in the key buffer (up to the first NUL, trailing blanks ignored).
int16_t BTRCALL(int16_t operation,
                std::span<uint8_t, Btrieve::PositionBlockSize> positionBlock,
                std::span<uint8_t> dataBuffer,
                int32_t& dataLength,
                std::span<uint8_t> keyBuffer,
                int16_t keyLength,
                int16_t keyNumber);
