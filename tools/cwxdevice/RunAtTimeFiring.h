#pragma once
#include <chrono>
#include <ostream>

namespace cwx::device {
class Device;
}

namespace cwx::tool {

// Starts every program whose run-at-time registration is due at the device's current time,
// the earliest first, printing "started PROGRAM at YYYY-MM-DD HH:MM:SS" for each, then waits
// for those started to end, all of them together at most `wait`. Returns how many were started.
int fireDueRegistrations(device::Device& device, std::chrono::milliseconds wait, std::ostream& out);

// Moves the device clock forward by `amount`, stopping at each registration due inside the
// jump (or already due): the clock is set to that registration's time, the program is started
// and waited for (at most `wait`), and the walk goes on with the registrations as they are
// then, so a program that registers again inside the jump is started again. The clock ends at
// the jump's end. Prints as fireDueRegistrations does. Advances of one device take turns (the
// device's named lock "clock"): the jump starts from the clock as the advance before left it.
// false, with the clock untouched, when the turn does not come within a few minutes.
[[nodiscard]] bool advanceFiring(device::Device& device, std::chrono::seconds amount, std::chrono::milliseconds wait,
                   std::ostream& out);

}  // namespace cwx::tool
