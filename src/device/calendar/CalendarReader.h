#pragma once
// Reading the appointment store without linking iCalendar support into every program: the
// reader (CalendarFile, with libical and ICU behind it) is the module cwx_calendar_reader.so
// beside the running program, opened the first time a calendar is read and kept open for the
// rest of the process.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

// CalendarFile::load(file, &why) and then its occurrences(from, to, recurrences, span, &notes).
// nullopt with the reason in `why` when the calendar cannot be read, and when the module cannot
// be opened.
[[nodiscard]] std::optional<std::vector<CalendarOccurrence>> readCalendarOccurrences(
    const std::filesystem::path& file, const platform::LocalTime& from, const platform::LocalTime& to,
    Recurrences recurrences, Span span, std::string& why, CalendarNotes& notes);

// The module's one entry, looked up by this name. Returns false when the calendar cannot be
// read; never throws.
using ReadOccurrencesEntry = bool (*)(const std::filesystem::path& file, const platform::LocalTime& from,
                                      const platform::LocalTime& to, Recurrences recurrences, Span span,
                                      std::vector<CalendarOccurrence>& out, std::string& why,
                                      CalendarNotes& notes) noexcept;
inline constexpr const char* kReadOccurrencesEntry = "cwx_calendar_read_occurrences";

}  // namespace cwx::device
