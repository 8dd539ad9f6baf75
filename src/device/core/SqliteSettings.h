#pragma once

namespace cwx::device {

// Settings of SQLite for the whole process, applied once before the first connection of the
// process opens (later calls do nothing). Every connection of the device opens after it.
void prepareSqlite();

}  // namespace cwx::device
