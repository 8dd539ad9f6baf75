#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"
#include "schedule/CalendarAccess.h"

namespace cwx {

// Automatic switching by time rules and calendar rules, and the arming of the next wake-up
// with the phone's run-at-time service. Holds no state between calls: the settings files and
// the one armed wake-up are the state. Modes are always scanned from 1 to 7; a mode whose file
// does not load has no rules.
class SwitchScheduler {
public:
    SwitchScheduler(platform::Platform& platform, DeviceSettings& settings);

    // The "AppRunAtTime" role: the calendar event of this minute, the due time rule, re-arming.
    void handleWakeUp();
    // Acts on the appointment start or end that falls in this minute (unless "SwitchCalendar"
    // is "0"): a start consults the current mode's calendar rules, an end those of every mode
    // that lead to the current mode. An end followed by a start in the same minute is handled
    // as both.
    void handleCalendarEvent();
    // Switches to the mode whose time rule falls in this minute on today's weekday (at most one,
    // the lowest mode) unless "SwitchTime" is "0". While an appointment's mode is in force
    // ("SwitchOption" "8") the mode is only recorded as "SwitchMode", to follow at the end.
    void applyDueTimeRule();
    // The next minute after the current one at which a time rule of modes 1 to 7 falls, on any
    // weekday: today when one is still to come, else tomorrow at the earliest rule time, and
    // tomorrow at the current minute when there is no rule before it. Always a time.
    [[nodiscard]] platform::LocalTime nextTimeRuleSwitch();
    // Of two times on one date, the earlier of those after the current minute; none when neither is.
    [[nodiscard]] std::optional<platform::LocalTime> earlierFutureTime(const platform::LocalTime& a,
                                                                      const platform::LocalTime& b);
    // The earlier of the next time rule and the next appointment start or end after now.
    [[nodiscard]] platform::LocalTime nextSwitchTime();
    // Registers this program with the run-at-time service for nextSwitchTime at second 5.
    void armNextWakeUp();

private:
    // What findNextEvent told about the appointment event being handled.
    struct CalendarEvent {
        int busyStatus = 0;
        std::wstring categories;
        EventKind kind = EventKind::Start;
    };
    void switchByCalendarRules(const CalendarEvent& event);
    [[nodiscard]] std::optional<int> dueTimeRuleMode(const platform::LocalTime& now);
    // Applies the mode's file through the ModeApplier, both steps.
    void applyMode(int mode);
    [[nodiscard]] std::wstring globalValue(std::wstring_view key);
    [[nodiscard]] std::wstring folder();

    platform::Platform& platform_;
    DeviceSettings& settings_;
};

}  // namespace cwx
