#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/station/ProcessIdentity.h"
#include "device/station/WindowPlaces.h"
#include "platform/Windows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cwx::device {

// The handle of the desktop window, the root of the tree. Window handles start above it.
inline constexpr platform::Hwnd kDesktopWindow = 0x10000;

struct WindowRow {
    platform::Hwnd window = 0;
    ProcessIdentity owner;
    platform::Hwnd parent = 0;  // 0 for a top-level window
    std::int64_t z = 0;         // higher is nearer the top among siblings
    std::string className;      // UTF-8
    std::string title;          // UTF-8
    WindowPlace place;
    bool visible = false;       // a new window is hidden until shown
    WindowLayer layer = WindowLayer::Normal;
    std::uint32_t fullScreenFlags = 0;  // SHFS_* the window asks for while it is in front
};

// What every process of the device shares about the screen besides the windows.
struct ScreenRow {
    std::int64_t generation = 0;  // grows with every change of what shows
    platform::Hwnd front = 0;     // the window last known in front; 0 for none
    bool inputPanel = false;      // the input panel shows
};

// The shared table of every window of the device: state/windows.db (SQLite, WAL, busy
// timeout), read and written by every process. Handles come from AUTOINCREMENT, so they are
// unique and never reused. Stacking: a new or foregrounded window gets a z above every other.
// Sibling order is z descending, then handle descending. The table does not check liveness;
// DeviceWindowStation does. One object per thread.
class WindowTable;

// How many times this thread has sent a message frame to another process or waited in its message
// loop (the station and the loop note each): rows a walk read of the table are not reused across one.
void noteExchange();
[[nodiscard]] unsigned long long exchangesOfThread();

class WindowTable {
public:
    // What open does when the file is missing.
    enum class Missing { Create, Fail };
    // nullptr when the database cannot be opened or set up, with the file and SQLite's error in
    // `why` when given.
    [[nodiscard]] static std::unique_ptr<WindowTable> open(const std::filesystem::path& file,
                                                           Missing missing = Missing::Create,
                                                           std::string* why = nullptr);
    ~WindowTable();
    WindowTable(const WindowTable&) = delete;
    WindowTable& operator=(const WindowTable&) = delete;

    // 0 on failure.
    [[nodiscard]] platform::Hwnd insert(const ProcessIdentity& owner, platform::Hwnd parent,
                                        std::string_view className, std::string_view title);
    // Inserts a top-level window unless a top-level window with exactly this title exists whose
    // owner `alive` accepts; the look and the insert are one write transaction, so of several
    // processes doing this at once only one inserts. 0 when such a window exists, or on failure.
    [[nodiscard]] platform::Hwnd insertTopLevelUnlessTitled(const ProcessIdentity& owner, std::string_view className,
                                                            std::string_view title,
                                                            const std::function<bool(const ProcessIdentity&)>& alive);
    [[nodiscard]] std::optional<WindowRow> row(platform::Hwnd window);
    // The owners of the top-level windows titled exactly so, alive or not.
    [[nodiscard]] std::vector<ProcessIdentity> topLevelOwners(std::string_view title);
    [[nodiscard]] std::vector<WindowRow> children(platform::Hwnd parent);
    [[nodiscard]] std::optional<WindowRow> firstChild(platform::Hwnd parent);
    [[nodiscard]] std::optional<WindowRow> nextSibling(const WindowRow& window);
    // The window and all its descendants; returns the removed handles.
    std::vector<platform::Hwnd> removeTree(platform::Hwnd window);
    // Every window of the process.
    void removeProcess(const ProcessIdentity& owner);
    // Every window of any process with that pid whose start time differs (an earlier process).
    void removeEarlierProcess(const ProcessIdentity& current);
    bool setTitle(platform::Hwnd window, std::string_view title);
    bool raise(platform::Hwnd window);
    bool setPlace(platform::Hwnd window, WindowPlace place);
    bool setVisible(platform::Hwnd window, bool visible);
    bool setLayer(platform::Hwnd window, WindowLayer layer);
    bool setFullScreenFlags(platform::Hwnd window, std::uint32_t flags);

    // The shared screen row. Every change of a window row, and markChanged, raise its generation.
    [[nodiscard]] ScreenRow screen();
    void markChanged();
    bool setInputPanel(bool shown);
    // Records `front` as the window in front when `expected` still is; false when another
    // process changed it meanwhile (or nothing changed).
    bool replaceFront(platform::Hwnd expected, platform::Hwnd front);
    // The process ends soon after the table is done with: its connection is then left open,
    // for the process's end to close (see SqliteDatabase::leaveOpenAtEnd).
    void leaveOpenAtEnd() { leaveOpen_ = true; }

private:
    // Every row, read at once for a walk through the tree (firstChild, nextSibling, children),
    // so that a walk reads the table once however many windows it visits. It answers reads
    // until this thread exchanges messages with another process or waits in its loop (see
    // exchangesOfThread), writes the table itself, or for at most kSnapshotLife.
    struct Snapshot {
        std::vector<WindowRow> rows;  // by parent, then in sibling order
        std::unordered_map<platform::Hwnd, std::size_t> index;
        unsigned long long exchanges = 0;
        std::chrono::steady_clock::time_point taken;
    };
    static constexpr std::chrono::milliseconds kSnapshotLife{10};

    explicit WindowTable(sqlite3* db);
    [[nodiscard]] const Snapshot* currentSnapshot();
    [[nodiscard]] const Snapshot* walkSnapshot();  // nullptr when the table cannot be read
    // The children of parent in the snapshot: [first, last) of its rows.
    [[nodiscard]] static std::pair<std::size_t, std::size_t> childRange(const Snapshot& snapshot,
                                                                       platform::Hwnd parent);
    std::vector<WindowRow> readChildren(platform::Hwnd parent);
    void dropSnapshot() { snapshot_.reset(); }
    // A statement compiled the first time it is used, so that a process pays only for the
    // statements it runs; nullptr when it does not compile.
    class LazyStatement {
    public:
        LazyStatement() = default;
        LazyStatement(sqlite3* db, std::string sql) : db_(db), sql_(std::move(sql)) {}
        LazyStatement(LazyStatement&& other) noexcept;
        LazyStatement& operator=(LazyStatement&& other) noexcept;
        ~LazyStatement();
        operator sqlite3_stmt*();  // NOLINT: used where the statement is

    private:
        sqlite3* db_ = nullptr;
        std::string sql_;
        sqlite3_stmt* statement_ = nullptr;
    };

    LazyStatement prepare(const char* sql);
    std::optional<WindowRow> readRow(sqlite3_stmt* statement);
    std::vector<WindowRow> readRows(sqlite3_stmt* statement);

    sqlite3* db_;
    LazyStatement insert_;
    LazyStatement row_;
    LazyStatement topLevelOwners_;
    LazyStatement children_;
    LazyStatement nextSibling_;
    LazyStatement remove_;
    LazyStatement removeProcess_;
    LazyStatement removeEarlier_;
    LazyStatement setTitle_;
    LazyStatement raise_;
    LazyStatement setPlace_;
    LazyStatement setVisible_;
    LazyStatement setLayer_;
    LazyStatement setFlags_;
    LazyStatement screen_;
    LazyStatement markChanged_;
    LazyStatement setInputPanel_;
    LazyStatement replaceFront_;
    LazyStatement everyRow_;
    std::optional<Snapshot> snapshot_;
    bool leaveOpen_ = false;
};

}  // namespace cwx::device
