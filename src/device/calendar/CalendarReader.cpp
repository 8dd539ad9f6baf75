#include "device/calendar/CalendarReader.h"

#include <malloc.h>

#include "device/calendar/CalendarAppointmentReader.h"
#include "device/process/StartMapping.h"

namespace cwx::device {

std::optional<CalendarReading> readCalendar(const std::filesystem::path& file, Recurrences recurrences,
                                            std::int64_t from, std::int64_t to, std::string& why) {
    CalendarReading out;
    bool read = false;
    try {
        // A reading takes about three times the file's size in small blocks.
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        HeapMappedAhead ahead(error ? 0 : std::size_t(size) * 3);
        read = readCalendarByAppointments(file, keptAppointmentsPath(file, recurrences), from, to, recurrences,
                                          Span::Overlapping, out, why);
    } catch (...) {
        why = "the calendar could not be read";
        read = false;
    }
    // Reading a large calendar takes megabytes that are free again now; hand them back, so that
    // the resident watcher returns to its resting size after every re-read.
    ::malloc_trim(0);
    if (!read)
        return std::nullopt;
    return out;
}

}  // namespace cwx::device
