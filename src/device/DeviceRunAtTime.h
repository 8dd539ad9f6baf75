#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/RunAtTime.h"

namespace cwx::device {

class DeviceLog;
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

    [[nodiscard]] std::vector<RunAtTimeRegistration> registrations();
    // Removes a program's registration (once it has been started).
    void clear(std::wstring_view programPath);

private:
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
