#pragma once
// The private messages through which `cwxdevice` (and the screen viewer) act on a process's
// dialogs as a person would and look inside them. They lie in a range of their own that no
// dialog of the system uses; a dialog procedure never sees them. Messages carry numbers only,
// so what is bigger than a number travels through a file in state/screens/.
#include <cstdint>

#include "platform/Windows.h"

namespace cwx::device {

inline constexpr std::uint32_t kToolMessageFirst = 0xBF00;
inline constexpr std::uint32_t kToolMessageLast = 0xBFFF;

// The owner writes the dialog as drawn now to state/screens/<handle>.png and answers 1.
inline constexpr std::uint32_t WM_CWX_SNAPSHOT = 0xBF01;
// The owner writes the dialog's controls as JSON to state/screens/<handle>.json and answers 1.
inline constexpr std::uint32_t WM_CWX_DUMP = 0xBF02;

// Acts, each on the control whose handle is lParam (WM_CWX_TAP_AT: on the point whose screen
// x and y are lParam's low and high 32 bits). The owner checks that a person could do it now,
// answers at once and does it after the answer: the answer is an action number (> 0) to
// follow with WM_CWX_SETTLED, or a negative ActionRefusal.
inline constexpr std::uint32_t WM_CWX_TAP = 0xBF10;
inline constexpr std::uint32_t WM_CWX_TAP_AT = 0xBF11;
inline constexpr std::uint32_t WM_CWX_CHECK = 0xBF12;      // wParam: BST_CHECKED or BST_UNCHECKED
inline constexpr std::uint32_t WM_CWX_CHOOSE = 0xBF13;     // wParam: the entry's position
inline constexpr std::uint32_t WM_CWX_TYPE = 0xBF14;       // wParam: one character; lParam 0: the focused control
inline constexpr std::uint32_t WM_CWX_SELECT_ROW = 0xBF15; // wParam: the row
inline constexpr std::uint32_t WM_CWX_EXPAND = 0xBF16;     // wParam: the tree item; high bit set: collapse
inline constexpr std::uint32_t WM_CWX_CLICK_ITEM = 0xBF17; // wParam: the tree item
// A key pressed on the dialog: wParam the virtual key (VK_RETURN, ...), with kShiftFlag while
// shift is held; lParam 0. The focused control takes it first, then the dialog's own handling.
inline constexpr std::uint32_t WM_CWX_KEY = 0xBF18;
// A finger moved on the screen from the point packed in wParam to the point packed in lParam.
inline constexpr std::uint32_t WM_CWX_DRAG = 0xBF19;
// wParam: an action number. Answers 1 when the dialog has taken the action (its handling
// returned or it shows another dialog and waits for the person), 2 while it has not.
inline constexpr std::uint32_t WM_CWX_SETTLED = 0xBF20;

inline constexpr platform::WParam kCollapseFlag = platform::WParam(1) << 63;
inline constexpr platform::WParam kShiftFlag = 0x100;

// Why an action was refused, as the (negative) answer of an action message.
enum class ActionRefusal : int {
    NoSuchControl = -1,
    Hidden = -2,
    Disabled = -3,
    OffScreen = -4,
    Covered = -5,
    NotThatKind = -6,
    NoSuchEntry = -7,
    NothingFocused = -8,
};

[[nodiscard]] inline platform::LParam packPoint(int x, int y) {
    return platform::LParam((std::uint64_t(std::uint32_t(y)) << 32) | std::uint32_t(x));
}
[[nodiscard]] inline int pointX(platform::LParam lParam) { return int(std::int32_t(std::uint64_t(lParam) & 0xFFFFFFFFu)); }
[[nodiscard]] inline int pointY(platform::LParam lParam) { return int(std::int32_t(std::uint64_t(lParam) >> 32)); }

}  // namespace cwx::device
