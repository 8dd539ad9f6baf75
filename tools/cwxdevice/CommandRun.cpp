/*
 * Two commands around the device's run-at-time registrations: one starts programs when their time
 * comes, the other lists, adds and clears the registrations. They share no state in this code but
 * the device, so a registration added by one process is picked up by a service loop in another at
 * its next look. The service looks once at the start and then, unless told to stop there, from a
 * timer on the device's message loop.
 */
#include <ostream>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "RunAtTimeFiring.h"
#include "RunUntilStopped.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/calendar/DeviceRunAtTime.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

// How often the service loop looks for due registrations: other programs register at any
// time and the clock may be moved by others.
constexpr std::uint32_t kCheckPeriodMs = 1000;

// A single look waits this long for the programs it started, so what they do is done when it
// returns; the service loop does not wait (the next look comes in a second).
constexpr std::chrono::seconds kOnceWait{10};

int runService(CommandContext& context, const Arguments& arguments) {
    bool once = arguments.has("--once");
    if (!arguments.words.empty())
        return context.usageError("run takes only --once");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    // This first look comes before the timer is set, so registrations that fell due while nothing
    // ran are started at once and not a period later. With --once it is the only look, hence the
    // 10-second wait for the started programs; otherwise the wait is zero and the loop is not held
    // up.
    fireDueRegistrations(*device, once ? std::chrono::milliseconds(kOnceWait) : std::chrono::milliseconds(0),
                         context.out());
    if (once)
        return exitOk;
    auto& loop = device->loop();
    // The callback holds references to the context and to the local device pointer. Both live as
    // long as this function, which stays inside runUntilStopped while the timer fires. The output
    // goes to the same stream as that of the first look.
    loop.setTimer(0, 0, kCheckPeriodMs, [&](platform::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        fireDueRegistrations(*device, std::chrono::milliseconds(0), context.out());
    });
    // A negative result means the wait for signals could not be set up; any other result is a
    // normal stop.
    return runUntilStopped(loop) < 0 ? context.failure("cannot wait for signals") : exitOk;
}

// Picks the action by its first word and the exact number of words. No word at all means list, so
// "runattime --json" works as well. A known action with the wrong count falls through to the usage
// error at the end.
int runAtTimeList(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    const std::string action = args.empty() ? std::string("list") : args[0];
    if (action != "list" && arguments.has("--json"))
        return context.usageError("--json goes with list only");
    if (action == "list" && args.size() <= 1) {
        auto* device = context.device();
        if (!device)
            return exitFailure;
        auto listed = nlohmann::json::array();
        for (const auto& registration : device->runAtTime().registrations()) {
            // Text lines are written at once, while JSON entries are gathered first. The time is
            // formatted with its fold in both forms, so two registrations an hour apart on the
            // night the clocks go back can be told apart.
            if (arguments.has("--json"))
                listed.push_back({{"time", device::formatLocalTimeWithFold(registration.when)},
                                  {"program", device::toUtf8(registration.program)}});
            else
                context.out() << device::formatLocalTimeWithFold(registration.when) << ' '
                              << device::toUtf8(registration.program) << '\n';
        }
        // Without registrations this still prints [], so a script gets valid JSON, where the text
        // form prints nothing.
        if (arguments.has("--json"))
            context.out() << listed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return exitOk;
    }
    // Three words are add, PROGRAM and TIME, so the time has to be one quoted argument. Unquoted,
    // its date and clock time count as two words and the usage error follows.
    if (action == "add" && args.size() == 3) {
        // The time is checked before the device is opened, so a malformed one changes nothing.
        auto when = device::parseLocalTime(args[2]);
        if (!when)
            return context.usageError("\"" + args[2] + "\" is not a time of the form \"YYYY-MM-DD HH:MM[:SS]\"");
        auto* device = context.device();
        if (!device)
            return exitFailure;
        return device->runAtTime().ceRunAppAtTime(device::fromUtf8(args[1]), *when) ? exitOk
                                                                                     : context.failure("not registered");
    }
    if (action == "clear" && args.size() == 2) {
        auto* device = context.device();
        if (!device)
            return exitFailure;
        // The exit code does not tell whether the program had a registration.
        device->runAtTime().clear(device::fromUtf8(args[1]));
        return exitOk;
    }
    return context.usageError("expected list, add PROGRAM TIME or clear PROGRAM");
}

}  // namespace

Command runCommand() {
    return {"run", "the device's service loop: starts programs when their run-at-time comes",
            "usage: cwxdevice run [--once]\n"
            "  Starts each program whose run-at-time registration is due (also one whose time passed\n"
            "  while nothing ran), with the command line AppRunAtTime, after clearing its registration;\n"
            "  prints \"started PROGRAM at YYYY-MM-DD HH:MM:SS\" for each. With --once it looks once and\n"
            "  waits for the programs it started to end (at most 10 seconds); without it, it goes on,\n"
            "  looking once a second, until SIGTERM or SIGINT.\n",
            runService,
            {{"--once"}}};
}

Command runAtTimeCommand() {
    return {"runattime", "list, add or clear run-at-time registrations",
            "usage: cwxdevice runattime [list] [--json]\n"
            "       cwxdevice runattime add PROGRAM \"YYYY-MM-DD HH:MM[:SS]\"\n"
            "       cwxdevice runattime clear PROGRAM\n"
            "  list: one line per registration, the earliest first: \"YYYY-MM-DD HH:MM:SS PROGRAM\"\n"
            "  (\"YYYY-MM-DD HH:MM:SS (second pass) PROGRAM\" for the second reading of a time the clock\n"
            "  shows twice, when the clocks go back). A registration is an instant: a time added here\n"
            "  is its first reading, or the first instant after the gap when the clocks skip it.\n"
            "  PROGRAM is a device path (e.g. \"\\Program Files\\CWXTools\\CWXTools.exe\"); a new\n"
            "  registration of a program replaces its earlier one.\n"
            "  list --json prints one JSON array of {time, program}.\n",
            runAtTimeList,
            {{"--json"}}};
}

}  // namespace cwx::tool
