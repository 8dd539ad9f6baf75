#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::device {

class SqliteDatabase;

// The folder every program of ours is installed in on the device.
inline constexpr std::wstring_view installFolderPath = L"\\Program Files\\CWXTools";

// The device path of an installed program: the install folder + "\" + its name.
[[nodiscard]] std::wstring installedProgramPath(std::wstring_view programName);

struct InstalledProgram {
    std::wstring devicePath;
    std::filesystem::path hostBinary;
};

// Which host binary runs when a device program path is started. Paths compare without
// regard to ASCII case; registering a path again replaces its binary.
class ProgramInstalls {
public:
    // Borrows the connection for its lifetime.
    explicit ProgramInstalls(SqliteDatabase& db);
    [[nodiscard]] bool install(std::wstring_view programName, const std::filesystem::path& hostBinary);
    [[nodiscard]] std::optional<std::filesystem::path> hostBinary(std::wstring_view devicePath);
    [[nodiscard]] std::vector<InstalledProgram> all();

private:
    SqliteDatabase& db_;
};

}  // namespace cwx::device
