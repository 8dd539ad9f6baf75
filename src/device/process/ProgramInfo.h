#pragma once
#include <optional>
#include <string_view>

namespace cwx::device {

// What every program answers before it does anything else: `--help` (or `-h`) prints `help` on
// standard output, `--version` prints "NAME VERSION". Only the first argument is looked at, so
// the phone's own command lines (`SetMode 2`, `Tools`, ...) pass untouched. Returns the exit code
// when the program has answered and must end, nothing when it goes on.
std::optional<int> answerInfoRequest(int argc, char** argv, std::string_view name, std::string_view help);

// The version the build was made from.
std::string_view programVersion();

}  // namespace cwx::device
