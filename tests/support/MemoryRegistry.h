#pragma once
#include <map>
#include <string>

#include "platform/Registry.h"

namespace cwx::test {

// A registry held in memory: keys and value names case-insensitive, a leading backslash
// optional. Keys exist only when a test makes them with createKey, as on the phone.
class MemoryRegistry final : public platform::Registry {
public:
    void createKey(platform::RegistryRoot root, std::wstring_view path);
    // Creates the key when needed and sets the value.
    void put(platform::RegistryRoot root, std::wstring_view path, std::wstring_view name,
             const platform::RegistryValue& value);
    [[nodiscard]] std::optional<platform::RegistryValue> peek(platform::RegistryRoot root, std::wstring_view path,
                                                              std::wstring_view name) const;
    [[nodiscard]] std::size_t openKeyCount() const { return open_.size(); }

    [[nodiscard]] std::optional<platform::RegistryKey> openKey(platform::RegistryRoot root,
                                                               std::wstring_view path) override;
    [[nodiscard]] bool setValue(platform::RegistryKey key, std::wstring_view name,
                                const platform::RegistryValue& value) override;
    [[nodiscard]] std::optional<platform::RegistryValue> queryValue(platform::RegistryKey key,
                                                                    std::wstring_view name) override;
    [[nodiscard]] std::optional<std::uint32_t> subkeyCount(platform::RegistryKey key) override;
    [[nodiscard]] std::optional<std::wstring> subkeyName(platform::RegistryKey key, std::uint32_t index) override;
    void closeKey(platform::RegistryKey key) override;

private:
    using Values = std::map<std::wstring, platform::RegistryValue>;
    // "<root>|<lower-case path>" of a key.
    [[nodiscard]] static std::wstring keyId(platform::RegistryRoot root, std::wstring_view path);

    std::map<std::wstring, Values> keys_;
    std::map<platform::RegistryKey, std::wstring> open_;
    platform::RegistryKey nextKey_ = 1;
};

}  // namespace cwx::test
