/*
 * Keeps the windows of all processes and one shared screen row in an SQLite database, and answers
 * tree walks from a short-lived copy in memory. WindowTable::open sets up the schema unless its
 * fingerprint is already stored, and keeps the SQL text of its statements, which LazyStatement
 * compiles at first use. Methods that write drop the copy first, then bind and step, and Reset
 * ends the statement; triggers raise the screen's generation for changed window rows. firstChild,
 * nextSibling and children load the copy, row uses it only when it is there, and screen and
 * topLevelOwners go straight to the database.
 */
#include "device/station/WindowTable.h"

#include <sqlite3.h>

#include <algorithm>

#include "device/core/SqliteSettings.h"

namespace cwx::device {

namespace {

// The triggers fire once per changed row, so deleting a tree of three windows raises the
// generation by three, and the statements on windows need not touch it. The last insert seeds the
// AUTOINCREMENT counter with 65536, which is kDesktopWindow, so the first window gets 65537; its
// condition leaves a counter that is already running alone.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS windows ("
    " hwnd INTEGER PRIMARY KEY AUTOINCREMENT,"
    " pid INTEGER NOT NULL, start INTEGER NOT NULL,"
    " parent INTEGER NOT NULL, z INTEGER NOT NULL,"
    " class TEXT NOT NULL, title TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS screen ("
    " id INTEGER PRIMARY KEY CHECK (id = 1), generation INTEGER NOT NULL,"
    " front INTEGER NOT NULL, input_panel INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO screen(id, generation, front, input_panel) VALUES(1, 0, 0, 0);"
    "CREATE TRIGGER IF NOT EXISTS windows_inserted AFTER INSERT ON windows"
    " BEGIN UPDATE screen SET generation = generation + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS windows_updated AFTER UPDATE ON windows"
    " BEGIN UPDATE screen SET generation = generation + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS windows_deleted AFTER DELETE ON windows"
    " BEGIN UPDATE screen SET generation = generation + 1; END;"
    "CREATE INDEX IF NOT EXISTS windows_siblings ON windows(parent, z DESC, hwnd DESC);"
    "CREATE INDEX IF NOT EXISTS windows_owner ON windows(pid, start);"
    "INSERT INTO sqlite_sequence(name, seq) SELECT 'windows', 65536"
    " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'windows');";

// The columns of a window's place on the screen, added to tables made before they existed.
constexpr const char* kPlaceColumns[] = {
    "x INTEGER NOT NULL DEFAULT 0",       "y INTEGER NOT NULL DEFAULT 0",
    "width INTEGER NOT NULL DEFAULT 0",   "height INTEGER NOT NULL DEFAULT 0",
    "visible INTEGER NOT NULL DEFAULT 0", "layer INTEGER NOT NULL DEFAULT 0",
    "flags INTEGER NOT NULL DEFAULT 0",
};

// readRow picks these columns by position, hwnd being 0 and flags 13, so a change of the order
// here must be made there too.
constexpr const char* kColumns = "hwnd, pid, start, parent, z, class, title, x, y, width, height, visible, layer, flags";

// Resets a statement when the scope ends, so no read transaction stays open.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        // sqlite3_reset keeps the bound values. Clearing them lets go of the copied texts and
        // keeps one call's parameters out of the next.
        sqlite3_clear_bindings(statement);
    }
};

void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end before the statement does.
    // The explicit length means that no terminating zero is needed.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    // The byte count is asked for after the text, so it is the length of the UTF-8 form. The bytes
    // are copied because SQLite's pointer does not outlive the next step or reset; an SQL NULL
    // becomes an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool hasColumn(sqlite3* db, const char* column) {
    sqlite3_stmt* statement = nullptr;
    // Nothing is run: compiling the query already fails when the column is unknown. The name goes
    // in unquoted, so it must be a plain identifier, and the windows table must exist, or every
    // column looks absent.
    std::string sql = std::string("SELECT ") + column + " FROM windows LIMIT 0";
    bool found = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    sqlite3_finalize(statement);
    return found;
}

// A fingerprint of the schema, kept as the database's user_version once the schema is in
// place: an open that finds it skips the set-up (and its write lock). Any change of the schema
// text gives another fingerprint, so the set-up runs again after it.
int schemaFingerprint() {
    std::uint32_t hash = 2166136261u;
    auto mix = [&](std::string_view text) {
        for (unsigned char c : text)
            hash = (hash ^ c) * 16777619u;
    };
    mix(kSchema);
    for (const char* column : kPlaceColumns)
        mix(column);
    // Dropping the top bit keeps the result between 0 and 0x7fffffff, so it fits the signed
    // user_version and can never equal the -1 that userVersion gives on failure.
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

bool addPlaceColumns(sqlite3* db) {
    for (const char* column : kPlaceColumns) {
        // Cuts the column's name off its definition: "width INTEGER NOT NULL DEFAULT 0" gives
        // "width".
        std::string name(column, std::string_view(column).find(' '));
        // ALTER TABLE has no IF NOT EXISTS for columns, hence the look first. SQLite accepts a new
        // NOT NULL column only with a default other than NULL; rows already in the table get 0,
        // which reads as hidden and in the normal layer.
        if (!hasColumn(db, name.c_str()) && !exec(db, (std::string("ALTER TABLE windows ADD COLUMN ") + column).c_str()))
            return false;
    }
    return true;
}

}  // namespace

namespace {
// Counted per thread, as a WindowTable belongs to one thread. Snapshots compare it only for
// equality, so its size has no meaning of its own.
thread_local unsigned long long exchanges = 0;
}  // namespace

void noteExchange() { ++exchanges; }

unsigned long long exchangesOfThread() { return exchanges; }

std::unique_ptr<WindowTable> WindowTable::open(const std::filesystem::path& file, Missing missing, std::string* why) {
    sqlite3* db = nullptr;
    // The message is read before the close, since it belongs to the connection. SQLite usually
    // hands out a connection even when opening fails, so it must be closed on that path too.
    auto fail = [&] {
        if (why)
            *why = file.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return nullptr;
    };
    prepareSqlite();
    // Without SQLITE_OPEN_CREATE a missing file is an error, which is how Missing::Fail works.
    // NOMUTEX leaves out SQLite's lock around the connection, so two threads must not use one
    // table at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (missing == Missing::Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK)
        return fail();
    // Set before the first query, so that this open too waits up to five seconds for another
    // process's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    const int fingerprint = schemaFingerprint();
    // A table that carries this schema's fingerprint was set up before, in WAL mode, which stays
    // with the file.
    const bool setUp = userVersion(db) == fingerprint;
    // The journal mode cannot be switched to WAL inside a transaction, so this comes before BEGIN.
    // The synchronous setting belongs to the connection, not to the file, and is therefore made at
    // every open.
    bool ready = (setUp || exec(db, "PRAGMA journal_mode=WAL;")) && exec(db, "PRAGMA synchronous=NORMAL;");
    if (ready && !setUp) {
        // Takes the write lock at the start, so processes that open a new table together set it up
        // one after another. The later one finds tables and columns in place, and its set-up adds
        // nothing twice.
        ready = exec(db, "BEGIN IMMEDIATE;");
        if (ready) {
            // The fingerprint is written last and in the same transaction, so a set-up that fails
            // halfway leaves no fingerprint behind and the next open tries again.
            ready = exec(db, kSchema) && addPlaceColumns(db) &&
                    exec(db, ("PRAGMA user_version = " + std::to_string(fingerprint)).c_str());
            // The exec stands first so that the ROLLBACK runs after a failure; the second operand
            // keeps a successful ROLLBACK from counting as a successful set-up.
            ready = exec(db, ready ? "COMMIT;" : "ROLLBACK;") && ready;
        }
    }
    if (!ready)
        return fail();
    // From here the table owns the connection and its destructor deals with it, so fail must not
    // be called any more.
    std::unique_ptr<WindowTable> table(new WindowTable(db));
    std::string columns = kColumns;
    // These calls only store the text, so an error in the SQL shows at the first use and not in
    // open. A new row's z is one above the highest in the whole table: with 7 as the highest it
    // gets 8, in an empty table 1.
    table->insert_ = table->prepare(
        "INSERT INTO windows(pid, start, parent, z, class, title)"
        " VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(z), 0) + 1 FROM windows), ?4, ?5)");
    table->row_ = table->prepare(("SELECT " + columns + " FROM windows WHERE hwnd = ?1").c_str());
    table->topLevelOwners_ = table->prepare("SELECT pid, start FROM windows WHERE parent = 0 AND title = ?1");
    table->children_ =
        table->prepare(("SELECT " + columns + " FROM windows WHERE parent = ?1 ORDER BY z DESC, hwnd DESC").c_str());
    // Continues after a position instead of an offset. With siblings (z 9, 70001), (z 9, 70000)
    // and (z 4, 70005), the row after (9, 70001) is (9, 70000), and the one after that (4, 70005).
    table->nextSibling_ = table->prepare(("SELECT " + columns +
                                          " FROM windows WHERE parent = ?1 AND (z < ?2 OR (z = ?2 AND hwnd < ?3))"
                                          " ORDER BY z DESC, hwnd DESC LIMIT 1")
                                             .c_str());
    // Starts with the window itself and adds children level by level; UNION drops handles already
    // found, so the search ends even if parents formed a loop. As 0 is the parent of top-level
    // windows, passing 0 selects all of them with their descendants.
    table->remove_ = table->prepare(
        "WITH RECURSIVE tree(h) AS (SELECT ?1 UNION SELECT w.hwnd FROM windows w JOIN tree ON w.parent = tree.h)"
        " DELETE FROM windows WHERE hwnd IN tree RETURNING hwnd");
    table->removeProcess_ = table->prepare("DELETE FROM windows WHERE pid = ?1 AND start = ?2");
    table->removeEarlier_ = table->prepare("DELETE FROM windows WHERE pid = ?1 AND start <> ?2");
    table->setTitle_ = table->prepare("UPDATE windows SET title = ?2 WHERE hwnd = ?1");
    // Only top-level windows match. The maximum includes the window's own row, so raising the
    // topmost window still gives it a new z and counts as a change.
    table->raise_ =
        table->prepare("UPDATE windows SET z = (SELECT MAX(z) + 1 FROM windows) WHERE hwnd = ?1 AND parent = 0");
    table->setPlace_ = table->prepare("UPDATE windows SET x = ?2, y = ?3, width = ?4, height = ?5 WHERE hwnd = ?1");
    table->setVisible_ = table->prepare("UPDATE windows SET visible = ?2 WHERE hwnd = ?1");
    table->setLayer_ = table->prepare("UPDATE windows SET layer = ?2 WHERE hwnd = ?1 AND parent = 0");
    table->setFlags_ = table->prepare("UPDATE windows SET flags = ?2 WHERE hwnd = ?1");
    table->everyRow_ = table->prepare(("SELECT " + columns + " FROM windows ORDER BY parent, z DESC, hwnd DESC").c_str());
    table->screen_ = table->prepare("SELECT generation, front, input_panel FROM screen WHERE id = 1");
    table->markChanged_ = table->prepare("UPDATE screen SET generation = generation + 1 WHERE id = 1");
    // The last condition makes a request for the state the panel already has match no row, so the
    // generation stays as it is.
    table->setInputPanel_ =
        table->prepare("UPDATE screen SET input_panel = ?1, generation = generation + 1 WHERE id = 1 AND input_panel <> ?1");
    // Compares and swaps in one statement, so no other process can change the front between the
    // check and the write.
    table->replaceFront_ =
        table->prepare("UPDATE screen SET front = ?2, generation = generation + 1 WHERE id = 1 AND front = ?1 AND ?1 <> ?2");
    return table;
}

WindowTable::WindowTable(sqlite3* db) : db_(db) {}

// The statements are finalized after this, as members: the connection closes once they are.
WindowTable::~WindowTable() {
    if (leaveOpen_) {
        keepOpenUntilProcessEnd(db_);
        return;
    }
    // sqlite3_close would refuse while statements are still open. The v2 form puts the closing off
    // until the last of them is finalized, which happens when the members are destroyed after this
    // body.
    sqlite3_close_v2(db_);
}

WindowTable::LazyStatement WindowTable::prepare(const char* sql) { return LazyStatement(db_, sql); }

WindowTable::LazyStatement::LazyStatement(LazyStatement&& other) noexcept
    : db_(other.db_), sql_(std::move(other.sql_)), statement_(other.statement_) {
    // Leaves the source without a statement, so that only one of the two objects finalizes it.
    other.statement_ = nullptr;
}

WindowTable::LazyStatement& WindowTable::LazyStatement::operator=(LazyStatement&& other) noexcept {
    if (this != &other) {
        // Releases the statement held so far, which would otherwise keep a connection closed with
        // sqlite3_close_v2 from ending. Finalizing a null pointer does nothing.
        sqlite3_finalize(statement_);
        db_ = other.db_;
        sql_ = std::move(other.sql_);
        statement_ = other.statement_;
        other.statement_ = nullptr;
    }
    return *this;
}

WindowTable::LazyStatement::~LazyStatement() { sqlite3_finalize(statement_); }

// Runs each time a member such as insert_ is passed to SQLite, but compiles only while there is no
// statement. After a failed compilation the pointer stays null and the next use tries again.
WindowTable::LazyStatement::operator sqlite3_stmt*() {
    if (!statement_ && db_ &&
        sqlite3_prepare_v3(db_, sql_.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    return statement_;
}

// Advances the statement by one row and copies it out. An empty result means the end of the rows
// or an error alike; a caller that must tell them apart has to ask the connection, as walkSnapshot
// does.
std::optional<WindowRow> WindowTable::readRow(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_ROW)
        return std::nullopt;
    WindowRow row;
    row.window = static_cast<platform::Hwnd>(sqlite3_column_int64(statement, 0));
    row.owner.pid = static_cast<pid_t>(sqlite3_column_int64(statement, 1));
    row.owner.startTime = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 2));
    row.parent = static_cast<platform::Hwnd>(sqlite3_column_int64(statement, 3));
    row.z = sqlite3_column_int64(statement, 4);
    row.className = columnText(statement, 5);
    row.title = columnText(statement, 6);
    row.place = {sqlite3_column_int(statement, 7), sqlite3_column_int(statement, 8), sqlite3_column_int(statement, 9),
                 sqlite3_column_int(statement, 10)};
    row.visible = sqlite3_column_int(statement, 11) != 0;
    int layer = sqlite3_column_int(statement, 12);
    // Only the sign of the stored number counts, so values outside the enum still map to a layer:
    // 3 reads as ShellBar, -5 as Desktop.
    row.layer = layer < 0 ? WindowLayer::Desktop : layer > 0 ? WindowLayer::ShellBar : WindowLayer::Normal;
    row.fullScreenFlags = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 13));
    return row;
}

std::vector<WindowRow> WindowTable::readRows(sqlite3_stmt* statement) {
    std::vector<WindowRow> rows;
    while (auto row = readRow(statement))
        rows.push_back(std::move(*row));
    return rows;
}

platform::Hwnd WindowTable::insert(const ProcessIdentity& owner, platform::Hwnd parent, std::string_view className,
                                   std::string_view title) {
    // Without this, row and the walks could go on answering from the copy made before the write,
    // for as long as kSnapshotLife. The other writing methods do it for the same reason.
    dropSnapshot();
    Reset reset{insert_};
    sqlite3_bind_int64(insert_, 1, owner.pid);
    sqlite3_bind_int64(insert_, 2, static_cast<sqlite3_int64>(owner.startTime));
    sqlite3_bind_int64(insert_, 3, static_cast<sqlite3_int64>(parent));
    bindText(insert_, 4, className);
    bindText(insert_, 5, title);
    if (sqlite3_step(insert_) != SQLITE_DONE)
        return 0;
    // hwnd is an INTEGER PRIMARY KEY and so the same as the rowid. The insert trigger only updates
    // the screen row and does not disturb the value.
    return static_cast<platform::Hwnd>(sqlite3_last_insert_rowid(db_));
}

platform::Hwnd WindowTable::insertTopLevelUnlessTitled(const ProcessIdentity& owner, std::string_view className,
                                                       std::string_view title,
                                                       const std::function<bool(const ProcessIdentity&)>& alive) {
    // Takes the write lock before looking, so no other process can insert the same title between
    // the look and the insert. Transactions do not nest: with one already open on this connection,
    // this fails and the result is 0.
    if (!exec(db_, "BEGIN IMMEDIATE;"))
        return 0;
    dropSnapshot();
    bool taken = false;
    // readChildren asks the database; children could answer from a copy taken before the lock was
    // held.
    for (const auto& row : readChildren(0)) {
        // The title is compared first, so alive is asked only about windows that carry it. It runs
        // while the write lock is held and other writers wait, so it should be quick. A window
        // whose owner it rejects does not block the title.
        if (row.title == title && alive(row.owner)) {
            taken = true;
            break;
        }
    }
    platform::Hwnd window = taken ? 0 : insert(owner, 0, className, title);
    // A taken title and a failed insert both leave window at 0 and roll back. A handle is returned
    // only once the commit has succeeded.
    if (!exec(db_, window != 0 ? "COMMIT;" : "ROLLBACK;"))
        return 0;
    return window;
}

const WindowTable::Snapshot* WindowTable::currentSnapshot() {
    // A message to another process or a wait in the loop may have let others change windows, so
    // the copy ends there. The time limit bounds how long changes made by others at other moments
    // go unseen.
    if (snapshot_ && (snapshot_->exchanges != exchangesOfThread() ||
                      std::chrono::steady_clock::now() - snapshot_->taken > kSnapshotLife))
        snapshot_.reset();
    return snapshot_ ? &*snapshot_ : nullptr;
}

// Returns the copy still in force or reads the whole table into a new one. The pointer holds only
// until the copy is dropped or replaced. An empty table gives a copy without rows, while nullptr
// sends the callers to their own statements.
const WindowTable::Snapshot* WindowTable::walkSnapshot() {
    if (const Snapshot* current = currentSnapshot())
        return current;
    Reset reset{everyRow_};
    if (!everyRow_)
        return nullptr;
    Snapshot snapshot;
    // Both marks are taken before the first row is read, so the time spent reading counts towards
    // the copy's age.
    snapshot.exchanges = exchangesOfThread();
    snapshot.taken = std::chrono::steady_clock::now();
    while (auto row = readRow(everyRow_))
        snapshot.rows.push_back(std::move(*row));
    // Stopped by an error rather than by the end of the rows: the table is read row by row.
    if (int last = sqlite3_errcode(db_); last != SQLITE_OK && last != SQLITE_DONE && last != SQLITE_ROW)
        return nullptr;
    for (std::size_t i = 0; i < snapshot.rows.size(); ++i)
        snapshot.index.emplace(snapshot.rows[i].window, i);
    snapshot_ = std::move(snapshot);
    return &*snapshot_;
}

// Relies on the rows being sorted by parent, as everyRow_ delivers them. With parents 0, 0, 0,
// 65537, 65537, asking for 65537 gives {3, 5}; a parent without children gives an empty range with
// both ends equal.
std::pair<std::size_t, std::size_t> WindowTable::childRange(const Snapshot& snapshot, platform::Hwnd parent) {
    auto byParent = [](const WindowRow& row, platform::Hwnd value) { return row.parent < value; };
    auto first = std::lower_bound(snapshot.rows.begin(), snapshot.rows.end(), parent, byParent);
    auto last = first;
    while (last != snapshot.rows.end() && last->parent == parent)
        ++last;
    return {static_cast<std::size_t>(first - snapshot.rows.begin()), static_cast<std::size_t>(last - snapshot.rows.begin())};
}

std::optional<WindowRow> WindowTable::row(platform::Hwnd window) {
    // Uses a copy that is already there but does not load one, since a single lookup by key is
    // cheaper than reading every row. A handle absent from the copy counts as not existing,
    // without a second look in the database.
    if (const Snapshot* snapshot = currentSnapshot()) {
        auto found = snapshot->index.find(window);
        if (found == snapshot->index.end())
            return std::nullopt;
        return snapshot->rows[found->second];
    }
    Reset reset{row_};
    sqlite3_bind_int64(row_, 1, static_cast<sqlite3_int64>(window));
    return readRow(row_);
}

std::vector<ProcessIdentity> WindowTable::topLevelOwners(std::string_view title) {
    Reset reset{topLevelOwners_};
    bindText(topLevelOwners_, 1, title);
    // One entry per window, so a process with two windows of this title appears twice.
    std::vector<ProcessIdentity> owners;
    while (sqlite3_step(topLevelOwners_) == SQLITE_ROW)
        owners.push_back(ProcessIdentity{static_cast<pid_t>(sqlite3_column_int64(topLevelOwners_, 0)),
                                         static_cast<std::uint64_t>(sqlite3_column_int64(topLevelOwners_, 1))});
    return owners;
}

std::vector<WindowRow> WindowTable::readChildren(platform::Hwnd parent) {
    Reset reset{children_};
    sqlite3_bind_int64(children_, 1, static_cast<sqlite3_int64>(parent));
    return readRows(children_);
}

std::vector<WindowRow> WindowTable::children(platform::Hwnd parent) {
    if (const Snapshot* snapshot = walkSnapshot()) {
        auto [first, last] = childRange(*snapshot, parent);
        return {snapshot->rows.begin() + static_cast<std::ptrdiff_t>(first),
                snapshot->rows.begin() + static_cast<std::ptrdiff_t>(last)};
    }
    return readChildren(parent);
}

std::optional<WindowRow> WindowTable::firstChild(platform::Hwnd parent) {
    if (const Snapshot* snapshot = walkSnapshot()) {
        auto [first, last] = childRange(*snapshot, parent);
        // An empty range must be caught here, as first may then lie past the last row.
        if (first == last)
            return std::nullopt;
        return snapshot->rows[first];
    }
    // The first of the children, in the same order (the siblings index gives it first).
    Reset reset{children_};
    sqlite3_bind_int64(children_, 1, static_cast<sqlite3_int64>(parent));
    return readRow(children_);
}

std::optional<WindowRow> WindowTable::nextSibling(const WindowRow& window) {
    if (const Snapshot* snapshot = walkSnapshot()) {
        auto [first, last] = childRange(*snapshot, window.parent);
        for (std::size_t i = first; i < last; ++i) {
            const WindowRow& sibling = snapshot->rows[i];
            // The place is judged by the z and handle passed in, not by finding the window, so a
            // walk can go on from a row that has since been removed. Among siblings with z 8, 5
            // and 3, a row with z 5 leads to the one with 3.
            if (sibling.z < window.z || (sibling.z == window.z && sibling.window < window.window))
                return sibling;
        }
        return std::nullopt;
    }
    Reset reset{nextSibling_};
    sqlite3_bind_int64(nextSibling_, 1, static_cast<sqlite3_int64>(window.parent));
    sqlite3_bind_int64(nextSibling_, 2, window.z);
    sqlite3_bind_int64(nextSibling_, 3, static_cast<sqlite3_int64>(window.window));
    return readRow(nextSibling_);
}

std::vector<platform::Hwnd> WindowTable::removeTree(platform::Hwnd window) {
    dropSnapshot();
    Reset reset{remove_};
    sqlite3_bind_int64(remove_, 1, static_cast<sqlite3_int64>(window));
    std::vector<platform::Hwnd> removed;
    // Each step yields the handle of one deleted row. A handle that is not in the table has no row
    // to delete and so is not reported.
    while (sqlite3_step(remove_) == SQLITE_ROW)
        removed.push_back(static_cast<platform::Hwnd>(sqlite3_column_int64(remove_, 0)));
    return removed;
}

// Matches pid and start time together, so windows of another process that had the same pid stay.
// It goes by owner and not by tree: child windows owned by other processes are left in place.
void WindowTable::removeProcess(const ProcessIdentity& owner) {
    dropSnapshot();
    Reset reset{removeProcess_};
    sqlite3_bind_int64(removeProcess_, 1, owner.pid);
    sqlite3_bind_int64(removeProcess_, 2, static_cast<sqlite3_int64>(owner.startTime));
    sqlite3_step(removeProcess_);
}

// The system reuses pids, so rows with this pid but another start time belong to a process that
// has ended. Rows of the current process have the same start time and are kept.
void WindowTable::removeEarlierProcess(const ProcessIdentity& current) {
    dropSnapshot();
    Reset reset{removeEarlier_};
    sqlite3_bind_int64(removeEarlier_, 1, current.pid);
    sqlite3_bind_int64(removeEarlier_, 2, static_cast<sqlite3_int64>(current.startTime));
    sqlite3_step(removeEarlier_);
}

bool WindowTable::setTitle(platform::Hwnd window, std::string_view title) {
    dropSnapshot();
    Reset reset{setTitle_};
    sqlite3_bind_int64(setTitle_, 1, static_cast<sqlite3_int64>(window));
    bindText(setTitle_, 2, title);
    // The handle is the primary key, so the count is 1 for a known window and 0 for an unknown
    // one. Writing the same title again still counts as a change.
    return sqlite3_step(setTitle_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool WindowTable::raise(platform::Hwnd window) {
    dropSnapshot();
    Reset reset{raise_};
    sqlite3_bind_int64(raise_, 1, static_cast<sqlite3_int64>(window));
    return sqlite3_step(raise_) == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

namespace {
bool stepChanged(sqlite3* db, sqlite3_stmt* statement) {
    // sqlite3_changes leaves out rows changed by triggers, so the update of the screen row does
    // not spoil the count. It is read only after SQLITE_DONE, because a failed statement would
    // leave the count of an earlier one.
    return sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) == 1;
}
}  // namespace

bool WindowTable::setPlace(platform::Hwnd window, WindowPlace place) {
    dropSnapshot();
    Reset reset{setPlace_};
    sqlite3_bind_int64(setPlace_, 1, static_cast<sqlite3_int64>(window));
    sqlite3_bind_int(setPlace_, 2, place.x);
    sqlite3_bind_int(setPlace_, 3, place.y);
    sqlite3_bind_int(setPlace_, 4, place.width);
    sqlite3_bind_int(setPlace_, 5, place.height);
    return stepChanged(db_, setPlace_);
}

bool WindowTable::setVisible(platform::Hwnd window, bool visible) {
    dropSnapshot();
    Reset reset{setVisible_};
    sqlite3_bind_int64(setVisible_, 1, static_cast<sqlite3_int64>(window));
    sqlite3_bind_int(setVisible_, 2, visible ? 1 : 0);
    return stepChanged(db_, setVisible_);
}

// The statement requires parent 0, so a child window keeps its layer and the result is false.
bool WindowTable::setLayer(platform::Hwnd window, WindowLayer layer) {
    dropSnapshot();
    Reset reset{setLayer_};
    sqlite3_bind_int64(setLayer_, 1, static_cast<sqlite3_int64>(window));
    sqlite3_bind_int(setLayer_, 2, static_cast<int>(layer));
    return stepChanged(db_, setLayer_);
}

bool WindowTable::setFullScreenFlags(platform::Hwnd window, std::uint32_t flags) {
    dropSnapshot();
    Reset reset{setFlags_};
    sqlite3_bind_int64(setFlags_, 1, static_cast<sqlite3_int64>(window));
    // Bound as 64 bits to keep the value positive when the top bit is set: 0x80000000 is stored as
    // 2147483648, and readRow casts it back unchanged.
    sqlite3_bind_int64(setFlags_, 2, flags);
    return stepChanged(db_, setFlags_);
}

ScreenRow WindowTable::screen() {
    Reset reset{screen_};
    ScreenRow row;
    // When the row cannot be read, the caller gets the defaults: generation 0, no front window,
    // panel hidden.
    if (sqlite3_step(screen_) != SQLITE_ROW)
        return row;
    row.generation = sqlite3_column_int64(screen_, 0);
    row.front = static_cast<platform::Hwnd>(sqlite3_column_int64(screen_, 1));
    row.inputPanel = sqlite3_column_int(screen_, 2) != 0;
    return row;
}

void WindowTable::markChanged() {
    dropSnapshot();
    Reset reset{markChanged_};
    sqlite3_step(markChanged_);
}

bool WindowTable::setInputPanel(bool shown) {
    dropSnapshot();
    Reset reset{setInputPanel_};
    sqlite3_bind_int(setInputPanel_, 1, shown ? 1 : 0);
    // Also true when the panel already was in this state, unlike the setters that require one
    // changed row.
    return sqlite3_step(setInputPanel_) == SQLITE_DONE;
}

bool WindowTable::replaceFront(platform::Hwnd expected, platform::Hwnd front) {
    dropSnapshot();
    Reset reset{replaceFront_};
    sqlite3_bind_int64(replaceFront_, 1, static_cast<sqlite3_int64>(expected));
    sqlite3_bind_int64(replaceFront_, 2, static_cast<sqlite3_int64>(front));
    // If the front is no longer expected, no row matches and the result is false: with 65540
    // expected but 65542 stored, nothing is written. Equal arguments give false as well.
    return stepChanged(db_, replaceFront_);
}

}  // namespace cwx::device
