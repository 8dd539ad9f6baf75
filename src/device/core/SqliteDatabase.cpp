#include "device/core/SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "device/core/SqliteSettings.h"

namespace cwx::device {

namespace {

constexpr int busyTimeoutMs = 5000;

// Root keys are rows too, so every key has a parent row except the two roots.
// Subkeys are enumerated by id: the order in which they were created.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    root INTEGER NOT NULL,
    path TEXT NOT NULL,
    lpath TEXT NOT NULL,
    name TEXT NOT NULL,
    parent INTEGER REFERENCES reg_keys(id) ON DELETE CASCADE,
    UNIQUE(root, lpath));
CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys(parent, id);
CREATE TABLE IF NOT EXISTS reg_values(
    key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
    lname TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, lname));
INSERT OR IGNORE INTO reg_keys(root, path, lpath, name, parent) VALUES(0, '', '', '', NULL);
INSERT OR IGNORE INTO reg_keys(root, path, lpath, name, parent) VALUES(1, '', '', '', NULL);
CREATE TABLE IF NOT EXISTS device_state(
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS programs(
    lpath TEXT PRIMARY KEY,
    path TEXT NOT NULL,
    host TEXT NOT NULL);
)sql";

// Setting WAL mode needs a moment alone with the file; a second process opening the
// database at the same time may be told to come back later.
bool executeWithRetry(sqlite3* db, const char* sql) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A fingerprint of the schema, kept as the database's user_version once the schema is in
// place: an open that finds it skips the set-up and its write transaction. A change of the
// schema text gives another fingerprint, so the set-up runs again after it.
int schemaFingerprint() {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : std::string_view(schema))
        hash = (hash ^ c) * 16777619u;
    return static_cast<int>(hash & 0x7fffffff);
}

int userVersion(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// Foreign keys are on through the C interface (no statement to compile); the pages of the file
// are read through a mapping, which the connections take from prepareSqlite.
constexpr const char* kConnectionSettings = "PRAGMA synchronous=NORMAL;";

bool useConnectionSettings(sqlite3* db) {
    int on = 0;
    return sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &on) == SQLITE_OK && on == 1 &&
           executeWithRetry(db, kConnectionSettings);
}

}  // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::filesystem::path& file, Presence presence,
                                                     std::string* why) {
    auto fail = [&](const std::string& error) -> std::unique_ptr<SqliteDatabase> {
        if (why)
            *why = file.string() + ": " + error;
        return nullptr;
    };
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (presence == Presence::MustExist) {
        // SQLite takes a missing or empty file for a new database: here that is a lost one.
        if (error)
            return fail(error == std::errc::no_such_file_or_directory ? "missing" : error.message());
        if (size == 0)
            return fail("empty");
    }
    prepareSqlite();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                (presence == Presence::CreateWhenMissing ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "cannot be opened";
        sqlite3_close(db);
        return fail(message);
    }
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(db));
    auto failed = [&] { return fail(sqlite3_errmsg(db)); };
    sqlite3_busy_timeout(db, busyTimeoutMs);
    const int fingerprint = schemaFingerprint();
    // A database that carries this schema's fingerprint was set up by an open before: it is in
    // WAL mode (which stays with the file) and holds the registry.
    if (userVersion(db) == fingerprint) {
        if (!useConnectionSettings(db))
            return failed();
        return database;
    }
    if (!executeWithRetry(db, "PRAGMA journal_mode=WAL;") || !useConnectionSettings(db))
        return failed();
    if (presence == Presence::MustExist) {
        Statement registry(*database, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'reg_keys'");
        if (!registry.next())
            return failed();
        if (registry.integer(0) != 1)
            return fail("holds no registry");
    }
    bool created = database->writeTransaction([&] {
        return database->execute(schema) &&
               database->execute(("PRAGMA user_version = " + std::to_string(fingerprint)).c_str());
    });
    if (!created)
        return failed();
    return database;
}

bool isWholeDatabaseFile(const std::filesystem::path& file, std::string* why) {
    auto fail = [&](const std::string& error) {
        if (why)
            *why = file.string() + ": " + error;
        return false;
    };
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return fail(error ? error.message() : "missing");
    prepareSqlite();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "cannot be opened";
        sqlite3_close(db);
        return fail(message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_stmt* check = nullptr;
    std::string verdict;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        verdict = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    sqlite3_close(db);
    return verdict == "ok" || fail(verdict);
}

SqliteDatabase::~SqliteDatabase() {
    // What a process gathered is stored when it is done with the database.
    (void)commitGathered();
    if (leaveOpen_) {
        keepOpenUntilProcessEnd(db_);
        return;
    }
    for (auto& [sql, cached] : cache_)
        sqlite3_finalize(cached.statement);
    for (sqlite3_stmt* statement : {begin_, commit_, savepoint_, release_, undo_})
        sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

bool SqliteDatabase::execute(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SqliteDatabase::stepWithRetry(sqlite3_stmt*& statement, const char* sql) {
    if (!statement && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
        return false;
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool SqliteDatabase::writeStatement(const std::function<bool()>& body) {
    return UnitOfWork::isOpen() ? gatheredWrite(body, true) : writeTransaction(body);
}

bool SqliteDatabase::writeTransaction(const std::function<bool()>& body) {
    if (UnitOfWork::isOpen())
        return gatheredWrite(body, false);
    if (!stepWithRetry(begin_, "BEGIN IMMEDIATE"))
        return false;
    if (body() && stepWithRetry(commit_, "COMMIT"))
        return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool SqliteDatabase::gatheredWrite(const std::function<bool()>& body, bool oneStatement) {
    if (open_ && std::chrono::steady_clock::now() - openedAt_ > kLongestGathering)
        (void)commitGathered();  // a failure is kept for takeLostWrites
    if (!open_) {
        if (!stepWithRetry(begin_, "BEGIN IMMEDIATE"))
            return false;
        open_ = true;
        openedAt_ = std::chrono::steady_clock::now();
        UnitOfWork::join(*this);
    }
    if (oneStatement) {
        bool written = body();
        // A full disk or an I/O error may make the database undo the whole transaction.
        if (sqlite3_get_autocommit(db_)) {
            abandonGathered();
            return false;
        }
        return written;
    }
    if (!stepWithRetry(savepoint_, "SAVEPOINT gathered")) {
        if (sqlite3_get_autocommit(db_))
            abandonGathered();
        return false;
    }
    bool written = body();
    // A full disk or an I/O error may make the database undo the whole transaction, the
    // writes gathered before this one included.
    if (sqlite3_get_autocommit(db_)) {
        abandonGathered();
        return false;
    }
    if (written && stepWithRetry(release_, "RELEASE gathered"))
        return true;
    // Only this write is undone; what was gathered before stays.
    if (!stepWithRetry(undo_, "ROLLBACK TO gathered") || !stepWithRetry(release_, "RELEASE gathered") ||
        sqlite3_get_autocommit(db_))
        abandonGathered();
    return false;
}

void SqliteDatabase::abandonGathered() {
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    open_ = false;
    lost_ = true;
    UnitOfWork::leave(*this);
}

bool SqliteDatabase::commitGathered() {
    if (!open_)
        return true;
    if (stepWithRetry(commit_, "COMMIT")) {
        open_ = false;
        UnitOfWork::leave(*this);
        return true;
    }
    abandonGathered();
    return false;
}

bool SqliteDatabase::takeLostWrites() { return std::exchange(lost_, false); }

void SqliteDatabase::readTransaction(const std::function<void()>& body) {
    bool began = execute("BEGIN");
    body();
    if (began)
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

Statement::Statement(SqliteDatabase& db, const char* sql) {
    auto entry = db.cache_.find(std::string_view(sql));
    const bool added = entry == db.cache_.end();
    if (added)
        entry = db.cache_.try_emplace(sql).first;
    if (!entry->second.inUse && entry->second.statement) {
        statement_ = entry->second.statement;
        cached_ = &entry->second;
        cached_->inUse = true;
        return;
    }
    unsigned flags = entry->second.inUse ? 0 : SQLITE_PREPARE_PERSISTENT;
    if (sqlite3_prepare_v3(db.handle(), sql, -1, flags, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        failed_ = true;
        if (added)
            db.cache_.erase(entry);
        return;
    }
    if (!entry->second.inUse) {
        entry->second.statement = statement_;
        entry->second.inUse = true;
        cached_ = &entry->second;
    }
}

Statement::~Statement() {
    if (!cached_) {
        sqlite3_finalize(statement_);
        return;
    }
    // Ready for the next use: no open read left behind, no values kept.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    cached_->inUse = false;
}

Statement& Statement::bind(int index, std::string_view text) {
    if (statement_ && sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
    if (statement_ && sqlite3_bind_int64(statement_, index, number) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement& Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob still has to be a blob, not NULL.
    static const std::uint8_t none = 0;
    const void* data = bytes.empty() ? &none : bytes.data();
    if (statement_ && sqlite3_bind_blob(statement_, index, data, static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        failed_ = true;
    return *this;
}

bool Statement::next() {
    if (failed_ || !statement_)
        return false;
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failed_ = true;
    return false;
}

bool Statement::run() {
    if (failed_ || !statement_)
        return false;
    int rc;
    while ((rc = sqlite3_step(statement_)) == SQLITE_ROW) {
    }
    failed_ = rc != SQLITE_DONE;
    return !failed_;
}

std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::vector<std::uint8_t> Statement::blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}

}  // namespace cwx::device
