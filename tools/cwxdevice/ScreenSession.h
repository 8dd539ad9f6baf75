#pragma once
#include <memory>

#include "device/screen/Image.h"
#include "device/shell/DeviceShell.h"

namespace cwx::device {
class Device;
}

namespace cwx::tool {

// The shell's services of an opened device.
[[nodiscard]] device::ShellServices shellServices(device::Device& device);

// Looking at and tapping the whole screen from this process. Without a running shell the
// session hosts one itself while it lasts, so the screen always has its Today screen and bars.
class ScreenSession {
public:
    explicit ScreenSession(device::Device& device);
    ~ScreenSession();
    [[nodiscard]] device::Image compose();
    // Posts a tap at the point to the topmost shown window there; false when none is there.
    bool tap(platform::Point point);
    // The window in front, for keys typed on the desktop; 0 when none.
    [[nodiscard]] platform::Hwnd front();

private:
    device::Device& device_;
    std::unique_ptr<device::DeviceShell> ownShell_;
};

}  // namespace cwx::tool
