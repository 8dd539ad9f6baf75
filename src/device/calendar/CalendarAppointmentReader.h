#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/calendar/CalendarExpansion.h"
#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarSearchCache.h"

namespace cwx::device {

// Reads a calendar file's occurrences exactly as CalendarFile::load and then occurrences would,
// without holding the parsed file: each appointment (VEVENT) is parsed on its own, beside its
// calendar's properties and time zones, read and freed. What each appointment gave is kept in
// the file `kept` (see keptAppointmentsPath), named by a hash of its text and of its calendar's
// properties and time zones, so that the next reading parses only the appointments that are
// new or changed since; the file is written again once more than a few had to be parsed. A kept reading serves a later search of fewer days (the following days)
// when no bound of its series was met; it is read a month beyond the search for that.
//
// An appointment that is neither kept nor new is first looked at cheaply (CalendarOutline.h): one
// that occurs once, at least two days before the search or after the month read beyond it, and
// that no other appointment shares a UID with is left unparsed and unkept; it cannot change the
// answer nor make a note.
//
// A text the split does not take apart (see splitCalendars), and a calendar whose series take
// close to the calendar's budget of rule steps, are parsed and read whole.
//
// The occurrences over [from, to) (civil seconds) as `span` says, in start order, go to `out`
// with the texts each once and the notes; its version is left to the caller. false with the
// reason in `why` when the calendar cannot be read.
[[nodiscard]] bool readCalendarByAppointments(const std::filesystem::path& file, const std::filesystem::path& kept,
                                              std::int64_t from, std::int64_t to, Recurrences recurrences, Span span,
                                              CalendarReading& out, std::string& why);

// What a reading of a text did.
struct AppointmentReaderCounts {
    std::size_t parsed = 0;  // appointments read from their text
    std::size_t plain = 0;   // of those, read by a look at their lines without the library's parser
    std::size_t kept = 0;    // appointments taken from what was kept
    std::size_t skipped = 0; // appointments left unparsed: a cheap look shows they cannot matter
    bool whole = false;      // the text was parsed whole
};

// The same for a calendar text.
[[nodiscard]] bool readCalendarTextByAppointments(std::string_view text, const std::filesystem::path& kept,
                                                  std::int64_t from, std::int64_t to, Recurrences recurrences, Span span,
                                                  CalendarReading& out, std::string& why,
                                                  AppointmentReaderCounts* counts = nullptr);

// Where the appointments of a calendar file are kept: beside it.
[[nodiscard]] std::filesystem::path keptAppointmentsPath(const std::filesystem::path& file, Recurrences recurrences);

}  // namespace cwx::device
