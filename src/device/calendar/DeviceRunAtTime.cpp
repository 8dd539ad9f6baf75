#include "device/calendar/DeviceRunAtTime.h"

#include <algorithm>

#include "device/core/CivilTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceLog.h"
#include "device/process/DeviceProcesses.h"
#include "device/core/DeviceState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

constexpr std::string_view kPrefix = "runattime.";

// State names hold the lower-cased path: one registration per program whatever its case.
std::string stateName(std::wstring_view programPath) { return std::string(kPrefix) + toUtf8(asciiLower(programPath)); }

}  // namespace

DeviceRunAtTime::DeviceRunAtTime(DeviceState& state, DeviceLog& log) : state_(state), log_(log) {}

bool DeviceRunAtTime::ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) {
    if (programPath.empty())
        return false;
    std::string time = formatLocalTime(when);
    // The path as given follows the time, so listing shows the program as it was registered.
    state_.set(stateName(programPath), time + "|" + toUtf8(programPath));
    log_.append("runattime.armed", {{"path", toUtf8(programPath)}, {"due", time}});
    return true;
}

std::vector<RunAtTimeRegistration> DeviceRunAtTime::registrations() {
    std::vector<RunAtTimeRegistration> out;
    for (const auto& [name, value] : state_.all()) {
        if (name.rfind(kPrefix, 0) != 0 || value.empty())
            continue;
        auto bar = value.find('|');
        if (bar == std::string::npos)
            continue;
        auto when = parseLocalTime(value.substr(0, bar));
        if (!when)
            continue;
        out.push_back({fromUtf8(value.substr(bar + 1)), *when});
    }
    std::stable_sort(out.begin(), out.end(), [](const RunAtTimeRegistration& a, const RunAtTimeRegistration& b) {
        return civilSeconds(a.when) < civilSeconds(b.when);
    });
    return out;
}

std::vector<RunAtTimeRegistration> DeviceRunAtTime::due(const platform::LocalTime& now) {
    auto out = registrations();
    std::erase_if(out, [&](const RunAtTimeRegistration& r) { return civilSeconds(r.when) > civilSeconds(now); });
    return out;
}

std::optional<pid_t> DeviceRunAtTime::fire(const RunAtTimeRegistration& registration, DeviceProcesses& processes) {
    clear(registration.program);
    log_.append("runattime.fired", {{"path", toUtf8(registration.program)}, {"due", formatLocalTime(registration.when)}});
    return processes.startProcess(registration.program, L"AppRunAtTime");
}

void DeviceRunAtTime::clear(std::wstring_view programPath) { state_.set(stateName(programPath), ""); }

}  // namespace cwx::device
