#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/core/UnitOfWork.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cwx::device {

// One connection to the device database (registry, device state, installed programs).
// WAL journal, 5 s busy timeout, foreign keys on, the file's pages read through a mapping. Every
// write runs in its own BEGIN IMMEDIATE transaction, so writers of several processes queue
// instead of failing.
// A connection belongs to one thread.
//
// While a unit of work is open on the thread (UnitOfWork.h), writes are gathered in one BEGIN
// IMMEDIATE transaction instead, each in a savepoint of its own, until the transaction is
// committed: at the unit's end, by commitGathered, or before a write once the transaction has
// held the write lock for kLongestGathering. A commit that fails (a full disk shows there, after
// every write said yes) loses the writes it held; takeLostWrites tells of it.
class SqliteDatabase final : private UnitOfWork::Member {
public:
    // How long a gathered transaction keeps adding writes: a writer of another process waits
    // no longer than this for the lock, plus the work between two writes.
    static constexpr std::chrono::milliseconds kLongestGathering{250};

    enum class Presence {
        CreateWhenMissing,  // a missing or empty file becomes a new database
        MustExist,          // a missing or empty file, or one without the registry, is an error
    };
    // Opens the database and makes its tables; nullptr on failure, with the file and the error
    // in `why` when given.
    [[nodiscard]] static std::unique_ptr<SqliteDatabase> open(const std::filesystem::path& file,
                                                              Presence presence = Presence::CreateWhenMissing,
                                                              std::string* why = nullptr);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs body inside one write transaction; commits when body returns true, rolls back
    // otherwise. false when the transaction could not be started, was rolled back or failed to commit.
    [[nodiscard]] bool writeTransaction(const std::function<bool()>& body);
    // The same for a body that changes the database with one statement only: a statement is
    // undone whole when it fails, so a gathered one needs no savepoint of its own.
    [[nodiscard]] bool writeStatement(const std::function<bool()>& body);
    // Runs body inside one read transaction, so several reads see one state.
    void readTransaction(const std::function<void()>& body);
    [[nodiscard]] bool execute(const char* sql);
    [[nodiscard]] sqlite3* handle() { return db_; }

    // Commits the gathered writes; true when there were none or they are stored.
    [[nodiscard]] bool commitGathered();
    // Whether gathered writes were lost (a failed commit, a transaction the database undid)
    // since the last call.
    [[nodiscard]] bool takeLostWrites();
    // The process ends soon after this connection is done with: at its end the connection
    // commits what it gathered and is left open, for the process's end to close. (Closing
    // unmaps SQLite's shared index, which on the phone's virtual machine costs far more than
    // the process's end does. Nothing is lost: the write-ahead log holds every commit.)
    void leaveOpenAtEnd() { leaveOpen_ = true; }

private:
    friend class Statement;
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    void storeHeld() override { (void)commitGathered(); }
    // Steps a statement of no rows, compiled on first use and kept in `statement`; a busy
    // database is tried again for about a second.
    bool stepWithRetry(sqlite3_stmt*& statement, const char* sql);
    // One write of a gathering connection: inside the open transaction, in a savepoint unless
    // it is one statement.
    bool gatheredWrite(const std::function<bool()>& body, bool oneStatement);
    // Ends an open transaction that failed: rolled back, its writes counted as lost.
    void abandonGathered();
    sqlite3* db_;
    bool leaveOpen_ = false;
    sqlite3_stmt* begin_ = nullptr;      // BEGIN IMMEDIATE
    sqlite3_stmt* commit_ = nullptr;     // COMMIT
    sqlite3_stmt* savepoint_ = nullptr;  // SAVEPOINT of one gathered write
    sqlite3_stmt* release_ = nullptr;    // RELEASE of it
    sqlite3_stmt* undo_ = nullptr;       // ROLLBACK TO it
    bool open_ = false;  // a gathered transaction is open
    std::chrono::steady_clock::time_point openedAt_;
    bool lost_ = false;
    // Prepared once per connection and kept, keyed by the text of the SQL (looked up by the
    // text as given, without making a string of it).
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, CachedStatement, TextHash, std::equal_to<>> cache_;
};

// Whether the file is a whole SQLite database: it exists, opens, and SQLite's quick check of its
// pages and indexes finds nothing wrong. false otherwise, with the file and what is wrong in `why`
// when given. Reads the file only (its write-ahead log included); makes nothing.
[[nodiscard]] bool isWholeDatabaseFile(const std::filesystem::path& file, std::string* why = nullptr);

// A prepared statement with bound parameters (1-based, as SQLite counts). The connection
// keeps the compiled statement for the next use of the same SQL; a statement already in use
// (the same SQL nested) is compiled afresh and dropped after use.
class Statement {
public:
    Statement(SqliteDatabase& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t number);
    Statement& bindBlob(int index, std::span<const std::uint8_t> bytes);
    // true while a row is available.
    [[nodiscard]] bool next();
    // Runs a statement that returns no rows; true when it completed.
    [[nodiscard]] bool run();
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] std::vector<std::uint8_t> blob(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    SqliteDatabase::CachedStatement* cached_ = nullptr;  // the connection's entry; null when not cached
    bool failed_ = false;
};

}  // namespace cwx::device
