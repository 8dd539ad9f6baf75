#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace cwx::device {

class DeviceState;

// The device clock: host local time moved by an offset kept in device state
// ("clock.offsetSeconds"), so every process of the device sees the same device time, and
// that time moves forward with the host's.
class DeviceClock final : public platform::Clock {
public:
    // Borrows the state for its lifetime.
    explicit DeviceClock(DeviceState& state);
    [[nodiscard]] platform::LocalTime now() override;
    // The host's steady clock: device time changes do not move it.
    [[nodiscard]] std::uint32_t tickCount() override;
    // A real pause.
    void sleep(std::chrono::milliseconds duration) override;

    // The device's current instant.
    [[nodiscard]] std::chrono::system_clock::time_point nowPoint();
    // Makes the device's local time read the given time now; false for a time that does not exist.
    [[nodiscard]] bool setLocalTime(const platform::LocalTime& time);
    // Makes the device's current instant read the given one (to the second).
    void moveTo(std::chrono::system_clock::time_point instant);
    // Moves the device time by the given amount.
    void advance(std::chrono::seconds amount);
    // Back to host time.
    void reset();
    [[nodiscard]] std::int64_t offsetSeconds();

private:
    DeviceState& state_;
};

// The device clock's range: local times from the first to the last of these (instants are kept
// in nanoseconds, which reach a little beyond 2262).
inline constexpr platform::LocalTime kFirstClockTime{1970, 1, 2, 0, 0, 0, 5};
inline constexpr platform::LocalTime kLastClockTime{2261, 12, 31, 23, 59, 59, 2};

// Local time of an instant.
[[nodiscard]] platform::LocalTime toLocalTime(std::chrono::system_clock::time_point instant);
// The instant of a local time. Where the clocks go forward, a time in the skipped hour gives
// the first instant after it (02:30 gives the instant the clock reads 03:00); where they go
// back, a time of the repeated hour gives its first occurrence. nullopt for fields that make
// no date and time (February 30, hour 24).
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> fromLocalTime(const platform::LocalTime& time);
// The instants of kFirstClockTime and kLastClockTime in the device's zone.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> firstInstant();
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> lastInstant();

// "YYYY-MM-DD HH:MM:SS".
[[nodiscard]] std::string formatLocalTime(const platform::LocalTime& time);
// Reads "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (day of week filled in); nullopt when malformed
// or not a real date and time.
[[nodiscard]] std::optional<platform::LocalTime> parseLocalTime(std::string_view text);

}  // namespace cwx::device
