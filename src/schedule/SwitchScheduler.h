#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"
#include "schedule/CalendarAccess.h"
#include "store/TagFile.h"

namespace cwx {

// Why an automatic switch happened: what the device log notes and what the plan shows.
struct SwitchCause {
    enum class Kind {
        TimeRule,          // a time rule fell
        AppointmentStart,  // an appointment began and a calendar rule of the current mode matched
        AppointmentEnd,    // the appointment whose mode is in force ended
        AppointmentGone,   // that appointment is no longer in the calendar (deleted, moved)
    };
    Kind kind = Kind::TimeRule;
    platform::LocalTime due;  // the minute the rule, start or end fell in
    int mode = 0;             // the mode switched to (or kept for the appointment's end)
    // A time rule that fell while an appointment's mode was in force: its mode follows when
    // the appointment ends, nothing switches now.
    bool keptForLater = false;
    bool late = false;             // handled by a wake-up that came after its minute
    int ruleMode = 0;              // the mode whose rule it was (the mode before, for an appointment)
    std::wstring rule;             // the rule's entry as written ("12345:09:00", "3:2:Work")
    platform::Appointment appointment;  // the appointment, for the appointment kinds
};

// "time rule", "appointment start", "appointment end", "appointment gone".
[[nodiscard]] std::wstring_view causeName(SwitchCause::Kind kind);

// Whether the scheduler changes the phone. Record works out every switch and keeps the
// settings files as a switch would, but applies no mode and tells no companion: what the plan
// of coming switches runs on a copy of the device.
enum class ModeChanges { Apply, Record };

// Automatic switching by time rules and calendar rules, and the arming of the next wake-up
// with the phone's run-at-time service. Holds no state between calls: the settings files and
// the one armed wake-up are the state. Modes are always scanned from 1 to 7; a mode whose file
// does not load has no rules, and a rule leading to such a mode (or to no mode) is ignored.
// Every switch is noted in the log with its cause.
class SwitchScheduler {
public:
    SwitchScheduler(platform::Platform& platform, DeviceSettings& settings, ModeChanges changes = ModeChanges::Apply);

    // Called with the cause of every switch (and of every mode kept for an appointment's end).
    void onSwitch(std::function<void(const SwitchCause&)> listener) { listener_ = std::move(listener); }

    // The "AppRunAtTime" role. A wake-up that comes late first catches up: the minutes at which
    // a rule or an appointment start or end fell since the minute it was armed for (at most a
    // week back) are handled in their order as their wake-ups would have, and so are the starts
    // of the appointments under way a week back that began since then, switching the settings
    // only; the mode they lead to is applied once. Then the calendar events of this minute, the
    // due time rule, and re-arming.
    //
    // Times are instants: a rule's local time on a date stands for the first instant the clock
    // shows it (the first pass of an hour repeated when the clocks go back; a time skipped when
    // they go forward stands for the first instant after the gap), so a rule falls once a day.
    void handleWakeUp();
    // Acts on the appointment starts or ends that fall in this minute (unless "SwitchCalendar"
    // is "0"): a start consults the current mode's calendar rules, an end those of every mode
    // that lead to the current mode, and only while the mode an appointment began is still in
    // force ("SwitchOption" "8"; a mode chosen by hand since then stays). Of several starting
    // (or ending) in the minute, each is consulted in the order examined and the first a rule
    // matches decides. Ends followed by starts in the same minute are handled as both. When an
    // appointment's mode is in force but no appointment is under way any more, the mode to
    // return to follows.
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
    // The next minute whose wake-up (at second 5) is still to come and at which a time rule,
    // an appointment start or end falls, or at which an appointment's mode whose appointment is
    // gone has to be left.
    [[nodiscard]] platform::LocalTime nextSwitchTime();
    // Registers this program with the run-at-time service for nextSwitchTime at second 5 (the
    // local time with its fold, so a time of a repeated hour names its instant), never for a
    // moment that has passed, and keeps that minute as "SwitchArmed" in the global settings, so
    // that a late wake-up knows where to catch up from ("YYYY-MM-DD HH:MM", followed by " fold 1"
    // for the second pass of a repeated hour).
    void armNextWakeUp();
    // After the clock was set or the time zone changed: when the armed minute ("SwitchArmed", as
    // the clock now reads it) has passed, the wake-up is handled now, catching up as a late one
    // does; otherwise the next wake-up is armed afresh (a clock set back arms the rules it
    // brought back).
    void followClockChange();

private:
    using Instant = platform::Instant;
    // A time rule that falls in a minute.
    struct DueRule {
        int mode = 0;
        std::wstring entry;
    };
    // Switches made while catching up are recorded, and their mode applied once at the end.
    enum class Pass { OnTime, CatchingUp };

    // Minutes are named by their first instant.
    void catchUp(Instant minute);
    void handleCalendarEventAt(Instant minute, Pass pass);
    void applyDueTimeRuleAt(Instant minute, Pass pass);
    // Consults the events (all starts or all ends) in turn; true when a rule matched one.
    bool switchByCalendarRules(const std::vector<FoundCalendarEvent>& events, Instant minute, Pass pass);
    // "SwitchOption" "8" while no appointment is under way: returns to the recorded mode.
    void leaveVanishedAppointment(Instant minute, Pass pass);
    [[nodiscard]] bool appointmentModeOrphaned(Instant minute);
    [[nodiscard]] std::optional<DueRule> dueTimeRule(Instant minute);
    // The first instant of a rule's time on the date of day; none for an hour or minute out of range.
    [[nodiscard]] std::optional<Instant> ruleInstant(const TagFile& rules, int slot, const platform::LocalTime& day);
    // The next rule minute after the instant's minute; without one left on its date, the next
    // day at the earliest rule time, or at now's minute without rules.
    [[nodiscard]] Instant nextTimeRuleSwitchAfter(Instant instant, Instant now);
    // Arms the first switch time after the instant, never a moment that has passed.
    void armAfter(Instant instant);
    [[nodiscard]] Instant nextSwitchTimeAfter(Instant instant);
    // Applies the target (unless recording or catching up), saves the global settings given,
    // tells the companions and notes the cause.
    void switchMode(int target, const std::vector<std::pair<std::wstring_view, std::wstring>>& globals,
                    const SwitchCause& cause, Pass pass);
    void saveGlobals(const std::vector<std::pair<std::wstring_view, std::wstring>>& globals);
    void report(const SwitchCause& cause);
    // Applies the mode's file through the ModeApplier, both steps.
    void applyMode(int mode);
    // A mode number 1 to 7 whose file loads.
    [[nodiscard]] bool modeExists(int mode);
    [[nodiscard]] std::wstring globalValue(std::wstring_view key);
    [[nodiscard]] std::wstring folder();

    platform::Platform& platform_;
    DeviceSettings& settings_;
    ModeChanges changes_;
    std::function<void(const SwitchCause&)> listener_;
    bool switchedWhileCatchingUp_ = false;
};

}  // namespace cwx
