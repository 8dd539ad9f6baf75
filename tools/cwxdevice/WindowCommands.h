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

// "windows": the top-level windows in enumeration order, one per line:
// handle (0x%08llx) TAB title TAB class TAB process id; tab, line feed and backslash in
// texts are written as \t, \n and \\.
int runWindowsCommand(device::Device& device, std::span<const std::string> args);
// "send TITLE MSG [WPARAM LPARAM]": sends to the first top-level window titled exactly TITLE
// and prints the result in decimal. Numbers are decimal, or hexadecimal with 0x.
int runSendCommand(device::Device& device, std::span<const std::string> args);
// "companion today|tray": shows a companion stand-in until killed (SIGTERM or SIGINT end it
// cleanly). Prints its window handle once it is there.
int runCompanionCommand(device::Device& device, std::span<const std::string> args);

}  // namespace cwx::tool
