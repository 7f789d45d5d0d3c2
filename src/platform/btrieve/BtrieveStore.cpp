/*
 * Carries out the Btrieve operations on SQLite files. call takes the mutex, strips the biases from
 * the operation, decodes the cursor from the caller's position block and goes to one method per
 * operation, which writes the answer and the moved cursor back into the caller's buffers. Handles
 * on the same path share one StoreFile and its connection. Reads run in a read transaction held
 * open between calls; a housekeeping thread ends it when idle, and a write ends it first. A client
 * transaction replaces it on the files it covers. The methods behind call count on the mutex being
 * held.
 */
#include "platform/btrieve/BtrieveStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/PathMap.h"
#include "common/Win1252.h"

namespace Btrieve {

// The position block, as the store writes it (little-endian; the rest of the 128 bytes is zero):
//   0-3   signature "KXBT"        4-7   handle number      8-9   key number of the cursor
//   10    cursor state            11    zero               12-19 row id of the current record
//   20-23 version of the record   24-25 length of the key  26-127 indexed form of the key
struct BtrieveStore::Position {
    // None follows an open, before a record was reached; OnRecord is what Update and Delete ask
    // for; AfterDelete leaves a place to move on from. read takes AfterDelete as the highest valid
    // value, so a new state needs that test changed too.
    enum State : uint8_t { None = 0, OnRecord = 1, AfterDelete = 2 };
    static constexpr std::array<uint8_t, 4> Signature = {'K', 'X', 'B', 'T'};
    // 128 - 26 = 102 bytes are left for the key, which is MaxKeyLength.
    static constexpr int KeyOffset = 26;

    uint32_t handle = 0;
    int16_t keyNumber = 0;
    uint8_t state = None;
    int64_t id = 0;
    uint32_t version = 0;
    uint16_t keyLength = 0;
    // After read this points into the caller's block, so its bytes change as soon as the block is
    // written again.
    const uint8_t* key = nullptr;

    // A block without the signature, such as a new one filled with spaces, is refused and the call
    // then counts as having no position. The handle number is taken as it stands; handleOf looks
    // it up.
    static bool read(std::span<const uint8_t, PositionBlockSize> block, Position& out)
    {
        if (!std::equal(Signature.begin(), Signature.end(), block.begin()))
            return false;
        std::memcpy(&out.handle, &block[4], 4);
        std::memcpy(&out.keyNumber, &block[8], 2);
        out.state = block[10];
        std::memcpy(&out.id, &block[12], 8);
        std::memcpy(&out.version, &block[20], 4);
        std::memcpy(&out.keyLength, &block[24], 2);
        // The block is the caller's memory and may come back with other bytes in it. A key length
        // above 102 would lead past the end of the block.
        if (out.keyLength > MaxKeyLength || out.state > AfterDelete)
            return false;
        out.key = &block[KeyOffset];
        return true;
    }

    // Writes the whole block; key may point into the block itself.
    static void write(std::span<uint8_t, PositionBlockSize> block,
                      uint32_t handle,
                      int16_t keyNumber,
                      uint8_t state,
                      int64_t id,
                      uint32_t version,
                      const uint8_t* key,
                      uint16_t keyLength)
    {
        // The key is copied out before the block is cleared, because remove passes a key that lies
        // in this same block. A null key comes with length 0 and is not read.
        std::array<uint8_t, MaxKeyLength> keyCopy{};
        if (keyLength > 0)
            std::memcpy(keyCopy.data(), key, keyLength);
        std::fill(block.begin(), block.end(), 0);
        std::copy(Signature.begin(), Signature.end(), block.begin());
        std::memcpy(&block[4], &handle, 4);
        std::memcpy(&block[8], &keyNumber, 2);
        block[10] = state;
        std::memcpy(&block[12], &id, 8);
        std::memcpy(&block[20], &version, 4);
        std::memcpy(&block[24], &keyLength, 2);
        std::memcpy(&block[KeyOffset], keyCopy.data(), keyLength);
    }
};

// The arguments of one call, with the lengths clamped to the buffers really handed over.
struct BtrieveStore::Call {
    std::span<uint8_t, PositionBlockSize> block;
    std::span<uint8_t> data;
    // A reference to the caller's own variable: it is written on success only, so that a failing
    // call leaves the length as it came.
    int32_t& dataLength;
    std::span<uint8_t> key;
    int keyNumber;
    size_t dataAvailable;
    size_t keyAvailable;
    // Set for a Get with the +50 bias: the record is not copied and the size of the data buffer is
    // not checked.
    bool keyOnly = false;
    Position position;
    // True when the block held a readable position. Its handle may still be closed, which handleOf
    // finds out.
    bool positioned = false;
};

namespace {

constexpr int ApplicationId = 0x4B584254;  // "KXBT"
constexpr int FormatVersion = 1;
// 1 GiB, the most that one connection maps.
constexpr int64_t MapSize = 1073741824;

std::string keyColumn(size_t k)
{
    return "k" + std::to_string(k);
}

// Maps an SQLite result onto the Btrieve status the callers know.
int16_t statusOf(int rc)
{
    // The low byte holds the primary code whatever extended code came in. A unique index that
    // refuses a row gives 2067, which is 0x813; its low byte 0x13 is SQLITE_CONSTRAINT, so the
    // caller gets status 5. SQLITE_ROW and SQLITE_DONE are outcomes of a step, not failures.
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return Status::Success;
        case SQLITE_BUSY:
            return Status::FileInUse;
        case SQLITE_LOCKED:
            return Status::RecordInUse;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return Status::AccessDenied;
        case SQLITE_FULL:
            return Status::DiskFull;
        case SQLITE_CONSTRAINT:
            return Status::DuplicateKey;
        default:
            return Status::IoError;
    }
}

// A file name from the key buffer: single-byte text up to the first NUL, trailing blanks ignored.
QString pathFromKey(std::span<const uint8_t> key)
{
    // A.DAT followed by three spaces and a NUL gives A.DAT; what stands after the NUL is ignored.
    // An empty or blank buffer gives an empty name, which open and create refuse and which stop
    // takes as a request to close everything. trimmed drops blanks in front as well.
    size_t end = 0;
    while (end < key.size() && key[end] != 0)
        ++end;
    while (end > 0 && key[end - 1] == ' ')
        --end;
    QByteArray bytes(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(end));
    return Win1252::decode(bytes).trimmed();
}

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A file is read-only when the process may not write it, or when no write permission is set at
// all: the Linux form of the read-only attribute, honoured even for a user who could write anyway.
bool isReadOnlyFile(const std::string& path)
{
    struct stat info {};
    // A file that cannot be examined counts as read-only, and openFile then asks for a read-only
    // connection.
    if (::stat(path.c_str(), &info) != 0)
        return true;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(path.c_str(), W_OK) != 0;
}

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statements and files

BtrieveStore::Statement::~Statement()
{
    // SQLite accepts a null statement here, so a Statement whose prepare failed can be destroyed
    // like the others.
    sqlite3_finalize(stmt);
}

bool BtrieveStore::Statement::prepare(sqlite3* db, const std::string& sql)
{
    // The length counts the closing NUL, which spares SQLite a copy of the text. The persistent
    // flag tells it that the statement will be kept and used many times.
    return sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                              &stmt, nullptr) == SQLITE_OK;
}

// The statements are finalised after this body, as members; sqlite3_close_v2 lets the connection
// go once the last of them is.
BtrieveStore::StoreFile::~StoreFile()
{
    // Uncommitted changes of a client transaction are undone. A held read has nothing to undo, its
    // transaction just has to end.
    if (inTransaction || reading)
        exec(db, "ROLLBACK");
    sqlite3_close_v2(db);
}

int16_t BtrieveStore::loadSpec(StoreFile& file)
{
    // One statement checks the file's marks and reads its header, and stays on its row while the
    // segments are read, so that the whole layout is read under one shared lock.
    Statement header;
    Statement segments;
    if (!header.prepare(file.db,
                        "SELECT (SELECT application_id FROM pragma_application_id), "
                        "(SELECT user_version FROM pragma_user_version), "
                        "record_length, page_size, file_flags FROM btr_file")) {
        // Preparing reads the file's schema: a lock or a read error is told as such; anything
        // else (not a database, no layout table) is not a file of this store.
        const int rc = sqlite3_errcode(file.db) & 0xFF;
        return rc == SQLITE_ERROR || rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_SCHEMA
                   ? Status::NotABtrieveFile
                   : statusOf(rc);
    }
    int rc = sqlite3_step(header.get());
    if (rc != SQLITE_ROW)
        return rc == SQLITE_DONE || (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT
                   ? Status::NotABtrieveFile
                   : statusOf(rc);
    // SQLite opens any database, so the two marks that writeNewFile sets are what tells a file of
    // this store from another one.
    if (sqlite3_column_int(header.get(), 0) != ApplicationId ||
        sqlite3_column_int(header.get(), 1) != FormatVersion)
        return Status::NotABtrieveFile;
    FileLayout spec;
    spec.recordLength = sqlite3_column_int(header.get(), 2);
    spec.pageSize = sqlite3_column_int(header.get(), 3);
    spec.fileFlags = sqlite3_column_int(header.get(), 4);

    if (!segments.prepare(
            file.db,
            "SELECT key_no, segment_no, position, length, flags, extended_type FROM btr_segment "
            "ORDER BY key_no, segment_no"))
        return Status::NotABtrieveFile;
    while ((rc = sqlite3_step(segments.get())) == SQLITE_ROW) {
        const int keyNo = sqlite3_column_int(segments.get(), 0);
        const int segmentNo = sqlite3_column_int(segments.get(), 1);
        // Rows have to come as (0,0), (0,1), (1,0) and so on: segment 0 of the next key opens that
        // key, and any other row must continue the last one. A gap, such as (0,0) followed by
        // (0,2), refuses the file.
        if (keyNo == static_cast<int>(spec.keys.size()) && segmentNo == 0)
            spec.keys.emplace_back();
        else if (keyNo != static_cast<int>(spec.keys.size()) - 1 ||
                 segmentNo != static_cast<int>(spec.keys.back().segments.size()))
            return Status::NotABtrieveFile;
        Segment segment;
        segment.position = sqlite3_column_int(segments.get(), 2);
        segment.length = sqlite3_column_int(segments.get(), 3);
        segment.flags = sqlite3_column_int(segments.get(), 4);
        segment.extendedType = sqlite3_column_int(segments.get(), 5);
        KeyDefinition& key = spec.keys.back();
        key.segments.push_back(segment);
        key.length += segment.length;
        // Taken again from the first segment at each row, so the result equals what
        // parseCreateSpec gives for the same layout.
        key.duplicates = (key.segments.front().flags & KeyFlag::Duplicates) != 0;
        key.modifiable = (key.segments.front().flags & KeyFlag::Modifiable) != 0;
    }
    if (rc != SQLITE_DONE)
        return statusOf(rc);
    // The table's content gets the same checks as a caller's layout, since keys are later copied
    // out of records by these positions.
    if (validateSpec(spec) != Status::Success)
        return Status::NotABtrieveFile;
    file.spec = std::move(spec);
    return Status::Success;
}

// Table and column names are fixed or built from a key's index, and the values come in through
// parameters. The first switch returns the statements that concern the whole file; those after it
// read in the order of one key and ignore the other keys.
std::string BtrieveStore::sqlOf(const FileLayout& spec, Query query, size_t keyNumber)
{
    const size_t keyCount = spec.keys.size();
    const std::string row = "SELECT id, version, data";
    switch (query) {
        case Query::Insert: {
            std::string columns;
            std::string values;
            for (size_t k = 0; k < keyCount; ++k) {
                columns += ", " + keyColumn(k);
                // Parameter 1 is the record, so key k is parameter k + 2: two keys give VALUES (1,
                // ?1, ?2, ?3). bindRecord follows the same numbering. The literal 1 is the first
                // version, which insert also writes into the position block.
                values += ", ?" + std::to_string(k + 2);
            }
            return "INSERT INTO btr_record(version, data" + columns + ") VALUES (1, ?1" + values + ")";
        }
        case Query::Update: {
            std::string assignments;
            for (size_t k = 0; k < keyCount; ++k)
                assignments += ", " + keyColumn(k) + " = ?" + std::to_string(k + 2);
            // With two keys the row id is ?4 and the version ?5. Because the version is part of
            // the condition, a record changed since it was read matches no row, and update sees
            // that in the change count.
            return "UPDATE btr_record SET version = version + 1, data = ?1" + assignments + " WHERE id = ?" +
                   std::to_string(keyCount + 2) + " AND version = ?" + std::to_string(keyCount + 3);
        }
        case Query::Remove:
            return "DELETE FROM btr_record WHERE id = ?1 AND version = ?2";
        case Query::ById:
            return row + " FROM btr_record WHERE id = ?1";
        case Query::Count:
            return "SELECT count(*) FROM btr_record";
        default:
            break;
    }
    const std::string c = keyColumn(keyNumber);
    const std::string from = row + ", " + c + " FROM btr_record ";
    // The row id as second column gives duplicates of a key a fixed order, and turning both
    // columns round makes a backward walk the exact reverse of a forward one.
    const std::string up = " ORDER BY " + c + ", id";
    const std::string down = " ORDER BY " + c + " DESC, id DESC";
    switch (query) {
        case Query::Equal:
            return from + "WHERE " + c + " = ?1" + up + " LIMIT 1";
        case Query::GreaterOrEqual:
            return from + "WHERE " + c + " >= ?1" + up + " LIMIT 1";
        case Query::Greater:
            return from + "WHERE " + c + " > ?1" + up + " LIMIT 1";
        case Query::Less:
            return from + "WHERE " + c + " < ?1" + down + " LIMIT 1";
        case Query::LessOrEqual:
            // The downward order picks the duplicate with the highest row id, where Equal picks
            // the one with the lowest.
            return from + "WHERE " + c + " <= ?1" + down + " LIMIT 1";
        case Query::First:
            return from + up + " LIMIT 1";
        case Query::Last:
            return from + down + " LIMIT 1";
        case Query::ScanForward:
            // The pair is compared as a whole. With duplicates at (K,3) and (K,7), going on from
            // (K,3) gives (K,7) and then the next key; comparing the key alone would skip (K,7).
            // There is no LIMIT, since getAdjacent keeps the statement and takes one row per call.
            return from + "WHERE (" + c + ", id) > (?1, ?2)" + up;
        default:
            return from + "WHERE (" + c + ", id) < (?1, ?2)" + down;
    }
}

// Null when the statement cannot be prepared; sqlite3_errcode of the file's connection says why.
sqlite3_stmt* BtrieveStore::statement(StoreFile& file, Query query, size_t keyNumber)
{
    // The slots begin with the FileQueries statements of the whole file, followed by KeyQueries
    // slots for each key. This holds only while the file-wide values come first in Query.
    const auto q = static_cast<size_t>(query);
    const size_t slot = q < FileQueries ? q : FileQueries + keyNumber * KeyQueries + (q - FileQueries);
    if (file.statements.empty())
        file.statements.resize(FileQueries + file.spec.keys.size() * KeyQueries);
    std::unique_ptr<Statement>& s = file.statements[slot];
    if (!s) {
        // Put into its slot only once prepared, so that a failed statement is tried again at the
        // next call.
        auto prepared = std::make_unique<Statement>();
        if (!prepared->prepare(file.db, sqlOf(file.spec, query, keyNumber)))
            return nullptr;
        s = std::move(prepared);
    }
    return s->get();
}

std::shared_ptr<BtrieveStore::StoreFile> BtrieveStore::findOpenFile(const std::string& path)
{
    if (auto it = files.find(path); it != files.end())
        return it->second;
    // A file whose last handle was closed during a transaction has left files, but its connection
    // still holds the uncommitted changes. Opening it anew would give a second connection that
    // cannot see them.
    for (const auto& file : transactionFiles) {
        if (file->path == path)
            return file;
    }
    return nullptr;
}

int16_t BtrieveStore::openFile(const std::string& path, bool readOnly, std::shared_ptr<StoreFile>& out)
{
    auto file = std::make_shared<StoreFile>();
    file->path = path;
    file->readOnly = readOnly;
    // SQLite's own mutex is left out because the store's mutex lets one call at a time reach the
    // connection.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &file->db, flags, nullptr);
    // open has already seen that the file exists, so one that cannot be opened answers access
    // denied. The connection, if one was made, is closed by the StoreFile's destructor.
    if (rc != SQLITE_OK)
        return (rc & 0xFF) == SQLITE_CANTOPEN ? Status::AccessDenied : statusOf(rc);
    sqlite3_extended_result_codes(file->db, 1);
    sqlite3_busy_timeout(file->db, BusyTimeoutMs);
    if (!mapByDefault)
        exec(file->db, ("PRAGMA mmap_size = " + std::to_string(MapSize)).c_str());
    const int16_t status = loadSpec(*file);
    if (status != Status::Success)
        return status;
    // The update names the record table and every column the other statements use: a file
    // whose table does not match its layout is refused here, as if they had all been prepared.
    if (!statement(*file, Query::Update))
        return Status::NotABtrieveFile;
    // A file opened while a client transaction runs joins it, so that End and Abort cover it like
    // the files that were open at Begin.
    if (transactionActive) {
        if (!exec(file->db, "BEGIN"))
            return Status::IoError;
        file->inTransaction = true;
        transactionFiles.push_back(file);
    }
    out = std::move(file);
    return Status::Success;
}

// ---------------------------------------------------------------------------------------------
// The call

BtrieveStore& BtrieveStore::instance()
{
    static BtrieveStore store;
    return store;
}

BtrieveStore::~BtrieveStore()
{
    {
        // The lock is given up before the join. The housekeeper must take the mutex again to leave
        // its wait and see stopping, so joining under the lock would never end.
        std::lock_guard lock(mutex);
        stopping = true;
        closeAll();
    }
    housekeeperWake.notify_all();
    if (housekeeper.joinable())
        housekeeper.join();
}

bool BtrieveStore::available()
{
    std::lock_guard lock(mutex);
    return runnable();
}

bool BtrieveStore::runnable()
{
    // SQLite is started at the first question, and the outcome, a failure included, is kept for
    // the rest of the run. The caller holds the mutex.
    if (started < 0) {
        // Records are read through a memory map: a read then costs no system call, which is most
        // of the price of a Get on a large file. Set once for every connection, it costs nothing
        // at each opening. A connection also takes its page cache page by page as it needs it:
        // the block it would take at its first read is mostly unused with the map, and filling
        // it was most of the price of opening a file. Both can only be set before SQLite starts;
        // if something started it already, each opening sets the map itself.
        mapByDefault = sqlite3_config(SQLITE_CONFIG_MMAP_SIZE, static_cast<sqlite3_int64>(MapSize),
                                      static_cast<sqlite3_int64>(-1)) == SQLITE_OK;
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        started = sqlite3_initialize() == SQLITE_OK ? 1 : 0;
    }
    return started == 1 && !disabled;
}

void BtrieveStore::setDisabled(bool off)
{
    std::lock_guard lock(mutex);
    // An open client transaction is rolled back on the way, not committed.
    if (off)
        closeAll();
    disabled = off;
}

BtrieveStore::Handle* BtrieveStore::handleOf(const Call& c)
{
    if (!c.positioned)
        return nullptr;
    // A copied block can outlive its handle. Its number is then no longer in the map and the
    // answer is null, which the callers turn into file not open or, in stop, into a search by
    // path.
    auto it = handles.find(c.position.handle);
    return it == handles.end() ? nullptr : &it->second;
}

int16_t BtrieveStore::call(int16_t operation,
                           std::span<uint8_t, PositionBlockSize> positionBlock,
                           std::span<uint8_t> dataBuffer,
                           int32_t& dataLength,
                           std::span<uint8_t> keyBuffer,
                           int16_t keyLength,
                           int16_t keyNumber)
{
    std::lock_guard lock(mutex);
    if (!runnable())
        return Status::RecordManagerInactive;

    // Lock biases (+100 to +400) mean nothing to a store that one process owns; the concurrent
    // form of Begin Transaction (+1000) is an ordinary one here.
    if (operation < 0)
        return Status::InvalidOperation;
    // 255 splits into bias 2 and 55, which is Get Equal key only and runs as operation 5. 1019
    // gives bias 10 and 19 and passes. 1005 is refused because Begin Transaction alone takes the
    // +1000, and 500 because the lock part of the bias ends at 4.
    int base = operation % 100;
    const int bias = operation / 100;
    if (bias % 10 > 4 || (bias >= 10 && base != Op::BeginTransaction) || bias > 14)
        return Status::InvalidOperation;
    const bool keyOnly = base >= Op::GetKeyBias + Op::GetEqual && base <= Op::GetKeyBias + Op::GetLast;
    if (keyOnly)
        base -= Op::GetKeyBias;

    // A negative length counts as 0, and one beyond the real buffer as the buffer's size. Later
    // checks compare with these clamped values, so they also bound what the copies may touch.
    Call c{positionBlock,
           dataBuffer,
           dataLength,
           keyBuffer,
           keyNumber,
           static_cast<size_t>(std::clamp<int64_t>(dataLength, 0, static_cast<int64_t>(dataBuffer.size()))),
           static_cast<size_t>(std::clamp<int64_t>(keyLength, 0, static_cast<int64_t>(keyBuffer.size()))),
           keyOnly,
           {},
           false};
    c.positioned = Position::read(positionBlock, c.position);

    // These go ahead of the handle test below: Close and Stop look up their own handle, and the
    // others concern a path or the whole store.
    switch (base) {
        case Op::Open:
            return open(c);
        case Op::Create:
            return create(c);
        case Op::Close:
            return closeHandle(c);
        case Op::Stop:
            return stop(c);
        case Op::Reset:
            return closeAll();
        case Op::BeginTransaction:
            return beginTransaction();
        case Op::EndTransaction:
            return endTransaction(true);
        case Op::AbortTransaction:
            return endTransaction(false);
        default:
            break;
    }

    Handle* h = handleOf(c);
    const bool isGet = base >= Op::GetEqual && base <= Op::GetLast;
    // Tested before the handle, so an unknown operation answers 1 even when the block belongs to
    // no open file.
    if (!isGet && base != Op::Insert && base != Op::Update && base != Op::Delete && base != Op::Stat)
        return Status::InvalidOperation;
    if (h == nullptr)
        return Status::FileNotOpen;
    switch (base) {
        case Op::Insert:
            return insert(c, *h);
        case Op::Update:
            return update(c, *h);
        case Op::Delete:
            return remove(c, *h);
        case Op::Stat:
            return stat(c, *h);
        case Op::GetNext:
            return getAdjacent(c, *h, true);
        case Op::GetPrevious:
            return getAdjacent(c, *h, false);
        default:
            return getByKey(c, *h, base);
    }
}

// ---------------------------------------------------------------------------------------------
// Open, create, close

int16_t BtrieveStore::open(Call& c)
{
    const QString given = pathFromKey(c.key.first(c.keyAvailable));
    if (given.isEmpty())
        return Status::InvalidFileName;
    const QFileInfo info(PathMap::toLocal(given));
    if (!info.exists() || !info.isFile())
        return Status::FileNotFound;
    if (info.size() == 0)
        return Status::NotABtrieveFile;
    // The canonical path has its links resolved and is the key of files, so two names that lead to
    // one file share a connection and respect each other's exclusive mode.
    const std::string path = localPath(info.canonicalFilePath());
    const bool exclusive = c.keyNumber == OpenMode::Exclusive;

    std::shared_ptr<StoreFile> file = findOpenFile(path);
    if (file) {
        // Refused both ways: nobody joins a file held exclusively, and an exclusive open needs a
        // file with no handle on it.
        if (file->exclusive || (exclusive && file->handles > 0))
            return Status::FileInUse;
    } else {
        const int16_t status = openFile(path, isReadOnlyFile(path), file);
        if (status != Status::Success)
            return status;
    }
    file->exclusive = exclusive;
    // This also puts back a file that was found only among transactionFiles.
    files[path] = file;
    ++file->handles;

    Handle h;
    h.id = nextHandle++;
    h.order = nextOrder++;
    h.readOnly = file->readOnly || c.keyNumber == OpenMode::ReadOnly;
    h.file = file;
    // Taken before h is moved into the map, as the position block needs it afterwards.
    const uint32_t id = h.id;
    handles.emplace(id, std::move(h));
    // With state None, Get Next, Get Previous, Update and Delete are refused until a search or an
    // insert has set the cursor.
    Position::write(c.block, id, 0, Position::None, 0, 0, nullptr, 0);
    return Status::Success;
}

void BtrieveStore::release(uint32_t handleId)
{
    auto it = handles.find(handleId);
    if (it == handles.end())
        return;
    // This reference keeps the file alive after its handle is erased, as its count and path are
    // still needed. When the last handle goes, leaving files closes the connection, unless a
    // client transaction still lists the file.
    std::shared_ptr<StoreFile> file = it->second.file;
    handles.erase(it);
    if (--file->handles == 0) {
        file->exclusive = false;
        files.erase(file->path);
    }
}

int16_t BtrieveStore::closeHandle(Call& c)
{
    if (handleOf(c) == nullptr)
        return Status::FileNotOpen;
    release(c.position.handle);
    // The block becomes a new one again, so a second Close with it answers file not open.
    std::fill(c.block.begin(), c.block.end(), ' ');
    return Status::Success;
}

int16_t BtrieveStore::stop(Call& c)
{
    // A block that still belongs to an open handle closes that handle, whatever path the key
    // buffer holds.
    if (handleOf(c) != nullptr)
        return closeHandle(c);
    const QString given = pathFromKey(c.key.first(c.keyAvailable));
    if (given.isEmpty())
        return closeAll();
    // The callers close one file with a new block and its path: the oldest handle of that file
    // goes, so that a file opened once per station is closed once per station.
    const QFileInfo info(PathMap::toLocal(given));
    // canonicalFilePath is empty for a missing file, so one deleted while open is looked for under
    // its cleaned absolute path.
    const std::string path =
        localPath(info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath()));
    const Handle* oldest = nullptr;
    for (const auto& [id, h] : handles) {
        if (h.file->path == path && (oldest == nullptr || h.order < oldest->order))
            oldest = &h;
    }
    if (oldest == nullptr)
        return Status::FileNotOpen;
    release(oldest->id);
    return Status::Success;
}

int16_t BtrieveStore::closeAll()
{
    // Comes first because transactionFiles holds references too: clearing only the two maps would
    // leave those connections open, with their changes pending.
    if (transactionActive)
        endTransaction(false);
    handles.clear();
    files.clear();
    return Status::Success;
}

int16_t BtrieveStore::create(Call& c)
{
    FileLayout spec;
    // The layout is read before the path, so a bad one is refused without touching the disk.
    int16_t status = parseCreateSpec(c.data.first(c.dataAvailable), spec);
    if (status != Status::Success)
        return status;
    const QString given = pathFromKey(c.key.first(c.keyAvailable));
    if (given.isEmpty())
        return Status::InvalidFileName;
    QFileInfo info(PathMap::toLocal(given));
    if (!info.exists()) {
        // A folder written in another case is still the folder meant.
        const QString folder = PathMap::resolveCase(info.absolutePath());
        if (!QFileInfo(folder).isDir())
            return Status::FileNotFound;
        info = QFileInfo(QDir(folder).filePath(info.fileName()));
    }
    // An empty file may be taken over; a folder, or a file with content, may not.
    if (info.exists() && !(info.isFile() && info.size() == 0))
        return Status::FileAlreadyExists;
    const std::string path = localPath(info.absoluteFilePath());

    // The file is built under a temporary name beside its place and put there only when whole,
    // so that a failed create leaves nothing behind and nothing existing is overwritten.
    const std::string temporary = path + ".kxcreate-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // Made here, empty, so that it takes the mode of every file the program writes (0666 less the
    // umask); SQLite would make it 0644 whatever the umask allows.
    const int made = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made < 0)
        return Status::CreateIoError;
    ::close(made);
    status = writeNewFile(temporary, spec);
    // After a link the temporary name is a second name of the finished file, after a rename it no
    // longer exists, and after a failure it is the unfinished file. Removing it is right in all
    // three cases.
    if (status == Status::Success)
        status = putInPlace(temporary, path, info.exists());
    ::unlink(temporary.c_str());
    ::unlink((temporary + "-journal").c_str());
    return status;
}

// link() refuses to replace a file that appeared since the check; a file system without hard
// links (some network shares) gets the check made again just before a rename. Only an empty file
// is ever replaced.
int16_t BtrieveStore::putInPlace(const std::string& temporary, const std::string& path, bool replaceEmpty)
{
    if (replaceEmpty) {
        struct stat info {};
        // Looked at again because another process may have filled the file since create tested its
        // size.
        if (::stat(path.c_str(), &info) == 0 && info.st_size > 0)
            return Status::FileAlreadyExists;
        return ::rename(temporary.c_str(), path.c_str()) == 0 ? Status::Success : Status::CreateIoError;
    }
    if (::link(temporary.c_str(), path.c_str()) == 0)
        return Status::Success;
    if (errno == EEXIST)
        return Status::FileAlreadyExists;
    // These codes say that a hard link cannot be made here, and the rename below is tried instead.
    // Another code is a failure of its own and ends the create.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
        return Status::CreateIoError;
    if (::access(path.c_str(), F_OK) == 0)
        return Status::FileAlreadyExists;
    return ::rename(temporary.c_str(), path.c_str()) == 0 ? Status::Success : Status::CreateIoError;
}

int16_t BtrieveStore::writeNewFile(const std::string& path, const FileLayout& spec)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        // The BEGIN in this text stays open until the COMMIT that follows the layout rows, so
        // tables, indexes and layout are committed together. The two marks are set before it.
        std::string schema =
            "PRAGMA application_id = " + std::to_string(ApplicationId) +
            "; PRAGMA user_version = " + std::to_string(FormatVersion) +
            "; BEGIN;"
            " CREATE TABLE btr_file(record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
            " file_flags INTEGER NOT NULL);"
            " CREATE TABLE btr_segment(key_no INTEGER NOT NULL, segment_no INTEGER NOT NULL,"
            " position INTEGER NOT NULL, length INTEGER NOT NULL, flags INTEGER NOT NULL,"
            " extended_type INTEGER NOT NULL, PRIMARY KEY(key_no, segment_no)) WITHOUT ROWID;"
            " CREATE TABLE btr_record(id INTEGER PRIMARY KEY, version INTEGER NOT NULL,"
            " data BLOB NOT NULL";
        for (size_t k = 0; k < spec.keys.size(); ++k)
            schema += ", " + keyColumn(k) + " BLOB NOT NULL";
        schema += ");";
        for (size_t k = 0; k < spec.keys.size(); ++k) {
            // The unique index is what enforces a key without duplicates: an insert or update that
            // breaks it fails, and statusOf answers 5. It compares the indexed form, so "abc" and
            // "ABC" collide in a case-insensitive key.
            schema += std::string(spec.keys[k].duplicates ? " CREATE INDEX " : " CREATE UNIQUE INDEX ") +
                      "btr_key" + std::to_string(k) + " ON btr_record(" + keyColumn(k) + ");";
        }
        rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) {
        Statement header;
        Statement segment;
        if (!header.prepare(db, "INSERT INTO btr_file VALUES (?1, ?2, ?3)") ||
            !segment.prepare(db, "INSERT INTO btr_segment VALUES (?1, ?2, ?3, ?4, ?5, ?6)")) {
            // An error code is neither SQLITE_DONE nor SQLITE_OK, so the loops and the COMMIT are
            // skipped and it reaches the status at the end.
            rc = sqlite3_errcode(db);
        } else {
            sqlite3_bind_int(header.get(), 1, spec.recordLength);
            sqlite3_bind_int(header.get(), 2, spec.pageSize);
            sqlite3_bind_int(header.get(), 3, spec.fileFlags);
            rc = sqlite3_step(header.get());
        }
        // rc stays SQLITE_DONE as long as each row goes in. The first failure ends both loops and
        // keeps its code.
        for (size_t k = 0; rc == SQLITE_DONE && k < spec.keys.size(); ++k) {
            for (size_t s = 0; rc == SQLITE_DONE && s < spec.keys[k].segments.size(); ++s) {
                const Segment& seg = spec.keys[k].segments[s];
                sqlite3_reset(segment.get());
                sqlite3_bind_int(segment.get(), 1, static_cast<int>(k));
                sqlite3_bind_int(segment.get(), 2, static_cast<int>(s));
                sqlite3_bind_int(segment.get(), 3, seg.position);
                sqlite3_bind_int(segment.get(), 4, seg.length);
                sqlite3_bind_int(segment.get(), 5, seg.flags);
                sqlite3_bind_int(segment.get(), 6, seg.extendedType);
                rc = sqlite3_step(segment.get());
            }
        }
        if (rc == SQLITE_DONE)
            rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Both statements were finalised at the end of the block above, so the connection closes here,
    // and a transaction that was not committed is dropped with it.
    sqlite3_close_v2(db);
    if (rc == SQLITE_OK)
        return Status::Success;
    return (rc & 0xFF) == SQLITE_FULL ? Status::DiskFull : Status::CreateIoError;
}

// ---------------------------------------------------------------------------------------------
// Records

int16_t BtrieveStore::deliver(Call& c,
                              Handle& h,
                              int keyNumber,
                              int64_t id,
                              uint32_t version,
                              const uint8_t* data,
                              size_t dataSize,
                              const uint8_t* indexKey,
                              size_t indexKeySize,
                              int state)
{
    // data and indexKey point into the row SQLite is standing on, so the callers reset their
    // statement only after this returns. They have also checked the sizes of the caller's buffers
    // before.
    const FileLayout& spec = h.file->spec;
    const KeyDefinition& key = spec.keys[static_cast<size_t>(keyNumber)];
    // A row that does not match the file's layout is damage, never something to copy.
    if (data == nullptr || dataSize != static_cast<size_t>(spec.recordLength) || indexKey == nullptr ||
        indexKeySize != static_cast<size_t>(key.length))
        return Status::IoError;
    if (!c.keyOnly) {
        std::memcpy(c.data.data(), data, dataSize);
        c.dataLength = spec.recordLength;
    }
    // The key buffer gets the record's own bytes while the block gets the indexed form, because a
    // later move compares with what the index holds.
    extractKey(key, data, c.key.data());
    Position::write(c.block, h.id, static_cast<int16_t>(keyNumber), static_cast<uint8_t>(state), id, version,
                    indexKey, static_cast<uint16_t>(key.length));
    return Status::Success;
}

int16_t BtrieveStore::getByKey(Call& c, Handle& h, int operation)
{
    const FileLayout& spec = h.file->spec;
    // The arguments are checked before beginRead, so a refused call opens no read transaction.
    if (c.keyNumber < 0 || c.keyNumber >= static_cast<int>(spec.keys.size()))
        return Status::InvalidKeyNumber;
    const KeyDefinition& key = spec.keys[static_cast<size_t>(c.keyNumber)];
    if (c.keyAvailable < static_cast<size_t>(key.length))
        return Status::KeyBufferTooShort;
    if (!c.keyOnly && c.dataAvailable < static_cast<size_t>(spec.recordLength))
        return Status::DataBufferTooShort;

    int16_t status = beginRead(*h.file);
    if (status != Status::Success)
        return status;
    // Get Last keeps this first value: call sends the six operations named below and Get Last
    // here, nothing else.
    Query query = Query::Last;
    switch (operation) {
        case Op::GetEqual:
            query = Query::Equal;
            break;
        case Op::GetGreater:
            query = Query::Greater;
            break;
        case Op::GetGreaterOrEqual:
            query = Query::GreaterOrEqual;
            break;
        case Op::GetLess:
            query = Query::Less;
            break;
        case Op::GetLessOrEqual:
            query = Query::LessOrEqual;
            break;
        case Op::GetFirst:
            query = Query::First;
            break;
        default:
            break;
    }
    sqlite3_stmt* stmt = statement(*h.file, query, static_cast<size_t>(c.keyNumber));
    // The error code is fetched before readFailed runs, whose COMMIT would replace it.
    if (!stmt)
        return readFailed(*h.file, sqlite3_errcode(h.file->db));
    std::array<uint8_t, MaxKeyLength> wanted{};
    // The first and last searches have no parameter. For the others wanted outlives the step, so
    // SQLite can use it in place without a copy.
    if (operation != Op::GetFirst && operation != Op::GetLast) {
        indexForm(key, c.key.data(), wanted.data());
        sqlite3_bind_blob(stmt, 1, wanted.data(), key.length, SQLITE_STATIC);
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        status = deliver(c, h, c.keyNumber, sqlite3_column_int64(stmt, 0),
                         static_cast<uint32_t>(sqlite3_column_int64(stmt, 1)),
                         static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 2)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, 2)),
                         static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 3)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, 3)), Position::OnRecord);
    } else if (rc == SQLITE_DONE) {
        // Btrieve answers "not found" to Get Equal and "end of file" to the other searches.
        status = operation == Op::GetEqual ? Status::KeyNotFound : Status::EndOfFile;
    }
    // The reset frees the row, so it has to follow deliver. Left out, the statement would stay on
    // its row and hold the file's read lock.
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return readFailed(*h.file, rc);
    return status;
}

int16_t BtrieveStore::getAdjacent(Call& c, Handle& h, bool forward)
{
    StoreFile& file = *h.file;
    const FileLayout& spec = file.spec;
    const Position& pos = c.position;
    // AfterDelete passes this test: the key and row id kept in the block still mark the place to
    // go on from.
    if (pos.state == Position::None)
        return Status::InvalidPositioning;
    // The block holds the value of one key only, so changing to another key needs a search by that
    // key first.
    if (c.keyNumber != pos.keyNumber)
        return Status::DifferentKeyNumber;
    if (pos.keyNumber < 0 || pos.keyNumber >= static_cast<int>(spec.keys.size()))
        return Status::InvalidPositioning;
    const KeyDefinition& key = spec.keys[static_cast<size_t>(pos.keyNumber)];
    if (pos.keyLength != key.length)
        return Status::InvalidPositioning;
    if (c.keyAvailable < static_cast<size_t>(key.length))
        return Status::KeyBufferTooShort;
    if (!c.keyOnly && c.dataAvailable < static_cast<size_t>(spec.recordLength))
        return Status::DataBufferTooShort;
    // Has to come before the scan is looked at: a held read that has grown too old is ended here,
    // which resets the scans and clears their live mark.
    const int16_t status = beginRead(file);
    if (status != Status::Success)
        return status;

    if (h.scans.empty())
        h.scans.resize(2 * spec.keys.size());
    // Each key has two scans, forward in the even slot and backward in the odd one, so key 1
    // backward is slot 3. They belong to the handle, and two handles walking the same file keep
    // separate places.
    Scan& scan = h.scans[2 * static_cast<size_t>(pos.keyNumber) + (forward ? 0 : 1)];
    if (!scan.statement) {
        scan.statement = std::make_unique<Statement>();
        if (!scan.statement->prepare(file.db, sqlOf(spec, forward ? Query::ScanForward : Query::ScanBackward,
                                                    static_cast<size_t>(pos.keyNumber)))) {
            scan.statement.reset();
            return Status::IoError;
        }
    }
    sqlite3_stmt* stmt = scan.statement->get();
    // The statement goes on when the block stands on the row it gave out last; any other block
    // starts it again from its own position.
    const bool continuing = scan.live && scan.lastId == pos.id &&
                            std::memcmp(scan.lastKey.data(), pos.key, static_cast<size_t>(key.length)) == 0;
    if (!continuing) {
        sqlite3_reset(stmt);
        // SQLite takes a copy here, because the statement stays in use after this call while
        // deliver overwrites the block that pos.key points into.
        sqlite3_bind_blob(stmt, 1, pos.key, key.length, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, pos.id);
        scan.live = true;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(stmt, 0);
        const auto* indexKey = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 3));
        const auto indexKeySize = static_cast<size_t>(sqlite3_column_bytes(stmt, 3));
        const int16_t delivered = deliver(
            c, h, pos.keyNumber, id, static_cast<uint32_t>(sqlite3_column_int64(stmt, 1)),
            static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 2)),
            static_cast<size_t>(sqlite3_column_bytes(stmt, 2)), indexKey, indexKeySize, Position::OnRecord);
        if (delivered == Status::Success) {
            // The row just given out is remembered, and the next call compares its block with it
            // to know whether the statement can simply take one more step.
            scan.lastId = id;
            std::memcpy(scan.lastKey.data(), indexKey, indexKeySize);
        } else {
            sqlite3_reset(stmt);
            scan.live = false;
        }
        return delivered;
    }
    // The caller's block is left as it was, and the scan is no longer live. Asking again with the
    // same block therefore searches anew and finds records added behind it in the meantime.
    sqlite3_reset(stmt);
    scan.live = false;
    if (rc == SQLITE_DONE)
        return Status::EndOfFile;
    return readFailed(file, rc);
}

// ---------------------------------------------------------------------------------------------
// Held read transactions

int16_t BtrieveStore::beginRead(StoreFile& file)
{
    const Clock::time_point now = Clock::now();
    // A client transaction already holds the file; its reads belong to it.
    if (file.inTransaction)
        return Status::Success;
    // The age is counted from the start of the read, not from its last use, so even a caller that
    // reads without pause gives up the lock from time to time and other processes can write.
    if (file.reading && now - file.readSince > std::chrono::milliseconds(MaxHoldMs))
        endRead(file);
    if (!file.reading) {
        // A plain BEGIN takes no lock by itself. The first read after it does, and the lock then
        // stays between calls until the transaction ends.
        if (!exec(file.db, "BEGIN"))
            return Status::IoError;
        file.reading = true;
        file.readSince = now;
        // The thread is started with the first held read. This call still holds the mutex, so the
        // thread waits at its first line until the call is over.
        if (!housekeeper.joinable())
            housekeeper = std::thread([this] { housekeeping(); });
        // The housekeeper may be sleeping without a time limit and has to take the new deadline
        // into account.
        housekeeperWake.notify_one();
    }
    file.lastRead = now;
    return Status::Success;
}

void BtrieveStore::stopScans(const StoreFile& file)
{
    // Several handles may share the file's connection, so their scans are looked through together.
    // The statements stay prepared and only give up their row; the next move restarts them from
    // the caller's block.
    for (auto& [id, h] : handles) {
        if (h.file.get() != &file)
            continue;
        for (Scan& scan : h.scans) {
            if (scan.live) {
                sqlite3_reset(scan.statement->get());
                scan.live = false;
            }
        }
    }
}

void BtrieveStore::endRead(StoreFile& file)
{
    // Done before the COMMIT, since a scan still on its row would keep the shared lock after it.
    stopScans(file);
    if (file.reading) {
        if (!exec(file.db, "COMMIT"))
            exec(file.db, "ROLLBACK");
        file.reading = false;
    }
}

int16_t BtrieveStore::readFailed(StoreFile& file, int rc)
{
    // In a client transaction this stops the scans and no more; the transaction stays open for the
    // caller to end or abort.
    endRead(file);
    return statusOf(rc);
}

// Ends the read transactions that no call has used for IdleMs, so that other processes can
// write; sleeps while none is held.
void BtrieveStore::housekeeping()
{
    std::unique_lock lock(mutex);
    // The mutex is held through the whole pass and released only while waiting, so files does not
    // change under the loop.
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> next;
        for (auto& [path, file] : files) {
            if (!file->reading)
                continue;
            // lastRead moves with each read. A wake-up that comes at the old deadline finds the
            // new one in the future and sleeps again until then.
            const Clock::time_point due = file->lastRead + std::chrono::milliseconds(IdleMs);
            if (due <= now)
                endRead(*file);
            else if (!next || due < *next)
                next = due;
        }
        if (next)
            housekeeperWake.wait_until(lock, *next);
        else
            housekeeperWake.wait(lock);
    }
}

namespace {

// Binds the record and the indexed form of each of its keys, from parameter 2 on.
void bindRecord(sqlite3_stmt* stmt, const FileLayout& spec, const uint8_t* record, std::vector<uint8_t>& keys)
{
    // SQLite reads the record and the keys in place, so both must stay alive and unmoved until the
    // caller's step is done.
    sqlite3_bind_blob(stmt, 1, record, spec.recordLength, SQLITE_STATIC);
    // Sized in one go before pointers into it are bound, since growing it later would move the
    // bytes. Key k starts at k * 102, and insert and update fetch the cursor's key from there.
    keys.resize(spec.keys.size() * MaxKeyLength);
    std::array<uint8_t, MaxKeyLength> plain{};
    for (size_t k = 0; k < spec.keys.size(); ++k) {
        uint8_t* out = keys.data() + k * MaxKeyLength;
        extractKey(spec.keys[k], record, plain.data());
        indexForm(spec.keys[k], plain.data(), out);
        sqlite3_bind_blob(stmt, static_cast<int>(k) + 2, out, spec.keys[k].length, SQLITE_STATIC);
    }
}

}  // namespace

int16_t BtrieveStore::insert(Call& c, Handle& h)
{
    StoreFile& file = *h.file;
    const FileLayout& spec = file.spec;
    if (h.readOnly)
        return Status::AccessDenied;
    if (c.keyNumber < 0 || c.keyNumber >= static_cast<int>(spec.keys.size()))
        return Status::InvalidKeyNumber;
    if (c.dataAvailable < static_cast<size_t>(spec.recordLength))
        return Status::DataBufferTooShort;
    // The key is handed back after the insert, so a key buffer too short for it is refused before
    // anything is written.
    if (c.keyAvailable < static_cast<size_t>(spec.keys[static_cast<size_t>(c.keyNumber)].length))
        return Status::KeyBufferTooShort;

    // Without this the insert would become part of the held read transaction and be committed only
    // when that ends. It also restarts the scans, so that they meet the new record. A client
    // transaction is left open, and the insert belongs to it.
    endRead(file);
    sqlite3_stmt* stmt = statement(file, Query::Insert);
    if (!stmt)
        return statusOf(sqlite3_errcode(file.db));
    std::vector<uint8_t> keys;
    bindRecord(stmt, spec, c.data.data(), keys);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // The statement is kept for the next insert, while keys and perhaps the caller's buffer go
    // away; the bindings must not go on pointing to them.
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        return statusOf(rc);
    const int64_t id = sqlite3_last_insert_rowid(file.db);
    // The record stays in the caller's buffer; the key and the position come back.
    const KeyDefinition& key = spec.keys[static_cast<size_t>(c.keyNumber)];
    extractKey(key, c.data.data(), c.key.data());
    Position::write(c.block, h.id, static_cast<int16_t>(c.keyNumber), Position::OnRecord, id, 1,
                    keys.data() + static_cast<size_t>(c.keyNumber) * MaxKeyLength,
                    static_cast<uint16_t>(key.length));
    c.dataLength = spec.recordLength;
    return Status::Success;
}

int16_t BtrieveStore::update(Call& c, Handle& h)
{
    StoreFile& file = *h.file;
    const FileLayout& spec = file.spec;
    const Position& pos = c.position;
    if (h.readOnly)
        return Status::AccessDenied;
    // After an open or a delete the block stands on no record, so there is nothing to update.
    if (pos.state != Position::OnRecord)
        return Status::InvalidPositioning;
    if (c.keyNumber < 0 || c.keyNumber >= static_cast<int>(spec.keys.size()))
        return Status::InvalidKeyNumber;
    if (c.dataAvailable < static_cast<size_t>(spec.recordLength))
        return Status::DataBufferTooShort;

    // As in insert, the change must not end up inside the held read.
    endRead(file);
    const std::vector<uint8_t> record(c.data.begin(), c.data.begin() + spec.recordLength);
    std::vector<uint8_t> old;
    sqlite3_stmt* read = statement(file, Query::ById);
    if (!read)
        return statusOf(sqlite3_errcode(file.db));
    sqlite3_bind_int64(read, 1, pos.id);
    int rc = sqlite3_step(read);
    if (rc == SQLITE_ROW && static_cast<uint32_t>(sqlite3_column_int64(read, 1)) == pos.version) {
        // Copied because the reset below frees the row. With a missing row or another version old
        // stays empty, and as recordLength is at least 1, the size test below catches both.
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(read, 2));
        old.assign(bytes, bytes + sqlite3_column_bytes(read, 2));
    }
    sqlite3_reset(read);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return statusOf(rc);
    // The record was changed or deleted through another handle since this one read it.
    if (old.size() != static_cast<size_t>(spec.recordLength))
        return Status::RecordConflict;

    std::array<uint8_t, MaxKeyLength> before{};
    std::array<uint8_t, MaxKeyLength> after{};
    // The keys are compared in the caller's form, not the indexed one. Changing "abc" to "ABC" in
    // a key that may not be modified is therefore refused, even if the key ignores case.
    for (const KeyDefinition& key : spec.keys) {
        if (key.modifiable)
            continue;
        extractKey(key, old.data(), before.data());
        extractKey(key, record.data(), after.data());
        if (std::memcmp(before.data(), after.data(), static_cast<size_t>(key.length)) != 0)
            return Status::KeyNotModifiable;
    }

    std::vector<uint8_t> keys;
    sqlite3_stmt* stmt = statement(file, Query::Update);
    if (!stmt)
        return statusOf(sqlite3_errcode(file.db));
    bindRecord(stmt, spec, record.data(), keys);
    // Parameters 1 to keys + 1 are the record and its keys, so the id and the version take the
    // next two numbers, as sqlOf writes them.
    const int idParameter = static_cast<int>(spec.keys.size()) + 2;
    sqlite3_bind_int64(stmt, idParameter, pos.id);
    sqlite3_bind_int64(stmt, idParameter + 1, pos.version);
    rc = sqlite3_step(stmt);
    const int changed = sqlite3_changes(file.db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        return statusOf(rc);
    // The version was right when read above, so no changed row means that another connection wrote
    // the record between that read and this update.
    if (changed == 0)
        return Status::RecordConflict;
    // The cursor takes the key number of this call and the record's new key value: after a changed
    // key, Get Next goes on from the record's new place. The key buffer is not written, unlike in
    // insert.
    const KeyDefinition& key = spec.keys[static_cast<size_t>(c.keyNumber)];
    Position::write(c.block, h.id, static_cast<int16_t>(c.keyNumber), Position::OnRecord, pos.id,
                    pos.version + 1, keys.data() + static_cast<size_t>(c.keyNumber) * MaxKeyLength,
                    static_cast<uint16_t>(key.length));
    c.dataLength = spec.recordLength;
    return Status::Success;
}

int16_t BtrieveStore::remove(Call& c, Handle& h)
{
    StoreFile& file = *h.file;
    const Position& pos = c.position;
    if (h.readOnly)
        return Status::AccessDenied;
    if (pos.state != Position::OnRecord)
        return Status::InvalidPositioning;
    // Ends the held read for the same reason as in insert, and stops the scans that may stand on
    // this very row.
    endRead(file);
    sqlite3_stmt* stmt = statement(file, Query::Remove);
    if (!stmt)
        return statusOf(sqlite3_errcode(file.db));
    sqlite3_bind_int64(stmt, 1, pos.id);
    sqlite3_bind_int64(stmt, 2, pos.version);
    const int rc = sqlite3_step(stmt);
    const int changed = sqlite3_changes(file.db);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        return statusOf(rc);
    // The statement asks for both id and version, so a record that was already deleted or changed
    // through another handle is left alone and reported.
    if (changed == 0)
        return Status::RecordConflict;
    // The cursor stays where the record was, so Get Next and Get Previous go on from there.
    Position::write(c.block, h.id, pos.keyNumber, Position::AfterDelete, pos.id, pos.version, pos.key,
                    pos.keyLength);
    return Status::Success;
}

int16_t BtrieveStore::stat(Call& c, Handle& h)
{
    const FileLayout& spec = h.file->spec;
    // The answer has the form of a create layout, 16 bytes and 16 for each segment, with the
    // record count filled in below.
    QByteArray image = buildCreateSpec(spec);
    if (c.dataAvailable < static_cast<size_t>(image.size()))
        return Status::DataBufferTooShort;
    const int16_t status = beginRead(*h.file);
    if (status != Status::Success)
        return status;
    sqlite3_stmt* stmt = statement(*h.file, Query::Count);
    if (!stmt)
        return readFailed(*h.file, sqlite3_errcode(h.file->db));
    const int rc = sqlite3_step(stmt);
    const int64_t records = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW)
        return readFailed(*h.file, rc);
    // The count has 32 bits, and a larger number is cut to the highest value. 300 records give
    // 0x2C 0x01 0x00 0x00 in bytes 6 to 9.
    const auto count = static_cast<uint32_t>(std::min<int64_t>(records, UINT32_MAX));
    for (int i = 0; i < 4; ++i)
        image[6 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    std::memcpy(c.data.data(), image.constData(), static_cast<size_t>(image.size()));
    c.dataLength = static_cast<int32_t>(image.size());
    return Status::Success;
}

// ---------------------------------------------------------------------------------------------
// Transactions: one for every open file at once, as Btrieve has it.

int16_t BtrieveStore::beginTransaction()
{
    if (transactionActive)
        return Status::TransactionActive;
    // A held read has to end first, since SQLite refuses a BEGIN inside a transaction. If one file
    // fails, those already begun are rolled back, so no file is left in a transaction that the
    // store does not know as active.
    for (auto& [path, file] : files) {
        endRead(*file);
        if (!exec(file->db, "BEGIN")) {
            for (auto& begun : transactionFiles) {
                exec(begun->db, "ROLLBACK");
                begun->inTransaction = false;
            }
            transactionFiles.clear();
            return Status::IoError;
        }
        file->inTransaction = true;
        transactionFiles.push_back(file);
    }
    transactionActive = true;
    return Status::Success;
}

int16_t BtrieveStore::endTransaction(bool commit)
{
    if (!transactionActive)
        return Status::TransactionNotBegun;
    // A commit that meets another process's lock keeps the transaction open for a retry of End;
    // the files already committed are not committed twice.
    while (!transactionFiles.empty()) {
        const std::shared_ptr<StoreFile>& file = transactionFiles.back();
        // A live scan would hold its shared lock beyond the end of the transaction.
        stopScans(*file);
        if (commit) {
            const int rc = sqlite3_exec(file->db, "COMMIT", nullptr, nullptr, nullptr);
            // This file and the ones not yet reached stay listed and transactionActive stays true,
            // so End can be called again, or Abort can undo what has not been committed.
            if (rc != SQLITE_OK)
                return statusOf(rc);
        } else {
            exec(file->db, "ROLLBACK");
        }
        // Cleared before the pop, which may destroy the file when no handle is left on it: with
        // the flag still set, its destructor would send a ROLLBACK of its own.
        file->inTransaction = false;
        transactionFiles.pop_back();
    }
    transactionActive = false;
    return Status::Success;
}

// ---------------------------------------------------------------------------------------------
// The lock check

int16_t lockStatus(const QByteArray& localPath)
{
    if (!QFileInfo::exists(QFile::decodeName(localPath)))
        return Status::FileNotFound;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(localPath.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    int16_t status = rc == SQLITE_OK ? Status::Success : Status::AccessDenied;
    if (rc == SQLITE_OK) {
        // No busy handler: a lock held elsewhere answers at once. Reading the schema takes the
        // shared lock that every open of the store takes first.
        sqlite3_busy_timeout(db, 0);
        // Opening a connection reads nothing yet, so a lock or a damaged file shows only at this
        // first query.
        rc = exec(db, "SELECT count(*) FROM sqlite_master") ? SQLITE_OK : sqlite3_errcode(db);
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            status = Status::FileInUse;
        else if (rc != SQLITE_OK)
            status = Status::NotABtrieveFile;
    }
    // Reached after a failed open too, which may still have made a connection; a null one is
    // accepted.
    sqlite3_close_v2(db);
    return status;
}

}  // namespace Btrieve
