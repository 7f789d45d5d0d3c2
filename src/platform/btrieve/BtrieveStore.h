// The store behind BTRCALL: one SQLite database per Btrieve file.
//
// A file holds its own layout (tables btr_file and btr_segment, written from the create
// layout) and its records (table btr_record: the record's byte image, a version counter,
// and one indexed BLOB column per key holding the key in its indexed form). Duplicates of a key
// keep their insertion order through the row id, which every index carries as its last column.
//
// Each Open gives a handle whose number goes into the position block with the cursor: key number,
// indexed key and row id of the current record. Handles of the same file share one connection.
// A scan keeps its prepared statement stepping from one Get Next (or Get Previous) to the next,
// as long as the block it is called with stands where the statement left it; any other block
// (an older copy, another scan) starts the statement again from its own position.
//
// Reads run inside a read transaction that is held between calls, so that a burst of Gets pays
// for the file's lock once. Holding it also keeps other processes from writing, so it is bounded:
// it ends after IdleMs without a read of the file, after MaxHoldMs in any case, before any write,
// and on any failure. Ending it resets the stepping statements; their scans start again from
// their blocks.
//
// Threads: one mutex serialises every call and the small housekeeping thread that ends idle read
// transactions; a connection is used by one thread at a time.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/btrieve/Btrieve.h"
#include "platform/btrieve/BtrieveLayout.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Btrieve {

class BtrieveStore {
public:
    static BtrieveStore& instance();

    int16_t call(int16_t operation,
                 std::span<uint8_t, PositionBlockSize> positionBlock,
                 std::span<uint8_t> dataBuffer,
                 int32_t& dataLength,
                 std::span<uint8_t> keyBuffer,
                 int16_t keyLength,
                 int16_t keyNumber);

    bool available();
    void setDisabled(bool disabled);

    // How long a call waits for another process's lock before it answers FileInUse.
    static constexpr int BusyTimeoutMs = 100;
    // Bounds of a held read transaction.
    static constexpr int IdleMs = 20;
    static constexpr int MaxHoldMs = 200;

    BtrieveStore(const BtrieveStore&) = delete;
    BtrieveStore& operator=(const BtrieveStore&) = delete;
    ~BtrieveStore();

private:
    using Clock = std::chrono::steady_clock;

    BtrieveStore() = default;
    bool runnable();

    class Statement {
    public:
        Statement() = default;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();
        bool prepare(sqlite3* db, const std::string& sql);
        sqlite3_stmt* get() const { return stmt; }

    private:
        sqlite3_stmt* stmt = nullptr;
    };

    // The statements of a file. Each is prepared on its first use: a start-up opens every file of
    // the database but uses few of their statements, and preparing them all at the opening cost
    // more than the opening itself. The first five are the file's, the others are per key; the
    // scans are prepared per handle.
    enum class Query {
        Insert,
        Update,
        Remove,
        ById,
        Count,
        Equal,
        GreaterOrEqual,
        Greater,
        Less,
        LessOrEqual,
        First,
        Last,
        ScanForward,
        ScanBackward
    };
    static constexpr size_t FileQueries = 5;
    static constexpr size_t KeyQueries = 7;

    struct StoreFile {
        std::string path;  // canonical, local encoding
        sqlite3* db = nullptr;
        FileLayout spec;
        bool readOnly = false;
        bool exclusive = false;
        bool inTransaction = false;  // a client transaction (Begin Transaction)
        bool reading = false;        // a held read transaction
        Clock::time_point readSince;
        Clock::time_point lastRead;
        int handles = 0;
        // FileQueries of the file, then KeyQueries per key; null until first used.
        std::vector<std::unique_ptr<Statement>> statements;
        ~StoreFile();
    };

    // The statement of a scan and the row it gave out last.
    struct Scan {
        std::unique_ptr<Statement> statement;
        bool live = false;
        int64_t lastId = 0;
        std::array<uint8_t, MaxKeyLength> lastKey{};
    };

    struct Handle {
        uint32_t id = 0;
        uint64_t order = 0;
        bool readOnly = false;
        std::shared_ptr<StoreFile> file;  // declared before the scans, so it outlives them
        std::vector<Scan> scans;          // two per key number: forward, backward
    };

    struct Position;
    struct Call;

    int16_t open(Call& c);
    int16_t create(Call& c);
    int16_t closeHandle(Call& c);
    int16_t stop(Call& c);
    int16_t closeAll();
    int16_t insert(Call& c, Handle& h);
    int16_t update(Call& c, Handle& h);
    int16_t remove(Call& c, Handle& h);
    int16_t getByKey(Call& c, Handle& h, int operation);
    int16_t getAdjacent(Call& c, Handle& h, bool forward);
    int16_t stat(Call& c, Handle& h);
    int16_t beginTransaction();
    int16_t endTransaction(bool commit);

    int16_t beginRead(StoreFile& file);
    void endRead(StoreFile& file);
    void stopScans(const StoreFile& file);
    int16_t readFailed(StoreFile& file, int rc);
    void housekeeping();
    int16_t deliver(Call& c,
                    Handle& h,
                    int keyNumber,
                    int64_t id,
                    uint32_t version,
                    const uint8_t* data,
                    size_t dataSize,
                    const uint8_t* indexKey,
                    size_t indexKeySize,
                    int state);
    Handle* handleOf(const Call& c);
    void release(uint32_t handleId);
    std::shared_ptr<StoreFile> findOpenFile(const std::string& path);
    int16_t openFile(const std::string& path, bool readOnly, std::shared_ptr<StoreFile>& file);
    static std::string sqlOf(const FileLayout& spec, Query query, size_t keyNumber);
    static sqlite3_stmt* statement(StoreFile& file, Query query, size_t keyNumber = 0);
    static int16_t loadSpec(StoreFile& file);
    static int16_t writeNewFile(const std::string& path, const FileLayout& spec);
    static int16_t putInPlace(const std::string& temporary, const std::string& path, bool replaceEmpty);

    std::mutex mutex;
    bool disabled = false;
    int started = -1;           // -1 not tried, 0 failed, 1 running
    bool mapByDefault = false;  // every connection maps its file without being told
    uint32_t nextHandle = 1;
    uint64_t nextOrder = 1;
    std::unordered_map<uint32_t, Handle> handles;
    std::map<std::string, std::shared_ptr<StoreFile>> files;
    bool transactionActive = false;
    std::vector<std::shared_ptr<StoreFile>> transactionFiles;
    std::thread housekeeper;
    std::condition_variable housekeeperWake;
    bool stopping = false;
};

}  // namespace Btrieve
