#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunAtTime.h"

namespace cwx::device {

class DeviceLog;
class DeviceProcesses;
class DeviceState;

// One run-at-time registration: a program's device path, the instant to start it and the local
// time the clock shows then (with its fold: the second pass of a repeated hour is 1).
struct RunAtTimeRegistration {
    std::wstring program;
    platform::LocalTime when;
    std::chrono::system_clock::time_point at;
};

// The run-at-time service: one registration per program (its path compared without regard
// to case), kept in device state so the device's service loop can start the program when
// its time comes. Arming is logged as "runattime.armed".
//
// A registration is an instant: the local time given, read with its fold (the first pass of a
// repeated hour unless the fold says the second; a time skipped when the clocks go forward
// stands for the first instant after the gap). The state value keeps the local time as written
// before, followed by "@" and the instant in seconds since 1970 UTC:
// "YYYY-MM-DD HH:MM:SS@SECONDS|PATH"; a value without the instant ("YYYY-MM-DD HH:MM:SS|PATH")
// is read as its local time's first pass.
class DeviceRunAtTime final : public platform::RunAtTime {
public:
    DeviceRunAtTime(DeviceState& state, DeviceLog& log);
    bool ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) override;

    // Every registration, the earliest time first (then by program).
    [[nodiscard]] std::vector<RunAtTimeRegistration> registrations();
    // The registrations whose instant is at or before `now`, the earliest first.
    [[nodiscard]] std::vector<RunAtTimeRegistration> due(std::chrono::system_clock::time_point now);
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
