#pragma once
#include <libical/ical.h>

#include <cstdint>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

// The occurrences of the appointments of every VCALENDAR at or under root that fall in
// [from, to), in civil seconds of device local time (see CivilTime.h): those starting in it, or
// with Span::Overlapping also those under way at `from` (ending at `from` or later); unsorted.
// Times are cut to whole minutes.
[[nodiscard]] std::vector<CalendarOccurrence> expandAppointments(icalcomponent* root, std::int64_t from,
                                                                 std::int64_t to, Recurrences recurrences,
                                                                 Span span, CalendarNotes* notes);

}  // namespace cwx::device
