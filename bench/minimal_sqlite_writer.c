/* The yardstick for a mode switch: a minimal C program that opens an SQLite database in WAL
 * mode (synchronous NORMAL and a busy timeout, as the device's registry) and writes 20 values
 * in one transaction. Usage: minimal_sqlite_writer DATABASE */
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    sqlite3* db = 0;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 5000);
    int ok = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", 0, 0, 0) == SQLITE_OK &&
             sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS v(k INTEGER PRIMARY KEY, x INTEGER)", 0, 0, 0) == SQLITE_OK &&
             sqlite3_exec(db, "BEGIN IMMEDIATE", 0, 0, 0) == SQLITE_OK;
    sqlite3_stmt* insert = 0;
    ok = ok && sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO v(k, x) VALUES(?1, ?2)", -1, &insert, 0) == SQLITE_OK;
    for (int i = 0; ok && i < 20; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, i * 7);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", 0, 0, 0) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? 0 : 1;
}
