#pragma once
// Reading the appointment store without linking iCalendar support into every program: the
// reader (readCalendarByAppointments, with libical and ICU behind it) is the module cwx_calendar_reader.so
// beside the running program, opened the first time a calendar is read and kept open for the
// rest of the process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarSearchCache.h"

namespace cwx::device {

// The calendar's occurrences overlapping [from, to) (civil seconds), read as
// readCalendarByAppointments reads them, with the appointments kept beside the file
// (keptAppointmentsPath). The reading's version is left empty for the caller. nullopt with the
// reason in `why` when the calendar cannot be read, and when the module cannot be opened.
[[nodiscard]] std::optional<CalendarReading> readCalendar(const std::filesystem::path& file, Recurrences recurrences,
                                                          std::int64_t from, std::int64_t to, std::string& why);

// The module's one entry, looked up by this name. Returns false when the calendar cannot be
// read; never throws.
using ReadCalendarEntry = bool (*)(const std::filesystem::path& file, Recurrences recurrences, std::int64_t from,
                                   std::int64_t to, CalendarReading& out, std::string& why) noexcept;
inline constexpr const char* kReadCalendarEntry = "cwx_calendar_read";

}  // namespace cwx::device
