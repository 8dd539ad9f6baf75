#pragma once
#include <libical/ical.h>

#include <cstdint>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

// The occurrences of the appointments of every VCALENDAR at or under root whose start, in
// civil seconds of device local time (see CivilTime.h), lies in [from, to); unsorted.
[[nodiscard]] std::vector<CalendarOccurrence> expandAppointments(icalcomponent* root, std::int64_t from,
                                                                 std::int64_t to, Recurrences recurrences);

}  // namespace cwx::device
