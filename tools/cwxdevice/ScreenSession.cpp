/*
 * Ties an opened device to looking at and tapping its whole screen from the calling process. The
 * constructor asks the window station for a taskbar window and opens a shell of its own only when
 * there is none; compose() and tap() then work through the station, whichever process owns the
 * windows. The session holds only a reference to the device, so the device must outlive it.
 */
#include "ScreenSession.h"

#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/screen/DeviceUi.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

device::ShellServices shellServices(device::Device& device) {
    const auto& profile = device.profile();
    return {device.station(),
            device.loop(),
            device.clock(),
            device.state(),
            device.log(),
            device.layout().files(),
            device.layout().state() / "screens",
            device.layout().calls(),
            device::ScreenMetrics{profile.screenWidth, profile.screenHeight, profile.screenDpi}};
}

ScreenSession::ScreenSession(device::Device& device) : device_(device) {
    if (device.station().findWindow(device::kTaskbarClass, std::nullopt) == 0)
        ownShell_ = device::DeviceShell::open(shellServices(device));
}

ScreenSession::~ScreenSession() = default;

device::Image ScreenSession::compose() {
    const auto& profile = device_.profile();
    // Same directory and screen size that shellServices() hands to a hosted shell, so a change to
    // either belongs in both places.
    return device::composeScreen(device_.station(), device_.layout().state() / "screens",
                                 {profile.screenWidth, profile.screenHeight, profile.screenDpi});
}

bool ScreenSession::tap(platform::Point point) {
    platform::Hwnd window = device::windowAtPoint(device_.station(), point);
    if (window == 0)
        return false;
    // Posted: the viewer never waits for what the tap does.
    return device_.station().postMessage(window, device::WM_CWX_TAP_AT, 0, device::packPoint(point.x, point.y));
}

platform::Hwnd ScreenSession::front() { return device_.station().foregroundWindow(); }

}  // namespace cwx::tool
