#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace cwx {

// Rules compare local wall-clock times at minute precision: two times fall in the same
// minute when their date, hour and minute are equal. Date arithmetic is plain calendar
// arithmetic on the local date; daylight-saving changes are not looked at.

// Negative, zero or positive as a falls before, in or after the minute of b (seconds ignored).
[[nodiscard]] int compareMinutes(const platform::LocalTime& a, const platform::LocalTime& b);
[[nodiscard]] bool sameMinute(const platform::LocalTime& a, const platform::LocalTime& b);
// a strictly before b, seconds included.
[[nodiscard]] bool isEarlier(const platform::LocalTime& a, const platform::LocalTime& b);

// The date of day at hour:minute, second 0.
[[nodiscard]] platform::LocalTime atTimeOfDay(const platform::LocalTime& day, int hour, int minute);
// The next calendar day at the same time of day, with its day of the week.
[[nodiscard]] platform::LocalTime nextDay(const platform::LocalTime& time);
// The time the given number of seconds later (earlier when negative) on the local calendar,
// with its day of the week.
[[nodiscard]] platform::LocalTime addSeconds(const platform::LocalTime& time, long long seconds);
// "YYYY-MM-DD HH:MM": a minute as the settings files keep it.
[[nodiscard]] std::wstring minuteText(const platform::LocalTime& time);
// The minute of such a text, with its day of the week; none for anything else.
[[nodiscard]] std::optional<platform::LocalTime> parseMinuteText(std::wstring_view text);
// Midnight of January 1 of a year, with its day of the week.
[[nodiscard]] platform::LocalTime newYearsDay(int year);
// Days since 30 December 1899: the integer part of the phone's automation date of the day.
[[nodiscard]] long oleAutomationDay(const platform::LocalTime& time);

}  // namespace cwx
