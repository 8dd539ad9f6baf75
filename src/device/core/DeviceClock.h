#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace cwx::device {

class DeviceState;

// The device clock: host local time moved by an offset kept in device state
// ("clock.offsetSeconds"), so every process of the device sees the same device time, and
// that time moves forward with the host's.
//
// Setting it (moveTo, advance, reset, setLocalTime) also rewrites the change mark, a small file
// in the device state whose watchers (requestChangeNotifications, see ClockWatch) learn that
// the device time jumped.
class DeviceClock final : public platform::Clock {
public:
    // Borrows the state for its lifetime. changeMark: the file rewritten at every setting; none
    // (empty) marks nothing.
    explicit DeviceClock(DeviceState& state, std::filesystem::path changeMark = {});
    [[nodiscard]] platform::LocalTime now() override;
    [[nodiscard]] platform::Instant currentInstant() override;
    [[nodiscard]] platform::LocalTime localTimeAt(platform::Instant instant) override;
    [[nodiscard]] std::optional<platform::Instant> instantOf(const platform::LocalTime& time) override;
    // Handed to the watcher given to onChangeRequests; false without one.
    bool requestChangeNotifications(platform::Hwnd window) override;
    // Who follows the clock's changes for windows (the device's ClockWatch).
    void onChangeRequests(std::function<bool(platform::Hwnd)> watcher) { watcher_ = std::move(watcher); }
    // Rewrites the change mark, for a change made elsewhere (the time zone).
    void markChange();
    // The host's steady clock: device time changes do not move it.
    [[nodiscard]] std::uint32_t tickCount() override;
    // A real pause.
    void sleep(std::chrono::milliseconds duration) override;

    // The device's current instant.
    [[nodiscard]] std::chrono::system_clock::time_point nowPoint();
    // Makes the device's local time read the given time now; false for a time that does not exist.
    [[nodiscard]] bool setLocalTime(const platform::LocalTime& time);
    // How a move of the clock is told: as a setting of the clock (its watchers learn of it), or
    // as time passing (a walk forward through time, which nobody is told of).
    enum class Move { Set, Passing };
    // Makes the device's current instant read the given one (to the second).
    void moveTo(std::chrono::system_clock::time_point instant, Move move = Move::Set);
    // Moves the device time by the given amount, as time passing.
    void advance(std::chrono::seconds amount);
    // Back to host time.
    void reset();
    [[nodiscard]] std::int64_t offsetSeconds();

private:
    DeviceState& state_;
    std::filesystem::path changeMark_;
    std::function<bool(platform::Hwnd)> watcher_;
};

// The device clock's range: local times from the first to the last of these (instants are kept
// in nanoseconds, which reach a little beyond 2262).
inline constexpr platform::LocalTime kFirstClockTime{1970, 1, 2, 0, 0, 0, 5};
inline constexpr platform::LocalTime kLastClockTime{2261, 12, 31, 23, 59, 59, 2};

// Local time of an instant (its fold left 0: see withFold).
[[nodiscard]] platform::LocalTime toLocalTime(std::chrono::system_clock::time_point instant);
// Local time of an instant with its fold: 1 when the clock showed the same time before (the
// second pass of an hour repeated when the clocks go back).
[[nodiscard]] platform::LocalTime toLocalTimeWithFold(std::chrono::system_clock::time_point instant);
// Whether the device's clock showed the local time of the instant (seconds since 1970 UTC)
// before: its fold. A zone changes its offset at most once a day.
[[nodiscard]] bool isSecondPass(std::int64_t instant);
// The instant of a local time. Where the clocks go forward, a time in the skipped hour gives
// the first instant after it (02:30 gives the instant the clock reads 03:00); where they go
// back, a time of the repeated hour gives its first occurrence, or its second with fold 1.
// nullopt for fields that make no date and time (February 30, hour 24).
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> fromLocalTime(const platform::LocalTime& time);
// The instants of kFirstClockTime and kLastClockTime in the device's zone.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> firstInstant();
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> lastInstant();

// "YYYY-MM-DD HH:MM:SS".
[[nodiscard]] std::string formatLocalTime(const platform::LocalTime& time);
// The same, followed by " (second pass)" for the second reading of a time the clock shows twice.
[[nodiscard]] std::string formatLocalTimeWithFold(const platform::LocalTime& time);
// Reads "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (day of week filled in); nullopt when malformed
// or not a real date and time.
[[nodiscard]] std::optional<platform::LocalTime> parseLocalTime(std::string_view text);

}  // namespace cwx::device
