#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/FileSystem.h"

namespace cwx::test {

// An in-memory device file system: case-insensitive paths, folders must exist before files
// are written into them (the root "\" always exists).
class MemoryFileSystem final : public platform::FileSystem {
public:
    MemoryFileSystem();
    // Test set-up: creates the file and its folders.
    void put(std::wstring_view path, std::string bytes);
    [[nodiscard]] std::optional<std::string> content(std::wstring_view path) const;
    [[nodiscard]] bool hasDirectory(std::wstring_view path) const;
    void makeReadOnly(std::wstring_view path) { readOnly_.insert(key(path)); }
    void failWrites(bool fail) { failWrites_ = fail; }
    // Writes succeed this many more times, then fail (as on a full disk); negative: no limit.
    int writesLeft = -1;
    int writeCount = 0;

    std::optional<std::string> readFile(std::wstring_view path) override;
    std::optional<std::uint64_t> fileSize(std::wstring_view path) override;
    bool writeFile(std::wstring_view path, std::string_view bytes) override;
    bool createDirectory(std::wstring_view path) override;
    bool copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) override;
    bool moveFile(std::wstring_view from, std::wstring_view to) override;
    bool deleteFile(std::wstring_view path) override;
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(std::wstring_view path) override;

private:
    static std::wstring key(std::wstring_view path);
    static std::wstring parentOf(const std::wstring& normalKey);
    std::map<std::wstring, std::pair<std::wstring, std::string>> files_;  // key -> (name as given, bytes)
    std::map<std::wstring, std::wstring> dirs_;                           // key -> name as given
    std::set<std::wstring> readOnly_;
    bool failWrites_ = false;
};

}  // namespace cwx::test
