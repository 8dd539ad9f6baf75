#pragma once
#include <string>
#include <string_view>

namespace cwx::device {

// UTF-8 text of wide text (one code point per wchar_t); invalid code points become U+FFFD.
[[nodiscard]] std::string utf8FromWide(std::wstring_view text);
// Wide text of UTF-8 text; malformed sequences become U+FFFD.
[[nodiscard]] std::wstring wideFromUtf8(std::string_view text);

}  // namespace cwx::device
