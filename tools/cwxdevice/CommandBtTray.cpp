/*
 * Checks that the tray can run at all and then hands over to runWidcommTray, whose result becomes
 * the exit code. btTrayCommand describes the command, btTrayRun opens the device and passes its
 * parts on, and runBtTrayCommand does the checking on those parts alone, without needing a
 * CommandContext.
 */
#include "CommandBtTray.h"

#include "device/phone/WidcommTray.h"

namespace cwx::tools {

int runBtTrayCommand(std::span<const std::string> args, const device::DeviceProfile& profile,
                     platform::WindowStation& windows, platform::MessageLoop& loop, platform::Registry& registry,
                     device::DeviceLog& log, std::ostream& err) {
    if (!args.empty()) {
        err << "usage: cwxdevice bttray\n";
        return 2;
    }
    // A device without a tray gives 2, the same code as a wrong argument, before any window work
    // starts.
    if (!profile.widcommTray) {
        err << "cwxdevice bttray: this device has no Bluetooth tray (widcommTray in the profile)\n";
        return 2;
    }
    return device::runWidcommTray(profile, windows, loop, registry, log);
}

}  // namespace cwx::tools

#include <iostream>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/core/DeviceRegistry.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

int btTrayRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    // Checked before the device is asked for, because context.device() sets up a new device when
    // there is none yet.
    if (!args.empty())
        return context.usageError("takes no arguments");
    device::Device* device = context.device();
    // device() has already printed its message, so only the exit code is left to return.
    if (!device)
        return exitFailure;
    return tools::runBtTrayCommand(args, device->profile(), device->station(), device->loop(), device->registry(),
                                   device->log(), context.err());
}

}  // namespace

Command btTrayCommand() {
    return {"bttray", "run the second Bluetooth stack's tray window",
            "usage: cwxdevice bttray\n\n"
            "Runs the tray window (class \"WCE_BTTRAY\", title \"Bluetooth Console\") of a device whose\n"
            "profile has one: WM_COMMAND 4098 switches the stack on after the profile's delay, 4097\n"
            "switches it off (HKLM SOFTWARE\\Widcomm\\BtConfig\\General \"StackMode\"). Runs until killed.\n",
            btTrayRun};
}

}  // namespace cwx::tool
