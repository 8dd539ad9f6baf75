#include "device/station/TopLevelWindows.h"

#include <sqlite3.h>

#include <vector>

#include "device/station/ProcessIdentity.h"
#include "device/core/SqliteSettings.h"

namespace cwx::device {

bool liveTopLevelWindowExists(const std::filesystem::path& stateFolder, std::string_view title) {
    prepareSqlite();
    sqlite3* db = nullptr;
    auto file = stateFolder / "windows.db";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    std::vector<ProcessIdentity> owners;
    sqlite3_stmt* find = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pid, start FROM windows WHERE parent = 0 AND title = ?1", -1, &find, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(find, 1, title.data(), static_cast<int>(title.size()), SQLITE_STATIC);
        while (sqlite3_step(find) == SQLITE_ROW)
            owners.push_back(ProcessIdentity{static_cast<pid_t>(sqlite3_column_int64(find, 0)),
                                             static_cast<std::uint64_t>(sqlite3_column_int64(find, 1))});
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
    for (const auto& owner : owners)
        if (isAlive(owner))
            return true;
    return false;
}

}  // namespace cwx::device
