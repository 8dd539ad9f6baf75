// CWXToolsShortCut: starts CWXTools from its own folder in its tools role.
#include <iostream>
#include <string>

#include "device/assembly/Device.h"
#include "device/process/StartMapping.h"
#include "shortcut/ShortcutLauncher.h"

int main() {
    cwx::device::mapStartHeap();
    std::string why;
    auto device = cwx::device::Device::open(cwx::device::defaultDeviceRoot(), "CWXToolsShortCut.exe",
                                            cwx::device::SelfInstall::Register, &why);
    if (!device) {
        std::cerr << "CWXToolsShortCut: the device cannot be opened: " << why << "\n";
        return 1;
    }
    cwx::launchTools(device->platform().processes);
    return 0;
}
