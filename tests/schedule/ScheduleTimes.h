#pragma once
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/Clock.h"

namespace cwx::test {

// A local time with its day of the week, worked out here independently of the scheduler.
inline platform::LocalTime local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::chrono::sys_days date = std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                                 std::chrono::day(static_cast<unsigned>(day));
    return {year, month, day, hour, minute, second, static_cast<int>(std::chrono::weekday(date).c_encoding())};
}

// "2024-01-16 Tue 07:00:05": compared as text, so a failure shows the whole time.
inline std::string text(const platform::LocalTime& t) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "???"};
    char out[48];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %s %02d:%02d:%02d", t.year, t.month, t.day,
                  days[t.dayOfWeek >= 0 && t.dayOfWeek < 7 ? t.dayOfWeek : 7], t.hour, t.minute, t.second);
    return out;
}

}  // namespace cwx::test
