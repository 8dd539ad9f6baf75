#pragma once
// The calendar room: the appointment store read from an iCalendar file (Calendar) and the
// run-at-time service (RunAtTime). Uses the core, the window station and processes.
#include <filesystem>
#include <vector>

#include "device/station/DeviceMessageLoop.h"
#include "platform/Calendar.h"

namespace cwx::device {

// The phone's appointment store on the device: the iCalendar file state/calendar.ics (see
// CalendarFile for how it is read), read afresh for every search.
//
// A search covers 366 days from the restriction's start day, recurring occurrences expanded
// when asked; a missing file is an empty calendar. The day form ([Start] >= "<DAY.00" AND
// [End] >= "<DAY.00") gives every occurrence that overlaps the searched days: those starting in
// them and those under way at their beginning (begun the day before, all-day, several days
// long, or ending exactly at 00:00), so that the end of an appointment under way is found. The
// date form ([Start] >="M/D/YYYY") gives the occurrences starting from its date.
// Change notifications come from a watch on the file in the process's message loop: each
// batch of changes (a rename into place, a write, a removal) posts one WM_DBNOTIFICATION
// to every window that asked.
class DeviceCalendar final : public platform::Calendar {
public:
    // Borrows the loop and the station, which must outlive it.
    DeviceCalendar(std::filesystem::path file, DeviceMessageLoop& loop, platform::WindowStation& station);
    ~DeviceCalendar() override;
    DeviceCalendar(const DeviceCalendar&) = delete;
    DeviceCalendar& operator=(const DeviceCalendar&) = delete;

    std::optional<std::vector<platform::Appointment>> findAppointments(std::wstring_view restriction,
                                                                       bool includeRecurrences) override;
    // Month/day/year without leading zeros, e.g. "3/7/2031".
    std::wstring shortDate(const platform::LocalTime& day) override;
    bool requestChangeNotifications(platform::Hwnd window) override;

private:
    std::filesystem::path file_;
    DeviceMessageLoop& loop_;
    platform::WindowStation& station_;
    DeviceMessageLoop::WatchId watch_ = 0;
    std::vector<platform::Hwnd> windows_;
};

}  // namespace cwx::device
