// The one entry of the calendar reader module (cwx_calendar_reader.so); see CalendarReader.h.
#include "device/calendar/CalendarReader.h"

extern "C" __attribute__((visibility("default"))) bool cwx_calendar_read_occurrences(
    const std::filesystem::path& file, const cwx::platform::LocalTime& from, const cwx::platform::LocalTime& to,
    cwx::device::Recurrences recurrences, cwx::device::Span span, std::vector<cwx::device::CalendarOccurrence>& out,
    std::string& why, cwx::device::CalendarNotes& notes) noexcept {
    try {
        auto calendar = cwx::device::CalendarFile::load(file, &why);
        if (!calendar)
            return false;
        out = calendar->occurrences(from, to, recurrences, span, &notes);
        return true;
    } catch (...) {
        why = "the calendar could not be read";
        return false;
    }
}

// Checked here so that the entry and the loader cannot drift apart.
static_assert(std::is_same_v<decltype(&cwx_calendar_read_occurrences), cwx::device::ReadOccurrencesEntry>);
