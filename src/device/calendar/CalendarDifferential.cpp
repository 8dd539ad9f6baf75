/*
 * Reads one calendar text by the plain and the fast path and describes the first disagreement it
 * meets. Occurrences and notes are compared first, for both span modes; only when they agree are
 * the recurrence rules stepped side by side against the library's iterator. Results are turned
 * into text before comparing, so the same strings serve for equality and for the message. The path
 * in use is a shared setting, so it is switched before each kind of reading and ends on the fast
 * one.
 */
#include "device/calendar/CalendarDifferential.h"

#include <libical/ical.h>

#include <algorithm>
#include <vector>

#include "device/calendar/CalendarAppointmentReader.h"
#include "device/calendar/CalendarExpansion.h"
#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarPath.h"
#include "device/calendar/CalendarRuleSteps.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

// One line per occurrence with all that is compared: the folds are included because two times in a
// repeated hour can otherwise look alike.
std::string shown(const platform::Appointment& a, const std::wstring& summary) {
    return formatLocalTime(a.start) + "/" + std::to_string(a.start.fold) + " " + formatLocalTime(a.end) + "/" +
           std::to_string(a.end.fold) + " " + std::to_string(a.busyStatus) + " " + toUtf8(a.categories) + " | " +
           toUtf8(summary);
}

// The library returns a string in a buffer it reuses later, so it is copied at once.
std::string shownTime(const icaltimetype& t) {
    return icaltime_is_null_time(t) ? std::string("none") : std::string(icaltime_as_ical_string(t));
}

// Every rule of every appointment, from the appointment's start without a zone and in UTC: the
// steps worked out by date arithmetic against the library's iterator, 200 steps each.
std::optional<std::string> ruleStepsDiffer(const std::string& text) {
    // The root owns every event and property used below, so the loops leave by break and not by
    // return, to reach the single free at the end.
    icalcomponent* root = icalparser_parse_string(text.c_str());
    if (!root)
        return std::nullopt;
    std::vector<icalcomponent*> events;
    // A text that is a lone VEVENT has no calendar around it and is taken as it is.
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT)
        events.push_back(root);
    // When the root is itself the calendar it is visited once; otherwise the calendars directly
    // inside it are walked.
    for (icalcomponent* calendar = icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
                                       ? root
                                       : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
         calendar; calendar = calendar == root ? nullptr : icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
            events.push_back(c);
    std::optional<std::string> difference;
    for (icalcomponent* event : events) {
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            continue;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !difference;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            for (const icaltimezone* zone : {static_cast<const icaltimezone*>(nullptr),
                                             static_cast<const icaltimezone*>(icaltimezone_get_utc_timezone())}) {
                // Read anew for each zone. Only the zone is replaced, the clock digits stay: a
                // start of 09:00 is stepped as 09:00 floating and as 09:00 UTC.
                icaltimetype start = icalproperty_get_dtstart(dtstart);
                start.zone = zone;
                RuleSteps ours(rule, start);
                icalrecur_iterator* library = icalrecur_iterator_new(rule, start);
                // Both must accept the rule or both refuse it. If both refuse, the null iterator
                // skips the stepping and there is no difference.
                if (ours.valid() != (library != nullptr))
                    difference = std::string("a rule is taken by one stepping only: ") + icalproperty_as_ical_string(p);
                for (int step = 0; library && !difference && step < 200; ++step) {
                    const icaltimetype expected = icalrecur_iterator_next(library);
                    const icaltimetype got = ours.next();
                    // The end of a series is compared like any step: for a daily rule with
                    // COUNT=3, steps 0 to 2 give times and step 3 must be "none" on both sides.
                    if (shownTime(got) != shownTime(expected) || got.is_date != expected.is_date)
                        difference = "step " + std::to_string(step) + " of " + icalproperty_as_ical_string(p) +
                                     ": " + shownTime(got) + " instead of " + shownTime(expected);
                    if (icaltime_is_null_time(expected))
                        break;
                }
                if (library)
                    icalrecur_iterator_free(library);
            }
        }
        if (difference)
            break;
    }
    icalcomponent_free(root);
    return difference;
}

std::optional<std::string> readingsDiffer(const std::string& text, std::int64_t from, std::int64_t to,
                                          const std::filesystem::path& kept) {
    useCalendarPath(CalendarPath::Plain);
    std::string why;
    auto calendar = CalendarFile::parse(text, &why);
    // What the plain path cannot parse gives nothing to compare with; the fast path is restored
    // before leaving.
    if (!calendar) {
        useCalendarPath(CalendarPath::Fast);
        return std::nullopt;
    }
    std::error_code ignored;
    // Without this, a file left by an earlier run could answer the very first fast pass.
    std::filesystem::remove(kept, ignored);
    for (auto span : {Span::Starting, Span::Overlapping}) {
        // Needed in each round, since the round before ended on the fast path.
        useCalendarPath(CalendarPath::Plain);
        CalendarNotes notes;
        std::vector<std::string> plain;
        for (const auto& occurrence :
             calendar->occurrences(fromCivilSeconds(from), fromCivilSeconds(to), Recurrences::Expand, span, &notes))
            plain.push_back(shown(occurrence.appointment, occurrence.summary));
        CalendarNotes plainNotes;
        // Repeated notes are reduced to their first appearance, in order, before they are compared
        // with the fast reading's: A, B, A becomes A, B.
        for (const auto& note : notes)
            if (std::find(plainNotes.begin(), plainNotes.end(), note) == plainNotes.end())
                plainNotes.push_back(note);
        useCalendarPath(CalendarPath::Fast);
        // The order matters: the second pass repeats the same reading so that it can use what the
        // first one kept.
        for (const char* pass : {"fresh", "from what was kept"}) {
            CalendarReading reading;
            std::string whyNot;
            // The plain path has already read this text, so a refusal here is itself a difference.
            if (!readCalendarTextByAppointments(text, kept, from, to, Recurrences::Expand, span, reading, whyNot))
                return std::string("the fast path cannot read what the plain one reads (") + pass + "): " + whyNot;
            std::vector<std::string> fast;
            for (const auto& a : reading.appointments(from, to, span))
                fast.push_back(shown(a, a.summary));
            const char* spanName = span == Span::Starting ? "starting" : "overlapping";
            if (fast != plain) {
                std::string what = std::string("occurrences ") + spanName + " (" + pass + "):";
                // Runs to the longer list: with three fast occurrences and two plain ones that
                // match so far, the third is reported against "none".
                for (std::size_t i = 0; i < std::max(fast.size(), plain.size()); ++i) {
                    const std::string a = i < fast.size() ? fast[i] : "none", b = i < plain.size() ? plain[i] : "none";
                    if (a != b)
                        return what + " fast " + a + ", plain " + b;
                }
            }
            if (reading.notes != plainNotes)
                return std::string("notes ") + spanName + " (" + pass + ") differ";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> fastPathsDiffer(std::string_view text, std::int64_t from, int days,
                                           const std::filesystem::path& kept) {
    // The parser takes zero-ended text, which a view does not promise.
    const std::string bytes(text);
    // The product is taken in 64 bits: 25000 days are 2160000000 seconds, more than a 32-bit int
    // holds.
    const std::int64_t to = from + std::int64_t{days} * 86400;
    auto difference = readingsDiffer(bytes, from, to, kept);
    useCalendarPath(CalendarPath::Fast);
    if (!difference)
        difference = ruleStepsDiffer(bytes);
    return difference;
}

}  // namespace cwx::device
