#include "schedule/LocalTimeArithmetic.h"

#include <chrono>
#include <tuple>

namespace cwx {

namespace {

using platform::LocalTime;

std::chrono::sys_days dateOf(const LocalTime& time) {
    return std::chrono::sys_days(std::chrono::year(time.year) / std::chrono::month(static_cast<unsigned>(time.month)) /
                                 std::chrono::day(static_cast<unsigned>(time.day)));
}

LocalTime withDate(LocalTime time, std::chrono::sys_days date) {
    std::chrono::year_month_day ymd(date);
    time.year = static_cast<int>(ymd.year());
    time.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    time.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    time.dayOfWeek = static_cast<int>(std::chrono::weekday(date).c_encoding());
    return time;
}

auto minuteKey(const LocalTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute); }

}  // namespace

int compareMinutes(const LocalTime& a, const LocalTime& b) {
    auto order = minuteKey(a) <=> minuteKey(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool sameMinute(const LocalTime& a, const LocalTime& b) { return compareMinutes(a, b) == 0; }

bool isEarlier(const LocalTime& a, const LocalTime& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

LocalTime atTimeOfDay(const LocalTime& day, int hour, int minute) {
    LocalTime time = day;
    time.hour = hour;
    time.minute = minute;
    time.second = 0;
    return time;
}

LocalTime nextDay(const LocalTime& time) { return withDate(time, dateOf(time) + std::chrono::days(1)); }

LocalTime newYearsDay(int year) {
    LocalTime midnight{year, 1, 1, 0, 0, 0, 0};
    return withDate(midnight, dateOf(midnight));
}

long oleAutomationDay(const LocalTime& time) {
    constexpr std::chrono::sys_days epoch = std::chrono::year(1899) / std::chrono::December / std::chrono::day(30);
    return static_cast<long>((dateOf(time) - epoch).count());
}

}  // namespace cwx
