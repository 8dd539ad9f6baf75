/*
 * Keeps a registry tree in one flat map from normalised full path to key, and hands out numbered
 * handles that stand for those paths. Tests fill and inspect it by path through createKey, put and
 * value, while openKey and the handle methods serve the platform interface. Both routes share the
 * same map, so a value set through a handle is visible to value at once. A handle stores a path
 * and is looked up again on each call. Only setValue adds to writes; set-up through put leaves no
 * trace there.
 */
#include "support/MemoryRegistry.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace cwx::test {

using platform::RegistryRoot;
using platform::RegistryValue;

namespace {
std::wstring lower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}
}  // namespace

// Under CurrentUser, "\Software\Foo\" becomes "hkcu\software\foo". An empty path, or one made only
// of backslashes, gives the bare root prefix.
std::wstring MemoryRegistry::normal(RegistryRoot root, std::wstring_view path) {
    while (!path.empty() && path.front() == L'\\')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == L'\\')
        path.remove_suffix(1);
    std::wstring prefix = root == RegistryRoot::CurrentUser ? L"hkcu" : L"hklm";
    return path.empty() ? prefix : prefix + L"\\" + lower(path);
}

void MemoryRegistry::createKey(RegistryRoot root, std::wstring_view path) {
    std::wstring full = normal(root, path);
    // An existing key keeps the spelling it was first created with, and is not added to its
    // parent's children a second time.
    if (keys_.count(full))
        return;
    auto cut = full.rfind(L'\\');
    std::wstring_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'\\')
        trimmed.remove_suffix(1);
    std::wstring name(trimmed.substr(trimmed.rfind(L'\\') == std::wstring_view::npos ? 0 : trimmed.rfind(L'\\') + 1));
    // Only the bare root has no backslash left in its normalised path, which is what ends the
    // recursion through the parents.
    if (cut != std::wstring::npos) {
        std::wstring parentPath(trimmed.substr(0, trimmed.rfind(L'\\') == std::wstring_view::npos ? 0 : trimmed.rfind(L'\\')));
        createKey(root, parentPath);
        keys_[full.substr(0, cut)].children.push_back(full);
    }
    while (!trimmed.empty() && trimmed.front() == L'\\')
        trimmed.remove_prefix(1);
    // Lookups use the lower-cased path, so the original spelling has to be kept separately for
    // subkeyName and the write records.
    keys_[full].name = name;
    keys_[full].path = std::wstring(trimmed);
}

void MemoryRegistry::put(RegistryRoot root, std::wstring_view path, std::wstring_view name, RegistryValue value) {
    createKey(root, path);
    keys_[normal(root, path)].values[lower(name)] = std::move(value);
}

std::optional<RegistryValue> MemoryRegistry::value(RegistryRoot root, std::wstring_view path,
                                                   std::wstring_view name) const {
    auto key = keys_.find(normal(root, path));
    // A missing key and a missing value look the same to the caller.
    if (key == keys_.end())
        return std::nullopt;
    auto found = key->second.values.find(lower(name));
    if (found == key->second.values.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> MemoryRegistry::dword(RegistryRoot root, std::wstring_view path,
                                                   std::wstring_view name) const {
    auto v = value(root, path, name);
    return v ? platform::asDword(*v) : std::nullopt;
}

std::optional<std::wstring> MemoryRegistry::text(RegistryRoot root, std::wstring_view path,
                                                 std::wstring_view name) const {
    auto v = value(root, path, name);
    return v ? platform::asText(*v) : std::nullopt;
}

std::optional<platform::RegistryKey> MemoryRegistry::openKey(RegistryRoot root, std::wstring_view path) {
    std::wstring full = normal(root, path);
    // Opening never creates a key, so tests must set it up first.
    if (!keys_.count(full))
        return std::nullopt;
    // Each open gets a new number, even for the same path, so every one needs its own closeKey
    // before openKeys drops to zero.
    handles_[next_] = full;
    return next_++;
}

bool MemoryRegistry::setValue(platform::RegistryKey handle, std::wstring_view name, const RegistryValue& value) {
    auto path = handles_.find(handle);
    if (path == handles_.end() || !keys_.count(path->second))
        return false;
    // A refused name changes neither the stored value nor writes.
    if (std::find(failingNames_.begin(), failingNames_.end(), std::wstring(name)) != failingNames_.end())
        return false;
    keys_[path->second].values[lower(name)] = value;
    // rfind with position 0 is a starts-with test; normal puts the root's prefix first, so the
    // root can be read back from the path.
    RegistryRoot root = path->second.rfind(L"hkcu", 0) == 0 ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine;
    writes.push_back({root, keys_[path->second].path, std::wstring(name), value});
    return true;
}

std::optional<RegistryValue> MemoryRegistry::queryValue(platform::RegistryKey handle, std::wstring_view name) {
    auto path = handles_.find(handle);
    if (path == handles_.end() || !keys_.count(path->second))
        return std::nullopt;
    // The check above matters here: operator[] would otherwise insert an empty key.
    const auto& values = keys_[path->second].values;
    auto found = values.find(lower(name));
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> MemoryRegistry::subkeyCount(platform::RegistryKey handle) {
    auto path = handles_.find(handle);
    if (path == handles_.end() || !keys_.count(path->second))
        return std::nullopt;
    return static_cast<std::uint32_t>(keys_[path->second].children.size());
}

std::optional<std::wstring> MemoryRegistry::subkeyName(platform::RegistryKey handle, std::uint32_t index) {
    auto path = handles_.find(handle);
    if (path == handles_.end() || !keys_.count(path->second))
        return std::nullopt;
    const auto& children = keys_[path->second].children;
    // Valid indexes run from 0 to subkeyCount minus 1, in creation order.
    if (index >= children.size())
        return std::nullopt;
    return keys_[children[index]].name;
}

void MemoryRegistry::closeKey(platform::RegistryKey handle) { handles_.erase(handle); }

bool MemoryRegistry::flush() {
    ++flushes;
    // Reads and clears the flag in one step, so just one flush fails; flushes counts that one too.
    return !std::exchange(failNextFlush_, false);
}

}  // namespace cwx::test
