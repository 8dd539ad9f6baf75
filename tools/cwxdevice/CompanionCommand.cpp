
#include <cinttypes>
#include <cstdio>

#include "WindowCommands.h"
#include "Command.h"
#include "RunUntilStopped.h"
#include "device/assembly/Device.h"
#include "device/station/CompanionStandIn.h"
#include "device/core/DeviceLog.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

// Takes a ready device instead of a CommandContext, so it checks the word itself and reports on
// stderr with plain exit numbers.
int runCompanionCommand(device::Device& device, std::span<const std::string> args) {
    if (args.size() != 1 || (args[0] != "today" && args[0] != "tray")) {
        std::fprintf(stderr, "usage: cwxdevice companion today|tray\n");
        return 2;
    }
    device::DeviceWindowStation* station = &device.station();
    device::DeviceMessageLoop& loop = device.loop();
    device::DeviceLog& log = device.log();

    // The word is known to be one of the two by now, so whatever is not today means tray.
    device::CompanionStandIn companion(*station, log, device.layout().files(),
                                       args[0] == "today" ? device::CompanionKind::Today : device::CompanionKind::Tray);
    if (companion.window() == 0) {
        std::fprintf(stderr, "cwxdevice companion: cannot create the window\n");
        return 1;
    }
    // Pads to at least eight digits: handle 0x1a2b prints as 0x00001a2b. The flush after it lets a
    // reader on a pipe see the handle while the loop runs.
    std::printf("0x%08" PRIx64 "\n", companion.window());
    std::fflush(stdout);
    return runUntilStopped(loop);
}

namespace {

int companionRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.size() != 1 || (args[0] != "today" && args[0] != "tray"))
        return context.usageError("expected today or tray");
    device::Device* device = context.device();
    return device ? runCompanionCommand(*device, args) : exitFailure;
}

}  // namespace

Command companionCommand() {
    return {"companion", "run a stand-in of the Today item or the tray program",
            "usage: cwxdevice companion today|tray\n\n"
            "today: a child window whose text contains \"CWXToday\"; tray: a top-level window titled\n"
            "\"CWXTray\". On message 1576 each reads the current mode from the global settings file\n"
            "and logs \"companion.refresh\" (companion, mode, name). Prints its window handle, then\n"
            "runs until SIGTERM or SIGINT.\n",
            companionRun};
}

}  // namespace cwx::tool
