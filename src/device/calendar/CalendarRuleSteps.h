#pragma once
#include <libical/ical.h>

namespace cwx::device {

// The times a recurrence rule gives from a start, one per step, exactly as the library's
// iterator (icalrecur_iterator_next) gives them; a null time when there are no more.
//
// The library works every step out through a full calendar system with the start's time zone,
// thousands of instructions a step and a large table of calendar data. The common rules that
// repeat by whole days on a clock that does not change (DAILY, WEEKLY with or without plain
// weekdays, no other parts, no COUNT or UNTIL; a start without zone, in UTC or all-day, between
// the years 1600 and 2500) are stepped here by date arithmetic instead; every other rule goes
// to the library, and every rule does on the plain path (CalendarPath.h).
class RuleSteps {
public:
    RuleSteps(const icalrecurrencetype& rule, const icaltimetype& start);
    ~RuleSteps();
    RuleSteps(const RuleSteps&) = delete;
    RuleSteps& operator=(const RuleSteps&) = delete;

    // false when the library refuses the rule or the start: there are no steps.
    [[nodiscard]] bool valid() const { return byDays_ || library_ != nullptr; }
    // Whether the steps are worked out here rather than by the library.
    [[nodiscard]] bool byDateArithmetic() const { return byDays_; }
    [[nodiscard]] icaltimetype next();

private:
    icalrecur_iterator* library_ = nullptr;
    bool byDays_ = false;
    icaltimetype start_{};
    long long day_ = 0;        // the day of the next candidate (days since 1970-01-01)
    int period_ = 0;           // days between periods (a day or a week, times the interval)
    unsigned weekdays_ = 0;    // the weekdays taken (bit 0 Sunday), 0 when every period gives one
};

}  // namespace cwx::device
