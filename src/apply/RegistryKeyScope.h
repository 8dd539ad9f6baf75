#pragma once
#include <optional>
#include <string_view>

#include "platform/Registry.h"

namespace cwx {

// One step of registry access: an existing key is opened, read or written, and closed when
// the scope ends. Keys are never created; a key that does not open is simply not used.
class RegistryKeyScope {
public:
    RegistryKeyScope(platform::Registry& registry, platform::RegistryRoot root, std::wstring_view path);
    ~RegistryKeyScope();
    RegistryKeyScope(const RegistryKeyScope&) = delete;
    RegistryKeyScope& operator=(const RegistryKeyScope&) = delete;

    [[nodiscard]] bool isOpen() const { return key_.has_value(); }
    // false when the key is not open or the registry refused the write.
    [[nodiscard]] bool write(std::wstring_view name, const platform::RegistryValue& value);
    // nullopt when the key is not open or the value is missing.
    [[nodiscard]] std::optional<platform::RegistryValue> read(std::wstring_view name);

private:
    platform::Registry& registry_;
    std::optional<platform::RegistryKey> key_;
};

enum class WriteOutcome { KeyMissing, Written, Refused };

// Opens the key, writes one value and closes the key again.
WriteOutcome writeRegistryValue(platform::Registry& registry, platform::RegistryRoot root, std::wstring_view path,
                                std::wstring_view name, const platform::RegistryValue& value);

}  // namespace cwx
