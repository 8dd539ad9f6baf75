/*
 * Stores each program's start time as one device state value and reads the values back as
 * registrations sorted by instant. Arming resolves the local time to an instant once and writes
 * both, so later readings compare the stored instant and keep the local time for showing. Firing
 * clears the value, logs the event and starts the program. Listing what is due changes nothing: a
 * registration stays due until it is fired, cleared or armed again for a later time.
 */
#include "device/calendar/DeviceRunAtTime.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceLog.h"
#include "device/process/DeviceProcesses.h"
#include "device/core/DeviceState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

// Shared by stateName() and the listing, which picks registrations out of the whole device state
// by it; values stored under another prefix would no longer be found.
constexpr std::string_view kPrefix = "runattime.";

// State names hold the lower-cased path: one registration per program whatever its case.
std::string stateName(std::wstring_view programPath) { return std::string(kPrefix) + toUtf8(asciiLower(programPath)); }

}  // namespace

DeviceRunAtTime::DeviceRunAtTime(DeviceState& state, DeviceLog& log) : state_(state), log_(log) {}

bool DeviceRunAtTime::ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) {
    if (programPath.empty())
        return false;
    const auto at = fromLocalTime(when);
    if (!at)
        return false;
    const std::string time = formatLocalTime(when);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at->time_since_epoch()).count();
    // The path as given follows the time, so listing shows the program as it was registered.
    state_.set(stateName(programPath), time + "@" + std::to_string(seconds) + "|" + toUtf8(programPath));
    std::vector<LogField> fields{{"path", toUtf8(programPath)}, {"due", time}};
    // The fold is taken from the resolved instant, not from the caller: fold 1 on a time that
    // occurs once is not logged.
    if (toLocalTimeWithFold(*at).fold == 1)
        fields.push_back({"fold", "1"});
    log_.append("runattime.armed", fields);
    return true;
}

std::vector<RunAtTimeRegistration> DeviceRunAtTime::registrations() {
    std::vector<RunAtTimeRegistration> out;
    for (const auto& [name, value] : state_.all()) {
        // An empty value is what clear() leaves, so it counts as no registration.
        if (name.rfind(kPrefix, 0) != 0 || value.empty())
            continue;
        // The first bar ends the time, which has none itself; later ones stay in the path.
        auto bar = value.find('|');
        if (bar == std::string::npos)
            continue;
        const std::string time = value.substr(0, bar);
        const auto sign = time.find('@');
        auto when = parseLocalTime(time.substr(0, sign));
        std::optional<std::chrono::system_clock::time_point> at;
        if (sign != std::string::npos) {
            std::int64_t seconds = 0;
            const char* first = time.data() + sign + 1;
            const char* last = time.data() + time.size();
            auto [end, error] = std::from_chars(first, last, seconds);
            // The clock's time points (nanoseconds) reach from 1678 to 2262.
            if (error == std::errc() && end == last && first != last && seconds > -9'000'000'000 &&
                seconds < 9'000'000'000)
                at = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
        } else if (when) {
            at = fromLocalTime(*when);
        }
        // A value whose "@" is followed by an unreadable number is dropped here, even if its local
        // time reads: only a value without "@" falls back to that.
        if (!at)
            continue;
        // The local time as registered (a time skipped by the clocks stays as written), with the
        // fold of the instant it names; the instant's own local time when it does not read.
        const platform::LocalTime shown = toLocalTimeWithFold(*at);
        if (!when)
            when = shown;
        else if (civilSeconds(*when) == civilSeconds(shown))
            when->fold = shown.fold;
        out.push_back({fromUtf8(value.substr(bar + 1)), *when, *at});
    }
    // Registrations for the same instant keep the order in which the state listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const RunAtTimeRegistration& a, const RunAtTimeRegistration& b) { return a.at < b.at; });
    return out;
}

std::vector<RunAtTimeRegistration> DeviceRunAtTime::due(std::chrono::system_clock::time_point now) {
    auto out = registrations();
    std::erase_if(out, [&](const RunAtTimeRegistration& r) { return r.at > now; });
    return out;
}

std::optional<pid_t> DeviceRunAtTime::fire(const RunAtTimeRegistration& registration, DeviceProcesses& processes) {
    // Cleared before the start, since clearing afterwards could wipe what the program registers
    // anew. A start that fails therefore leaves no registration to try again.
    clear(registration.program);
    std::vector<LogField> fields{{"path", toUtf8(registration.program)}, {"due", formatLocalTime(registration.when)}};
    if (registration.when.fold == 1)
        fields.push_back({"fold", "1"});
    log_.append("runattime.fired", fields);
    return processes.startProcess(registration.program, L"AppRunAtTime");
}

void DeviceRunAtTime::clear(std::wstring_view programPath) { state_.set(stateName(programPath), ""); }

}  // namespace cwx::device
