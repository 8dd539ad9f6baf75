#include "device/calendar/CalendarExpansion.h"

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <strings.h>
#include <tuple>
#include <unordered_map>
#include <algorithm>

#include "device/calendar/CalendarOutline.h"
#include "device/calendar/CalendarRuleSteps.h"
#include "device/calendar/CalendarVersions.h"
#include "device/calendar/CalendarZones.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

using platform::LocalTime;

namespace {

// A file from outside must not hold the reader nor fill the memory, and one series must not hide
// the others: each series is followed for at most kMaxStepsPerSeries rule steps and gives at most
// kMaxOccurrencesPerSeries occurrences to one search. Rules that repeat by a fixed period (secondly
// to monthly, without COUNT or without BY parts) jump to the searched span at once, so a series
// begun long ago costs no steps for its past. kMaxStepsPerCalendar bounds a whole file of series
// that cannot jump.
constexpr int kMaxStepsPerSeries = 20000;
constexpr std::size_t kMaxOccurrencesPerSeries = 10000;
constexpr int kMaxStepsPerCalendar = 2000000;
constexpr std::int64_t kDay = 86400;

bool hasZone(const icaltimetype& time) { return time.zone != nullptr && time.is_date == 0; }

// Gives a time read from a property its zone: UTC stays UTC, a TZID is looked up (see
// CalendarZones); a floating time, or one of an unknown zone, takes the calendar's zone for
// floating times (none: device local time). All-day dates have no zone.
// `tzid` is the time's TZID parameter, null when it has none.
icaltimetype withZoneNamed(icaltimetype time, const char* tzid, icalcomponent* calendar, CalendarZones& zones) {
    if (icaltime_is_null_time(time) || time.is_date || icaltime_is_utc(time)) {
        if (time.is_date)
            time.zone = nullptr;
        return time;
    }
    time.zone = tzid ? zones.zone(calendar, tzid) : nullptr;
    if (!time.zone)
        time.zone = zones.floatingZone(calendar);
    return time;
}

icaltimetype withZone(icaltimetype time, icalproperty* property, icalcomponent* calendar, CalendarZones& zones) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return withZoneNamed(time, parameter ? icalparameter_get_tzid(parameter) : nullptr, calendar, zones);
}

std::int64_t wallSeconds(const icaltimetype& time) {
    return civilSeconds(LocalTime{time.year, time.month, time.day, time.is_date ? 0 : time.hour,
                                  time.is_date ? 0 : time.minute, time.is_date ? 0 : time.second, 0});
}

std::int64_t instant(const icaltimetype& time) {
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, time.zone));
}

std::int64_t localFromInstant(std::int64_t seconds) {
    // The clock's time points (nanoseconds) reach from 1678 to 2262; an instant beyond takes the
    // zone's offset at the nearest of these years.
    constexpr std::int64_t kEarliest = -9'000'000'000, kLatest = 9'000'000'000;  // 1684, 2255
    const std::int64_t within = std::clamp(seconds, kEarliest, kLatest);
    const std::int64_t local =
        civilSeconds(toLocalTime(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(within))));
    return local + (seconds - within);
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

// Local start and end of a slot, in civil seconds cut to whole minutes, and their folds.
struct LocalSpan {
    std::int64_t begin = 0, end = 0;
    std::int32_t folds = 0;
};
LocalSpan localSpan(const Slot& slot) {
    if (hasZone(slot.start)) {
        const std::int64_t begin = instant(slot.start);
        const std::int64_t end = begin + slot.length;
        const std::int32_t folds = (isSecondPass(begin) ? kFoldBegin : 0) | (isSecondPass(end) ? kFoldEnd : 0);
        return {minuteOf(localFromInstant(begin)), minuteOf(localFromInstant(end)), folds};
    }
    std::int64_t begin = wallSeconds(slot.start);
    return {minuteOf(begin), minuteOf(begin + slot.length), 0};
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

std::string categoriesOf(icalcomponent* event) {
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
    return joined;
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
std::int64_t baseLength(icalcomponent* event, const icaltimetype& start, icalcomponent* calendar,
                        CalendarZones& zones) {
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        icaltimetype time = withZone(icalproperty_get_dtend(end), end, calendar, zones);
        if (!icaltime_is_null_time(time))
            return lengthBetween(start, time);
    }
    if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        return seconds > 0 ? seconds : 0;
    }
    return start.is_date ? kDay : 0;
}

bool isExcluded(icalcomponent* event, icalcomponent* calendar, const icaltimetype& start, CalendarZones& zones) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        icaltimetype excluded = withZone(icalproperty_get_exdate(p), p, calendar, zones);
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

bool usesPart(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

bool hasByParts(const icalrecurrencetype& rule) {
    return usesPart(rule.by_second) || usesPart(rule.by_minute) || usesPart(rule.by_hour) || usesPart(rule.by_day) ||
           usesPart(rule.by_month_day) || usesPart(rule.by_year_day) || usesPart(rule.by_week_no) ||
           usesPart(rule.by_month) || usesPart(rule.by_set_pos);
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The rule's start moved forward by whole periods to lie before `before` (civil seconds of the
// rule's own wall clock), with the rule adjusted to match; nullopt when the rule cannot jump or
// need not. The occurrences that follow from the moved start are exactly the series' own from
// there on: the moved start keeps the alignment of periods (weekday, day of month), and with
// COUNT the skipped occurrences are taken off (only for rules without BY parts, whose every
// period gives exactly one occurrence). The moved start itself lies before the searched span,
// so whether the library gives it as an occurrence does not matter.
std::optional<std::pair<icalrecurrencetype, icaltimetype>> jumpTowards(icalrecurrencetype rule, icaltimetype start,
                                                                       std::int64_t before) {
    const std::int64_t interval = rule.interval > 0 ? rule.interval : 1;
    const bool counted = rule.count > 0;
    if (counted && hasByParts(rule))
        return std::nullopt;
    const std::int64_t startSeconds = wallSeconds(start);
    if (before <= startSeconds)
        return std::nullopt;
    std::int64_t periods = 0;
    std::int64_t unit = 0;
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: unit = 1; break;
    case ICAL_MINUTELY_RECURRENCE: unit = 60; break;
    case ICAL_HOURLY_RECURRENCE: unit = 3600; break;
    case ICAL_DAILY_RECURRENCE: unit = kDay; break;
    case ICAL_WEEKLY_RECURRENCE: unit = 7 * kDay; break;
    case ICAL_MONTHLY_RECURRENCE: break;
    default: return std::nullopt;
    }
    if (unit > 0) {
        periods = (before - startSeconds) / (unit * interval);
        if (periods <= 0)
            return std::nullopt;
        const LocalTime moved = fromCivilSeconds(startSeconds + periods * interval * unit);
        start.year = moved.year;
        start.month = moved.month;
        start.day = moved.day;
        start.hour = moved.hour;
        start.minute = moved.minute;
        start.second = moved.second;
    } else {
        const LocalTime limit = fromCivilSeconds(before);
        const std::int64_t months = (std::int64_t{limit.year} * 12 + limit.month) - (std::int64_t{start.year} * 12 + start.month) - 1;
        periods = months / interval;
        // Without BY parts the day of the month comes from the start: the moved start must
        // fall on a month that has that day.
        const bool dayFromStart = !usesPart(rule.by_day) && !usesPart(rule.by_month_day) && !usesPart(rule.by_year_day);
        for (; periods > 0; --periods) {
            const std::int64_t index = std::int64_t{start.year} * 12 + (start.month - 1) + periods * interval;
            const int year = static_cast<int>(index / 12), month = static_cast<int>(index % 12) + 1;
            if (dayFromStart && start.day > daysInMonth(year, month))
                continue;
            if (counted && start.day > 28)
                return std::nullopt;  // months without that day give no occurrence: not one a period
            start.year = year;
            start.month = month;
            if (!dayFromStart)
                start.day = 1;
            break;
        }
        if (periods <= 0)
            return std::nullopt;
    }
    if (counted) {
        if (periods >= rule.count)
            return std::nullopt;  // the series ends before: its few steps are cheap
        rule.count -= static_cast<int>(periods);
    }
    return std::pair{rule, start};
}

// Every start of a recurring appointment in [from, to), and of those under way at `from`, the
// base one first (whenever it is), without repeats. Each rule step uses one of `stepsLeft`, the
// calendar's budget, and is counted in reading.steps; what a series cannot give within its
// bounds is told to `notes` and marks the reading bounded.
std::vector<Slot> recurringSlots(icalcomponent* event, icalcomponent* calendar, const Slot& base, std::int64_t from,
                                 std::int64_t to, std::int64_t stepsLeft, AppointmentReading& reading,
                                 CalendarZones& zones, CalendarNotes* notes) {
    std::vector<Slot> slots{base};
    std::set<std::int64_t> seen{deviceSeconds(base.start)};
    bool full = false;
    auto addSlot = [&](const Slot& slot) {
        if (slots.size() >= kMaxOccurrencesPerSeries) {
            full = true;
            return;
        }
        if (seen.insert(deviceSeconds(slot.start)).second)
            slots.push_back(slot);
    };
    // Occurrences that end before this (device local, with slack for offsets) would only be
    // dropped later.
    const std::int64_t needed = from - base.length - kDay;
    bool cut = false;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !full;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.count > 0)
            reading.countedSteps += rule.count;
        if (stepsThroughGaps(rule)) {
            cut = true;
            continue;
        }
        icaltimetype first = base.start;
        if (auto jumped = jumpTowards(rule, base.start, needed - kDay))
            std::tie(rule, first) = *jumped;
        RuleSteps steps(rule, first);
        if (!steps.valid())
            continue;
        int seriesSteps = kMaxStepsPerSeries;
        for (;; --seriesSteps, --stepsLeft, ++reading.steps) {
            if (seriesSteps <= 0 || stepsLeft <= 0) {
                cut = true;
                break;
            }
            icaltimetype next = steps.next();
            if (icaltime_is_null_time(next))
                break;
            next.zone = base.start.zone;
            next.is_date = base.start.is_date;
            const std::int64_t start = deviceSeconds(next);
            if (start >= to)
                break;
            if (start >= needed)
                addSlot({next, base.length});
            if (full)
                break;
        }
    }
    reading.bounded = reading.bounded || cut || full;
    if (notes && (cut || full))
        notes->push_back("the appointment " + uidOf(event) + " repeats beyond what is followed: " +
                         (full ? "only its first " + std::to_string(kMaxOccurrencesPerSeries) + " occurrences are read"
                               : "its rule is followed only in part"));
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        if (!icaltime_is_null_time(rdate.time)) {
            addSlot({withZone(rdate.time, p, calendar, zones), base.length});
            continue;
        }
        icaltimetype start = withZone(rdate.period.start, p, calendar, zones);
        if (icaltime_is_null_time(start))
            continue;
        icaltimetype end = withZone(rdate.period.end, p, calendar, zones);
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

OccurrenceMark markOf(const icaltimetype& time) {
    return {deviceSeconds(time), time.year, time.month, time.day, time.is_date != 0 ? 1 : 0};
}

// Whether an override's RECURRENCE-ID names an occurrence of its series: by the instant when
// both are date-times; by the day when either is an all-day date, each day as written (the
// RECURRENCE-ID's in its own zone, the occurrence's in the series' zone).
bool replacesOccurrence(const OccurrenceMark& id, const OccurrenceMark& occurrence) {
    if (!id.isDate && !occurrence.isDate)
        return id.seconds == occurrence.seconds;
    return id.year == occurrence.year && id.month == occurrence.month && id.day == occurrence.day;
}

// A time written YYYYMMDD, YYYYMMDDTHHMMSS or YYYYMMDDTHHMMSSZ (digits where digits stand), as
// the library's parser reads it: a date, a floating time or a UTC time.
icaltimetype writtenTime(std::string_view value) {
    auto number = [&](std::size_t at, std::size_t count) {
        int n = 0;
        for (std::size_t i = at; i < at + count; ++i)
            n = n * 10 + (value[i] - '0');
        return n;
    };
    icaltimetype time = icaltime_null_time();
    time.year = number(0, 4);
    time.month = number(4, 2);
    time.day = number(6, 2);
    if (value.size() == 8) {
        time.is_date = 1;
        return time;
    }
    time.hour = number(9, 2);
    time.minute = number(11, 2);
    time.second = number(13, 2);
    if (value.size() == 16)
        time.zone = icaltimezone_get_utc_timezone();
    return time;
}

}  // namespace

std::int64_t calendarStepBudget() { return kMaxStepsPerCalendar; }
std::int64_t largestReusableCount() { return kMaxStepsPerSeries / 2; }

AppointmentReading readAppointment(icalcomponent* event) {
    AppointmentReading reading;
    reading.key = appointmentKey(event);
    reading.uid = uidOf(event);
    reading.sequence = icalcomponent_get_sequence(event);
    reading.stamp = icaltime_convert_to_zone(icalcomponent_get_dtstamp(event), icaltimezone_get_utc_timezone());
    reading.cancelled = isCancelled(event);
    reading.isOverride = recurrenceIdOf(event) != nullptr;
    return reading;
}

bool takesOccurrences(const AppointmentReading& reading, Recurrences recurrences) {
    return !reading.cancelled && !(reading.isOverride && recurrences == Recurrences::FirstOnly);
}

void readReplacedOccurrence(AppointmentReading& reading, icalcomponent* event, icalcomponent* calendar,
                            CalendarZones& zones, CalendarNotes* notes) {
    icalproperty* id = recurrenceIdOf(event);
    if (!id)
        return;
    zones.setNotes(notes);
    icaltimetype time = withZone(icalproperty_get_recurrenceid(id), id, calendar, zones);
    if (!icaltime_is_null_time(time)) {
        reading.replaces = true;
        reading.replaced = markOf(time);
    }
}

void readOccurrences(AppointmentReading& reading, icalcomponent* event, icalcomponent* calendar, std::int64_t from,
                     std::int64_t to, Recurrences recurrences, std::int64_t stepsLeft, CalendarZones& zones,
                     CalendarNotes* notes) {
    zones.setNotes(notes);
    reading.from = from;
    reading.to = to;
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart)
        return;
    icaltimetype start = withZone(icalproperty_get_dtstart(dtstart), dtstart, calendar, zones);
    if (icaltime_is_null_time(start))
        return;
    Slot base{start, baseLength(event, start, calendar, zones)};

    std::vector<Slot> slots{base};
    if (recurrences == Recurrences::Expand && !reading.isOverride) {
        slots = recurringSlots(event, calendar, base, from, to, stepsLeft, reading, zones, notes);
        std::erase_if(slots, [&](const Slot& slot) { return isExcluded(event, calendar, slot.start, zones); });
    }
    reading.read = true;
    reading.busyStatus = busyStatusOf(event);
    reading.categories = categoriesOf(event);
    const char* text = icalcomponent_get_summary(event);
    reading.summary = text ? text : "";
    for (const Slot& slot : slots) {
        auto [begin, end, folds] = localSpan(slot);
        // Only what starts in the span or is under way at its beginning is kept: the rest is
        // never asked for. (A local end can lie before the local start where the clocks go back.)
        if ((begin < from && end < from) || begin >= to)
            continue;
        reading.occurrences.push_back({begin, end, markOf(slot.start), folds});
    }
}

std::optional<AppointmentReading> readPlainAppointment(const PlainAppointment& plain, icalcomponent* calendar,
                                                      CalendarZones& zones, std::int64_t from, std::int64_t to,
                                                      Recurrences recurrences) {
    AppointmentReading reading;
    reading.uid = std::string(plain.uid);
    reading.key = reading.uid;
    if (!plain.sequence.empty())
        reading.sequence = std::stoi(std::string(plain.sequence));
    icaltimetype stamp = plain.stamp.empty() ? icaltime_null_time() : writtenTime(plain.stamp);
    reading.stamp = icaltime_convert_to_zone(stamp, icaltimezone_get_utc_timezone());
    reading.cancelled = plain.status == "CANCELLED";
    if (!takesOccurrences(reading, recurrences))
        return reading;

    struct NotesBack {  // the zones tell this reading's notes while it is read, and no other's after
        CalendarZones& zones;
        ~NotesBack() { zones.setNotes(nullptr); }
    } notesBack{zones};
    zones.setNotes(&reading.notes);
    reading.from = from;
    reading.to = to;
    // A time as the parser reads it, then its zone as for a parsed one.
    auto timeOf = [&](const PlainAppointment::Time& written) {
        const std::string tzid(written.tzid);
        return withZoneNamed(writtenTime(written.value), tzid.empty() ? nullptr : tzid.c_str(), calendar, zones);
    };
    const icaltimetype start = timeOf(plain.start);
    Slot slot{start, start.is_date ? kDay : 0};
    if (plain.end) {
        slot.length = lengthBetween(start, timeOf(*plain.end));
    } else if (!plain.duration.empty()) {
        const icaldurationtype duration = icaldurationtype_from_string(std::string(plain.duration).c_str());
        if (icaldurationtype_is_bad_duration(duration))
            return std::nullopt;
        const int seconds = icaldurationtype_as_int(duration);
        slot.length = seconds > 0 ? seconds : 0;
    }
    reading.read = true;
    reading.busyStatus = plain.busyStatus == "FREE"        ? 0
                         : plain.busyStatus == "TENTATIVE" ? 1
                         : plain.busyStatus == "BUSY"      ? 2
                         : plain.busyStatus == "OOF"       ? 3
                         : plain.status == "TENTATIVE"     ? 1
                         : plain.transp == "TRANSPARENT"   ? 0
                                                           : 2;
    for (std::string_view rest = plain.categories; !rest.empty();) {
        const std::size_t comma = std::min(rest.find(','), rest.size());
        if (!reading.categories.empty())
            reading.categories += ", ";
        reading.categories += rest.substr(0, comma);
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    reading.summary = std::string(plain.summary);
    auto [begin, end, folds] = localSpan(slot);
    if (!((begin < from && end < from) || begin >= to))
        reading.occurrences.push_back({begin, end, markOf(slot.start), folds});
    return reading;
}

std::vector<bool> outdatedCopies(const std::vector<const AppointmentReading*>& readings) {
    // Of the copies of one appointment (UID, RECURRENCE-ID) only the latest version counts: the
    // highest SEQUENCE, then the latest DTSTAMP, then the last in the file.
    auto newer = [](const AppointmentReading& current, const AppointmentReading& candidate) {
        if (current.sequence != candidate.sequence)
            return candidate.sequence > current.sequence;
        return icaltime_compare(candidate.stamp, current.stamp) >= 0;
    };
    std::unordered_map<std::string_view, std::size_t> latest;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (readings[i]->key.empty())
            continue;
        auto [at, fresh] = latest.try_emplace(readings[i]->key, i);
        if (!fresh && newer(*readings[at->second], *readings[i]))
            at->second = i;
    }
    std::vector<bool> outdated(readings.size(), false);
    for (std::size_t i = 0; i < readings.size(); ++i)
        outdated[i] = !readings[i]->key.empty() && latest.at(readings[i]->key) != i;
    return outdated;
}

std::vector<CombinedOccurrence> combineAppointments(const std::vector<const AppointmentReading*>& readings,
                                                    const std::vector<bool>& outdated, std::int64_t from,
                                                    std::int64_t to, Recurrences recurrences, Span span) {
    // Occurrences that a VEVENT with a RECURRENCE-ID replaces (moves or cancels), by UID.
    std::unordered_map<std::string_view, std::vector<OccurrenceMark>> replaced;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (readings[i]->isOverride && readings[i]->replaces && !outdated[i])
            replaced[readings[i]->uid].push_back(readings[i]->replaced);

    auto taken = [&](std::size_t i) {
        return !outdated[i] && takesOccurrences(*readings[i], recurrences) && readings[i]->read;
    };
    // Room for all at once: a busy calendar gives tens of thousands, and growing by doubling
    // would hold two copies at a time.
    std::size_t most = 0;
    for (std::size_t i = 0; i < readings.size(); ++i)
        most += taken(i) ? readings[i]->occurrences.size() : 0;
    std::vector<CombinedOccurrence> out;
    out.reserve(most);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const AppointmentReading& reading = *readings[i];
        if (!taken(i))
            continue;
        const std::vector<OccurrenceMark>* ids = nullptr;
        if (recurrences == Recurrences::Expand && !reading.isOverride)
            if (auto found = replaced.find(reading.uid); found != replaced.end())
                ids = &found->second;
        for (const auto& occurrence : reading.occurrences) {
            const bool inSpan = span == Span::Starting ? occurrence.begin >= from : occurrence.end >= from;
            if (!inSpan || occurrence.begin >= to)
                continue;
            if (ids && std::any_of(ids->begin(), ids->end(), [&](const OccurrenceMark& id) {
                    return replacesOccurrence(id, occurrence.start);
                }))
                continue;
            out.push_back({occurrence.begin, occurrence.end, std::uint32_t(i), 0, std::uint32_t(occurrence.folds)});
        }
    }
    return out;
}

std::vector<CalendarOccurrence> inStartOrder(std::vector<CalendarOccurrence> occurrences) {
    // Sorted by keys computed once, then moved into place: occurrences carry texts.
    struct Key {
        std::int64_t start, end;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(occurrences.size());
    for (std::size_t i = 0; i < occurrences.size(); ++i)
        keys.push_back({civilSeconds(occurrences[i].appointment.start), civilSeconds(occurrences[i].appointment.end), i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.start, a.end, a.index) < std::tie(b.start, b.end, b.index);
    });
    std::vector<CalendarOccurrence> sorted;
    sorted.reserve(occurrences.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(occurrences[key.index]));
    return sorted;
}

void sortByStart(std::vector<CombinedOccurrence>& occurrences) {
    // Sorted in place with the order given as the last key: no second copy of the occurrences.
    for (std::size_t i = 0; i < occurrences.size(); ++i)
        occurrences[i].order = std::uint32_t(i);
    std::sort(occurrences.begin(), occurrences.end(), [](const CombinedOccurrence& a, const CombinedOccurrence& b) {
        return std::tie(a.begin, a.end, a.order) < std::tie(b.begin, b.end, b.order);
    });
}

std::vector<CalendarOccurrence> expandAppointments(icalcomponent* root, std::int64_t from, std::int64_t to,
                                                   Recurrences recurrences, Span span, CalendarNotes* notes) {
    std::vector<EventSource> events;
    collectEvents(root, events);
    CalendarZones zones(notes);

    std::vector<AppointmentReading> readings;
    readings.reserve(events.size());
    for (const auto& source : events)
        readings.push_back(readAppointment(source.event));
    std::vector<const AppointmentReading*> inOrder;
    inOrder.reserve(readings.size());
    for (const auto& reading : readings)
        inOrder.push_back(&reading);
    const std::vector<bool> outdated = outdatedCopies(inOrder);

    for (std::size_t i = 0; i < events.size(); ++i)
        if (readings[i].isOverride && !outdated[i])
            readReplacedOccurrence(readings[i], events[i].event, events[i].calendar, zones, notes);
    std::int64_t stepsLeft = kMaxStepsPerCalendar;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (outdated[i] || !takesOccurrences(readings[i], recurrences))
            continue;
        readOccurrences(readings[i], events[i].event, events[i].calendar, from, to, recurrences, stepsLeft, zones,
                        notes);
        stepsLeft -= readings[i].steps;
    }
    // The texts are converted once per appointment.
    std::vector<std::optional<std::pair<std::wstring, std::wstring>>> texts(readings.size());
    std::vector<CalendarOccurrence> out;
    for (const auto& occurrence : combineAppointments(inOrder, outdated, from, to, recurrences, span)) {
        const AppointmentReading& reading = readings[occurrence.appointment];
        auto& wide = texts[occurrence.appointment];
        if (!wide)
            wide.emplace(fromUtf8(reading.categories), fromUtf8(reading.summary));
        platform::LocalTime start = fromCivilSeconds(occurrence.begin);
        platform::LocalTime end = fromCivilSeconds(occurrence.end);
        start.fold = (occurrence.folds & kFoldBegin) != 0 ? 1 : 0;
        end.fold = (occurrence.folds & kFoldEnd) != 0 ? 1 : 0;
        out.push_back({platform::Appointment{start, end, reading.busyStatus, wide->first}, wide->second});
    }
    return out;
}

}  // namespace cwx::device
