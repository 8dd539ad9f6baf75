#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/RunAtTime.h"

namespace cwx::device {

class DeviceLog;
class DeviceProcesses;
class DeviceState;

// One run-at-time registration: a program's device path and the local time to start it.
struct RunAtTimeRegistration {
    std::wstring program;
    platform::LocalTime when;
};

// The run-at-time service: one registration per program (its path compared without regard
// to case), kept in device state so the device's service loop can start the program when
// its time comes. Arming is logged as "runattime.armed".
class DeviceRunAtTime final : public platform::RunAtTime {
public:
    DeviceRunAtTime(DeviceState& state, DeviceLog& log);
    bool ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) override;

    // Every registration, the earliest time first (then by program).
    [[nodiscard]] std::vector<RunAtTimeRegistration> registrations();
    // The registrations whose time is at or before `now`, the earliest first.
    [[nodiscard]] std::vector<RunAtTimeRegistration> due(const platform::LocalTime& now);
    // Removes a program's registration (once it has been started).
    void clear(std::wstring_view programPath);
    // Clears the registration, then starts its program with the command line "AppRunAtTime"
    // (so the program may register again), logged as "runattime.fired" before the start.
    // The started process's id; nullopt when the program did not start.
    std::optional<pid_t> fire(const RunAtTimeRegistration& registration, DeviceProcesses& processes);

private:
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
