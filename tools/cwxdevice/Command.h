#pragma once
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Arguments.h"

namespace cwx::device {
class Device;
}

namespace cwx::tool {

inline constexpr int exitOk = 0;
inline constexpr int exitFailure = 1;  // the command could not do what was asked
inline constexpr int exitUsage = 2;    // bad arguments

class CommandContext;

// One command of cwxdevice. Each command group lives in its own file and is listed once in
// the table of main.cpp.
struct Command {
    std::string_view name;
    std::string_view summary;  // one line for the overview
    std::string_view usage;    // the full help of `cwxdevice NAME --help`
    int (*run)(CommandContext& context, const Arguments& args);
    std::vector<OptionSpec> options = {};  // every option of the command (of any of its actions)
};

// What a command works with: the device root, the output streams and the device itself.
class CommandContext {
public:
    CommandContext(std::filesystem::path root, const Command& command, std::ostream& out, std::ostream& err);
    ~CommandContext();

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    [[nodiscard]] std::ostream& out() { return out_; }
    [[nodiscard]] std::ostream& err() { return err_; }
    // The device, opened on first use (and set up with defaults when new); nullptr after a
    // message on the error stream.
    [[nodiscard]] device::Device* device();
    // Prints "cwxdevice NAME: message" and the command's usage on the error stream; returns exitUsage.
    int usageError(std::string_view message);
    // Prints "cwxdevice NAME: message" on the error stream; returns exitFailure.
    int failure(std::string_view message);

private:
    std::filesystem::path root_;
    const Command& command_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<device::Device> device_;
};

// The commands of this tool, one function per command group.
[[nodiscard]] Command initCommand();
[[nodiscard]] Command regCommand();
[[nodiscard]] Command pathCommand();
[[nodiscard]] Command timeCommand();
[[nodiscard]] Command logCommand();
[[nodiscard]] Command windowsCommand();
[[nodiscard]] Command sendCommand();
[[nodiscard]] Command tapCommand();
[[nodiscard]] Command keyCommand();
[[nodiscard]] Command screenshotCommand();
[[nodiscard]] Command dialogCommand();
[[nodiscard]] Command checkCommand();
[[nodiscard]] Command chooseCommand();
[[nodiscard]] Command typeCommand();
[[nodiscard]] Command selectCommand();
[[nodiscard]] Command expandCommand();
[[nodiscard]] Command clickItemCommand();
[[nodiscard]] Command companionCommand();
[[nodiscard]] Command stateCommand();
[[nodiscard]] Command btTrayCommand();
[[nodiscard]] Command windowCommand();
[[nodiscard]] Command protectCommand();
[[nodiscard]] Command calendarCommand();
[[nodiscard]] Command runCommand();
[[nodiscard]] Command runAtTimeCommand();
[[nodiscard]] Command callCommand();
[[nodiscard]] Command screenCommand();
[[nodiscard]] Command shellCommand();
[[nodiscard]] Command planCommand();

}  // namespace cwx::tool
