#pragma once
#include <sys/types.h>

#include <unordered_map>

#include "device/station/ProcessIdentity.h"

namespace cwx::device {

// Tells whether a process still runs, cheaply enough to ask on every read of the window
// table: the first question about a process opens a pidfd for it (checked against its start
// time), later ones poll that pidfd, which turns readable the moment the process exits.
class ProcessLiveness {
public:
    ProcessLiveness() = default;
    ~ProcessLiveness();
    ProcessLiveness(const ProcessLiveness&) = delete;
    ProcessLiveness& operator=(const ProcessLiveness&) = delete;

    [[nodiscard]] bool isAlive(const ProcessIdentity& process);

private:
    struct Held {
        std::uint64_t startTime = 0;
        int pidfd = -1;
    };
    void forget(pid_t pid);

    std::unordered_map<pid_t, Held> held_;
};

}  // namespace cwx::device
