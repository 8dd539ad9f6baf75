#pragma once
#include <chrono>
#include <memory>
#include <string_view>

#include "platform/Locks.h"

namespace cwx {

// Every mode switch on the device (recording DefaultMode, applying the mode, telling the
// companions) runs under this one device-wide lock, so two switches never mix: they run one at
// a time in the order they were asked for, and the last one asked is applied whole and is the
// one recorded.
inline constexpr std::wstring_view kModeSwitchLock = L"CWXModeSwitch";

// How long a switch waits for the switches before it. A switch is bounded (its sends and its
// Bluetooth wait are), so this is only reached when one hangs; the switch then goes on without
// the lock rather than being lost.
inline constexpr std::chrono::seconds kModeSwitchWait{60};

// Takes the switch lock; nullptr when it could not be had in time (the caller goes on).
[[nodiscard]] inline std::unique_ptr<platform::LockHold> holdModeSwitch(platform::Locks& locks) {
    return locks.acquire(kModeSwitchLock, kModeSwitchWait);
}

}  // namespace cwx
