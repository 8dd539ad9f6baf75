#include "device/core/SqliteSettings.h"

#include <vector>

#include <sqlite3.h>

namespace cwx::device {

void prepareSqlite() {
    [[maybe_unused]] static const bool prepared = [] {
        // The device's databases are small and a connection reads a few pages of them: pages are
        // allocated one at a time as they are read, not 20 set aside (and touched) at every open.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
}

void keepOpenUntilProcessEnd(sqlite3* connection) {
    // Never destroyed: the connections are the process's until it ends.
    static auto* kept = new std::vector<sqlite3*>;
    kept->push_back(connection);
}

}  // namespace cwx::device
