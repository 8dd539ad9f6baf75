#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace cwx::device {

// A process told apart from a later one that reuses its pid: pid and start time (clock
// ticks since boot, field 22 of /proc/<pid>/stat).
struct ProcessIdentity {
    pid_t pid = 0;
    std::uint64_t startTime = 0;
    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

// The start time in a /proc/<pid>/stat line; nullopt when the line is malformed.
[[nodiscard]] std::optional<std::uint64_t> parseStartTime(std::string_view statLine);
// The identity of a running process (zombies count as gone); nullopt when none runs.
[[nodiscard]] std::optional<ProcessIdentity> processIdentity(pid_t pid);
[[nodiscard]] ProcessIdentity ownIdentity();
// True while exactly that process runs.
[[nodiscard]] bool isAlive(const ProcessIdentity& process);

}  // namespace cwx::device
