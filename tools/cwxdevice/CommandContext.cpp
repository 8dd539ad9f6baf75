/*
 * Gives a command its device, opened on first use, and its error output; the error methods return
 * the exit code, so callers can report and return in one statement.
 */
#include "Command.h"

#include <ostream>

#include "device/assembly/Device.h"

namespace cwx::tool {

CommandContext::CommandContext(std::filesystem::path root, const Command& command, std::ostream& out, std::ostream& err)
    : root_(std::move(root)), command_(command), out_(out), err_(err) {}

// Defined here, where Device is a complete type, as destroying the owned device_ requires.
CommandContext::~CommandContext() = default;

// Reports a failed open itself, so callers just return exitFailure on null.
device::Device* CommandContext::device() {
    std::string why;
    if (!device_)
        device_ = device::Device::open(root_, "cwxdevice", device::SelfInstall::Skip, &why);
    if (!device_)
        failure("the device at " + root_.string() + " cannot be opened: " + why);
    return device_.get();
}

int CommandContext::usageError(std::string_view message) {
    err_ << "cwxdevice " << command_.name << ": " << message << "\n" << command_.usage;
    return exitUsage;
}

int CommandContext::failure(std::string_view message) {
    err_ << "cwxdevice " << command_.name << ": " << message << "\n";
    return exitFailure;
}

}  // namespace cwx::tool
