#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace cwx::device {

// The phone's file system below the device's fs/ folder. Device paths are backslash separated
// and start at the root (a leading backslash is optional). Each component is looked up without
// regard to ASCII case; a new component keeps the case given. A path with "." or ".." components,
// forward slashes or colons, or one that a symbolic link leads out of fs/, is refused: it behaves
// as a missing file and every change to it fails.
class DeviceFileSystem final : public platform::FileSystem {
public:
    explicit DeviceFileSystem(std::filesystem::path root);

    [[nodiscard]] std::optional<std::string> readFile(std::wstring_view path) override;
    [[nodiscard]] std::optional<std::uint64_t> fileSize(std::wstring_view path) override;
    [[nodiscard]] bool writeFile(std::wstring_view path, std::string_view bytes) override;
    [[nodiscard]] bool createDirectory(std::wstring_view path) override;
    [[nodiscard]] bool copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) override;
    [[nodiscard]] bool moveFile(std::wstring_view from, std::wstring_view to) override;
    [[nodiscard]] bool deleteFile(std::wstring_view path) override;
    [[nodiscard]] std::optional<std::vector<platform::DirectoryEntry>> listDirectory(std::wstring_view path) override;

    // The content of a regular file, also one that cannot be written (readFile refuses those).
    [[nodiscard]] std::optional<std::string> readContent(std::wstring_view path) const;
    // The host path of a device path: existing components matched without regard to case, the
    // missing rest as given. nullopt when the path is refused.
    [[nodiscard]] std::optional<std::filesystem::path> hostPath(std::wstring_view devicePath) const;
    [[nodiscard]] const std::filesystem::path& root() const { return root_; }

private:
    [[nodiscard]] bool insideRoot(const std::filesystem::path& hostPath) const;
    [[nodiscard]] bool writeHost(const std::filesystem::path& target, std::string_view bytes);

    std::filesystem::path root_;  // canonical
    // The root exists and no symbolic link leads to it: a path below it that passes no link
    // stays inside.
    bool rootCanonical_ = false;
};

}  // namespace cwx::device
