// CWXToolsShortCut: starts CWXTools from its own folder in its tools role.
#include <string>

#include "device/assembly/Device.h"
#include "shortcut/ShortcutLauncher.h"

int main() {
    auto device = cwx::device::Device::open(cwx::device::defaultDeviceRoot(), "CWXToolsShortCut.exe");
    if (device)
        cwx::launchTools(device->platform().processes);
    return 0;
}
