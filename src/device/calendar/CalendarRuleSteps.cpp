#include "device/calendar/CalendarRuleSteps.h"

#include "device/calendar/CalendarPath.h"

#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr long long kDay = 86400;

bool used(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A start whose wall clock never jumps and whose days are those of the proleptic Gregorian
// calendar (long after the change from the Julian one, well before the library's last year).
bool steadyStart(const icaltimetype& start) {
    if (start.year < 1600 || start.year >= 2500 || start.month < 1 || start.month > 12 || start.day < 1 ||
        start.day > daysInMonth(start.year, start.month))
        return false;
    if (!start.is_date && (start.hour < 0 || start.hour > 23 || start.minute < 0 || start.minute > 59 ||
                           start.second < 0 || start.second > 59))
        return false;
    return start.is_date || start.zone == nullptr || start.zone == icaltimezone_get_utc_timezone();
}

// The plain weekdays of BYDAY as bits (bit 0 Sunday); 0 when a day has a position (2MO, -1FR)
// or the list is not one the arithmetic takes.
unsigned plainWeekdays(const icalrecurrencetype& rule) {
    unsigned days = 0;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
            return 0;
        const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i]));  // 1 Sunday
        if (weekday < 1 || weekday > 7)
            return 0;
        days |= 1u << (weekday - 1);
    }
    return days;
}

// Whether the rule repeats by whole days in a way the arithmetic follows exactly; sets the
// period and weekdays.
bool byWholeDays(const icalrecurrencetype& rule, int& period, unsigned& weekdays) {
    if (rule.count > 0 || !icaltime_is_null_time(rule.until) || (rule.rscale && *rule.rscale) ||
        rule.skip != ICAL_SKIP_OMIT)
        return false;
    if (used(rule.by_second) || used(rule.by_minute) || used(rule.by_hour) || used(rule.by_month_day) ||
        used(rule.by_year_day) || used(rule.by_week_no) || used(rule.by_month) || used(rule.by_set_pos))
        return false;
    const int interval = rule.interval > 0 ? rule.interval : 1;
    if (interval > 1000)
        return false;
    weekdays = 0;
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (used(rule.by_day))
            return false;
        period = interval;
        return true;
    case ICAL_WEEKLY_RECURRENCE:
        if (used(rule.by_day)) {
            // With an interval, which weeks count depends on the week's first day: left to the library.
            weekdays = plainWeekdays(rule);
            if (weekdays == 0 || interval != 1)
                return false;
        }
        period = 7 * interval;
        return true;
    default:
        return false;
    }
}

}  // namespace

RuleSteps::RuleSteps(const icalrecurrencetype& rule, const icaltimetype& start) : start_(start) {
    if (calendarPath() == CalendarPath::Fast && steadyStart(start) && byWholeDays(rule, period_, weekdays_)) {
        byDays_ = true;
        day_ = civilSeconds(platform::LocalTime{start.year, start.month, start.day, 0, 0, 0, 0}) / kDay;
        return;
    }
    library_ = icalrecur_iterator_new(rule, start);
}

RuleSteps::~RuleSteps() {
    if (library_)
        icalrecur_iterator_free(library_);
}

icaltimetype RuleSteps::next() {
    if (!byDays_)
        return library_ ? icalrecur_iterator_next(library_) : icaltime_null_time();
    platform::LocalTime date = fromCivilSeconds(day_ * kDay);
    // With weekdays: every day from the start on whose weekday is taken.
    while (weekdays_ != 0 && !(weekdays_ & (1u << date.dayOfWeek)))
        date = fromCivilSeconds(++day_ * kDay);
    icaltimetype out = start_;
    out.year = date.year;
    out.month = date.month;
    out.day = date.day;
    day_ += weekdays_ != 0 ? 1 : period_;
    return out;
}

}  // namespace cwx::device
