// Calendar restriction texts from the system, and iCalendar files put on the device.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarRestriction.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (auto restriction = cwx::device::parseCalendarRestriction(cwx::device::fromUtf8(bytes));
        restriction && restriction->startFrom.hour != 0)
        std::abort();
    if (auto calendar = cwx::device::CalendarFile::parse(bytes)) {
        cwx::platform::LocalTime from{2030, 1, 1, 0, 0, 0, 2};
        auto to = cwx::device::fromCivilSeconds(cwx::device::civilSeconds(from) + 30LL * 86400);
        for (const auto& occurrence : calendar->occurrences(from, to, cwx::device::Recurrences::Expand))
            if (cwx::device::civilSeconds(occurrence.appointment.end) < cwx::device::civilSeconds(occurrence.appointment.start))
                std::abort();
    }
    return 0;
}
