/*
 * Imitates a file system with two maps, one for files and one for directories. Both use the
 * normalised path from key(), so letter case and slash direction do not matter, while the name as
 * written is stored beside it for listings. writeFile() applies the failure switches and counts
 * writes, and copyFile() goes through it; put() and moveFile() do not.
 */
#include "support/MemoryFileSystem.h"

#include <cwctype>

namespace cwx::test {

// The root has the empty key. Without this entry the parent check would refuse files and folders
// directly below it.
MemoryFileSystem::MemoryFileSystem() { dirs_[L""] = L""; }

// "/Data/File.TXT" and "data\file.txt\" both become "\data\file.txt", and a lone slash becomes the
// empty root key.
std::wstring MemoryFileSystem::key(std::wstring_view path) {
    std::wstring out;
    for (wchar_t c : path)
        out.push_back(c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c)));
    while (!out.empty() && out.back() == L'\\')
        out.pop_back();
    if (!out.empty() && out.front() != L'\\')
        out.insert(out.begin(), L'\\');
    return out;
}

// "\data\a.txt" gives "\data", and "\data" gives the empty root key.
std::wstring MemoryFileSystem::parentOf(const std::wstring& normalKey) {
    auto cut = normalKey.rfind(L'\\');
    return cut == std::wstring::npos ? L"" : normalKey.substr(0, cut);
}

// For setting up a test: it ignores the failure switches and is not counted in writeCount.
void MemoryFileSystem::put(std::wstring_view path, std::string bytes) {
    std::wstring k = key(path);
    // Adds missing folders up to the root. emplace() leaves a known folder and its name alone; new
    // ones are named after the lower-case key.
    for (std::wstring parent = parentOf(k); !parent.empty(); parent = parentOf(parent))
        dirs_.emplace(parent, parent.substr(parent.rfind(L'\\') + 1));
    std::wstring name(path.substr(path.find_last_of(L"\\/") == std::wstring_view::npos ? 0 : path.find_last_of(L"\\/") + 1));
    files_[k] = {name, std::move(bytes)};
}

std::optional<std::string> MemoryFileSystem::content(std::wstring_view path) const {
    auto found = files_.find(key(path));
    if (found == files_.end())
        return std::nullopt;
    return found->second.second;
}

bool MemoryFileSystem::hasDirectory(std::wstring_view path) const { return dirs_.count(key(path)) > 0; }

// The read-only mark blocks reading as well as writing. content() and fileSize() ignore it, so a
// test can still look at such a file.
std::optional<std::string> MemoryFileSystem::readFile(std::wstring_view path) {
    if (readOnly_.count(key(path)))
        return std::nullopt;
    return content(path);
}

std::optional<std::uint64_t> MemoryFileSystem::fileSize(std::wstring_view path) {
    auto bytes = content(path);
    if (!bytes)
        return std::nullopt;
    return bytes->size();
}

bool MemoryFileSystem::writeFile(std::wstring_view path, std::string_view bytes) {
    std::wstring k = key(path);
    // Checked before anything changes, so a refused write leaves the old content and the counters
    // alone. A writesLeft of 0 refuses, a positive number is counted down, and a negative one sets
    // no limit.
    if (failWrites_ || writesLeft == 0 || readOnly_.count(k) || !dirs_.count(parentOf(k)) || dirs_.count(k))
        return false;
    if (writesLeft > 0)
        --writesLeft;
    ++writeCount;
    auto existing = files_.find(k);
    // An overwritten file keeps the name it had first. For a path without a slash, npos + 1 wraps
    // to 0 and the whole path is the name.
    std::wstring name = existing != files_.end() ? existing->second.first
                                                 : std::wstring(path.substr(path.find_last_of(L"\\/") + 1));
    files_[k] = {name, std::string(bytes)};
    return true;
}

bool MemoryFileSystem::createDirectory(std::wstring_view path) {
    std::wstring k = key(path);
    if (dirs_.count(k) || files_.count(k) || !dirs_.count(parentOf(k)))
        return false;
    dirs_[k] = std::wstring(path.substr(path.find_last_of(L"\\/") + 1));
    return true;
}

bool MemoryFileSystem::copyFile(std::wstring_view from, std::wstring_view to, bool failIfExists) {
    auto source = files_.find(key(from));
    if (source == files_.end() || (failIfExists && files_.count(key(to))))
        return false;
    std::string bytes = source->second.second;
    // Being a normal write, the copy uses up writesLeft, is counted, and needs an existing target
    // folder.
    return writeFile(to, bytes);
}

bool MemoryFileSystem::moveFile(std::wstring_view from, std::wstring_view to) {
    auto source = files_.find(key(from));
    if (source == files_.end() || files_.count(key(to)) || !dirs_.count(parentOf(key(to))))
        return false;
    // Copied first, since erasing ends the iterator.
    auto entry = source->second;
    files_.erase(source);
    files_[key(to)] = {std::wstring(to.substr(to.find_last_of(L"\\/") + 1)), entry.second};
    return true;
}

bool MemoryFileSystem::deleteFile(std::wstring_view path) { return files_.erase(key(path)) > 0; }

std::optional<std::vector<platform::DirectoryEntry>> MemoryFileSystem::listDirectory(std::wstring_view path) {
    std::wstring k = key(path);
    if (!dirs_.count(k))
        return std::nullopt;
    std::vector<platform::DirectoryEntry> entries;
    // The root's key is its own parent, so without the check for an empty key the root would list
    // itself. Folders come first, then files, each in key order.
    for (const auto& [dirKey, name] : dirs_)
        if (!dirKey.empty() && parentOf(dirKey) == k)
            entries.push_back({name, true});
    for (const auto& [fileKey, file] : files_)
        if (parentOf(fileKey) == k)
            entries.push_back({file.first, false});
    return entries;
}

}  // namespace cwx::test
