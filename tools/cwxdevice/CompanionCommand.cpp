#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "WindowCommands.h"
#include "Command.h"
#include "device/Device.h"
#include "device/CompanionStandIn.h"
#include "device/DeviceLog.h"
#include "device/DeviceMessageLoop.h"
#include "device/DeviceWindowStation.h"

namespace cwx::tool {

int runCompanionCommand(device::Device& device, std::span<const std::string> args) {
    if (args.size() != 1 || (args[0] != "today" && args[0] != "tray")) {
        std::fprintf(stderr, "usage: cwxdevice companion today|tray\n");
        return 2;
    }
    device::DeviceWindowStation* station = &device.station();
    device::DeviceMessageLoop& loop = device.loop();
    device::DeviceLog& log = device.log();

    // SIGTERM and SIGINT end the loop, so the windows are removed on the way out.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stop, nullptr);
    int signals = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        std::fprintf(stderr, "cwxdevice companion: cannot wait for signals\n");
        return 1;
    }
    loop.addSource(signals, POLLIN, [&](short) { loop.postQuitMessage(0); });

    device::CompanionStandIn companion(*station, log, device.layout().files(),
                                       args[0] == "today" ? device::CompanionKind::Today : device::CompanionKind::Tray);
    if (companion.window() == 0) {
        std::fprintf(stderr, "cwxdevice companion: cannot create the window\n");
        ::close(signals);
        return 1;
    }
    std::printf("0x%08" PRIx64 "\n", companion.window());
    std::fflush(stdout);
    int code = loop.run();
    ::close(signals);
    return code;
}

namespace {

int companionRun(CommandContext& context, const std::vector<std::string>& args) {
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
