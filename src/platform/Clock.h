#pragma once
#include <chrono>
#include <cstdint>

namespace cwx::platform {

// A local wall-clock time of the device, second precision.
struct LocalTime {
    int year = 0;
    int month = 0;      // 1..12
    int day = 0;        // 1..31
    int hour = 0;       // 0..23
    int minute = 0;     // 0..59
    int second = 0;     // 0..59
    int dayOfWeek = 0;  // 0 = Sunday .. 6 = Saturday
};

// The device clock. Every time read in the system goes through it, so tests and the
// device tool can move time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual LocalTime now() = 0;
    // Milliseconds since an arbitrary start, steadily increasing and wrapping at 2^32 like the
    // phone's tick count; differences of two readings measure time spans.
    [[nodiscard]] virtual std::uint32_t tickCount() = 0;
    // Blocks the calling thread for the given time (a real pause on the device).
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace cwx::platform
