#pragma once
#include <libical/ical.h>

#include <string>

namespace cwx::device {

// What identifies one appointment among its copies: its UID and, for a replaced occurrence, its
// RECURRENCE-ID as written; empty without a UID (such an appointment is never a copy).
[[nodiscard]] std::string appointmentKey(icalcomponent* event);

// Whether `candidate` is as late a version of an appointment as `current` or later: a higher
// SEQUENCE, then a later DTSTAMP; of equal versions the candidate (the later one in order).
[[nodiscard]] bool isNewerVersion(icalcomponent* current, icalcomponent* candidate);

}  // namespace cwx::device
