#pragma once
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace cwx::device {
class Device;
}

namespace cwx::tool {


// Each takes the device and the words after its command name; returns the exit code
// (0 done, 1 failed, 2 wrong usage) and reports problems on standard error.

// "companion today|tray": shows a companion stand-in until killed (SIGTERM or SIGINT end it
// cleanly). Prints its window handle once it is there.
int runCompanionCommand(device::Device& device, std::span<const std::string> args);

}  // namespace cwx::tool
