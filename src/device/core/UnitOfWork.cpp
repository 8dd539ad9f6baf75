#include "device/core/UnitOfWork.h"

#include <algorithm>
#include <vector>

namespace cwx::device {

namespace {

// One process may hold several devices, each used by one thread.
thread_local int openUnits = 0;
thread_local std::vector<UnitOfWork::Member*> members;

void storeEveryMember() {
    // A member leaves as it stores: work on a copy. Those that tell of the others go last.
    const std::vector<UnitOfWork::Member*> holding(members);
    for (bool tellers : {false, true})
        for (UnitOfWork::Member* member : holding)
            if (member->tellsOfOthers() == tellers)
                member->storeHeld();
    members.clear();
}

}  // namespace

UnitOfWork::UnitOfWork() { ++openUnits; }

UnitOfWork::~UnitOfWork() {
    if (--openUnits == 0)
        storeEveryMember();
}

bool UnitOfWork::isOpen() { return openUnits > 0; }

void UnitOfWork::join(Member& member) {
    if (std::find(members.begin(), members.end(), &member) == members.end())
        members.push_back(&member);
}

void UnitOfWork::leave(Member& member) { std::erase(members, &member); }

void UnitOfWork::storeEarly() { storeEveryMember(); }

}  // namespace cwx::device
