#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/Windows.h"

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
    // Which reading of a time the local clock shows twice (the hour repeated when the clocks go
    // back): 0 the first, 1 the second. Every other time has only fold 0.
    int fold = 0;
};

// An instant: seconds since 1970-01-01 00:00:00 UTC.
using Instant = std::chrono::sys_seconds;

// Posted to the windows registered with Clock::requestChangeNotifications when the clock is set
// (back or forward) or the time zone changes.
inline constexpr std::uint32_t WM_TIMECHANGE = 0x001E;

// The device clock. Every time read in the system goes through it, so tests and the
// device tool can move time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual LocalTime now() = 0;
    // The current instant, to the second: the instant of now().
    [[nodiscard]] virtual Instant currentInstant() = 0;
    // The local time the clock shows at an instant, with its fold.
    [[nodiscard]] virtual LocalTime localTimeAt(Instant instant) = 0;
    // The instant at which the local clock shows the time: of a time shown twice, the reading its
    // fold names; of a time skipped when the clocks go forward, the first instant after the gap.
    // nullopt for fields that make no date and time (February 30, hour 24).
    [[nodiscard]] virtual std::optional<Instant> instantOf(const LocalTime& time) = 0;
    // After this, WM_TIMECHANGE is posted to the window whenever the clock is set or the time
    // zone changes (not as time simply passes). false when the clock cannot be watched.
    virtual bool requestChangeNotifications(Hwnd window) = 0;
    // Milliseconds since an arbitrary start, steadily increasing and wrapping at 2^32 like the
    // phone's tick count; differences of two readings measure time spans.
    [[nodiscard]] virtual std::uint32_t tickCount() = 0;
    // Blocks the calling thread for the given time (a real pause on the device).
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace cwx::platform
