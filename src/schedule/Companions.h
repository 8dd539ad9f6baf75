#pragma once
#include <string_view>

#include "platform/Windows.h"

namespace cwx {

// Tells the companion components that the mode changed: message 1576, sent synchronously.
inline constexpr std::uint32_t WM_CWX_REFRESH = platform::WM_USER + 552;

// The first top-level window, in the station's enumeration order, whose text equals title
// exactly (case-sensitive; the text is read as at most 259 characters). 0 when none.
[[nodiscard]] platform::Hwnd findTopLevelWindow(platform::WindowStation& windows, std::wstring_view title);

// Sends the refresh message to every window of the tree whose text (at most 49 characters)
// contains "cwxtoday" in any letter case, depth-first from the desktop window, then to the
// window titled "CWXTray". Results are ignored; a companion that does not answer blocks.
void refreshCompanions(platform::WindowStation& windows);

}  // namespace cwx
