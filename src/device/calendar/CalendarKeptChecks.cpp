#include "device/calendar/CalendarKeptChecks.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr std::int64_t kDay = 86400;

// The device's offset from UTC at an instant (seconds east).
std::int64_t offsetAt(std::int64_t instant) {
    // The C library's times reach far enough; beyond the years a reading gives, none is asked.
    const std::time_t at = static_cast<std::time_t>(instant);
    std::tm local{};
    if (!::localtime_r(&at, &local))
        return 0;
    return local.tm_gmtoff;
}

std::string readZoneDatabaseVersion() {
    const char* folder = std::getenv("TZDIR");
    const std::string base = folder && *folder ? folder : "/usr/share/zoneinfo";
    std::ifstream in(base + "/tzdata.zi");
    std::string line;
    constexpr std::string_view kPrefix = "# version ";
    if (std::getline(in, line) && line.starts_with(kPrefix) && line.size() > kPrefix.size())
        return line.substr(kPrefix.size());
    return "unknown";
}

}  // namespace

const std::string& zoneDatabaseVersion() {
    static const std::string version = readZoneDatabaseVersion();
    return version;
}

bool isCivilSecond(std::int64_t seconds) {
    static const std::int64_t earliest = civilSeconds(platform::LocalTime{1, 1, 1, 0, 0, 0, 0});
    static const std::int64_t latest = civilSeconds(platform::LocalTime{9999, 12, 31, 23, 59, 59, 0});
    return seconds >= earliest && seconds <= latest;
}

bool isReadableOccurrence(std::int64_t begin, std::int64_t end, bool beginSecondPass, bool endSecondPass) {
    const auto readable = [](std::int64_t seconds) { return isCivilSecond(seconds) && seconds % 60 == 0; };
    if (!readable(begin) || !readable(end))
        return false;
    if (end >= begin)
        return true;
    if (beginSecondPass || !endSecondPass)
        return false;
    // A civil second lies within a day of the instant with the same number: the offsets a day
    // before the begin and a day after the end bound the clocks' set-back between them.
    const std::int64_t setBack = offsetAt(begin - 2 * kDay) - offsetAt(end + 2 * kDay);
    return begin - end <= std::max<std::int64_t>(setBack, 0);
}

}  // namespace cwx::device
