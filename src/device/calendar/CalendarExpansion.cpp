#include "device/calendar/CalendarExpansion.h"

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <strings.h>

#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

using platform::LocalTime;

namespace {

// The rules of one calendar are followed this many steps at most, all together: a file of many
// never-ending fine-grained rules must not hold the reader for minutes nor fill the memory.
constexpr int kMaxRuleSteps = 500000;
constexpr std::int64_t kDay = 86400;

bool hasZone(const icaltimetype& time) { return time.zone != nullptr && time.is_date == 0; }

// Gives a time read from a property its zone: UTC stays UTC, a TZID is looked up in the
// calendar's VTIMEZONEs and then in the zone database; anything else is floating.
icaltimetype withZone(icaltimetype time, icalproperty* property, icalcomponent* calendar) {
    if (icaltime_is_null_time(time) || time.is_date || icaltime_is_utc(time)) {
        if (time.is_date)
            time.zone = nullptr;
        return time;
    }
    time.zone = nullptr;
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid)
        return time;
    icaltimezone* zone = calendar ? icalcomponent_get_timezone(calendar, tzid) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(tzid);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    time.zone = zone;
    return time;
}

std::int64_t wallSeconds(const icaltimetype& time) {
    return civilSeconds(LocalTime{time.year, time.month, time.day, time.is_date ? 0 : time.hour,
                                  time.is_date ? 0 : time.minute, time.is_date ? 0 : time.second, 0});
}

std::int64_t instant(const icaltimetype& time) {
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, time.zone));
}

std::int64_t localFromInstant(std::int64_t seconds) {
    return civilSeconds(toLocalTime(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds))));
}

// Civil seconds of device local time.
std::int64_t deviceSeconds(const icaltimetype& time) {
    return hasZone(time) ? localFromInstant(instant(time)) : wallSeconds(time);
}

// The length from start to end: exact for two zoned times, on the wall clock otherwise.
std::int64_t lengthBetween(const icaltimetype& start, const icaltimetype& end) {
    std::int64_t length = hasZone(start) && hasZone(end) ? instant(end) - instant(start)
                                                         : deviceSeconds(end) - deviceSeconds(start);
    return length > 0 ? length : 0;
}

// One occurrence before conversion: its start in the appointment's own terms and its length.
struct Slot {
    icaltimetype start;
    std::int64_t length = 0;
};

// The whole minute a civil second lies in.
std::int64_t minuteOf(std::int64_t seconds) {
    const std::int64_t rest = seconds % 60;
    return seconds - (rest < 0 ? rest + 60 : rest);
}

// Local start and end of a slot, in civil seconds cut to whole minutes.
std::pair<std::int64_t, std::int64_t> localSpan(const Slot& slot) {
    if (hasZone(slot.start)) {
        std::int64_t begin = instant(slot.start);
        return {minuteOf(localFromInstant(begin)), minuteOf(localFromInstant(begin + slot.length))};
    }
    std::int64_t begin = wallSeconds(slot.start);
    return {minuteOf(begin), minuteOf(begin + slot.length)};
}

int busyStatusOf(icalcomponent* event) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (!name || !value || ::strcasecmp(name, "X-MICROSOFT-CDO-BUSYSTATUS") != 0)
            continue;
        static constexpr std::pair<const char*, int> words[] = {{"FREE", 0}, {"TENTATIVE", 1}, {"BUSY", 2}, {"OOF", 3}};
        for (const auto& [word, status] : words)
            if (::strcasecmp(value, word) == 0)
                return status;
    }
    icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
    if (status && icalproperty_get_status(status) == ICAL_STATUS_TENTATIVE)
        return 1;
    icalproperty* transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY);
    if (transp) {
        icalproperty_transp value = icalproperty_get_transp(transp);
        if (value == ICAL_TRANSP_TRANSPARENT || value == ICAL_TRANSP_TRANSPARENTNOCONFLICT)
            return 0;
    }
    return 2;
}

std::wstring categoriesOf(icalcomponent* event) {
    std::string joined;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        const char* value = icalproperty_get_categories(p);
        if (!value || !*value)
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += value;
    }
    return fromUtf8(joined);
}

bool isCancelled(icalcomponent* event) {
    icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
    return status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
}

std::string uidOf(icalcomponent* event) {
    const char* uid = icalcomponent_get_uid(event);
    return uid ? uid : "";
}

icalproperty* recurrenceIdOf(icalcomponent* event) {
    return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
}

// The length of the appointment's base occurrence.
std::int64_t baseLength(icalcomponent* event, const icaltimetype& start, icalcomponent* calendar) {
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        icaltimetype time = withZone(icalproperty_get_dtend(end), end, calendar);
        if (!icaltime_is_null_time(time))
            return lengthBetween(start, time);
    }
    if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        return seconds > 0 ? seconds : 0;
    }
    return start.is_date ? kDay : 0;
}

bool isExcluded(icalcomponent* event, icalcomponent* calendar, const icaltimetype& start) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        icaltimetype excluded = withZone(icalproperty_get_exdate(p), p, calendar);
        if (icaltime_is_null_time(excluded))
            continue;
        // A date excludes every occurrence on that day of the appointment's own calendar.
        bool same = excluded.is_date ? excluded.year == start.year && excluded.month == start.month &&
                                           excluded.day == start.day
                                     : deviceSeconds(excluded) == deviceSeconds(start);
        if (same)
            return true;
    }
    return false;
}

// A rule finer than a day that is limited to certain days, weeks or months: a single step of the
// library walks second by second (or minute, hour) through everything else, for centuries when no
// day matches (FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30). Such a rule is not followed.
bool stepsThroughGaps(const icalrecurrencetype& rule) {
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE &&
        rule.freq != ICAL_HOURLY_RECURRENCE)
        return false;
    auto used = [](const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    return used(rule.by_day) || used(rule.by_month_day) || used(rule.by_year_day) || used(rule.by_week_no) ||
           used(rule.by_month) || used(rule.by_set_pos);
}

// Every start of a recurring appointment in [from, to), and of those under way at `from`, the
// base one first (whenever it is), without repeats. Each step of a rule uses one of `steps`.
std::vector<Slot> recurringSlots(icalcomponent* event, icalcomponent* calendar, const Slot& base, std::int64_t from,
                                 std::int64_t to, int& stepsLeft) {
    std::vector<Slot> slots{base};
    std::set<std::int64_t> seen{deviceSeconds(base.start)};
    auto addSlot = [&](const Slot& slot) {
        if (seen.insert(deviceSeconds(slot.start)).second)
            slots.push_back(slot);
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (stepsThroughGaps(rule))
            continue;
        icalrecur_iterator* steps = icalrecur_iterator_new(rule, base.start);
        if (!steps)
            continue;
        for (; stepsLeft > 0; --stepsLeft) {
            icaltimetype next = icalrecur_iterator_next(steps);
            if (icaltime_is_null_time(next))
                break;
            next.zone = base.start.zone;
            next.is_date = base.start.is_date;
            const std::int64_t start = deviceSeconds(next);
            if (start >= to)
                break;
            // Earlier ones would only be dropped later; a day of slack covers a change of offset.
            if (start + base.length + kDay >= from)
                addSlot({next, base.length});
        }
        icalrecur_iterator_free(steps);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(rdate.time)) {
            addSlot({withZone(rdate.time, p, calendar), base.length});
            continue;
        }
        icaltimetype start = withZone(rdate.period.start, p, calendar);
        if (icaltime_is_null_time(start))
            continue;
        icaltimetype end = withZone(rdate.period.end, p, calendar);
        std::int64_t length = !icaltime_is_null_time(end) ? lengthBetween(start, end)
                                                          : icaldurationtype_as_int(rdate.period.duration);
        addSlot({start, length > 0 ? length : 0});
    }
    return slots;
}

struct EventSource {
    icalcomponent* event;
    icalcomponent* calendar;
};

void collectEvents(icalcomponent* component, std::vector<EventSource>& events) {
    if (icalcomponent_isa(component) == ICAL_VCALENDAR_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(component, ICAL_VEVENT_COMPONENT))
            events.push_back({c, component});
        return;
    }
    for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(component, ICAL_VCALENDAR_COMPONENT))
        collectEvents(c, events);
}

}  // namespace

std::vector<CalendarOccurrence> expandAppointments(icalcomponent* root, std::int64_t from, std::int64_t to,
                                                   Recurrences recurrences, Span span) {
    std::vector<EventSource> events;
    collectEvents(root, events);

    // Occurrences that a VEVENT with a RECURRENCE-ID replaces, by UID.
    std::map<std::string, std::set<std::int64_t>> replaced;
    for (const auto& [event, calendar] : events) {
        if (icalproperty* id = recurrenceIdOf(event)) {
            icaltimetype time = withZone(icalproperty_get_recurrenceid(id), id, calendar);
            if (!icaltime_is_null_time(time))
                replaced[uidOf(event)].insert(deviceSeconds(time));
        }
    }

    std::vector<CalendarOccurrence> out;
    int stepsLeft = kMaxRuleSteps;
    for (const EventSource& source : events) {
        icalcomponent* event = source.event;
        icalcomponent* calendar = source.calendar;
        bool isOverride = recurrenceIdOf(event) != nullptr;
        if (isCancelled(event) || (isOverride && recurrences == Recurrences::FirstOnly))
            continue;
        icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            continue;
        icaltimetype start = withZone(icalproperty_get_dtstart(dtstart), dtstart, calendar);
        if (icaltime_is_null_time(start))
            continue;
        Slot base{start, baseLength(event, start, calendar)};

        std::vector<Slot> slots{base};
        if (recurrences == Recurrences::Expand && !isOverride) {
            slots = recurringSlots(event, calendar, base, from, to, stepsLeft);
            auto found = replaced.find(uidOf(event));
            std::erase_if(slots, [&](const Slot& slot) {
                return isExcluded(event, calendar, slot.start) ||
                       (found != replaced.end() && found->second.contains(deviceSeconds(slot.start)));
            });
        }
        const int busyStatus = busyStatusOf(event);
        const std::wstring categories = categoriesOf(event);
        const char* summary = icalcomponent_get_summary(event);
        for (const Slot& slot : slots) {
            auto [begin, end] = localSpan(slot);
            const bool inSpan = span == Span::Starting ? begin >= from : end >= from;
            if (!inSpan || begin >= to)
                continue;
            out.push_back({platform::Appointment{fromCivilSeconds(begin), fromCivilSeconds(end), busyStatus, categories},
                           fromUtf8(summary ? summary : "")});
        }
    }
    return out;
}

}  // namespace cwx::device
