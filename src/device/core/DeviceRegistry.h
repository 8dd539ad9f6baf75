#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/core/UnitOfWork.h"
#include "platform/Registry.h"

namespace cwx::device {

class SqliteDatabase;

// One key of a registry dump with its values in name order.
struct RegistryDumpKey {
    platform::RegistryRoot root = platform::RegistryRoot::CurrentUser;
    std::wstring path;  // as created, without leading backslash; empty for the root itself
    std::vector<std::pair<std::wstring, platform::RegistryValue>> values;
};

// The device registry over the device database. Key paths are case-insensitive (ASCII) and keep
// the case a key was created with; leading, trailing and doubled backslashes do not count.
// Value names are case-insensitive too. Subkeys are enumerated in the order they were created.
// Several processes may write at once. The writes made through keys opened by the port are one
// unit of work (UnitOfWork.h) from the first key opened to the last key closed: stored together
// when the last open key is closed (open, write, close is one step, and meets no other process),
// by flush at the latest. Every other write is its own transaction.
class DeviceRegistry final : public platform::Registry {
public:
    // Borrows the connection for its lifetime.
    explicit DeviceRegistry(SqliteDatabase& db);

    // The port: the system opens existing keys only. A handle whose key was deleted fails.
    [[nodiscard]] std::optional<platform::RegistryKey> openKey(platform::RegistryRoot root, std::wstring_view path) override;
    [[nodiscard]] bool setValue(platform::RegistryKey key, std::wstring_view name, const platform::RegistryValue& value) override;
    [[nodiscard]] std::optional<platform::RegistryValue> queryValue(platform::RegistryKey key, std::wstring_view name) override;
    [[nodiscard]] std::optional<std::uint32_t> subkeyCount(platform::RegistryKey key) override;
    [[nodiscard]] std::optional<std::wstring> subkeyName(platform::RegistryKey key, std::uint32_t index) override;
    void closeKey(platform::RegistryKey key) override;
    [[nodiscard]] bool flush() override;

    // Device side: creates the key and its missing parents; true when it exists afterwards.
    [[nodiscard]] bool createKey(platform::RegistryRoot root, std::wstring_view path);
    // Deletes the key with everything below it; false for a missing key or a root.
    [[nodiscard]] bool deleteKey(platform::RegistryRoot root, std::wstring_view path);
    // Writes a value of an existing key; false when the key is missing.
    [[nodiscard]] bool setValue(platform::RegistryRoot root, std::wstring_view path, std::wstring_view name,
                                const platform::RegistryValue& value);
    [[nodiscard]] std::optional<platform::RegistryValue> getValue(platform::RegistryRoot root, std::wstring_view path,
                                                                  std::wstring_view name);
    // The key and every key below it with their values, sorted by path (component by component,
    // without regard to case) then by value name; nullopt for a missing key.
    [[nodiscard]] std::optional<std::vector<RegistryDumpKey>> dump(platform::RegistryRoot root, std::wstring_view path);

    // A key path without leading, trailing or doubled backslashes.
    [[nodiscard]] static std::wstring normalizeKeyPath(std::wstring_view path);

private:
    [[nodiscard]] std::optional<std::int64_t> findKey(platform::RegistryRoot root, std::wstring_view path);
    [[nodiscard]] bool keyExists(std::int64_t id);
    [[nodiscard]] bool writeValue(std::int64_t keyId, std::wstring_view name, const platform::RegistryValue& value);
    [[nodiscard]] std::optional<platform::RegistryValue> readValue(std::int64_t keyId, std::wstring_view name);

    SqliteDatabase& db_;
    std::map<platform::RegistryKey, std::int64_t> handles_;  // open handle -> key row
    platform::RegistryKey nextHandle_ = 1;
    std::unique_ptr<UnitOfWork> work_;  // open while a handle is
};

}  // namespace cwx::device
