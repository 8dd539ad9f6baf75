#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "WindowCommands.h"
#include "device/CompanionStandIn.h"
#include "device/DeviceLog.h"
#include "device/DeviceMessageLoop.h"
#include "device/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

std::string localTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

int runCompanionCommand(const std::filesystem::path& root, std::span<const std::string> args) {
    if (args.size() != 1 || (args[0] != "today" && args[0] != "tray")) {
        std::fprintf(stderr, "usage: cwxdevice companion today|tray\n");
        return 2;
    }
    auto station = openStation(root);
    if (!station)
        return 1;
    device::DeviceMessageLoop loop(*station);
    device::DeviceLog log(root / "state" / "log.jsonl", "cwxdevice", localTimeText);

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

    device::CompanionStandIn companion(*station, log, root / "fs",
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

}  // namespace cwx::tool
