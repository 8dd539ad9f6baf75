#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace cwx::test {

// An in-memory registry with the phone's semantics: keys must exist to open, paths are
// case-insensitive, subkeys enumerate in creation order. Records every write for tests.
class MemoryRegistry final : public platform::Registry {
public:
    struct Write {
        platform::RegistryRoot root;
        std::wstring key;  // path as created, without leading backslash
        std::wstring name;
        platform::RegistryValue value;
    };

    // Test set-up: creates the key and its parents.
    void createKey(platform::RegistryRoot root, std::wstring_view path);
    void put(platform::RegistryRoot root, std::wstring_view path, std::wstring_view name, platform::RegistryValue value);
    [[nodiscard]] std::optional<platform::RegistryValue> value(platform::RegistryRoot root, std::wstring_view path,
                                                               std::wstring_view name) const;
    [[nodiscard]] std::optional<std::uint32_t> dword(platform::RegistryRoot root, std::wstring_view path,
                                                     std::wstring_view name) const;
    [[nodiscard]] std::optional<std::wstring> text(platform::RegistryRoot root, std::wstring_view path,
                                                   std::wstring_view name) const;
    void failWritesTo(std::wstring_view name) { failingNames_.emplace_back(name); }
    // The next flush says that what was written could not be stored.
    void failNextFlush() { failNextFlush_ = true; }
    int flushes = 0;

    std::vector<Write> writes;
    [[nodiscard]] std::size_t openKeys() const { return handles_.size(); }

    std::optional<platform::RegistryKey> openKey(platform::RegistryRoot root, std::wstring_view path) override;
    bool setValue(platform::RegistryKey key, std::wstring_view name, const platform::RegistryValue& value) override;
    std::optional<platform::RegistryValue> queryValue(platform::RegistryKey key, std::wstring_view name) override;
    std::optional<std::uint32_t> subkeyCount(platform::RegistryKey key) override;
    std::optional<std::wstring> subkeyName(platform::RegistryKey key, std::uint32_t index) override;
    void closeKey(platform::RegistryKey key) override;
    bool flush() override;

private:
    struct Key {
        std::wstring name;  // last component as created
        std::wstring path;  // full path as created, without root and leading backslash
        std::map<std::wstring, platform::RegistryValue> values;  // by lower-cased name
        std::vector<std::wstring> children;                       // lower-cased full paths, creation order
    };
    static std::wstring normal(platform::RegistryRoot root, std::wstring_view path);
    std::map<std::wstring, Key> keys_;  // by normalised full path
    std::map<platform::RegistryKey, std::wstring> handles_;
    platform::RegistryKey next_ = 1;
    std::vector<std::wstring> failingNames_;
    bool failNextFlush_ = false;
};

}  // namespace cwx::test
