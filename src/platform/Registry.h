#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Value types with the phone's numbers.
enum class RegistryType : std::uint32_t { None = 0, Sz = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryType type = RegistryType::None;
    std::vector<std::uint8_t> data;  // DWORD: 4 bytes little endian; SZ: UTF-16LE with terminating zero

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// A DWORD value.
[[nodiscard]] RegistryValue dwordValue(std::uint32_t number);
// An SZ value: the text as UTF-16LE with its terminating zero, (length + 1) * 2 bytes.
[[nodiscard]] RegistryValue textValue(std::wstring_view text);
// The number of a DWORD value; nullopt for other types or a wrong size.
[[nodiscard]] std::optional<std::uint32_t> asDword(const RegistryValue& value);
// The text of an SZ value up to its first zero character; nullopt for other types.
[[nodiscard]] std::optional<std::wstring> asText(const RegistryValue& value);

using RegistryKey = std::uint64_t;

// The phone's registry as the system uses it: open an existing key, write or read values,
// enumerate subkeys, close. Key paths are case-insensitive; a leading backslash is optional.
// The system never creates keys.
class Registry {
public:
    virtual ~Registry() = default;
    // nullopt when the key does not exist.
    [[nodiscard]] virtual std::optional<RegistryKey> openKey(RegistryRoot root, std::wstring_view path) = 0;
    // Creates or replaces the named value (an empty name is the key's default value).
    [[nodiscard]] virtual bool setValue(RegistryKey key, std::wstring_view name, const RegistryValue& value) = 0;
    [[nodiscard]] virtual std::optional<RegistryValue> queryValue(RegistryKey key, std::wstring_view name) = 0;
    [[nodiscard]] virtual std::optional<std::uint32_t> subkeyCount(RegistryKey key) = 0;
    // Name of the subkey at an index in the registry's subkey order; nullopt past the end.
    [[nodiscard]] virtual std::optional<std::wstring> subkeyName(RegistryKey key, std::uint32_t index) = 0;
    virtual void closeKey(RegistryKey key) = 0;
    // Stores the values set so far. false when some written since the last flush could not be
    // stored after all (a full disk may show only here): those are lost.
    [[nodiscard]] virtual bool flush() = 0;
};

}  // namespace cwx::platform
