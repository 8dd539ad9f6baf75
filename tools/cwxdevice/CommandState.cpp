#include "CommandState.h"

#include "device/DeviceReport.h"

namespace cwx::tools {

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
