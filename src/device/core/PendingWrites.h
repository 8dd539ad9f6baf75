#pragma once

namespace cwx::device {

// Writes of this thread that other processes cannot see yet: those a database connection
// gathers in one open transaction (SqliteDatabase::gatherWrites), and log lines held back with
// them (DeviceLog::gatherLines).
class PendingWrites {
public:
    // Stores them; a failure is the holder's to tell of.
    virtual void commitPending() = 0;
    // Whether these writes tell of the others (log lines): they are stored after every holder
    // that does not, so no one reads of a change before the change can be seen.
    [[nodiscard]] virtual bool tellsOfOthers() const { return false; }

protected:
    ~PendingWrites() = default;
};

// Called wherever this process meets another: a message sent, posted or answered, a process
// started, a hand-off, a wait in a loop, a lock taken or given back, a sleep, a file or a window
// written, a log line. Commits every pending write of the calling thread first, so no other
// process sees half of a change, nor waits on a write lock held while this one waits on it.
void commitPendingWrites();

// How many times this thread has met another process (calls of commitPendingWrites). What a
// thread read of the shared state may be reused until the count moves on.
[[nodiscard]] unsigned long long meetingsOfThread();

// A holder tells when it has pending writes, and when it has none any more.
void notePendingWrites(PendingWrites& pending);
void forgetPendingWrites(PendingWrites& pending);

}  // namespace cwx::device
