#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace cwx::device {

// Starts a host binary with the arguments (argv after argv[0]) in its own session, with
// standard input and output on /dev/null and CWX_DEVICE set to the device root. It is never
// waited for: a double fork hands it to init, so it leaves no zombie. No shell is involved.
// true when the binary was executed.
[[nodiscard]] bool spawnDetached(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& deviceRoot);

}  // namespace cwx::device
