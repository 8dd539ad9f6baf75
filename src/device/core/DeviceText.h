#pragma once
#include <string>
#include <string_view>

namespace cwx::device {

// The system speaks wide text; the host speaks UTF-8. These convert between the two.
// Bytes that are not valid UTF-8 are taken as single 8-bit characters, so nothing is lost.
[[nodiscard]] std::string toUtf8(std::wstring_view text);
[[nodiscard]] std::wstring fromUtf8(std::string_view text);

// Lower-cases ASCII letters only: the device compares names the way the phone does.
[[nodiscard]] std::string asciiLower(std::string_view text);
[[nodiscard]] std::wstring asciiLower(std::wstring_view text);

}  // namespace cwx::device
