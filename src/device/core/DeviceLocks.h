#pragma once
#include <filesystem>
#include <memory>

#include "platform/Locks.h"

namespace cwx::device {

// Named locks over files in a folder of the device's state (created on first use, mode 0700).
// Holding a lock is an exclusive flock(2) on "<name>.lock". The line of askers is kept in
// "<name>.line" (changed under its own short flock): a counter of tickets given, then one
// (ticket, pid) record per waiting asker. An asker takes the lock only when no live asker with
// an earlier ticket waits; askers whose process is gone are struck off. Names are kept
// case-sensitive; characters other than ASCII letters, digits, '-' and '_' are written as %XX in
// the file names. Names of more than 64 characters are refused, and so is an asker when 1024
// already wait.
//
// Waiting is polling with short pauses, bounded by the caller's timeout. The lock belongs to
// the open file, not to the process: a child made by fork without exec shares a holding made
// before the fork (programs the device starts never do: the descriptor closes on exec).
class DeviceLocks final : public platform::Locks {
public:
    explicit DeviceLocks(std::filesystem::path folder);
    [[nodiscard]] std::unique_ptr<platform::LockHold> acquire(std::wstring_view name,
                                                              std::chrono::milliseconds timeout) override;
    // How many live askers wait for the named lock now (its holder not counted).
    [[nodiscard]] std::size_t waiting(std::wstring_view name);

private:
    std::filesystem::path folder_;
};

}  // namespace cwx::device
