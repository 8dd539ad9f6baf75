#pragma once

namespace cwx::device {

// One step of this thread's work whose device writes other processes see together, when the
// step ends: while a unit of work is open, the device database's writes are gathered in one
// transaction and the device log's lines are held back; at the unit's end the writes are stored,
// then the lines appended, so no one reads of a change before the change can be seen. A write
// made while no unit is open is stored at once.
//
// A unit is opened only around a step that writes and meets no other process (it sends no
// message, starts, waits for or locks against nobody): the registry opens one for as long as a
// key is open (open, write, close; see DeviceRegistry). Nothing is pending anywhere else, so a
// process never has to remember to store its writes before it meets another.
//
// Units of one thread nest: one opened inside another joins it, and the writes are stored when
// the last of them ends, in whatever order they end. A unit belongs to the thread that opened it.
class UnitOfWork {
public:
    // What holds writes of an open unit until its end (a database connection, a log).
    class Member {
    public:
        // Stores them; a failure is the member's to tell of.
        virtual void storeHeld() = 0;
        // Whether these writes tell of the others (log lines): they are stored after every
        // member that does not.
        [[nodiscard]] virtual bool tellsOfOthers() const { return false; }

    protected:
        ~Member() = default;
    };

    UnitOfWork();
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    // Whether a unit is open on this thread: a write joins it instead of being stored at once.
    [[nodiscard]] static bool isOpen();
    // A member tells when it starts holding writes of the open unit, and when it holds none any
    // more (it stored them early, or dropped them).
    static void join(Member& member);
    static void leave(Member& member);
    // Stores what the open unit holds so far, in the order of its end, for a member that holds
    // too much or too long; the unit stays open.
    static void storeEarly();
};

}  // namespace cwx::device
