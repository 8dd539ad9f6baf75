#include "device/core/DeviceFileSystem.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "device/core/DeviceText.h"
#include "device/core/HostFile.h"

namespace cwx::device {

namespace fs = std::filesystem;

namespace {

// Files being written atomically carry this prefix until they are renamed into place.
constexpr std::string_view temporaryPrefix = ".cwxtmp.";

std::optional<std::vector<std::string>> splitDevicePath(std::wstring_view path) {
    std::vector<std::string> parts;
    std::wstring part;
    auto finish = [&]() -> bool {
        if (part.empty())
            return true;
        if (part == L"." || part == L"..")
            return false;
        parts.push_back(toUtf8(part));
        part.clear();
        return true;
    };
    for (wchar_t ch : path) {
        if (ch == L'/' || ch == L':' || ch == L'\0')
            return std::nullopt;
        if (ch != L'\\') {
            part += ch;
            continue;
        }
        if (!finish())
            return std::nullopt;
    }
    if (!finish())
        return std::nullopt;
    return parts;
}

bool entryExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The phone's read-only attribute is the owner's write bit: checked by mode, not by access(),
// so that it holds for every user.
bool hasWriteBit(const struct stat& info) { return (info.st_mode & S_IWUSR) != 0; }

// An existing entry of a folder, as named on the host.
struct FoundEntry {
    std::string name;
    bool link = false;  // a symbolic link
};

// The entry of a folder whose name equals the wanted one without regard to case.
std::optional<FoundEntry> findEntry(const std::string& folder, const std::string& wanted) {
    struct stat info {};
    if (::lstat((folder + '/' + wanted).c_str(), &info) == 0)
        return FoundEntry{wanted, S_ISLNK(info.st_mode)};
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt;
    std::string lowered = asciiLower(wanted);
    std::optional<FoundEntry> best;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (asciiLower(name) == lowered && (!best || name < best->name)) {
            std::error_code ignored;
            best = FoundEntry{name, entry.is_symlink(ignored)};
        }
    }
    return best;
}

// Whether the path names an existing entry reached without passing through any symbolic link
// (nor being one), checked in one step. nullopt when the kernel cannot tell (no openat2).
std::optional<bool> existsWithoutLinks(const std::string& path) {
#ifdef SYS_openat2
    open_how how{};
    // Not O_NOFOLLOW: with it, a link as the last component would be opened itself.
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
        return false;
#else
    (void)path;
#endif
    return std::nullopt;
}

}  // namespace

DeviceFileSystem::DeviceFileSystem(fs::path root) {
    std::error_code error;
    root_ = fs::weakly_canonical(root, error);
    struct stat info {};
    rootCanonical_ = !error && ::lstat(root_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (error)
        root_ = std::move(root);
    // Paths below it are made by appending "/name".
    while (root_.native().size() > 1 && root_.native().back() == '/')
        root_ = root_.parent_path();
}

bool DeviceFileSystem::insideRoot(const fs::path& hostPath) const {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(hostPath, error);
    if (error)
        return false;
    auto [rootEnd, pathAt] = std::mismatch(root_.begin(), root_.end(), resolved.begin(), resolved.end());
    return rootEnd == root_.end();
}

std::optional<fs::path> DeviceFileSystem::hostPath(std::wstring_view devicePath) const {
    auto parts = splitDevicePath(devicePath);
    if (!parts)
        return std::nullopt;
    // Built as plain text: the host path is asked for on every access.
    std::string given = root_.native();
    for (const auto& part : *parts)
        given.append(1, '/').append(part);
    // Usually the path exists as given, with no link on it: it is then inside the root, whose
    // own components are no links either.
    if (rootCanonical_ && !parts->empty() && existsWithoutLinks(given).value_or(false))
        return fs::path(std::move(given));
    std::string current = root_.native();
    bool searching = true;
    bool linked = !rootCanonical_;
    for (const auto& part : *parts) {
        std::optional<FoundEntry> found = searching ? findEntry(current, part) : std::nullopt;
        searching = found.has_value();
        linked = linked || (found && found->link);
        current.append(1, '/').append(found ? found->name : part);
    }
    // Without "." or ".." components, only a symbolic link can lead out of the root.
    if (linked && !insideRoot(current))
        return std::nullopt;
    return fs::path(std::move(current));
}

std::optional<std::string> DeviceFileSystem::readFile(std::wstring_view path) {
    auto host = hostPath(path);
    if (!host)
        return std::nullopt;
    // Opened for writing too: a file the user cannot write is not read either.
    int fd = ::open(host->c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !hasWriteBit(info)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    if (!readOpenedFile(fd, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::uint64_t> DeviceFileSystem::fileSize(std::wstring_view path) {
    auto host = hostPath(path);
    struct stat info {};
    if (!host || ::stat(host->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::string> DeviceFileSystem::readContent(std::wstring_view path) const {
    auto host = hostPath(path);
    std::string bytes;
    if (!host || !readHostFile(*host, bytes))
        return std::nullopt;
    return bytes;
}

bool DeviceFileSystem::writeHost(const fs::path& target, std::string_view bytes) {
    mode_t mode = 0644;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || !hasWriteBit(info))
            return false;
        mode = info.st_mode & 07777;
    }
    struct stat folder {};
    if (::stat(target.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    std::string temporary = (target.parent_path() / (std::string(temporaryPrefix) + "XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = put > 0;
        done += written ? static_cast<std::size_t>(put) : 0;
    }
    written = ::fchmod(fd, mode) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool DeviceFileSystem::writeFile(std::wstring_view path, std::string_view bytes) {
    auto host = hostPath(path);
    return host && writeHost(*host, bytes);
}

bool DeviceFileSystem::createDirectory(std::wstring_view path) {
    auto host = hostPath(path);
    if (!host || entryExists(*host) || *host == root_)
        return false;
    return ::mkdir(host->c_str(), 0755) == 0;
}

bool DeviceFileSystem::copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) {
    auto source = hostPath(from);
    auto target = hostPath(to);
    std::string bytes;
    if (!source || !target || !readHostFile(*source, bytes))
        return false;
    if (failIfExists && entryExists(*target))
        return false;
    return writeHost(*target, bytes);
}

bool DeviceFileSystem::moveFile(std::wstring_view from, std::wstring_view to) {
    auto source = hostPath(from);
    auto target = hostPath(to);
    if (!source || !target || !entryExists(*source) || *source == root_)
        return false;
    // The target must not exist, unless it is the source itself under another case.
    struct stat sourceInfo {}, targetInfo {};
    if (::lstat(target->c_str(), &targetInfo) == 0) {
        ::lstat(source->c_str(), &sourceInfo);
        if (sourceInfo.st_ino != targetInfo.st_ino || sourceInfo.st_dev != targetInfo.st_dev)
            return false;
        // Same entry: keep the case of the new name as given.
        auto parts = splitDevicePath(to);
        if (!parts || parts->empty())
            return false;
        *target = target->parent_path() / parts->back();
    }
    return ::rename(source->c_str(), target->c_str()) == 0;
}

bool DeviceFileSystem::deleteFile(std::wstring_view path) {
    auto host = hostPath(path);
    struct stat info {};
    if (!host || ::lstat(host->c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (S_ISREG(info.st_mode) && !hasWriteBit(info))
        return false;
    return ::unlink(host->c_str()) == 0;
}

std::optional<std::vector<platform::DirectoryEntry>> DeviceFileSystem::listDirectory(std::wstring_view path) {
    auto host = hostPath(path);
    std::error_code error;
    if (!host || !fs::is_directory(*host, error))
        return std::nullopt;
    fs::directory_iterator entries(*host, error);
    if (error)
        return std::nullopt;
    std::vector<std::pair<std::string, platform::DirectoryEntry>> found;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(temporaryPrefix))
            continue;
        if (entry.is_symlink(error) && !insideRoot(entry.path()))
            continue;
        found.emplace_back(asciiLower(name), platform::DirectoryEntry{fromUtf8(name), entry.is_directory(error)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    std::vector<platform::DirectoryEntry> list;
    for (auto& [key, entry] : found)
        list.push_back(std::move(entry));
    return list;
}

}  // namespace cwx::device
