#pragma once
#include <ostream>
#include <span>
#include <string>

#include "device/core/DeviceState.h"
#include "platform/Registry.h"

namespace cwx::tools {

// cwxdevice state [--json]: prints the device as a person wants to see it, or with --json one
// JSON object for scripts. 0 on success, 2 for a bad argument (usage on err).
int runStateCommand(std::span<const std::string> args, device::DeviceState& state, platform::Registry& registry,
                    std::ostream& out, std::ostream& err);

}  // namespace cwx::tools
