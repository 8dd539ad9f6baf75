#include "device/DeviceRunAtTime.h"

#include "device/DeviceClock.h"
#include "device/DeviceLog.h"
#include "device/DeviceState.h"
#include "device/DeviceText.h"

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
    log_.append("runattime.armed", {{"program", toUtf8(programPath)}, {"time", time}});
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
    return out;
}

void DeviceRunAtTime::clear(std::wstring_view programPath) { state_.set(stateName(programPath), ""); }

}  // namespace cwx::device
