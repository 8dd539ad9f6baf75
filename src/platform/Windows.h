#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::platform {

// A window of the device's window station; 0 is no window. Handles are unique across
// every process of the device and are not reused while the device runs.
using Hwnd = std::uint64_t;
using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;

inline constexpr std::uint32_t WM_DESTROY = 0x0002;
// WM_ACTIVATE's wParam: the window lost the front, or gained it.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_USER = 0x0400;

// Handles a message sent or posted to a window, on the owner's thread inside its message loop.
using WindowProc = std::function<LResult(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam)>;

enum class GetWindowCommand { Child, Next };

// The windows of every process on the device. Reading and sending work across processes;
// creating and destroying work on the calling process's own windows.
class WindowStation {
public:
    virtual ~WindowStation() = default;
    // The root of the window tree: its children are the top-level windows.
    [[nodiscard]] virtual Hwnd desktopWindow() = 0;
    // Top-level windows of every live process, the top of the stacking order first.
    [[nodiscard]] virtual std::vector<Hwnd> enumWindows() = 0;
    // Child: the first child (top of its siblings' order); Next: the next sibling below. 0 when none.
    [[nodiscard]] virtual Hwnd getWindow(Hwnd window, GetWindowCommand command) = 0;
    // Empty for a window that does not exist (any more).
    [[nodiscard]] virtual std::wstring getWindowText(Hwnd window) = 0;
    [[nodiscard]] virtual std::wstring getClassName(Hwnd window) = 0;
    // First top-level window whose class and title equal the given ones exactly; a missing
    // criterion matches every window. 0 when none.
    [[nodiscard]] virtual Hwnd findWindow(std::optional<std::wstring_view> className,
                                          std::optional<std::wstring_view> title) = 0;

    // Creates a window of this process at the top of its siblings; parent 0 makes it top-level.
    [[nodiscard]] virtual Hwnd createWindow(std::wstring_view className, std::wstring_view title, Hwnd parent,
                                            WindowProc proc) = 0;
    // Creates a top-level window of this process unless a top-level window of any live process
    // already has exactly this title. The look and the creation are one step across every
    // process of the device: of several processes asking at once, one gets the window. 0 when
    // the title is taken or the window cannot be made.
    [[nodiscard]] virtual Hwnd createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                                        WindowProc proc) = 0;
    virtual void destroyWindow(Hwnd window) = 0;
    virtual bool setWindowText(Hwnd window, std::wstring_view text) = 0;
    // Moves a top-level window to the top of the stacking order. When that puts a shown window
    // in front, it gets WM_ACTIVATE (WA_ACTIVE) and the window that was in front WM_ACTIVATE
    // (WA_INACTIVE); lParam is the other window.
    virtual bool setForegroundWindow(Hwnd window) = 0;

    // Synchronous: returns the window procedure's result, or 0 when the window or its owner
    // is gone. While waiting, the caller keeps handling messages sent to its own windows.
    // A window of another process that does not answer within a few seconds (the station's
    // choice) gets no more waiting either: the result is then 0 too.
    virtual LResult sendMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) = 0;
    // sendMessage with the caller's bound on the wait: nullopt when the answer did not come
    // within `timeout`, or the window or its owner is gone. A station whose sends are answered
    // at once need not override it.
    virtual std::optional<LResult> sendMessageTimeout(Hwnd window, std::uint32_t message, WParam wParam,
                                                      LParam lParam, std::chrono::milliseconds timeout) {
        static_cast<void>(timeout);
        return sendMessage(window, message, wParam, lParam);
    }
    // Queued for the owner's message loop; returns at once. false when the window is gone.
    virtual bool postMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) = 0;
};

}  // namespace cwx::platform
