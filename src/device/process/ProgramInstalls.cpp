/*
 * Maps device program paths to host binaries through the programs table of a borrowed database.
 * Registration and lookup both pass the path through programKey, so they meet on one row whatever
 * the ASCII case or doubled backslashes, while the path column keeps the spelling to show.
 */
#include "device/process/ProgramInstalls.h"

#include "device/core/DeviceText.h"
#include "device/core/SqliteDatabase.h"

namespace cwx::device {

namespace {

// One spelling per program path: a leading backslash, single backslashes, lower case.
std::string programKey(std::wstring_view devicePath) {
    std::wstring key;
    for (wchar_t ch : devicePath) {
        // Drops a backslash that follows another: Tools\\A.EXE ends up as \tools\a.exe.
        if (ch == L'\\' && !key.empty() && key.back() == L'\\')
            continue;
        key += ch;
    }
    if (key.empty() || key.front() != L'\\')
        key.insert(key.begin(), L'\\');
    return toUtf8(asciiLower(key));
}

}  // namespace

std::wstring installedProgramPath(std::wstring_view programName) {
    return std::wstring(installFolderPath) + L"\\" + std::wstring(programName);
}

ProgramInstalls::ProgramInstalls(SqliteDatabase& db) : db_(db) {}

bool ProgramInstalls::install(std::wstring_view programName, const std::filesystem::path& hostBinary) {
    std::wstring devicePath = installedProgramPath(programName);
    return db_.writeTransaction([&] {
        // The conflict clause needs lpath to be unique. It rewrites the existing row, so a program
        // installed twice keeps one row with the newer binary.
        Statement upsert(db_,
                         "INSERT INTO programs(lpath, path, host) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(lpath) DO UPDATE SET path = excluded.path, host = excluded.host");
        upsert.bind(1, programKey(devicePath)).bind(2, toUtf8(devicePath)).bind(3, hostBinary.string());
        return upsert.run();
    });
}

// Tells only what is registered; whether the host file exists shows when the caller opens it.
std::optional<std::filesystem::path> ProgramInstalls::hostBinary(std::wstring_view devicePath) {
    Statement find(db_, "SELECT host FROM programs WHERE lpath = ?1");
    find.bind(1, programKey(devicePath));
    if (!find.next())
        return std::nullopt;
    return std::filesystem::path(find.text(0));
}

std::vector<InstalledProgram> ProgramInstalls::all() {
    std::vector<InstalledProgram> programs;
    // Sorting by the key makes the order independent of ASCII case.
    Statement read(db_, "SELECT path, host FROM programs ORDER BY lpath");
    while (read.next())
        programs.push_back({fromUtf8(read.text(0)), std::filesystem::path(read.text(1))});
    return programs;
}

}  // namespace cwx::device
