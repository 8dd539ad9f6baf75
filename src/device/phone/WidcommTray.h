#pragma once
#include <cstdint>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "platform/MessageLoop.h"
#include "platform/Registry.h"
#include "platform/Windows.h"

namespace cwx::device {

// The second Bluetooth stack's tray program: a top-level window of class "WCE_BTTRAY" titled
// "Bluetooth Console". WM_COMMAND 4098 switches the stack on after the profile's delay (a
// timer of the message loop: the tray keeps serving messages meanwhile), 4097 switches it off
// at once and cancels a pending switch-on. The stack's state is the DWORD "StackMode" under
// HKLM "SOFTWARE\Widcomm\BtConfig\General"; without that key there is no stack and the
// commands only log. WM_CLOSE destroys the window and ends the loop.
class WidcommTray {
public:
    static constexpr std::uint32_t commandStackOn = 4098;
    static constexpr std::uint32_t commandStackOff = 4097;

    WidcommTray(const DeviceProfile& profile, platform::WindowStation& windows, platform::MessageLoop& loop,
                platform::Registry& registry, DeviceLog& log);
    ~WidcommTray();
    WidcommTray(const WidcommTray&) = delete;
    WidcommTray& operator=(const WidcommTray&) = delete;

    // Creates the tray window; false when the station refused it.
    [[nodiscard]] bool create();
    [[nodiscard]] platform::Hwnd window() const { return window_; }

private:
    platform::LResult windowProc(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam);
    void writeStackMode(bool on);

    static constexpr std::uintptr_t stackOnTimer = 1;

    int onDelayMs_;
    platform::WindowStation& windows_;
    platform::MessageLoop& loop_;
    platform::Registry& registry_;
    DeviceLog& log_;
    platform::Hwnd window_ = 0;
};

// Runs the tray as a program: creates its window and serves it until the window is closed or
// the process is ended. Returns the loop's quit code, 1 when the window could not be made.
int runWidcommTray(const DeviceProfile& profile, platform::WindowStation& windows, platform::MessageLoop& loop,
                   platform::Registry& registry, DeviceLog& log);

}  // namespace cwx::device
