/*
 * Sets up the device state under the root folder, or keeps, replaces or repairs what is there, and
 * installs the programs found beside the tool. runInit first reads the profile and settles which
 * options go together, then has initDevice do the work in the chosen mode. Only after that does it
 * open the device through the context, report the outcome and install the programs.
 */
#include <fstream>
#include <ostream>
#include <sstream>

#include "Command.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceSetup.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

// Follows the running executable's own link, so the folder does not depend on the working
// directory or on how the tool was called. If the link cannot be read, the path is empty.
std::filesystem::path selfFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

int runInit(CommandContext& context, const Arguments& arguments) {
    if (!arguments.words.empty())
        return context.usageError("unexpected argument \"" + arguments.words.front() + "\"");
    std::optional<std::string> profileFile;
    if (const auto* file = arguments.value("--profile"))
        profileFile = *file;
    bool force = arguments.has("--force");
    bool repair = arguments.has("--repair");
    auto profile = device::DeviceProfile::pocketPcPhone();
    // The file is read and parsed in full before anything on the device changes, so a refused
    // profile leaves the device as it was.
    if (profileFile) {
        std::ifstream in(*profileFile, std::ios::binary);
        if (!in)
            return context.failure("cannot read the profile " + *profileFile);
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        auto parsed = device::parseProfile(text.str(), &error);
        if (!parsed)
            return context.failure("the profile " + *profileFile + " is refused: " + error);
        profile = std::move(*parsed);
    }
    if (force && repair)
        return context.usageError("--force and --repair exclude each other");
    // Has to be asked before initDevice, which sets the device up: afterwards the answer could no
    // longer tell a new device from a kept one, and both the mode and the closing message depend
    // on it.
    bool existed = device::isDeviceSetUp(context.root());
    if (existed && !force && profileFile)
        return context.failure("the device at " + context.root().string() +
                               " is set up already; add --force to set it up afresh with this profile");
    // For a device that exists, the check above has already turned --profile without --force away;
    // this one catches the pair where nothing is set up yet.
    if (repair && profileFile)
        return context.usageError("--repair keeps the device's profile; --profile needs --force");
    // --force wins even where no device exists yet. --repair counts only for an existing one;
    // otherwise the mode is KeepExisting.
    auto mode = force                ? device::SetupMode::Replace
                : repair && existed ? device::SetupMode::Repair
                                     : device::SetupMode::KeepExisting;
    std::string why;
    std::vector<device::SetAsideFile> setAside;
    if (device::initDevice(context.root(), profile, mode, &why, &setAside) == device::SetupResult::Failed)
        return context.failure("the device at " + context.root().string() + " cannot be set up: " + why);
    for (const auto& file : setAside)
        context.out() << "damaged: " << file.damage << "; set up afresh, the damaged file kept as "
                      << file.aside.string() << "\n";
    // The context keeps the device it opens, so the first request has to come after initDevice has
    // finished with the files.
    auto* device = context.device();
    if (!device)
        return exitFailure;
    if (repair && setAside.empty())
        context.out() << "device state at " << context.root().string() << " holds nothing damaged; it is kept\n";
    else if (repair)
        context.out() << "device state at " << context.root().string()
                      << " repaired; the rest of it and the phone's files are kept\n";
    else if (existed && !force)
        context.out() << "device at " << context.root().string() << " is set up already\n";
    else
        context.out() << "device set up at " << context.root().string() << "\n";
    // Runs on each successful path, also for a kept device, so calling init again renews its
    // installed programs.
    for (const auto& path : device->installPrograms(selfFolder(), device::Device::Reinstall::All))
        context.out() << "installed " << device::toUtf8(path) << "\n";
    return exitOk;
}

}  // namespace

Command initCommand() {
    return {"init", "set up the device",
            "usage: cwxdevice init [--profile FILE] [--force | --repair]\n"
            "  Sets up the device with the default profile or the profile FILE (\"name = value\" lines,\n"
            "  see docs/cwxdevice.md), then installs the programs CWXTools and CWXToolsShortCut found\n"
            "  beside cwxdevice. A device that is set up already is kept (its programs are installed\n"
            "  again); --force clears it and sets it up afresh. --profile on a device that is set up\n"
            "  already needs --force. --repair sets up afresh what of the device state is damaged: a\n"
            "  damaged registry database (registry, device state, installed programs) is kept as\n"
            "  state/registry.db.damaged and made again with the profile's values, a damaged window\n"
            "  table as state/windows.db.damaged and made again empty. What is whole is kept, with the\n"
            "  phone's files (fs/), the profile, the appointments, the data-protection key and the log.\n",
            runInit,
            {{"--profile", true}, {"--force"}, {"--repair"}}};
}

}  // namespace cwx::tool
