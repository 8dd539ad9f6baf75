#pragma once
// The shell room: the phone's own screens around the programs' dialogs (the Today screen, the
// taskbar, the input-panel button and the input panel, the phone application's window) and the
// composition of the whole screen. Uses the core, the station, the screen and the phone.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "device/screen/DeviceUi.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/station/DeviceWindowStation.h"
#include "platform/Clock.h"

namespace cwx::device {

class CallEventListener;
class CompanionStandIn;
class DeviceLog;
class DeviceState;
class ScreenFont;

// Window classes of the shell's windows.
inline constexpr wchar_t kTodayClass[] = L"DesktopExplorerWindow";
inline constexpr wchar_t kTaskbarClass[] = L"HHTaskBar";
inline constexpr wchar_t kSipButtonClass[] = L"MS_SIPBUTTON";
inline constexpr wchar_t kInputPanelClass[] = L"SipWndClass";
inline constexpr wchar_t kPhoneClass[] = L"MSPhoneWnd";

// WM_CWX_TAP_AT (ToolMessages.h) reaches the shell's windows too: the viewer posts it to the
// topmost window at the point, whoever owns it, and never waits for the owner.
[[nodiscard]] inline platform::Point unpackPoint(platform::LParam lParam) {
    return {int(std::int32_t(std::uint64_t(lParam) & 0xFFFFFFFFu)), int(std::int32_t(std::uint64_t(lParam) >> 32))};
}

// The input panel posts WM_CWX_TYPE (ToolMessages.h) to the window in front: the character
// (wParam) is typed into the focused control, as a key of the panel does.

// The taskbar's height at 96 DPI, doubled from 192 DPI on, like the input-panel button's bar.
inline constexpr int kShellBarHeight = 26;
inline constexpr int kInputPanelHeight = 80;

struct ShellServices {
    DeviceWindowStation& station;
    DeviceMessageLoop& loop;
    platform::Clock& clock;
    DeviceState& state;
    DeviceLog& log;
    std::filesystem::path fsRoot;       // the device's file system (fs/)
    std::filesystem::path frameFolder;  // where frames are written (state/screens)
    std::filesystem::path callsFolder;  // the device's call events (state/calls)
    ScreenMetrics screen;
};

// The shell of the phone in one process: its windows live as long as the object, inside the
// process's loop. The Today screen lies behind every window and shows the current mode (its
// item "CWXToday" is told of mode changes like the Today companion); the taskbar (26 pixels at
// the top) shows the start icon, the front window's title and the clock; the input-panel
// button at the bottom shows and hides the input panel, a small keyboard whose keys type into
// the focused control of the window in front. The phone application's window comes forward
// when a call comes in or is dialled and goes back when it ends. A window in front hides the
// taskbar, the input-panel button and the start icon with its full-screen flags.
class DeviceShell {
public:
    // nullptr when its windows cannot be made.
    [[nodiscard]] static std::unique_ptr<DeviceShell> open(ShellServices services);
    ~DeviceShell();
    DeviceShell(const DeviceShell&) = delete;
    DeviceShell& operator=(const DeviceShell&) = delete;

    [[nodiscard]] platform::Hwnd today() const { return today_; }
    [[nodiscard]] platform::Hwnd taskbar() const { return taskbar_; }
    [[nodiscard]] platform::Hwnd sipButton() const { return sipButton_; }
    [[nodiscard]] platform::Hwnd inputPanel() const { return inputPanel_; }
    [[nodiscard]] platform::Hwnd phone() const { return phone_; }

    // One of the shell's windows as it shows now; nullopt for another window.
    [[nodiscard]] std::optional<Image> draw(platform::Hwnd window);
    // A tap at a screen point on one of the shell's windows.
    void tap(platform::Hwnd window, platform::Point point);
    // The character of the input panel's key at a screen point; nullopt beside the keys.
    [[nodiscard]] std::optional<wchar_t> keyAt(platform::Point point) const;

private:
    explicit DeviceShell(ShellServices services);
    platform::Hwnd makeWindow(const wchar_t* className, const wchar_t* title, WindowLayer layer, platform::Rect rect);
    platform::LResult onMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                platform::LParam lParam);
    void onCall(std::uint32_t message, std::uint32_t state);
    void syncInputPanel();
    [[nodiscard]] int scale() const { return services_.screen.dpi >= 192 ? 2 : 1; }
    [[nodiscard]] std::uint32_t frontFlags();
    // The screen font, opened on first use; nullptr when the device has none.
    [[nodiscard]] ScreenFont* font();

    Image drawToday();
    Image drawTaskbar();
    Image drawSipButton();
    Image drawInputPanel();
    Image drawPhone();

    ShellServices services_;
    platform::Hwnd today_ = 0;
    platform::Hwnd taskbar_ = 0;
    platform::Hwnd sipButton_ = 0;
    platform::Hwnd inputPanel_ = 0;
    platform::Hwnd phone_ = 0;
    std::unique_ptr<CompanionStandIn> todayItem_;
    std::unique_ptr<CallEventListener> calls_;
    std::uintptr_t clockTimer_ = 0;
    int shownMinute_ = -1;
    std::string callText_;
    std::unique_ptr<ScreenFont> font_;
    std::string fontError_;
};

// The whole screen as a person sees it now: the shown top-level windows from the bottom up (the
// desktop layer, the windows, the shell's bars), each drawn by its owner, leaving out what the
// window in front hides with its full-screen flags. A window whose owner does not draw it is
// left out. Starts by bringing the station's front up to date.
[[nodiscard]] Image composeScreen(DeviceWindowStation& station, const std::filesystem::path& frameFolder,
                                  ScreenMetrics screen);

// The topmost shown window at a screen point, as composeScreen stacks them; 0 when none.
[[nodiscard]] platform::Hwnd windowAtPoint(DeviceWindowStation& station, platform::Point point);

}  // namespace cwx::device
