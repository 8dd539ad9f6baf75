#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/calendar/CalendarCacheFile.h"
#include "device/calendar/CalendarPrecheck.h"

namespace cwx::device {

// What a cheap look at an appointment's text (one VEVENT, from its BEGIN line to its END line)
// tells without parsing it: enough to leave unparsed an appointment that cannot matter to a
// search. Parsing is what a first reading of a large calendar spends its time on.
struct AppointmentOutline {
    // The UID as written; `uidRead` false when the look cannot tell it for sure (a folded line,
    // parameters, an escape, a name not in capitals), empty when there is no UID line.
    std::string_view uid;
    bool uidRead = true;
    // One time only: no rules, dates, exclusions or RECURRENCE-ID, no component inside, no folded
    // line, every name in capitals, a DTSTART and at most one of DTEND and DURATION in forms the
    // look reads, and each time in a zone that is read without a note (UTC, a zone the zone
    // database knows by the name, or floating where the calendar names no zone of its own).
    bool single = false;
    // Its start and end as written, in civil seconds (see CivilTime.h), before any zone: the
    // zone moves them by less than a day.
    std::int64_t begin = 0, end = 0;
};

// Whether a TZID is read without a note: the zone database (or the Windows zone table) knows it.
// Each name is asked once.
class KnownZoneNames {
public:
    [[nodiscard]] bool known(std::string_view name);

private:
    std::map<std::string, bool, std::less<>> answers_;
};

// The outline of one appointment's text. `floatingNoted`: its calendar names a zone for its
// floating times (X-WR-TIMEZONE), whose reading may make a note.
[[nodiscard]] AppointmentOutline outlineAppointment(std::string_view event, bool floatingNoted, KnownZoneNames& zones);

// Whether a calendar's own properties (CalendarParts::context) name a zone for its floating times.
[[nodiscard]] bool namesFloatingZone(std::string_view context);

// An appointment whose every line a look reads in full, so that it can be read without parsing
// (readPlainAppointment). It occurs once (see AppointmentOutline::single) and holds only the
// lines below, each at most once, unfolded, in capitals, with no control character:
// - UID, SUMMARY and CATEGORIES: text without parameters, escapes or semicolons, not empty, no
//   space at either end, commas only between categories (no piece empty);
// - DTSTAMP (UTC), SEQUENCE (digits), STATUS, TRANSP and X-MICROSOFT-CDO-BUSYSTATUS (their
//   words, in capitals);
// - DTSTART, with DTEND or DURATION, in the forms the outline reads (only VALUE and an unquoted
//   TZID as parameters);
// - any number of lines no reading looks at: DESCRIPTION, LOCATION, CLASS, PRIORITY, CREATED,
//   LAST-MODIFIED, URL.
// Anything else is left to the library's parser.
struct PlainAppointment {
    struct Time {
        std::string_view value;  // as written: YYYYMMDD, YYYYMMDDTHHMMSS or YYYYMMDDTHHMMSSZ
        std::string_view tzid;   // empty when none
    };
    std::string_view uid, stamp, sequence, status, transp, busyStatus, summary, categories;  // empty: absent
    Time start;
    std::optional<Time> end;
    std::string_view duration;  // empty: absent
};

// The plain appointment of an appointment's text; nullopt when it is not one. `floatingNoted`
// and `zones` as for outlineAppointment: a time whose zone may make a note is left to the parser.
[[nodiscard]] std::optional<PlainAppointment> plainAppointment(std::string_view event, bool floatingNoted,
                                                               KnownZoneNames& zones);

// Which appointments of a split calendar text a reading may leave unparsed: those that occur once
// (see AppointmentOutline::single), lie wholly before `before` or from `after` on by more than any
// zone or clock change moves a written time (two days), and whose UID no other appointment
// shares. None at all when any appointment's UID cannot be told for sure: a copy or an override
// might share it. The appointments are looked at on the first question, so a reading that
// parses none looks at none.
class AppointmentsLeftUnparsed {
public:
    AppointmentsLeftUnparsed(const std::vector<CalendarParts>& calendars, std::int64_t before, std::int64_t after)
        : calendars_(calendars), before_(before), after_(after) {}
    // Appointment `event` of calendar `calendar`, in CalendarParts order.
    [[nodiscard]] bool leaveUnparsed(std::size_t calendar, std::size_t event);

private:
    static constexpr std::int64_t kMovedBy = 2 * 86400;
    void lookAtAll();

    const std::vector<CalendarParts>& calendars_;
    std::int64_t before_, after_;
    bool looked_ = false;
    bool uidsKnown_ = true;
    KnownZoneNames zoneNames_;
    std::vector<std::vector<AppointmentOutline, MappedAllocator<AppointmentOutline>>> outlines_;
    std::vector<std::string_view, MappedAllocator<std::string_view>> uids_;  // sorted
};

}  // namespace cwx::device
