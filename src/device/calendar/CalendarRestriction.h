#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace cwx::device {

// A restriction text of the calendar, read. Two forms are understood, character for character:
//   [Start] >= "<DAY.00" AND [End] >= "<DAY.00"   appointments starting at or after the first
//                                                  day's 00:00 and ending at or after the second's
//   [Start] >="M/D/YYYY"                           appointments starting at or after that date
struct CalendarRestriction {
    platform::LocalTime startFrom;                   // a day's 00:00
    std::optional<platform::LocalTime> endFrom;      // a day's 00:00, first form only
};

// nullopt for any other text, or a day or date that does not exist.
[[nodiscard]] std::optional<CalendarRestriction> parseCalendarRestriction(std::wstring_view text);

// The device's short date format: month/day/year, month and day without leading zeros, the
// year in four digits ("3/7/2031").
[[nodiscard]] std::wstring formatShortDate(const platform::LocalTime& day);
// Reads formatShortDate's text back (the day's 00:00); nullopt for anything else.
[[nodiscard]] std::optional<platform::LocalTime> parseShortDate(std::wstring_view text);

}  // namespace cwx::device
