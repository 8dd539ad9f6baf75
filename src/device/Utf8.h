#pragma once
#include <string>
#include <string_view>

namespace cwx::device {

// Device texts are wide strings in the ports and UTF-8 on disk and on the wire.
// Ill-formed input becomes U+FFFD; nothing fails.
[[nodiscard]] std::string toUtf8(std::wstring_view text);
[[nodiscard]] std::wstring fromUtf8(std::string_view text);

}  // namespace cwx::device
