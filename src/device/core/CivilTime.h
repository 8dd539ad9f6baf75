#pragma once
#include <cstdint>
#include <optional>

#include "platform/Clock.h"

namespace cwx::device {

// Wall-clock arithmetic on local times, without time zones: a local time as seconds on a
// continuous civil scale (every day 86400 seconds), so "09:00 plus one hour" is 10:00 on
// every day of the year.
[[nodiscard]] std::int64_t civilSeconds(const platform::LocalTime& time);
// The local time of a civil second, day of week filled in.
[[nodiscard]] platform::LocalTime fromCivilSeconds(std::int64_t seconds);

// Days since 30 December 1899 (the phone's date numbers) of a day, and the start of such a day.
[[nodiscard]] std::int64_t oleDay(const platform::LocalTime& day);
// nullopt for a day outside the years 1 to 9999.
[[nodiscard]] std::optional<platform::LocalTime> oleDayStart(std::int64_t day);

// A real calendar date (1..9999, month 1..12, day in the month).
[[nodiscard]] bool isCivilDate(int year, int month, int day);

}  // namespace cwx::device
