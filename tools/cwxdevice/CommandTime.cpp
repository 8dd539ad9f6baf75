#include <charconv>
#include <ostream>

#include "Command.h"
#include "device/Device.h"
#include "device/DeviceClock.h"

namespace cwx::tool {

namespace {

int runTime(CommandContext& context, const std::vector<std::string>& args) {
    const std::string action = args.empty() ? std::string() : args[0];
    std::optional<platform::LocalTime> newTime;
    std::int64_t minutes = 0;
    if (action == "set") {
        if (args.size() != 2)
            return context.usageError("time set expects one time");
        newTime = device::parseLocalTime(args[1]);
        if (!newTime)
            return context.usageError("\"" + args[1] + "\" is not a time of the form \"YYYY-MM-DD HH:MM[:SS]\"");
    } else if (action == "advance") {
        const std::string* text = args.size() == 2 ? &args[1] : nullptr;
        auto [end, error] = text ? std::from_chars(text->data(), text->data() + text->size(), minutes)
                                 : std::from_chars_result{nullptr, std::errc::invalid_argument};
        if (!text || error != std::errc() || end != text->data() + text->size() || minutes < 0)
            return context.usageError("time advance expects a number of minutes (0 or more)");
    } else if (action == "reset") {
        if (args.size() != 1)
            return context.usageError("time reset takes no arguments");
    } else if (!args.empty()) {
        return context.usageError("unknown action \"" + args[0] + "\"");
    }
    auto* device = context.device();
    if (!device)
        return exitFailure;
    auto& clock = device->clock();
    if (newTime && !clock.setLocalTime(*newTime))
        return context.failure("the time cannot be set");
    if (action == "advance")
        clock.advance(std::chrono::minutes(minutes));
    if (action == "reset")
        clock.reset();
    context.out() << device::formatLocalTime(clock.now()) << "\n";
    return exitOk;
}

}  // namespace

Command timeCommand() {
    return {"time", "show, set or advance the device clock",
            "usage: cwxdevice time\n"
            "       cwxdevice time set \"YYYY-MM-DD HH:MM[:SS]\"\n"
            "       cwxdevice time advance MINUTES\n"
            "       cwxdevice time reset\n"
            "  Prints the device's local time as YYYY-MM-DD HH:MM:SS (after the change, if any).\n"
            "  The device time is host local time moved by an offset that every program of the\n"
            "  device shares; it keeps running. reset returns to host time.\n",
            runTime};
}

}  // namespace cwx::tool
