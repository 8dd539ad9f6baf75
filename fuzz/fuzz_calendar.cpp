// Calendar restriction texts from the system, and iCalendar files put on the device: the cheap
// look before parsing, the parse, time zones (file definitions, zone database and Windows
// names, X-WR-TIMEZONE), recurrences and the merge into a store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarPrecheck.h"
#include "device/calendar/CalendarRestriction.h"
#include "device/calendar/CalendarZones.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cwx::device;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (auto restriction = parseCalendarRestriction(fromUtf8(bytes)))
        CHECK(restriction->startFrom.hour == 0);
    if (size < 128)
        (void)databaseZone(bytes);

    const bool refused = precheckCalendar(bytes).has_value();
    std::string why;
    auto calendar = CalendarFile::parse(bytes, &why);
    CHECK(!calendar || !refused || bytes.find_first_not_of(" \t\r\n") == std::string::npos);
    CHECK(calendar || !why.empty());
    if (!calendar)
        return 0;

    cwx::platform::LocalTime from{2030, 1, 1, 0, 0, 0, 2};
    auto to = fromCivilSeconds(civilSeconds(from) + 30LL * 86400);
    CalendarNotes notes;
    for (auto span : {Span::Starting, Span::Overlapping})
        for (const auto& occurrence : calendar->occurrences(from, to, Recurrences::Expand, span, &notes)) {
            const auto& a = occurrence.appointment;
            CHECK(civilSeconds(a.end) >= civilSeconds(a.start));
            CHECK(civilSeconds(a.start) < civilSeconds(to));
            CHECK(a.start.second == 0 && a.end.second == 0);
            CHECK(span == Span::Overlapping || civilSeconds(a.start) >= civilSeconds(from));
        }
    CalendarFile store;
    const auto merged = store.merge(*calendar);
    CHECK(merged.taken >= 0 && merged.older >= 0);
    return 0;
}
