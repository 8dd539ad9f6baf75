#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cwx::device {

// Where and with what a started program runs, besides its arguments.
struct SpawnPlace {
    std::filesystem::path workingFolder;  // empty: this process's
    std::vector<std::string> environment;  // the whole environment, "NAME=value" entries
};

// Starts the program file open at `program` (a descriptor opened for reading; it stays this
// process's) with the arguments (argv after argv[0] = name) in its own session, with standard
// input and output on /dev/null, default signal handling and no other descriptor of ours. The
// very file opened is executed, whatever its path names by then. It is never waited for: a
// double fork hands it to init, so it leaves no zombie. No shell is involved.
// The started process's id when the program was executed, nullopt otherwise.
[[nodiscard]] std::optional<pid_t> spawnDetached(int program, const std::string& name,
                                                 const std::vector<std::string>& arguments, const SpawnPlace& place);

// Starts a host binary the same way, in this process's working folder and environment with
// CWX_DEVICE set to the device root (left out when the root is empty).
[[nodiscard]] std::optional<pid_t> spawnDetached(const std::filesystem::path& binary,
                                                 const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& deviceRoot);

// Waits until the process (not necessarily a child of this one) has ended, at most `limit`.
// true when it ended (or never ran) in time.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace cwx::device
