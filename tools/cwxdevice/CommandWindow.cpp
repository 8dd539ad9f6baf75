// cwxdevice window: holds a top-level window of any title open, for trying out the programs'
// window searches (a watcher window "CWXWnd", a second "CWXTray", ...).
#include <cinttypes>
#include <cstdio>

#include "Command.h"
#include "RunUntilStopped.h"
#include "device/Device.h"
#include "device/DeviceLog.h"
#include "device/DeviceMessageLoop.h"
#include "device/DeviceText.h"
#include "device/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

int windowRun(CommandContext& context, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return context.usageError("expected TITLE [CLASS]");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    device::DeviceLog& log = device->log();
    std::string title = args[0];
    platform::Hwnd window = device->station().createWindow(
        device::fromUtf8(args.size() == 2 ? args[1] : "Dialog"), device::fromUtf8(title), 0,
        [&log, title](platform::Hwnd, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
            log.append("window.message", {{"title", title},
                                          {"message", static_cast<std::int64_t>(message)},
                                          {"wparam", static_cast<std::int64_t>(wParam)},
                                          {"lparam", static_cast<std::int64_t>(lParam)}});
            return platform::LResult{0};
        });
    if (window == 0)
        return context.failure("cannot create the window");
    context.out() << "0x" << std::hex << window << std::dec << std::endl;
    return runUntilStopped(device->loop()) == 0 ? exitOk : exitFailure;
}

}  // namespace

Command windowCommand() {
    return {"window", "hold a top-level window with a title open until stopped",
            "usage: cwxdevice window TITLE [CLASS]\n\n"
            "Creates a top-level window titled TITLE (class CLASS, default \"Dialog\"), prints its\n"
            "handle, logs every message it receives as \"window.message\" (title, message, wparam,\n"
            "lparam) and runs until SIGTERM or SIGINT.\n",
            windowRun};
}

}  // namespace cwx::tool
