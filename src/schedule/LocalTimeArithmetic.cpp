/*
 * Does calendar arithmetic on local times by going through a day count. A date becomes sys_days,
 * whole days are added there, and withDate turns the result back into fields together with its
 * weekday, so month ends and leap years need no code here. Comparisons work on the fields
 * directly, and the text functions write and read a minute in one fixed form.
 */
#include "schedule/LocalTimeArithmetic.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <tuple>

namespace cwx {

namespace {

using platform::LocalTime;

std::chrono::sys_days dateOf(const LocalTime& time) {
    return std::chrono::sys_days(std::chrono::year(time.year) / std::chrono::month(static_cast<unsigned>(time.month)) /
                                 std::chrono::day(static_cast<unsigned>(time.day)));
}

// Takes time by value, so the hour, minute, second and any other field survive; only the date and
// weekday are replaced.
LocalTime withDate(LocalTime time, std::chrono::sys_days date) {
    std::chrono::year_month_day ymd(date);
    time.year = static_cast<int>(ymd.year());
    time.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    time.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    time.dayOfWeek = static_cast<int>(std::chrono::weekday(date).c_encoding());
    return time;
}

// Holds references, so the times must outlive the key. Year comes first, so the tuple compares in
// calendar order.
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

LocalTime addSeconds(const LocalTime& time, long long seconds) {
    const long long dayLength = 86400;
    long long total = (time.hour * 60LL + time.minute) * 60 + time.second + seconds;
    // Rounds down, not toward zero, so that rest stays within 0 to 86399: one second before
    // midnight, total is -1, days is -1 and rest is 86399, which is 23:59:59 of the day before.
    long long days = total >= 0 ? total / dayLength : -((-total + dayLength - 1) / dayLength);
    long long rest = total - days * dayLength;
    LocalTime out = withDate(time, dateOf(time) + std::chrono::days(days));
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

std::wstring minuteText(const LocalTime& time) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d", time.year, time.month, time.day, time.hour, time.minute);
    return text;
}

std::optional<LocalTime> parseMinuteText(std::wstring_view text) {
    if (text.size() != 16 || text[4] != L'-' || text[7] != L'-' || text[10] != L' ' || text[13] != L':')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            // A non-digit gives -1. The range checks below reject it for year, hour and minute;
            // for month and day it becomes a value that date.ok() refuses.
            if (text[i] < L'0' || text[i] > L'9')
                return -1;
            value = value * 10 + (text[i] - L'0');
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
              minute = number(14, 2);
    if (year < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    // Also catches days the month lacks, such as 02-30.
    if (!date.ok())
        return std::nullopt;
    return withDate(LocalTime{year, month, day, hour, minute, 0, 0}, std::chrono::sys_days(date));
}

LocalTime newYearsDay(int year) {
    LocalTime midnight{year, 1, 1, 0, 0, 0, 0};
    return withDate(midnight, dateOf(midnight));
}

long oleAutomationDay(const LocalTime& time) {
    // Counted from here, 31 December 1899 is day 1 and 1 January 1900 is day 2.
    constexpr std::chrono::sys_days epoch = std::chrono::year(1899) / std::chrono::December / std::chrono::day(30);
    return static_cast<long>((dateOf(time) - epoch).count());
}

}  // namespace cwx
