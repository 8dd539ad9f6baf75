/*
 * Converts between plain numbers or text and the raw bytes of a registry value, in both
 * directions. Bytes are assembled by shifts, so the result does not depend on the byte order of
 * the machine.
 */
#include "platform/Registry.h"

namespace cwx::platform {

RegistryValue dwordValue(std::uint32_t number) {
    RegistryValue value{RegistryType::Dword, {}};
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        value.data.push_back(static_cast<std::uint8_t>(number >> shift));
    return value;
}

RegistryValue textValue(std::wstring_view text) {
    RegistryValue value{RegistryType::Sz, {}};
    auto push16 = [&](std::uint32_t unit) {
        value.data.push_back(static_cast<std::uint8_t>(unit));
        value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    for (wchar_t ch : text) {
        auto code = static_cast<std::uint32_t>(ch);
        // A code above 0xFFFF needs two units: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
        if (code >= 0x10000 && code <= 0x10FFFF) {
            code -= 0x10000;
            push16(0xD800 + (code >> 10));
            push16(0xDC00 + (code & 0x3FF));
        } else {
            push16(code > 0x10FFFF ? 0xFFFD : code);
        }
    }
    // Empty text still yields these two zero bytes.
    push16(0);
    return value;
}

std::optional<std::uint32_t> asDword(const RegistryValue& value) {
    if (value.type != RegistryType::Dword || value.data.size() != 4)
        return std::nullopt;
    std::uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | value.data[static_cast<std::size_t>(i)];
    return number;
}

std::optional<std::wstring> asText(const RegistryValue& value) {
    if (value.type != RegistryType::Sz)
        return std::nullopt;
    std::wstring text;
    // An odd last byte is ignored, and a missing terminator is accepted.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
        std::uint32_t unit = value.data[i] | (value.data[i + 1] << 8);
        if (unit == 0)
            break;
        // A high unit without a low partner behind it is kept as it stands.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < value.data.size()) {
            std::uint32_t low = value.data[i + 2] | (value.data[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 2;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

}  // namespace cwx::platform
