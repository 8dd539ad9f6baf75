#include "device/core/CivilTime.h"

namespace cwx::device {

using platform::LocalTime;

namespace {

constexpr std::int64_t kDay = 86400;
// Days from 1970-01-01 to 1899-12-30.
constexpr std::int64_t kOleEpoch = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

LocalTime civilFromDays(std::int64_t z) {
    const std::int64_t days = z;
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    LocalTime time;
    time.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    time.month = static_cast<int>(m);
    time.day = static_cast<int>(d);
    // 1970-01-01 was a Thursday.
    time.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
    return time;
}

}  // namespace

std::int64_t civilSeconds(const LocalTime& time) {
    return daysFromCivil(time.year, static_cast<unsigned>(time.month), static_cast<unsigned>(time.day)) * kDay +
           time.hour * 3600 + time.minute * 60 + time.second;
}

LocalTime fromCivilSeconds(std::int64_t seconds) {
    std::int64_t days = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
    std::int64_t rest = seconds - days * kDay;
    LocalTime time = civilFromDays(days);
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest / 60 % 60);
    time.second = static_cast<int>(rest % 60);
    return time;
}

std::int64_t oleDay(const LocalTime& day) {
    return daysFromCivil(day.year, static_cast<unsigned>(day.month), static_cast<unsigned>(day.day)) - kOleEpoch;
}

std::optional<LocalTime> oleDayStart(std::int64_t day) {
    // Years 1 to 9999 keep every later step in range.
    constexpr std::int64_t first = -693593, last = 2958465;
    if (day < first || day > last)
        return std::nullopt;
    return civilFromDays(day + kOleEpoch);
}

bool isCivilDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace cwx::device
