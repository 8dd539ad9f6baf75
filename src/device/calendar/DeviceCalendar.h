#pragma once
// The calendar room: the appointment store read from an iCalendar file (Calendar) and the
// run-at-time service (RunAtTime). Uses the core, the window station and processes.
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarSearchCache.h"
#include "device/core/DeviceLog.h"
#include "device/station/DeviceMessageLoop.h"
#include "platform/Calendar.h"

namespace cwx::device {

// The phone's appointment store on the device: the iCalendar file state/calendar.ics (see
// CalendarFile for how it is read).
//
// A search covers 366 days from the restriction's start day, recurring occurrences expanded
// when asked; a missing file is an empty calendar. The day form ([Start] >= "<DAY.00" AND
// [End] >= "<DAY.00") gives every occurrence that overlaps the searched days: those starting in
// them and those under way at their beginning (begun the day before, all-day, several days
// long, or ending exactly at 00:00), so that the end of an appointment under way is found. The
// date form ([Start] >="M/D/YYYY") gives the occurrences starting from its date.
//
// The last search's answer is kept for as long as the file stays the same (device, inode, size
// and modification time): the searches of one role (the wake-up asks twice) cost one parse, and
// no parsed calendar is held between searches. Across processes, what a parse found over a
// search's span and five weeks more is kept beside the file (CalendarSearchCache): the next
// search of the same version within that span reads it instead of parsing the file again; a
// new version parses only its new or changed appointments (readCalendarByAppointments). A file
// that cannot be read, and what a reading could not take in full (a zone not found, a series
// followed only in part), are told to the device log once per version of the file.
//
// With CWX_CALENDAR_PLAIN set (CalendarPath.h) every search parses the whole file with libical
// instead, and nothing is kept or read beside it.
//
// Change notifications come from a watch on the file in the process's message loop: each
// batch of changes (a rename into place, a write, a removal) posts one WM_DBNOTIFICATION
// to every window that asked.
class DeviceCalendar final : public platform::Calendar {
public:
    // Borrows the loop, the station and the log (may be null), which must outlive it.
    DeviceCalendar(std::filesystem::path file, DeviceMessageLoop& loop, platform::WindowStation& station,
                   DeviceLog* log = nullptr);
    ~DeviceCalendar() override;
    DeviceCalendar(const DeviceCalendar&) = delete;
    DeviceCalendar& operator=(const DeviceCalendar&) = delete;

    using platform::Calendar::findAppointments;
    bool findAppointments(std::wstring_view restriction, bool includeRecurrences,
                          const AppointmentVisitor& visit) override;
    // Month/day/year without leading zeros, e.g. "3/7/2031".
    std::wstring shortDate(const platform::LocalTime& day) override;
    bool requestChangeNotifications(platform::Hwnd window) override;

private:
    // Which version of the file is read; a missing file has none.
    struct FileVersion {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const FileVersion& other) const;
    };
    [[nodiscard]] std::optional<FileVersion> fileVersion() const;
    void report(const std::string& problem, const std::string& text);
    // The search on the plain path (CalendarPath.h): the whole file parsed, nothing kept.
    bool findPlainly(std::int64_t searchFrom, std::int64_t searchTo, Recurrences recurrences, Span span,
                     const AppointmentVisitor& visit);
    // Lets go of the reading once the process's loop has been idle a while after a search.
    void releaseReadingWhenIdle();

    std::filesystem::path file_;
    DeviceMessageLoop& loop_;
    platform::WindowStation& station_;
    DeviceLog* log_;
    DeviceMessageLoop::WatchId watch_ = 0;
    std::vector<platform::Hwnd> windows_;

    std::optional<FileVersion> reportedVersion_;  // the version of the file reported_ is about
    std::vector<std::string> reported_;
    std::shared_ptr<const CalendarReading> lastReading_;
    bool releaseArmed_ = false;
};

}  // namespace cwx::device
