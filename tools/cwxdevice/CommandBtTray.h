#pragma once
#include <ostream>
#include <span>
#include <string>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "platform/MessageLoop.h"
#include "platform/Registry.h"
#include "platform/Windows.h"

namespace cwx::tools {

// cwxdevice bttray: runs the Widcomm stack's tray window until it is closed or the process is
// ended. 2 for an argument (usage on err) or a device whose profile has no tray, else the
// tray's exit code.
int runBtTrayCommand(std::span<const std::string> args, const device::DeviceProfile& profile,
                     platform::WindowStation& windows, platform::MessageLoop& loop, platform::Registry& registry,
                     device::DeviceLog& log, std::ostream& err);

}  // namespace cwx::tools
