/*
 * Converts between calendar fields and plain counts of days or seconds, so that callers can add
 * and compare local times as integers. Both directions pass through a chrono day number, and no
 * time zone is consulted. Only isCivilDate() and oleDayStart() check their input; the other
 * conversions rely on a valid month.
 */
#include "device/core/CivilTime.h"

#include <chrono>

namespace cwx::device {

using platform::LocalTime;
namespace chrono = std::chrono;

namespace {

constexpr std::int64_t kDay = 86400;
// The phone's day numbers count from 30 December 1899.
constexpr chrono::sys_days kOleEpoch = chrono::year{1899} / chrono::December / 30;

// Only the day may run over: February 30, 2031 is February 1 plus 29 days, March 2.
chrono::sys_days dayOf(const LocalTime& time) {
    // A day past the month's end counts on into the next month, as the calendar does.
    return chrono::sys_days{chrono::year{time.year} / chrono::month{static_cast<unsigned>(time.month)} / 1} +
           chrono::days{time.day - 1};
}

LocalTime dateOf(chrono::sys_days day) {
    const chrono::year_month_day date{day};
    LocalTime time;
    time.year = static_cast<int>(date.year());
    time.month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.day = static_cast<int>(static_cast<unsigned>(date.day()));
    // Sunday is 0, Saturday 6.
    time.dayOfWeek = static_cast<int>(chrono::weekday{day}.c_encoding());
    return time;
}

}  // namespace

// The fold plays no part, so both passes of a repeated hour give the same number.
std::int64_t civilSeconds(const LocalTime& time) {
    return dayOf(time).time_since_epoch().count() * kDay + time.hour * 3600 + time.minute * 60 + time.second;
}

LocalTime fromCivilSeconds(std::int64_t seconds) {
    const chrono::sys_seconds instant{chrono::seconds{seconds}};
    // Rounds down, also before 1970: second -1 is day -1 with 86399 seconds left, 23:59:59 on 31
    // December 1969.
    const auto day = chrono::floor<chrono::days>(instant);
    const chrono::hh_mm_ss rest{instant - day};
    LocalTime time = dateOf(day);
    time.hour = static_cast<int>(rest.hours().count());
    time.minute = static_cast<int>(rest.minutes().count());
    time.second = static_cast<int>(rest.seconds().count());
    return time;
}

std::int64_t oleDay(const LocalTime& day) { return (dayOf(day) - kOleEpoch).count(); }

std::optional<LocalTime> oleDayStart(std::int64_t day) {
    // Years 1 to 9999 keep every later step in range.
    constexpr std::int64_t first = -693593, last = 2958465;
    if (day < first || day > last)
        return std::nullopt;
    return dateOf(kOleEpoch + chrono::days{day});
}

bool isCivilDate(int year, int month, int day) {
    // Checked before the casts below, as chrono's narrow month and day types cannot hold every
    // int.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    return chrono::year_month_day{chrono::year{year}, chrono::month{static_cast<unsigned>(month)},
                                  chrono::day{static_cast<unsigned>(day)}}
        .ok();
}

}  // namespace cwx::device
