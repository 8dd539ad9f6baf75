#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cwx::device {

// Starts a host binary with the arguments (argv after argv[0]) in its own session, with
// standard input and output on /dev/null and CWX_DEVICE set to the device root. It is never
// waited for: a double fork hands it to init, so it leaves no zombie. No shell is involved.
// The started process's id when the binary was executed, nullopt otherwise.
[[nodiscard]] std::optional<pid_t> spawnDetached(const std::filesystem::path& binary,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& deviceRoot);

// Waits until the process (not necessarily a child of this one) has ended, at most `limit`.
// true when it ended (or never ran) in time.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace cwx::device
