/*
 * Translates one device path into the path of the file on the host and prints it.
 */
#include <ostream>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

int runPath(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.size() != 1)
        return context.usageError("expects one device path");
    auto* device = context.device();
    if (!device)
        return exitFailure;
    // No result means the path would climb out of the device's file system, which ends in
    // exitFailure with nothing on standard output. A path to something that does not exist still
    // gets an answer, so the printed path is no proof of a file.
    auto host = device->files().hostPath(device::fromUtf8(args[0]));
    if (!host)
        return context.failure("\"" + args[0] + "\" leaves the device's file system");
    context.out() << host->string() << "\n";
    return exitOk;
}

}  // namespace

Command pathCommand() {
    return {"path", "print the host path of a device path",
            "usage: cwxdevice path DEVICEPATH\n"
            "  Prints the host path that DEVICEPATH (e.g. '\\Windows\\Rings') maps to. Existing\n"
            "  components are matched without regard to case; missing ones are kept as given.\n"
            "  Exit 1 when the path would leave the device's file system.\n",
            runPath};
}

}  // namespace cwx::tool
