#pragma once

struct sqlite3;

namespace cwx::device {

// Settings of SQLite for the whole process, applied once before the first connection of the
// process opens (later calls do nothing). Every connection of the device opens after it.
void prepareSqlite();

// Keeps a connection open until the process ends, without closing it (see
// SqliteDatabase::leaveOpenAtEnd). The connection stays reachable from here, so that a leak
// checker does not take it for lost.
void keepOpenUntilProcessEnd(sqlite3* connection);

}  // namespace cwx::device
