// Calendar restriction texts from the system, and iCalendar files put on the device: the cheap
// look before parsing, the parse, time zones (file definitions, zone database and Windows
// names, X-WR-TIMEZONE), recurrences and the merge into a store. Reading one appointment at a
// time, first and from what it kept, gives the whole parse's answer. The rules stepped by date
// arithmetic give the library iterator's times, step for step.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "device/calendar/CalendarAppointmentReader.h"
#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarPrecheck.h"
#include "device/calendar/CalendarRestriction.h"
#include "device/calendar/CalendarRuleSteps.h"
#include "device/calendar/CalendarZones.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"

namespace {

// Every rule of every appointment, from the appointment's start without a zone and in UTC.
void checkRuleSteps(const std::string& bytes) {
    // The parser gets a C string and so stops at the first NUL byte; events behind one are not
    // compared here. The returned tree belongs to this function.
    icalcomponent* root = icalparser_parse_string(bytes.c_str());
    if (!root)
        return;
    // These pointers refer into the tree under root and own nothing, so root must outlive the loop
    // over them.
    std::vector<icalcomponent*> events;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT)
        events.push_back(root);
    // Handles a root that is itself a calendar and one that wraps several. In the first case the
    // step expression yields null after one round; in the second it moves to the next calendar.
    for (icalcomponent* calendar = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
                                       ? root
                                       : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
         calendar; calendar = calendar == root ? nullptr : icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            events.push_back(c);
    for (icalcomponent* event : events) {
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            continue;
        // An event can carry several rules; each is compared on its own, not as a combined set.
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            // The casts give both list elements one type, which the braced list needs. A null zone
            // makes the start a floating time.
            for (const icaltimezone* zone : {static_cast<const icaltimezone*>(nullptr),
                                             static_cast<const icaltimezone*>(icaltimezone_get_utc_timezone())}) {
                icaltimetype start = icalproperty_get_dtstart(dtstart);
                // Replaces only the zone and keeps the clock fields, so the zone named in the file
                // plays no part in this comparison.
                start.zone = zone;
                cwx::device::RuleSteps ours(rule, start);
                icalrecur_iterator* library = icalrecur_iterator_new(rule, start);
                // The library returns no iterator for a rule it refuses, and RuleSteps must refuse
                // exactly the same ones.
                CHECK(ours.valid() == (library != nullptr));
                // A rule without a count or an end date can go on indefinitely, so the comparison
                // stops after 200 steps.
                for (int step = 0; library && step < 200; ++step) {
                    const icaltimetype expected = icalrecur_iterator_next(library);
                    const icaltimetype got = ours.next();
                    // Compared before the break, so that a sequence ending one step too early or
                    // too late is caught as well.
                    CHECK(icaltime_is_null_time(got) == icaltime_is_null_time(expected));
                    if (icaltime_is_null_time(expected))
                        break;
                    CHECK(got.year == expected.year && got.month == expected.month && got.day == expected.day &&
                          got.hour == expected.hour && got.minute == expected.minute && got.second == expected.second &&
                          got.is_date == expected.is_date);
                }
                if (library)
                    icalrecur_iterator_free(library);
            }
        }
    }
    // Also frees the components collected in events.
    icalcomponent_free(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cwx::device;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Most inputs need not parse as a restriction; one that does must start at hour 0.
    if (auto restriction = parseCalendarRestriction(fromUtf8(bytes)))
        CHECK(restriction->startFrom.hour == 0);
    if (size < 128)
        (void)databaseZone(bytes);

    // The cheap look must not refuse what the parser accepts. The one exception is text of nothing
    // but spaces, tabs and line breaks, including empty text.
    const bool refused = precheckCalendar(bytes).has_value();
    std::string why;
    auto calendar = CalendarFile::parse(bytes, &why);
    CHECK(!calendar || !refused || bytes.find_first_not_of(" \t\r\n") == std::string::npos);
    // A failed parse has to give a reason.
    CHECK(calendar || !why.empty());
    if (!calendar)
        return 0;
    checkRuleSteps(bytes);

    // A fixed range keeps a run independent of today's date. Thirty days on from 1 January 2030
    // gives 31 January at 00:00.
    cwx::platform::LocalTime from{2030, 1, 1, 0, 0, 0, 2};
    auto to = fromCivilSeconds(civilSeconds(from) + 30LL * 86400);
    // Where this process keeps what it read one appointment at a time.
    static const std::filesystem::path kept = [] {
        // mkdtemp writes the final name into folder itself, so the same string serves as the
        // result. The static runs this once per process, and each process gets a folder of its
        // own.
        std::string folder = (std::filesystem::temp_directory_path() / "cwx-fuzz-calendar-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(folder.data()) ? folder : "/nonexistent") / "calendar.ics.appointments";
    }();
    // Removed once per input, not per span: the Overlapping passes start with whatever the
    // Starting passes left there.
    std::filesystem::remove(kept);
    for (auto span : {Span::Starting, Span::Overlapping}) {
        CalendarNotes notes;
        std::vector<std::wstring> whole;
        for (const auto& occurrence : calendar->occurrences(from, to, Recurrences::Expand, span, &notes)) {
            const auto& a = occurrence.appointment;
            // An appointment of zero length is allowed.
            CHECK(civilSeconds(a.end) >= civilSeconds(a.start));
            // The end of the range is exclusive: a start at exactly 31 January 00:00 would fail.
            CHECK(civilSeconds(a.start) < civilSeconds(to));
            CHECK(a.start.second == 0 && a.end.second == 0);
            // Only Overlapping may return an appointment that began before the range.
            CHECK(span == Span::Overlapping || civilSeconds(a.start) >= civilSeconds(from));
            // One string per occurrence makes the later comparison simple. It must be built
            // exactly like the strings in read below.
            whole.push_back(fromUtf8(formatLocalTimeWithFold(a.start) + formatLocalTimeWithFold(a.end) +
                                     std::to_string(a.busyStatus)) +
                            L"|" + a.categories + L"|" + occurrence.summary);
        }
        // Keeps the first of each note in order, so A, B, A becomes A, B. That is the form
        // expected of reading.notes.
        CalendarNotes wholeNotes;
        for (const auto& note : notes)
            if (std::find(wholeNotes.begin(), wholeNotes.end(), note) == wholeNotes.end())
                wholeNotes.push_back(note);
        // The second pass repeats the call with the file the first may have left, and must give
        // the same answer.
        for (int pass = 0; pass < 2; ++pass) {
            CalendarReading reading;
            std::string whyNot;
            CHECK(readCalendarTextByAppointments(bytes, kept, civilSeconds(from), civilSeconds(to), Recurrences::Expand,
                                                 span, reading, whyNot));
            std::vector<std::wstring> read;
            for (const auto& a : reading.appointments(civilSeconds(from), civilSeconds(to), span))
                read.push_back(fromUtf8(formatLocalTimeWithFold(a.start) + formatLocalTimeWithFold(a.end) +
                                        std::to_string(a.busyStatus)) +
                               L"|" + a.categories + L"|" + a.summary);
            // Compares the order as well as the contents.
            CHECK(read == whole);
            CHECK(reading.notes == wholeNotes);
        }
    }
    // Merges into an empty store; only the signs of the two counts are checked.
    CalendarFile store;
    const auto merged = store.merge(*calendar);
    CHECK(merged.taken >= 0 && merged.older >= 0);
    return 0;
}
