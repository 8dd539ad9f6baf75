/*
 * Prints a report on the device's state as text or as one JSON object. The work sits in a function
 * that needs only a state, a registry and two streams, and the command handler below adapts the
 * parsed command line to it.
 */
#include "CommandState.h"

#include "device/core/DeviceReport.h"

namespace cwx::tools {

// Any word but --json ends with the usage on err and status 2, before a report is collected.
// Giving --json twice is the same as once.
int runStateCommand(std::span<const std::string> args, device::DeviceState& state, platform::Registry& registry,
                    std::ostream& out, std::ostream& err) {
    bool json = false;
    for (const auto& arg : args) {
        if (arg != "--json") {
            err << "usage: cwxdevice state [--json]\n";
            return 2;
        }
        json = true;
    }
    auto report = device::collectDeviceReport(state, registry);
    out << (json ? device::formatReportJson(report) : device::formatReportText(report));
    return 0;
}

}  // namespace cwx::tools

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceRegistry.h"

namespace cwx::tool {

namespace {

int stateRun(CommandContext& context, const Arguments& arguments) {
    if (!arguments.words.empty())
        return context.usageError("takes only --json");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    // The option is turned back into a word because runStateCommand reads words. Only --json can
    // get through from here, so its usage branch is not reached this way.
    std::vector<std::string> words;
    if (arguments.has("--json"))
        words.emplace_back("--json");
    return tools::runStateCommand(words, device->state(), device->registry(), context.out(), context.err());
}

}  // namespace

Command stateCommand() {
    return {"state", "show the device as a person wants to see it",
            "usage: cwxdevice state [--json]\n\n"
            "Volumes, ring script and tone, automatic answer, sound classes, Bluetooth and the second\n"
            "stack, headset, radio and SIM, backlight and timeouts on battery and external power,\n"
            "suspend timeouts, display power and orientation, last sound, program and call.\n"
            "--json prints one JSON object for scripts.\n",
            stateRun,
            {{"--json"}}};
}

}  // namespace cwx::tool
