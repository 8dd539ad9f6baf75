#pragma once
#include <chrono>
#include <memory>
#include <string_view>

namespace cwx::platform {

// One holding of a named lock; the lock is released when the holding is destroyed, and also
// when the process that holds it ends, however it ends.
class LockHold {
public:
    virtual ~LockHold() = default;
};

// Named locks shared by every process of the device (the phone's named mutexes): each lock is
// held by one holder at a time, and askers get it in the order they asked (an asker that ends
// or gives up leaves the line), so of several waiting askers the last one to ask holds it last.
// Not re-entrant: asking again for a lock this process holds waits like any other asker.
class Locks {
public:
    virtual ~Locks() = default;
    // Waits at most `timeout` for the named lock. nullptr when it is still held by another
    // holder when the time is up, or the lock cannot be made.
    [[nodiscard]] virtual std::unique_ptr<LockHold> acquire(std::wstring_view name,
                                                            std::chrono::milliseconds timeout) = 0;
};

}  // namespace cwx::platform
