// The one entry of the calendar reader module (cwx_calendar_reader.so); see CalendarReader.h.
#include "device/calendar/CalendarAppointmentReader.h"
#include "device/calendar/CalendarReader.h"

extern "C" __attribute__((visibility("default"))) bool cwx_calendar_read(const std::filesystem::path& file,
                                                                         cwx::device::Recurrences recurrences,
                                                                         std::int64_t from, std::int64_t to,
                                                                         cwx::device::CalendarReading& out,
                                                                         std::string& why) noexcept {
    try {
        return cwx::device::readCalendarByAppointments(file, cwx::device::keptAppointmentsPath(file, recurrences), from,
                                                       to, recurrences, cwx::device::Span::Overlapping, out, why);
    } catch (...) {
        why = "the calendar could not be read";
        return false;
    }
}

// Checked here so that the entry and the loader cannot drift apart.
static_assert(std::is_same_v<decltype(&cwx_calendar_read), cwx::device::ReadCalendarEntry>);
