#pragma once
#include <optional>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"

namespace cwx {

// Automatic switching by time rules and calendar rules, and the arming of the next wake-up
// with the phone's run-at-time service. Holds no state between calls: the settings files and
// the one armed wake-up are the state.
class SwitchScheduler {
public:
    SwitchScheduler(platform::Platform& platform, DeviceSettings& settings);

    // The "AppRunAtTime" role: the calendar event of this minute, the due time rule, re-arming.
    void handleWakeUp();
    void handleCalendarEvent();
    // Switches to the mode whose time rule falls in this minute (at most one).
    void applyDueTimeRule();
    // The next moment a time rule of modes 1 to 7 falls; always a time.
    [[nodiscard]] platform::LocalTime nextTimeRuleSwitch();
    // Of two times on one date, the earlier of those after the current minute; none when neither is.
    [[nodiscard]] std::optional<platform::LocalTime> earlierFutureTime(const platform::LocalTime& a,
                                                                      const platform::LocalTime& b);
    // The earlier of the next time rule and the next appointment start or end.
    [[nodiscard]] platform::LocalTime nextSwitchTime();
    // Registers this program with the run-at-time service for nextSwitchTime at second 5.
    void armNextWakeUp();

private:
    platform::Platform& platform_;
    DeviceSettings& settings_;
};

}  // namespace cwx
