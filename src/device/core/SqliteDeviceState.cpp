#include "device/core/SqliteDeviceState.h"

#include "device/core/SqliteDatabase.h"

namespace cwx::device {

SqliteDeviceState::SqliteDeviceState(SqliteDatabase& db) : db_(db) {}

std::optional<std::string> SqliteDeviceState::get(std::string_view name) {
    Statement read(db_, "SELECT value FROM device_state WHERE name = ?1");
    read.bind(1, name);
    if (!read.next())
        return std::nullopt;
    return read.text(0);
}

bool SqliteDeviceState::set(std::string_view name, std::string_view value) {
    bool written = db_.writeStatement([&] {
        Statement upsert(db_,
                         "INSERT INTO device_state(name, value) VALUES(?1, ?2) "
                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
        upsert.bind(1, name).bind(2, value);
        return upsert.run();
    });
    // A service tells of its state as soon as it is set: a gathered write is stored at once,
    // with whatever was gathered before it.
    return db_.commitGathered() && written;
}

std::vector<std::pair<std::string, std::string>> SqliteDeviceState::all() {
    std::vector<std::pair<std::string, std::string>> entries;
    Statement read(db_, "SELECT name, value FROM device_state ORDER BY name");
    while (read.next())
        entries.emplace_back(read.text(0), read.text(1));
    return entries;
}

}  // namespace cwx::device
