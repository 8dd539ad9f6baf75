// cwxdevice window: holds a top-level window of any title open, for trying out the programs'
// window searches (a watcher window "CWXWnd", a second "CWXTray", ...).
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Command.h"
#include "RunUntilStopped.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceLog.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/core/DeviceText.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

// A message number, decimal or 0x hexadecimal.
std::optional<std::uint32_t> messageNumber(const std::string& text) {
    // strtoull accepts a sign and would turn a negative number into a large unsigned one, so signs
    // are refused up front.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    // Base 0 lets the prefix decide: "0x10" and "16" both give 16. The test below then refuses
    // trailing text and anything wider than 32 bits.
    unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Checks the arguments, opens the window with a handler that logs each message, prints the handle
// and then serves the message loop until a signal ends it.
int windowRun(CommandContext& context, const Arguments& arguments) {
    const auto& names = arguments.words;
    std::optional<std::uint32_t> hangOn;
    // hangOn is assigned only when the option is present; text that is no message number leaves it
    // empty and ends in the usage error.
    if (const auto* message = arguments.value("--hang-on"); message && !(hangOn = messageNumber(*message)))
        return context.usageError("--hang-on needs one message number");
    if (names.empty() || names.size() > 2)
        return context.usageError("expected TITLE [CLASS]");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    device::DeviceLog& log = device->log();
    std::string title = names[0];
    // The handler runs later, from inside the loop, so it keeps its own copies of title and
    // hangOn. It holds the log by reference, which the device must keep alive until the loop has
    // returned.
    platform::Hwnd window = device->station().createWindow(
        device::fromUtf8(names.size() == 2 ? names[1] : "Dialog"), device::fromUtf8(title), 0,
        [&log, title, hangOn](platform::Hwnd, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
            // Logged before the hang test, so the message that stops the window is still on
            // record.
            log.append("window.message", {{"title", title},
                                          {"message", static_cast<std::int64_t>(message)},
                                          {"wparam", static_cast<std::int64_t>(wParam)},
                                          {"lparam", static_cast<std::int64_t>(lParam)}});
            // A window that stops answering, for trying out what its senders do: only SIGKILL
            // ends the process from here (SIGTERM and SIGINT are held for the loop).
            if (hangOn && message == *hangOn)
                for (;;)
                    ::pause();
            return platform::LResult{0};
        });
    if (window == 0)
        return context.failure("cannot create the window");
    // endl flushes, which matters because the process now stays in the loop: a script reading the
    // handle through a pipe would otherwise wait for it.
    context.out() << "0x" << std::hex << window << std::dec << std::endl;
    // The signal source posts quit code 0, which becomes exitOk; any other code, such as -1 when
    // the signals cannot be waited for, becomes exitFailure.
    return runUntilStopped(device->loop()) == 0 ? exitOk : exitFailure;
}

}  // namespace

Command windowCommand() {
    return {"window", "hold a top-level window with a title open until stopped",
            "usage: cwxdevice window TITLE [CLASS] [--hang-on MSG]\n\n"
            "Creates a top-level window titled TITLE (class CLASS, default \"Dialog\"), prints its\n"
            "handle, logs every message it receives as \"window.message\" (title, message, wparam,\n"
            "lparam) and runs until SIGTERM or SIGINT.\n"
            "--hang-on MSG: on message MSG (decimal or 0x hex) the window logs it and then never\n"
            "returns, so its senders wait; only SIGKILL ends the process after that.\n",
            windowRun,
            {{"--hang-on", true}}};
}

}  // namespace cwx::tool
