#pragma once
#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

class CalendarZones;
struct PlainAppointment;

// The occurrences of the appointments of every VCALENDAR at or under root that fall in
// [from, to), in civil seconds of device local time (see CivilTime.h): those starting in it, or
// with Span::Overlapping also those under way at `from` (ending at `from` or later); unsorted.
// Times are cut to whole minutes.
[[nodiscard]] std::vector<CalendarOccurrence> expandAppointments(icalcomponent* root, std::int64_t from,
                                                                 std::int64_t to, Recurrences recurrences,
                                                                 Span span, CalendarNotes* notes);

// Bits of an occurrence's folds: its begin, or its end, is the second pass of a local time the
// clock shows twice (the hour repeated when the clocks go back), as a time given in UTC or in a
// zone can be; its civil seconds alone would name the first.
inline constexpr std::uint32_t kFoldBegin = 1;
inline constexpr std::uint32_t kFoldEnd = 2;

// An appointment's time as an occurrence or a RECURRENCE-ID names it: its civil second of device
// local time, and its day as written, all-day or not.
struct OccurrenceMark {
    std::int64_t seconds = 0;
    std::int32_t year = 0, month = 0, day = 0;
    std::int32_t isDate = 0;  // 0 or 1; a whole word, so that the record has no padding
};

// What one appointment (VEVENT) gives a reading on its own, before the choices that take the
// whole calendar (which copy of an appointment is the latest, which occurrences another VEVENT
// replaces, the calendar's budget of rule steps). Plain data: it can be kept between readings.
struct AppointmentReading {
    // Identity and version (see CalendarVersions).
    std::string key;  // appointmentKey
    std::string uid;
    std::int32_t sequence = 0;
    icaltimetype stamp = icaltime_null_time();  // DTSTAMP in UTC
    bool cancelled = false;
    bool isOverride = false;  // has a RECURRENCE-ID

    // The occurrence an override replaces (read by readReplacedOccurrence).
    bool replaces = false;
    OccurrenceMark replaced;
    CalendarNotes replacedNotes;  // what reading it told

    // The occurrences (read by readOccurrences), less the dates it excludes itself.
    struct Occurrence {
        std::int64_t begin = 0, end = 0;  // civil seconds of device local time, whole minutes
        OccurrenceMark start;             // for matching the RECURRENCE-IDs of other VEVENTs
        std::int32_t folds = 0;           // kFoldBegin, kFoldEnd: which is a second pass
        std::int32_t unused = 0;          // keeps the record free of padding bytes
    };
    static_assert(sizeof(Occurrence) == 48, "kept as raw records");
    bool read = false;  // occurrences read (false when it has no start, or is not expanded)
    std::vector<Occurrence> occurrences;
    std::int64_t steps = 0;          // rule steps taken
    std::int64_t countedSteps = 0;   // the COUNTs of its rules, added up
    bool bounded = false;            // a bound of a series was met (a note says so)
    CalendarNotes notes;             // what reading the occurrences told
    std::int32_t busyStatus = 2;
    std::string categories;  // UTF-8
    std::string summary;     // UTF-8
    std::int64_t from = 0, to = 0;  // the span the occurrences were read for
};

// The identity, version, status and kind of a VEVENT; reads no times.
[[nodiscard]] AppointmentReading readAppointment(icalcomponent* event);
// Whether the calendar-wide expansion follows this appointment's occurrences at all.
[[nodiscard]] bool takesOccurrences(const AppointmentReading& reading, Recurrences recurrences);
// Reads the time an override's RECURRENCE-ID names (its zone notes to `notes`).
void readReplacedOccurrence(AppointmentReading& reading, icalcomponent* event, icalcomponent* calendar,
                            CalendarZones& zones, CalendarNotes* notes);
// Reads the occurrences in [from, to) (with those under way at from) of an appointment
// takesOccurrences accepts, taking at most `stepsLeft` rule steps (the calendar's budget); what
// it cannot read in bounds is told to `notes`.
void readOccurrences(AppointmentReading& reading, icalcomponent* event, icalcomponent* calendar, std::int64_t from,
                     std::int64_t to, Recurrences recurrences, std::int64_t stepsLeft, CalendarZones& zones,
                     CalendarNotes* notes);
// What readAppointment and then readOccurrences (when takesOccurrences) give for the plain
// appointment `plain` (see CalendarOutline.h) of `calendar`, read without the library's parser:
// the same reading, field for field. nullopt for a value the library would not take as the look
// did; the appointment is parsed then.
// `zones` serves every plain appointment of a reading: their zones make no notes.
[[nodiscard]] std::optional<AppointmentReading> readPlainAppointment(const PlainAppointment& plain,
                                                                     icalcomponent* calendar, CalendarZones& zones,
                                                                     std::int64_t from, std::int64_t to,
                                                                     Recurrences recurrences);
// The calendar's budget of rule steps, shared by its series in file order.
[[nodiscard]] std::int64_t calendarStepBudget();
// The largest COUNT a reading of a wider span can stand for in a narrower one: a rule counted
// further may be followed from its start and meet the series' bound there.
[[nodiscard]] std::int64_t largestReusableCount();

// Which of the readings (in file order) are outdated copies: a later version of the same
// appointment (UID and RECURRENCE-ID) exists.
[[nodiscard]] std::vector<bool> outdatedCopies(const std::vector<const AppointmentReading*>& readings);
// An occurrence the calendar gives: civil seconds of device local time, and the place of its
// appointment among the readings.
struct CombinedOccurrence {
    std::int64_t begin = 0, end = 0;
    std::uint32_t appointment = 0;
    std::uint32_t order = 0;  // its place before sorting (set by sortByStart)
    std::uint32_t folds = 0;  // kFoldBegin, kFoldEnd
};
// The occurrences of readings in file order over [from, to) as `span` says, unsorted: those of
// the latest copies whose occurrences were read, less the occurrences that overrides replace.
[[nodiscard]] std::vector<CombinedOccurrence> combineAppointments(const std::vector<const AppointmentReading*>& readings,
                                                                  const std::vector<bool>& outdated, std::int64_t from,
                                                                  std::int64_t to, Recurrences recurrences, Span span);

// The occurrences by ascending start, then end, then their order in `occurrences`.
[[nodiscard]] std::vector<CalendarOccurrence> inStartOrder(std::vector<CalendarOccurrence> occurrences);
void sortByStart(std::vector<CombinedOccurrence>& occurrences);

}  // namespace cwx::device
