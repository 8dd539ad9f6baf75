/*
 * Keeps one choice of path for the whole process, filled from the environment at the first
 * question and replaced by either setter.
 */
#include "device/calendar/CalendarPath.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace cwx::device {

namespace {

std::optional<CalendarPath> chosen;

CalendarPath fromEnvironment() {
    const char* plain = std::getenv("CWX_CALENDAR_PLAIN");
    return plain && *plain && std::string_view(plain) != "0" ? CalendarPath::Plain : CalendarPath::Fast;
}

}  // namespace

CalendarPath calendarPath() {
    // A later change of the variable goes unnoticed until useCalendarPathOfEnvironment.
    if (!chosen)
        chosen = fromEnvironment();
    return *chosen;
}

void useCalendarPath(CalendarPath path) { chosen = path; }

void useCalendarPathOfEnvironment() { chosen = fromEnvironment(); }

}  // namespace cwx::device
