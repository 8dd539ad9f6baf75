// CWXToolsShortCut: starts CWXTools from its own folder in its tools role.
#include <iostream>
#include <string>

#include "device/assembly/Device.h"
#include "device/process/ProgramInfo.h"
#include "device/process/StartMapping.h"
#include "shortcut/ShortcutLauncher.h"

namespace {

constexpr std::string_view kHelp =
    "usage: CWXToolsShortCut\n"
    "       CWXToolsShortCut --help | --version\n"
    "\n"
    "Starts CWXTools from its own folder in its tools role (\"CWXTools Tools\"): the tools\n"
    "window of the mode manager. See CWXToolsShortCut(1).\n";

}  // namespace

int main(int argc, char** argv) {
    // An answered request ends the program here with the answer as exit code, before a device is
    // opened, so it does not depend on one.
    if (auto answered = cwx::device::answerInfoRequest(argc, argv, "CWXToolsShortCut", kHelp))
        return *answered;
    cwx::device::mapStartHeap();
    std::string why;
    auto device = cwx::device::Device::open(cwx::device::defaultDeviceRoot(), "CWXToolsShortCut.exe",
                                            cwx::device::SelfInstall::Register, &why);
    // The launch goes through the device's process service, so without a device nothing can be
    // started.
    if (!device) {
        std::cerr << "CWXToolsShortCut: the device cannot be opened: " << why << "\n";
        return 1;
    }
    // The result of the start is dropped, so exit code 0 means only that it was tried. A module
    // path "\Apps\CWXToolsShortCut.exe" leads to "\Apps\CWXTools.exe".
    cwx::launchTools(device->platform().processes);
    return 0;
}
