#pragma once
#include <libical/ical.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

// The zones of the times in the calendars of one reading. A TZID is looked up in this order:
// 1. a name of the zone database, also behind a vendor prefix ("/mozilla.org/20050126_1/Europe/
//    Berlin"): the database's rules hold for every year, whatever the file's own definition
//    says (producers write definitions that cover only some years);
// 2. a Windows zone, by ID ("W. Europe Standard Time") or by display name ("(UTC+01:00)
//    Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"), mapped with CLDR's table;
// 3. the VTIMEZONE of the time's own calendar, when its rules stay within bounds (yearly
//    changes, see boundedZoneDefinition);
// otherwise the zone is unknown: the time reads as floating and a note says so, once a name.
// Floating times take the zone their calendar names in X-WR-TIMEZONE (found by 1 or 2).
class CalendarZones {
public:
    // notes may be null.
    explicit CalendarZones(CalendarNotes* notes) : notes_(notes) {}
    // Where the notes of the following lookups go (each name is still told once).
    void setNotes(CalendarNotes* notes) { notes_ = notes; }

    // nullptr: unknown (read as floating).
    [[nodiscard]] icaltimezone* zone(icalcomponent* calendar, const char* tzid);
    // The zone of floating times in the calendar; nullptr: device local time.
    [[nodiscard]] icaltimezone* floatingZone(icalcomponent* calendar);

private:
    void note(const std::string& text);

    CalendarNotes* notes_;
    std::map<std::pair<icalcomponent*, std::string>, icaltimezone*> zones_;
    std::map<icalcomponent*, icaltimezone*> floating_;
};

// The zone database's zone for a name: a database name, also behind a vendor prefix, or a
// Windows zone ID or display name; nullptr for anything else. Names are checked before the
// database is asked, so a name cannot lead outside the zone folder.
[[nodiscard]] icaltimezone* databaseZone(std::string_view name);

// Whether a VTIMEZONE's changes can be followed in bounds: every rule of its observances is
// yearly, without parts finer than a day or a month's days, so each observance changes a few
// times a year at most.
[[nodiscard]] bool boundedZoneDefinition(icalcomponent* vtimezone);

}  // namespace cwx::device
