#include "CommandBtTray.h"

#include "device/WidcommTray.h"

namespace cwx::tools {

int runBtTrayCommand(std::span<const std::string> args, const device::DeviceProfile& profile,
                     platform::WindowStation& windows, platform::MessageLoop& loop, platform::Registry& registry,
                     device::DeviceLog& log, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: cwxdevice bttray\n";
        return 2;
    }
    if (!profile.widcommTray) {
        err << "cwxdevice bttray: this device has no Bluetooth tray (widcommTray in the profile)\n";
        return 2;
    }
    return device::runWidcommTray(profile, windows, loop, registry, log);
}

}  // namespace cwx::tools
