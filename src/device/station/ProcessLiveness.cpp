/*
 * Keeps at most one pidfd for each pid, stored with the start time it was checked against. The map
 * owns these descriptors, so an entry has to be closed whenever it is removed. Where no pidfd can
 * be opened, nothing is stored and each question reads /proc again.
 */
#include "device/station/ProcessLiveness.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cwx::device {

namespace {

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool exited(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    // The zero timeout makes this return at once; 0 means still running, and a failed poll counts
    // as exited.
    return ::poll(&p, 1, 0) != 0;
}

}  // namespace

ProcessLiveness::~ProcessLiveness() {
    for (auto& [pid, held] : held_)
        ::close(held.pidfd);
}

void ProcessLiveness::forget(pid_t pid) {
    auto found = held_.find(pid);
    if (found == held_.end())
        return;
    ::close(found->second.pidfd);
    held_.erase(found);
}

bool ProcessLiveness::isAlive(const ProcessIdentity& process) {
    if (auto found = held_.find(process.pid); found != held_.end()) {
        if (found->second.startTime == process.startTime) {
            if (!exited(found->second.pidfd))
                return true;
            forget(process.pid);
            return false;
        }
        // The held pidfd belongs to another process that had this pid, so the check starts afresh.
        forget(process.pid);
    }
    int pidfd = openPidfd(process.pid);
    if (pidfd < 0)
        return device::isAlive(process);
    // Checked after the pidfd is open, so the pidfd refers to the process that matched.
    if (!device::isAlive(process)) {
        ::close(pidfd);
        return false;
    }
    held_[process.pid] = Held{process.startTime, pidfd};
    return true;
}

}  // namespace cwx::device
