#pragma once
#include <cstdint>

#include "platform/Platform.h"

namespace cwx {

// Identifier asked for the wake-up role's key timer.
inline constexpr std::uintptr_t idleKeyTimerId = 12;

// Wakes the phone for an automatic switch without lighting a dark screen, presses the idle
// key twice and starts the one-second idle key timer. Returns the timer's id (0 when it did
// not start) so the caller can stop it once the wake-up is handled.
std::uintptr_t wakeForSwitch(platform::Platform& platform);

}  // namespace cwx
