/*
 * Implements the time command: runTime checks the words and options, fetches the device, changes
 * its clock or zone if asked, and prints the resulting local time. Mistakes in the form of the
 * arguments return before context.device() is called, so a mistyped command leaves the device
 * alone. An advance is handed to advanceFiring, which moves the clock and starts the programs
 * registered inside the jump, while set, reset and zone act directly on the clock or the device.
 * timeCommand joins the handler to its help text and its one option.
 */
#include <charconv>
#include <ostream>

#include "Command.h"
#include "RunAtTimeFiring.h"
#include "device/assembly/Device.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"

namespace cwx::tool {

namespace {

// A fired program is waited for at most this long.
constexpr std::int64_t kLongestWaitSeconds = 3600;

// Accepts a whole decimal integer only: from_chars takes no leading blank or plus sign and reports
// overflow, and the end check refuses trailing text, so "5m" returns false. A minus sign passes,
// so callers test for negative numbers themselves.
bool readNumber(const std::string& text, std::int64_t& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int runTime(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    const std::string action = args.empty() ? std::string() : args[0];
    // Tested before the action is looked at, so --wait with set, with an unknown word or with no
    // word at all gets this message first.
    if (action != "advance" && arguments.has("--wait"))
        return context.usageError("--wait goes with time advance only");
    // Stays empty unless the action is set; the range check and the clock change further down run
    // only when it holds a time.
    std::optional<platform::LocalTime> newTime;
    std::int64_t minutes = 0;
    // The default holds when --wait is absent, because readNumber overwrites it only for an option
    // that was given.
    std::int64_t waitSeconds = 10;
    if (action == "set") {
        if (args.size() != 2)
            return context.usageError("time set expects one time");
        newTime = device::parseLocalTime(args[1]);
        if (!newTime)
            return context.usageError("\"" + args[1] + "\" is not a time of the form \"YYYY-MM-DD HH:MM[:SS]\"");
    } else if (action == "advance") {
        // The order of the tests matters: args[1] exists only once the count is known to be 2.
        // Zero minutes is allowed and still starts what is already due.
        if (args.size() != 2 || !readNumber(args[1], minutes) || minutes < 0)
            return context.usageError("time advance expects a number of minutes (0 or more)");
        if (const auto* wait = arguments.value("--wait"); wait && (!readNumber(*wait, waitSeconds) || waitSeconds < 0))
            return context.usageError("--wait takes a number of seconds");
    } else if (action == "zone") {
        if (args.size() != 2)
            return context.usageError("time zone expects one zone name, such as Europe/Berlin");
    } else if (action == "reset") {
        if (args.size() != 1)
            return context.usageError("time reset takes no arguments");
    } else if (!args.empty()) {
        // Without words the action is empty and no branch applies, so the command goes on and just
        // prints the time.
        return context.usageError("unknown action \"" + args[0] + "\"");
    }
    // 3600 passes and 3601 is refused; the other actions get here with the default of 10.
    if (waitSeconds > kLongestWaitSeconds)
        return context.usageError("--wait takes at most " + std::to_string(kLongestWaitSeconds) + " seconds");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    auto& clock = device->clock();
    const std::string range =
        device::formatLocalTime(device::kFirstClockTime) + " to " + device::formatLocalTime(device::kLastClockTime);
    if (newTime) {
        // Both ends belong to the range, so a time equal to the first or last clock time is
        // accepted.
        const auto civil = device::civilSeconds(*newTime);
        if (civil < device::civilSeconds(device::kFirstClockTime) || civil > device::civilSeconds(device::kLastClockTime))
            return context.failure(args[1] + " is outside the device clock's range, " + range);
        if (!clock.setLocalTime(*newTime))
            return context.failure("the time cannot be set");
    }
    if (action == "advance") {
        auto last = device::lastInstant();
        // The room left is counted in whole minutes, rounded down: with 90 seconds to go, 1 minute
        // is accepted and 2 are refused. Comparing plain counts first also keeps a huge number
        // from overflowing when the minutes are converted to seconds for advanceFiring.
        if (!last || minutes > (*last - clock.nowPoint()) / std::chrono::minutes(1))
            return context.failure("advancing " + args[1] + " minutes goes past the device clock's range, " + range);
        if (!advanceFiring(*device, std::chrono::minutes(minutes), std::chrono::seconds(waitSeconds), context.out()))
            return context.failure("another time advance of this device did not end in time");
    }
    if (action == "zone") {
        std::string why;
        if (!device->changeTimeZone(args[1], why))
            return context.failure(why);
    }
    if (action == "reset")
        clock.reset();
    // Read only after the change, so a new time or zone already shows in the line printed.
    context.out() << device::formatLocalTime(clock.now()) << "\n";
    return exitOk;
}

}  // namespace

Command timeCommand() {
    return {"time", "show, set or advance the device clock",
            "usage: cwxdevice time\n"
            "       cwxdevice time set \"YYYY-MM-DD HH:MM[:SS]\"\n"
            "       cwxdevice time advance MINUTES [--wait SECONDS]\n"
            "       cwxdevice time reset\n"
            "       cwxdevice time zone NAME\n"
            "  Prints the device's local time as YYYY-MM-DD HH:MM:SS (after the change, if any).\n"
            "  The device time is host local time moved by an offset that every program of the\n"
            "  device shares; it keeps running. reset returns to host time. zone makes NAME (a zone of\n"
            "  the zone database, such as Europe/Berlin) the device's time zone: the instant stays,\n"
            "  the local time follows the new zone.\n"
            "  Setting the clock (set, reset) or the zone tells the programs that follow the clock\n"
            "  (the watcher re-arms); advance is time passing and tells nobody.\n"
            "  advance starts the run-at-time registrations due inside the jump, in time order: for\n"
            "  each, the clock is set to its time, its program is started with AppRunAtTime (printing\n"
            "  \"started PROGRAM at TIME\") and waited for, at most SECONDS (default 10); a registration\n"
            "  the program makes inside the jump is started in turn. Then the clock goes to the end.\n"
            "  Advances of one device run one after the other: each starts from the clock as the one\n"
            "  before left it.\n"
            "  A local time skipped when the clocks go forward stands for the first instant after the\n"
            "  gap; one that occurs twice when they go back, for its first occurrence. The clock covers\n"
            "  1970-01-02 00:00:00 to 2261-12-31 23:59:59; set or advance beyond fails (exit 1).\n",
            runTime,
            {{"--wait", true}}};
}

}  // namespace cwx::tool
