#pragma once
// Reading the appointment store as the device's calendar port needs it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarSearchCache.h"

namespace cwx::device {

// The calendar's occurrences overlapping [from, to) (civil seconds), read as
// readCalendarByAppointments reads them, with the appointments kept beside the file
// (keptAppointmentsPath). The reading's version is left empty for the caller. nullopt with the
// reason in `why` when the calendar cannot be read. Never throws.
[[nodiscard]] std::optional<CalendarReading> readCalendar(const std::filesystem::path& file, Recurrences recurrences,
                                                          std::int64_t from, std::int64_t to, std::string& why);

}  // namespace cwx::device
