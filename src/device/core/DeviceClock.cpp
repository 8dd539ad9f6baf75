#include "device/core/DeviceClock.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <thread>

#include "device/core/CivilTime.h"
#include "device/core/DeviceState.h"

namespace cwx::device {

using platform::LocalTime;
using std::chrono::system_clock;

namespace {

constexpr std::string_view offsetName = "clock.offsetSeconds";

}  // namespace

LocalTime toLocalTime(system_clock::time_point instant) {
    std::time_t seconds = system_clock::to_time_t(instant);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     parts.tm_wday};
}

namespace {

std::int64_t wallClockAt(std::time_t instant) { return civilSeconds(toLocalTime(system_clock::from_time_t(instant))); }

std::int64_t utcOffsetAt(std::time_t instant) {
    std::tm parts{};
    ::localtime_r(&instant, &parts);
    return parts.tm_gmtoff;
}

}  // namespace

bool isSecondPass(std::int64_t instant) {
    const auto now = static_cast<std::time_t>(instant);
    const std::int64_t offset = utcOffsetAt(now);
    const std::int64_t dayBefore = utcOffsetAt(now - 86400);
    if (dayBefore <= offset)
        return false;
    // The clocks went back within the day: the same local time under the earlier offset came
    // first when that offset was still in force then.
    return utcOffsetAt(static_cast<std::time_t>(instant - (dayBefore - offset))) == dayBefore;
}

LocalTime toLocalTimeWithFold(system_clock::time_point instant) {
    LocalTime time = toLocalTime(instant);
    time.fold = isSecondPass(system_clock::to_time_t(instant)) ? 1 : 0;
    return time;
}

std::optional<system_clock::time_point> fromLocalTime(const LocalTime& time) {
    if (!isCivilDate(time.year, time.month, time.day) || time.hour < 0 || time.hour > 23 || time.minute < 0 ||
        time.minute > 59 || time.second < 0 || time.second > 59)
        return std::nullopt;
    LocalTime wall = time;
    wall.fold = 0;
    const std::int64_t wanted = civilSeconds(wall);

    // The instants that show this local time: the time less the zone's offset a day before it,
    // at it and a day after it (a zone changes its offset at most once within a few days), those
    // that do show it kept. A time shown twice (the hour repeated when the clocks go back) has two.
    std::optional<std::time_t> first;
    std::optional<std::time_t> second;
    for (std::int64_t probe : {wanted - 86400, wanted, wanted + 86400}) {
        const auto candidate = static_cast<std::time_t>(wanted - utcOffsetAt(static_cast<std::time_t>(probe)));
        if (wallClockAt(candidate) != wanted)
            continue;
        if (!first || candidate < *first)
            first = candidate;
        if (!second || candidate > *second)
            second = candidate;
    }
    if (first)
        return system_clock::from_time_t(time.fold == 1 ? *second : *first);

    // A time that does not occur (skipped when the clocks go forward) takes the first instant
    // after the gap. Zone offsets stay within a day, and a gap lies far from any other change,
    // so the wall clock rises steadily over the two days around the time.
    std::time_t low = static_cast<std::time_t>(wanted) - 86400;
    std::time_t high = low + 2 * 86400;
    if (wallClockAt(low) >= wanted || wallClockAt(high) < wanted)
        return std::nullopt;
    while (high - low > 1) {
        const std::time_t middle = low + (high - low) / 2;
        (wallClockAt(middle) >= wanted ? high : low) = middle;
    }
    return system_clock::from_time_t(high);
}

std::optional<system_clock::time_point> firstInstant() { return fromLocalTime(kFirstClockTime); }
std::optional<system_clock::time_point> lastInstant() { return fromLocalTime(kLastClockTime); }

std::string formatLocalTime(const LocalTime& time) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return buffer;
}

std::string formatLocalTimeWithFold(const LocalTime& time) {
    return formatLocalTime(time) + (time.fold == 1 ? " (second pass)" : "");
}

std::optional<LocalTime> parseLocalTime(std::string_view text) {
    // Fixed layout: digits at known places, separators between them.
    auto number = [&](std::size_t at, std::size_t width) -> std::optional<int> {
        if (at + width > text.size())
            return std::nullopt;
        int value = 0;
        auto [end, error] = std::from_chars(text.data() + at, text.data() + at + width, value);
        if (error != std::errc() || end != text.data() + at + width)
            return std::nullopt;
        return value;
    };
    if (text.size() != 16 && text.size() != 19)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || (text.size() == 19 && text[16] != ':'))
        return std::nullopt;
    auto year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2), minute = number(14, 2);
    auto second = text.size() == 19 ? number(17, 2) : std::optional<int>(0);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    if (!isCivilDate(*year, *month, *day))
        return std::nullopt;
    LocalTime time{*year, *month, *day, *hour, *minute, *second, 0};
    time.dayOfWeek = fromCivilSeconds(civilSeconds(time)).dayOfWeek;
    return time;
}

DeviceClock::DeviceClock(DeviceState& state, std::filesystem::path changeMark)
    : state_(state), changeMark_(std::move(changeMark)) {}

std::int64_t DeviceClock::offsetSeconds() {
    auto stored = state_.get(offsetName);
    std::int64_t offset = 0;
    if (stored)
        std::from_chars(stored->data(), stored->data() + stored->size(), offset);
    return offset;
}

system_clock::time_point DeviceClock::nowPoint() {
    return system_clock::now() + std::chrono::seconds(offsetSeconds());
}

LocalTime DeviceClock::now() { return toLocalTimeWithFold(nowPoint()); }

platform::Instant DeviceClock::currentInstant() { return std::chrono::floor<std::chrono::seconds>(nowPoint()); }

LocalTime DeviceClock::localTimeAt(platform::Instant instant) { return toLocalTimeWithFold(instant); }

std::optional<platform::Instant> DeviceClock::instantOf(const LocalTime& time) {
    auto instant = fromLocalTime(time);
    if (!instant)
        return std::nullopt;
    return std::chrono::floor<std::chrono::seconds>(*instant);
}

bool DeviceClock::requestChangeNotifications(platform::Hwnd window) { return watcher_ && watcher_(window); }

void DeviceClock::markChange() {
    if (changeMark_.empty())
        return;
    // Written beside and renamed into place: a watcher sees one change per setting.
    const std::filesystem::path beside = changeMark_.string() + ".new";
    if (std::FILE* file = std::fopen(beside.c_str(), "w")) {
        std::fprintf(file, "%lld\n", static_cast<long long>(offsetSeconds()));
        std::fclose(file);
        std::error_code ignored;
        std::filesystem::rename(beside, changeMark_, ignored);
    }
}

std::uint32_t DeviceClock::tickCount() {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(elapsed.count());
}

void DeviceClock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

bool DeviceClock::setLocalTime(const LocalTime& time) {
    auto wanted = fromLocalTime(time);
    if (!wanted)
        return false;
    moveTo(*wanted);
    return true;
}

void DeviceClock::moveTo(system_clock::time_point instant, Move move) {
    // Whole seconds against the host's current whole second, so the device reads exactly the time set.
    std::int64_t offset = system_clock::to_time_t(instant) - system_clock::to_time_t(system_clock::now());
    state_.set(offsetName, std::to_string(offset));
    if (move == Move::Set)
        markChange();
}

void DeviceClock::advance(std::chrono::seconds amount) {
    state_.set(offsetName, std::to_string(offsetSeconds() + amount.count()));
}

void DeviceClock::reset() {
    state_.set(offsetName, "0");
    markChange();
}

}  // namespace cwx::device
