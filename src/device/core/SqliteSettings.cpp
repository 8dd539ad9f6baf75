#include "device/core/SqliteSettings.h"

#include <vector>

#include <sqlite3.h>

namespace cwx::device {

namespace {

constexpr sqlite3_int64 kMappedDatabaseBytes = 8 << 20;

}  // namespace

void prepareSqlite() {
    [[maybe_unused]] static const bool prepared = [] {
        // The device's databases are small and a connection reads a few pages of them: pages are
        // allocated one at a time as they are read, not 20 set aside (and touched) at every open.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        // Pages of a database file are read through a mapping (up to 8 MiB): a page is then used
        // where it lies instead of copied into a page of the heap first.
        sqlite3_config(SQLITE_CONFIG_MMAP_SIZE, kMappedDatabaseBytes, kMappedDatabaseBytes);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // No lookaside blocks: each connection would set aside (and touch) 48 KB for them at its
        // open; a start makes few enough small allocations for the heap to serve them.
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 0, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
}

void keepOpenUntilProcessEnd(sqlite3* connection) {
    // Never destroyed: the connections are the process's until it ends.
    static auto* kept = new std::vector<sqlite3*>;
    kept->push_back(connection);
}

}  // namespace cwx::device
