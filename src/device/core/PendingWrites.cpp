#include "device/core/PendingWrites.h"

#include <algorithm>
#include <vector>

namespace cwx::device {

namespace {

// One process may hold several devices, each used by one thread.
thread_local std::vector<PendingWrites*> pendingOfThread;
thread_local unsigned long long meetings = 0;

}  // namespace

void commitPendingWrites() {
    ++meetings;
    if (pendingOfThread.empty())
        return;
    // A commit takes its holder off the list: work on a copy. Those that tell of the others go last.
    const std::vector<PendingWrites*> holders(pendingOfThread);
    for (bool tellers : {false, true})
        for (PendingWrites* pending : holders)
            if (pending->tellsOfOthers() == tellers)
                pending->commitPending();
}

unsigned long long meetingsOfThread() { return meetings; }

void notePendingWrites(PendingWrites& pending) {
    if (std::find(pendingOfThread.begin(), pendingOfThread.end(), &pending) == pendingOfThread.end())
        pendingOfThread.push_back(&pending);
}

void forgetPendingWrites(PendingWrites& pending) { std::erase(pendingOfThread, &pending); }

}  // namespace cwx::device
