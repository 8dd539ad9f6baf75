#pragma once

namespace cwx::device {

// How this process reads the calendar.
// - Fast (the default): what a reading found is kept beside the file for the next process
//   (CalendarSearchCache, CalendarAppointmentReader), appointments are parsed one at a time and
//   the plain ones read from their lines, and the common daily and weekly rules are stepped by
//   date arithmetic (CalendarRuleSteps).
// - Plain: every search parses the whole file with libical (CalendarFile) and follows every rule
//   with the library's iterator; nothing is kept or read beside the file. The answers are the
//   same (CalendarDifferential checks it); only the time and memory differ.
// The environment variable CWX_CALENDAR_PLAIN, set to anything but "" or "0", chooses Plain.
enum class CalendarPath { Fast, Plain };

// The path of this process: the environment's choice unless useCalendarPath chose one.
[[nodiscard]] CalendarPath calendarPath();
// Chooses the path for the rest of the process (for the differential check and tests).
void useCalendarPath(CalendarPath path);
// Takes the environment's choice again.
void useCalendarPathOfEnvironment();

}  // namespace cwx::device
