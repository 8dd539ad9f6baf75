#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cwx {

// Reads a number the way the settings files are read: optional leading white space, an
// optional sign, then decimal digits up to the first other character; no digits give 0.
// Values beyond the 32-bit range are clamped.
[[nodiscard]] int wtoi(std::wstring_view text);

// The number a text reads as with wtoi, when it holds one: nullopt when no digit follows the
// optional blanks and sign (letters, an empty text).
[[nodiscard]] std::optional<int> numberIn(std::wstring_view text);

// Decimal text of a number ("%d").
[[nodiscard]] std::wstring decimalText(long long number);

// Lower-cases ASCII letters, as the phone's runtime does for paths and window texts.
[[nodiscard]] std::wstring lowerCase(std::wstring_view text);

// The text up to its first zero character. Texts that go into a settings file end there,
// because a zero byte ends the file's text when it is loaded again.
[[nodiscard]] std::wstring_view untilZero(std::wstring_view text);

// The settings files are 8-bit text: every byte is one character (0..255) and back.
[[nodiscard]] std::wstring widenBytes(std::string_view bytes);
// Characters above 255 become '?'.
[[nodiscard]] std::string narrowText(std::wstring_view text);

}  // namespace cwx
