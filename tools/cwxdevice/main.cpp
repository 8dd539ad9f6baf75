// cwxdevice: sets up, drives and shows the simulated phone.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Command.h"
#include "device/core/DeviceLayout.h"
#include "device/process/ProgramInfo.h"

namespace {

using cwx::tool::Command;

// Every command group of the tool; a new group adds one line here and its own file.
std::vector<Command> commandTable() {
    // The order here is the order of the printed command list, and main() runs the first entry
    // whose name matches.
    return {
        cwx::tool::initCommand(), cwx::tool::regCommand(), cwx::tool::pathCommand(), cwx::tool::timeCommand(),
        cwx::tool::logCommand(), cwx::tool::windowsCommand(), cwx::tool::sendCommand(),
        cwx::tool::tapCommand(), cwx::tool::keyCommand(), cwx::tool::screenshotCommand(),
        cwx::tool::dialogCommand(), cwx::tool::checkCommand(), cwx::tool::chooseCommand(), cwx::tool::typeCommand(),
        cwx::tool::selectCommand(), cwx::tool::expandCommand(), cwx::tool::clickItemCommand(),
        cwx::tool::windowCommand(), cwx::tool::companionCommand(), cwx::tool::stateCommand(),
        cwx::tool::btTrayCommand(),
        cwx::tool::protectCommand(), cwx::tool::calendarCommand(), cwx::tool::runCommand(),
        cwx::tool::runAtTimeCommand(), cwx::tool::callCommand(), cwx::tool::screenCommand(),
        cwx::tool::shellCommand(), cwx::tool::planCommand(),
    };
}

// Takes two passes because the summaries line up in one column: the first finds the longest name
// plus two spaces, the second pads each name to that width. With a longest name of 10 letters the
// column is 12 wide, so "send" is followed by 8 spaces. The caller picks the stream: standard
// output when help was asked for, standard error after a mistake.
void printOverview(std::ostream& out, const std::vector<Command>& commands) {
    out << "usage: cwxdevice COMMAND [ARGS...]\n"
           "       cwxdevice COMMAND --help\n"
           "       cwxdevice --version\n\n"
           "The device is at $CWX_DEVICE, else $XDG_DATA_HOME/calmwise/device, else\n"
           "~/.local/share/calmwise/device; it is set up with the default profile on first use.\n\n"
           "Commands:\n";
    std::size_t width = 0;
    for (const auto& command : commands)
        width = std::max(width, std::string(command.name).size() + 2);
    for (const auto& command : commands) {
        std::string name(command.name);
        name.resize(width, ' ');
        out << "  " << name << command.summary << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Building the command table and running the command both happen inside the try, so a standard
    // exception from either ends as one line on standard error and the failure exit code.
    try {
        auto commands = commandTable();
        // Skips the program name. argc may be 0, and then the range must start at argv itself, or
        // its start would lie past its end.
        std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        if (args.empty()) {
            printOverview(std::cerr, commands);
            return cwx::tool::exitUsage;
        }
        if (args[0] == "--version") {
            std::cout << "cwxdevice " << cwx::device::programVersion() << "\n";
            return cwx::tool::exitOk;
        }
        if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
            printOverview(std::cout, commands);
            return cwx::tool::exitOk;
        }
        for (const auto& command : commands) {
            if (command.name != args[0])
                continue;
            // From here args holds only the words after the command name. This changes the vector
            // that the loop condition compares with, which is fine because each path below
            // returns.
            args.erase(args.begin());
            // -h is recognised only as the first word after the command. --help is looked for
            // further down, once readArguments has accepted the words, so words it refuses end
            // with the usage exit code even when --help is among them.
            if (!args.empty() && args[0] == "-h") {
                std::cout << command.usage;
                return cwx::tool::exitOk;
            }
            // The context keeps company with a command entry that lives in the local table, which
            // lasts until main() returns.
            cwx::tool::CommandContext context(cwx::device::defaultDeviceRoot(), command, std::cout, std::cerr);
            auto arguments = cwx::tool::readArguments(context, args, command.options);
            if (!arguments)
                return cwx::tool::exitUsage;
            if (arguments->has("--help")) {
                std::cout << command.usage;
                return cwx::tool::exitOk;
            }
            return command.run(context, *arguments);
        }
        // Reached only when no entry matched, since a match returns from inside the loop.
        std::cerr << "cwxdevice: unknown command \"" << args[0] << "\"\n";
        printOverview(std::cerr, commands);
        return cwx::tool::exitUsage;
    } catch (const std::exception& error) {
        std::cerr << "cwxdevice: " << error.what() << "\n";
        return cwx::tool::exitFailure;
    }
}
