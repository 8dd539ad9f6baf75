#pragma once
#include <cstdint>
#include <map>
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
