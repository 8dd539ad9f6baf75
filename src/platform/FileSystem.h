#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::platform {

struct DirectoryEntry {
    std::wstring name;  // the name as created, without folder
    bool isDirectory = false;
};

// The phone's file system. Paths are device paths: backslash separated, looked up without
// regard to letter case, kept in the case they were created with. A path that would leave
// the device's file system is refused like a missing file.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The whole content of an existing file that can be opened for reading and writing;
    // nullopt when it is missing, a folder, or cannot be opened that way. Does not change the file.
    [[nodiscard]] virtual std::optional<std::string> readFile(std::wstring_view path) = 0;
    // Size in bytes of an existing file; nullopt when it is missing or not a file.
    [[nodiscard]] virtual std::optional<std::uint64_t> fileSize(std::wstring_view path) = 0;
    // Creates or replaces the file with the given bytes. The replacement is atomic: a reader
    // sees the old or the new content, never a mix. false when it cannot be written.
    [[nodiscard]] virtual bool writeFile(std::wstring_view path, std::string_view bytes) = 0;
    // false when the folder exists already or cannot be made (its parent must exist).
    [[nodiscard]] virtual bool createDirectory(std::wstring_view path) = 0;
    [[nodiscard]] virtual bool copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) = 0;
    [[nodiscard]] virtual bool moveFile(std::wstring_view from, std::wstring_view to) = 0;
    [[nodiscard]] virtual bool deleteFile(std::wstring_view path) = 0;
    // Entries of a folder in name order; nullopt when the folder does not exist.
    [[nodiscard]] virtual std::optional<std::vector<DirectoryEntry>> listDirectory(std::wstring_view path) = 0;
};

}  // namespace cwx::platform
