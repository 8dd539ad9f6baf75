#include "support/MemoryRegistry.h"

#include <cwctype>

namespace cwx::test {

using namespace platform;

namespace {

std::wstring lower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

}  // namespace

std::wstring MemoryRegistry::keyId(RegistryRoot root, std::wstring_view path) {
    if (path.starts_with(L'\\'))
        path.remove_prefix(1);
    return (root == RegistryRoot::CurrentUser ? L"HKCU|" : L"HKLM|") + lower(path);
}

void MemoryRegistry::createKey(RegistryRoot root, std::wstring_view path) { keys_[keyId(root, path)]; }

void MemoryRegistry::put(RegistryRoot root, std::wstring_view path, std::wstring_view name,
                         const RegistryValue& value) {
    keys_[keyId(root, path)][lower(name)] = value;
}

std::optional<RegistryValue> MemoryRegistry::peek(RegistryRoot root, std::wstring_view path,
                                                  std::wstring_view name) const {
    auto key = keys_.find(keyId(root, path));
    if (key == keys_.end())
        return std::nullopt;
    auto value = key->second.find(lower(name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second;
}

std::optional<RegistryKey> MemoryRegistry::openKey(RegistryRoot root, std::wstring_view path) {
    auto id = keyId(root, path);
    if (!keys_.contains(id))
        return std::nullopt;
    open_[nextKey_] = id;
    return nextKey_++;
}

bool MemoryRegistry::setValue(RegistryKey key, std::wstring_view name, const RegistryValue& value) {
    auto it = open_.find(key);
    if (it == open_.end())
        return false;
    keys_[it->second][lower(name)] = value;
    return true;
}

std::optional<RegistryValue> MemoryRegistry::queryValue(RegistryKey key, std::wstring_view name) {
    auto it = open_.find(key);
    if (it == open_.end())
        return std::nullopt;
    const auto& values = keys_[it->second];
    auto value = values.find(lower(name));
    if (value == values.end())
        return std::nullopt;
    return value->second;
}

std::optional<std::uint32_t> MemoryRegistry::subkeyCount(RegistryKey key) {
    auto it = open_.find(key);
    if (it == open_.end())
        return std::nullopt;
    std::wstring prefix = it->second + L"\\";
    std::uint32_t count = 0;
    for (const auto& [id, values] : keys_)
        if (id.starts_with(prefix) && id.find(L'\\', prefix.size()) == std::wstring::npos)
            ++count;
    return count;
}

std::optional<std::wstring> MemoryRegistry::subkeyName(RegistryKey key, std::uint32_t index) {
    auto it = open_.find(key);
    if (it == open_.end())
        return std::nullopt;
    std::wstring prefix = it->second + L"\\";
    for (const auto& [id, values] : keys_) {
        if (!id.starts_with(prefix) || id.find(L'\\', prefix.size()) != std::wstring::npos)
            continue;
        if (index-- == 0)
            return id.substr(prefix.size());
    }
    return std::nullopt;
}

void MemoryRegistry::closeKey(RegistryKey key) { open_.erase(key); }

}  // namespace cwx::test
