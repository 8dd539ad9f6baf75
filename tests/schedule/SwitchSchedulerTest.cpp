/*
 * Runs the scheduler on a fake platform whose clock the tests set by hand. A wake-up acts on
 * appointment starts and ends and on time rules, then arms the next wake-up. DefaultMode,
 * SwitchOption, SwitchMode and SwitchArmed are kept in a settings file and carry the state from
 * one wake-up to the next, so the order of calls within a test matters. Outcomes are read from the
 * call log, the stored settings, the armed time and the notes. Later tests cover late wake-ups,
 * clock changes and a scheduler that records switches without applying them.
 */
#include "schedule/SwitchScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ScheduleTimes.h"
#include "apply/RecordingDeviceSettings.h"
#include "store/TagFile.h"
#include "support/RecordingPlatform.h"

namespace cwx {
namespace {

using platform::LocalTime;
using test::local;
using test::text;

// The program lives somewhere other than the usual folder, so paths show where they come from.
const std::wstring kProgram = L"\\Storage\\Apps\\CWXTools.exe";
// The folder lies beside the program file, so the scheduler finds these files by starting from the
// module path that the fixture sets.
const std::wstring kModes = L"\\Storage\\Apps\\CWXModes";

// Narrows character by character, which is right for the plain ASCII text used in these tests.
std::string bytes(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class SwitchSchedulerTest : public ::testing::Test {
protected:
    // Both kinds of switching start turned on, with mode 3 current and no mode to return to (-1).
    // The window titled "CWXTray" is there to receive the refresh message.
    SwitchSchedulerTest() {
        test.processes.modulePath = kProgram;
        test.files.put(kModes + L"\\CWXPhone.txt",
                       "<Calmwise>\n\t<DefaultMode : 3>\n\t<WatchCalendar : 1>\n\t<WatchPhone : 1>\n"
                       "\t<SwitchCalendar : 1>\n\t<SwitchTime : 1>\n\t<SwitchOption : 1>\n\t<SwitchMode : -1>\n"
                       "\t<CWXTodayDPad : 1>\n<\\Calmwise>");
        tray = test.windows.createWindow(L"TrayClass", L"CWXTray", 0, nullptr);
    }

    // Mode n sets the system volume to n when applied, so the log shows which mode was applied.
    void mode(int n, const std::wstring& switchTime, const std::wstring& calendarRule = L"") {
        // Tests call this again for the same n to change a mode: the file is written whole, so a
        // rule that is not passed again is gone.
        const std::wstring number = std::to_wstring(n);
        test.files.put(kModes + L"\\CWXMode" + number + L".txt",
                       bytes(L"<Mode>\n\t<Mode Name : Mode " + number + L">\n\t<System Volume : " + number +
                             L">\n\t<EnableVolume : 1>\n\t<Switch Time : " + switchTime + L">\n\t<Calendar Rule : " +
                             calendarRule + L">\n<\\Mode>"));
    }

    void removeMode(int n) { (void)test.files.deleteFile(kModes + L"\\CWXMode" + std::to_wstring(n) + L".txt"); }

    void set(std::wstring_view key, std::wstring_view value) {
        TagFile global(test.files);
        // The file is loaded afresh so that values the scheduler stored in the meantime survive
        // the save. A failed load must stop here, or a nearly empty file would replace the
        // settings.
        ASSERT_EQ(global.load(kModes + L"\\CWXPhone.txt"), 1);
        global.set(key, value);
        global.save();
    }
    std::wstring setting(std::wstring_view key) {
        TagFile global(test.files);
        global.load(kModes + L"\\CWXPhone.txt");
        return global.get(key);
    }
    // DefaultMode, SwitchOption and SwitchMode as one text, e.g. "3 8 1".
    std::wstring state() {
        // SwitchOption is 8 while a mode set by an appointment is in force and 1 otherwise.
        // SwitchMode is the mode to go back to when the appointment ends: "3 8 1" means mode 3 by
        // appointment, then mode 1.
        return setting(L"DefaultMode") + L" " + setting(L"SwitchOption") + L" " + setting(L"SwitchMode");
    }
    void setState(std::wstring_view defaultMode, std::wstring_view switchOption, std::wstring_view switchMode) {
        set(L"DefaultMode", defaultMode);
        set(L"SwitchOption", switchOption);
        set(L"SwitchMode", switchMode);
    }

    void appointment(LocalTime start, LocalTime end, int busy = 2, std::wstring categories = L"",
                     std::wstring summary = L"") {
        test.calendar.appointments.push_back({start, end, busy, std::move(categories), std::move(summary)});
    }
    // The log's notes since the clock was last set.
    const std::vector<std::string>& notes() { return test.reports.notes; }

    void at(const LocalTime& now) {
        // Setting the clock also empties the log and the notes, so applied(), indexOf() and
        // notes() report just what happens after this call. Settings, files and the armed time
        // carry over.
        test.clock.time = now;
        test.log.clear();
        test.reports.notes.clear();
    }
    void wakeAt(const LocalTime& now) {
        at(now);
        scheduler.handleWakeUp();
    }

    // The modes applied since the clock was last set, in order.
    std::vector<int> applied() {
        std::vector<int> modes;
        for (const auto& call : test.log.starting("setSystemVolume "))
            modes.push_back(std::stoi(call.substr(16)));
        // The number starts at position 16, the length of "setSystemVolume " with its blank:
        // "setSystemVolume 3" gives 3.
        return modes;
    }
    std::string armed() { return test.runAtTime.armed ? text(*test.runAtTime.armed) : "nothing"; }
    // Position of the first call starting with prefix; -1 when none.
    std::ptrdiff_t indexOf(const std::string& prefix) {
        const auto& calls = test.log.calls;
        auto found = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); });
        // A missing call gives -1, which is less than a real position. Checks that one call
        // follows another therefore go together with a check of applied().
        return found == calls.end() ? -1 : found - calls.begin();
    }
    std::string refreshCall() { return "sendMessage " + std::to_string(tray) + " 1576 0 0"; }

    // The order of these members matters: settings is built from the log in test, and scheduler
    // from the platform and settings.
    test::TestPlatform test;
    test::RecordingDeviceSettings settings{test.log};
    SwitchScheduler scheduler{test.platform, settings};
    platform::Hwnd tray = 0;
};

// Time rules at a wake-up.

TEST_F(SwitchSchedulerTest, ATimeRuleSwitchesInItsMinuteOnItsWeekdays) {
    // Digits before the first colon are weekdays, 1 for Monday to 7 for Sunday, and 0 is Sunday
    // too. Times outside the clock are not carried over: "1:24:00/" is not due at 00:00, nor
    // "1:07:60/" at 08:00. Leading zeros are not needed, so "8:5" is 08:05.
    struct Case {
        std::wstring switchTime;
        LocalTime now;
        bool due;
    };
    // Seven entries of a mode are read. With six before it, the 09:30 rule is the seventh and
    // counts; one more in front makes it the eighth, and it is ignored.
    const std::wstring sevenEarlyRules = L"2:01:00/2:02:00/2:03:00/2:04:00/2:05:00/2:06:00/";
    const std::vector<Case> cases{
        {L"1234567:00:00/", local(2024, 1, 15, 0, 0, 5), true},  // Monday
        {L"1234567:00:00/", local(2024, 1, 21, 0, 0, 5), true},  // Sunday
        {L"1234567:00:00/", local(2024, 1, 15, 0, 1, 5), false},
        {L"7:23:59/", local(2024, 1, 21, 23, 59, 30), true},
        {L"7:23:59/", local(2024, 1, 20, 23, 59, 30), false},
        {L"0:12:00/", local(2024, 1, 21, 12, 0, 5), true},
        {L"0:12:00/", local(2024, 1, 15, 12, 0, 5), false},
        {L"x:12:00/", local(2024, 1, 21, 12, 0, 5), true},  // not a digit: Sunday
        {L"89:12:00/", local(2024, 1, 21, 12, 0, 5), false},
        {L":12:00/", local(2024, 1, 21, 12, 0, 5), false},
        {L"12345:8:5/", local(2024, 1, 19, 8, 5, 5), true},
        {L"6:10:00/1:09:30/", local(2024, 1, 15, 9, 30, 5), true},
        {L"1:24:00/", local(2024, 1, 15, 0, 0, 5), false},
        {L"1:07:60/", local(2024, 1, 15, 8, 0, 5), false},
        {sevenEarlyRules + L"1:09:30/", local(2024, 1, 15, 9, 30, 5), true},
        {sevenEarlyRules + L"2:07:00/1:09:30/", local(2024, 1, 15, 9, 30, 5), false},  // an eighth entry
    };
    for (const auto& c : cases) {
        mode(2, c.switchTime);
        // A due case leaves mode 2 as the default, so the state must be set back before the next
        // one.
        setState(L"3", L"1", L"-1");
        at(c.now);
        // Called directly, so neither the calendar nor the arming of a next wake-up has a part in
        // the result.
        scheduler.applyDueTimeRule();
        const std::string what = bytes(c.switchTime) + " at " + text(c.now);
        EXPECT_EQ(applied(), c.due ? std::vector<int>{2} : std::vector<int>{}) << what;
        EXPECT_EQ(state(), c.due ? L"2 1 -1" : L"3 1 -1") << what;
    }
}

TEST_F(SwitchSchedulerTest, TheLowerModeWinsARuleMinuteAndTheCompanionsHearAfterTheSwitch) {
    // Mode 5 is written first, so mode 2 wins by its number and not by the order in which the
    // files were made.
    mode(5, L"1:09:30/");
    mode(2, L"1:09:30/");
    at(local(2024, 1, 15, 9, 30, 5));
    scheduler.applyDueTimeRule();
    EXPECT_EQ(applied(), std::vector<int>{2});
    EXPECT_EQ(state(), L"2 1 -1");
    ASSERT_GE(indexOf(refreshCall()), 0);
    EXPECT_GT(indexOf(refreshCall()), indexOf("setSystemVolume 2"));
}

TEST_F(SwitchSchedulerTest, TimeSwitchingTurnedOffSwitchesNothingButStillSchedulesTheRule) {
    mode(2, L"1234567:10:00/");
    set(L"SwitchTime", L"0");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"3 1 -1");
    // The rule's time today is the current minute and no longer counts, which leaves the same time
    // tomorrow.
    EXPECT_EQ(armed(), "2024-01-16 Tue 10:00:05");
}

TEST_F(SwitchSchedulerTest, OnlySwitchTimeExactly0TurnsTimeSwitchingOff) {
    mode(2, L"1234567:10:00/");
    for (const wchar_t* value : {L"1", L"", L"00", L" 0", L"0 "}) {
        // The round before has switched to mode 2, so without this reset the loop would not start
        // from mode 3 again.
        setState(L"3", L"1", L"-1");
        set(L"SwitchTime", value);
        wakeAt(local(2024, 1, 15, 10, 0, 5));
        EXPECT_EQ(applied(), std::vector<int>{2}) << "'" << bytes(value) << "'";
    }
}

TEST_F(SwitchSchedulerTest, ARuleForAnotherWeekdayWakesButSwitchesNothingAndArmsTheNextRuleTime) {
    mode(2, L"6:10:00/");  // Saturdays
    wakeAt(local(2024, 1, 15, 10, 0, 5));  // a Monday
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"3 1 -1");
    EXPECT_EQ(indexOf(refreshCall()), -1);
    // Arming ignores the weekday of a rule: the Saturday rule arms Tuesday 10:00. The weekday is
    // checked at the wake-up itself, which may then switch nothing.
    EXPECT_EQ(armed(), "2024-01-16 Tue 10:00:05");
}

TEST_F(SwitchSchedulerTest, ARuleDueWhileAnAppointmentsModeIsInForceOnlyRecordsItsMode) {
    mode(4, L"1:09:30/");
    // Mode 3 is in force by an appointment and mode 1 is to follow it. The due rule replaces that
    // 1 with 4 and leaves the current mode alone, so there is also nothing to tell the tray.
    setState(L"3", L"8", L"1");
    at(local(2024, 1, 15, 9, 30, 5));
    scheduler.applyDueTimeRule();
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"3 8 4");
    EXPECT_EQ(indexOf(refreshCall()), -1);
}

// The next time-rule time.

TEST_F(SwitchSchedulerTest, NextTimeRuleSwitchIsTheNextRuleMinuteOnAnyWeekdayNeverTheCurrentOne) {
    struct Case {
        const char* what;
        std::map<int, std::wstring> rules;
        LocalTime now;
        std::string expected;
    };
    // The result has second 0; the second 5 seen in armed times is added by armNextWakeUp. Where
    // no rule gives a usable time, as with 25:00 and 08:61, the answer is the current minute one
    // day later, so there is a time to arm even without rules.
    const std::vector<Case> cases{
        {"later today", {{1, L"1:07:00/"}, {2, L"1:22:00/"}}, local(2024, 1, 15, 6, 0, 30), "2024-01-15 Mon 07:00:00"},
        {"the earliest to come", {{1, L"1:22:00/1:07:00/"}, {7, L"1:12:00/"}}, local(2024, 1, 15, 9, 30),
         "2024-01-15 Mon 12:00:00"},
        {"all passed", {{1, L"1:07:00/"}, {3, L"1:22:00/"}}, local(2024, 1, 15, 23, 30), "2024-01-16 Tue 07:00:00"},
        {"the current minute never", {{1, L"1:07:00/"}}, local(2024, 1, 15, 7, 0, 5), "2024-01-16 Tue 07:00:00"},
        {"the next minute", {{1, L"1:07:00/1:07:01/"}}, local(2024, 1, 15, 7, 0, 59), "2024-01-15 Mon 07:01:00"},
        {"no rules", {}, local(2024, 1, 15, 9, 30, 17), "2024-01-16 Tue 09:30:00"},
        {"weekdays not looked at", {{2, L"6:10:00/"}}, local(2024, 1, 15, 9, 30), "2024-01-15 Mon 10:00:00"},
        {"out of range skipped", {{2, L"1:25:00/1:08:61/"}}, local(2024, 1, 15, 9, 30), "2024-01-16 Tue 09:30:00"},
        {"end of year", {{1, L"1:07:00/"}}, local(2023, 12, 31, 23, 30), "2024-01-01 Mon 07:00:00"},
        {"end of February", {{1, L"1:07:00/"}}, local(2023, 2, 28, 23, 30), "2023-03-01 Wed 07:00:00"},
        {"leap day", {{1, L"1:07:00/"}}, local(2024, 2, 28, 23, 30), "2024-02-29 Thu 07:00:00"},
        {"after a leap day", {{1, L"1:07:00/"}}, local(2024, 2, 29, 23, 30), "2024-03-01 Fri 07:00:00"},
    };
    for (const auto& c : cases) {
        // Files from the previous case must go first, or their rules would still count in this
        // one.
        for (int n = 1; n <= 7; ++n)
            (void)test.files.deleteFile(kModes + L"\\CWXMode" + std::to_wstring(n) + L".txt");
        for (const auto& [n, value] : c.rules)
            mode(n, value);
        at(c.now);
        EXPECT_EQ(text(scheduler.nextTimeRuleSwitch()), c.expected) << c.what;
    }
}

TEST_F(SwitchSchedulerTest, EarlierFutureTimeTakesTheEarlierOfTimesAfterTheCurrentMinute) {
    struct Case {
        LocalTime a;
        LocalTime b;
        std::string expected;
    };
    auto today = [](int hour, int minute) { return local(2024, 1, 15, hour, minute); };
    const std::vector<Case> cases{
        {today(10, 0), today(9, 45), "2024-01-15 Mon 09:45:00"},
        {today(10, 0), today(9, 0), "2024-01-15 Mon 10:00:00"},
        {today(10, 0), today(10, 0), "2024-01-15 Mon 10:00:00"},
        {today(9, 30), today(9, 31), "2024-01-15 Mon 09:31:00"},
        {today(9, 30), today(9, 30), "none"},
        {today(9, 0), today(9, 29), "none"},
    };
    // The clock stands inside 09:30, so that minute does not count as future and 09:31 is the
    // first that does. With neither time ahead the result is empty.
    at(local(2024, 1, 15, 9, 30, 40));
    for (const auto& c : cases) {
        auto result = scheduler.earlierFutureTime(c.a, c.b);
        EXPECT_EQ(result ? text(*result) : "none", c.expected) << text(c.a) << " / " << text(c.b);
    }
}

// Arming.

TEST_F(SwitchSchedulerTest, WithoutRulesOrAppointmentsArmsTheSameMinuteTomorrowAtSecond5ForItself) {
    at(local(2024, 1, 15, 9, 30, 17));
    scheduler.armNextWakeUp();
    // The path in the call is the module path from the fixture: the program arms itself to be
    // started again.
    EXPECT_EQ(test.log.starting("ceRunAppAtTime"),
              std::vector<std::string>{"ceRunAppAtTime '\\Storage\\Apps\\CWXTools.exe' 2024-01-16 09:30:05"});
    EXPECT_EQ(armed(), "2024-01-16 Tue 09:30:05");
}

TEST_F(SwitchSchedulerTest, ArmsTheEarlierOfTheNextRuleAndTheNextAppointmentEvent) {
    struct Case {
        const char* what;
        std::wstring rule;
        std::vector<std::pair<LocalTime, LocalTime>> appointments;
        bool readable;
        std::string expected;
    };
    auto today = [](int hour, int minute) { return local(2024, 1, 15, hour, minute); };
    const std::vector<Case> cases{
        {"a start first", L"1:12:00/", {{today(10, 0), today(11, 0)}}, true, "2024-01-15 Mon 10:00:05"},
        {"the rule first", L"1:09:45/", {{today(10, 0), today(11, 0)}}, true, "2024-01-15 Mon 09:45:05"},
        {"the end of one in progress", L"1:12:00/", {{today(9, 0), today(10, 0)}}, true, "2024-01-15 Mon 10:00:05"},
        {"a start in this minute has come", L"", {{today(9, 30), today(9, 50)}}, true, "2024-01-15 Mon 09:50:05"},
        {"tomorrow's appointment before tomorrow's rule", L"1:09:00/",
         {{local(2024, 1, 16, 8, 0), local(2024, 1, 16, 8, 30)}}, true, "2024-01-16 Tue 08:00:05"},
        {"an unreadable calendar", L"1:12:00/", {{today(10, 0), today(11, 0)}}, false, "2024-01-15 Mon 12:00:05"},
    };
    // Neither switch setting holds back the arming.
    set(L"SwitchTime", L"0");
    set(L"SwitchCalendar", L"0");
    for (const auto& c : cases) {
        mode(1, c.rule);
        // The calendar and mode 1 are replaced in each round, so an event from an earlier case
        // cannot be the one that is armed.
        test.calendar.appointments.clear();
        for (const auto& [start, end] : c.appointments)
            appointment(start, end);
        test.calendar.readable = c.readable;
        // At second 5 the current minute no longer counts for arming. A start at 09:30 has
        // therefore passed, and the appointment's end at 09:50 is next.
        at(local(2024, 1, 15, 9, 30, 5));
        scheduler.armNextWakeUp();
        EXPECT_EQ(armed(), c.expected) << c.what;
    }
}

// Calendar rules at a wake-up.

class CalendarSwitchingTest : public SwitchSchedulerTest {
protected:
    // Modes 1 to 7 all have files, so a rule naming one of them can lead there. Mode 1 is current
    // and sends an appointment of status 2 to mode 3; the one appointment, 09:00 to 10:00, has
    // that status.
    CalendarSwitchingTest() {
        for (int n = 1; n <= 7; ++n)
            mode(n, L"");
        mode(1, L"", L"3:2:/");
        setState(L"1", L"1", L"-1");
        appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0));
    }
};

TEST_F(CalendarSwitchingTest, ABusyAppointmentSwitchesAtItsStartAndBackAtItsEnd) {
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{3});
    // The start makes mode 3 current, marks it as the appointment's with 8 and keeps mode 1 as the
    // way back.
    EXPECT_EQ(state(), L"3 8 1");
    EXPECT_GT(indexOf(refreshCall()), indexOf("setSystemVolume 3"));
    EXPECT_EQ(armed(), "2024-01-15 Mon 10:00:05");

    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{1});
    // The end clears the mark, but SwitchMode keeps its 1. The 8 in SwitchOption, not this
    // leftover number, says whether a return is pending.
    EXPECT_EQ(state(), L"1 1 1");
    EXPECT_EQ(armed(), "2024-01-16 Tue 10:00:05");
}

TEST_F(CalendarSwitchingTest, ATimeRuleDuringTheAppointmentDecidesTheModeAfterIt) {
    mode(4, L"1234567:09:30/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_EQ(armed(), "2024-01-15 Mon 09:30:05");

    wakeAt(local(2024, 1, 15, 9, 30, 5));
    EXPECT_TRUE(applied().empty());
    // The rule at 09:30 changes just the mode to return to, from 1 to 4; mode 3 stays in force
    // until 10:00.
    EXPECT_EQ(state(), L"3 8 4");
    EXPECT_EQ(armed(), "2024-01-15 Mon 10:00:05");

    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{4});
    // Mode 4 was applied, while SwitchMode now names mode 1, whose calendar rule leads to mode 3.
    EXPECT_EQ(state(), L"4 1 1");
}

TEST_F(CalendarSwitchingTest, AModePickedByHandDuringTheAppointmentStays) {
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    // What the picker and "SetMode" record at 09:15.
    set(L"DefaultMode", L"2");
    set(L"SwitchOption", L"1");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // SwitchOption is 1 again, so the end no longer sees an appointment's mode in force and leaves
    // mode 2 alone.
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(setting(L"DefaultMode"), L"2");
}

TEST_F(CalendarSwitchingTest, AnEndAndAStartInOneMinuteAreBothHandled) {
    mode(1, L"", L"3:2:Work/6:2:Gym/");
    test.calendar.appointments.clear();
    appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), 2, L"Work");
    appointment(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0), 2, L"Gym");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{3});

    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // The end is handled before the start. It brings back mode 1, and mode 1's rules then lead the
    // Gym appointment to mode 6. In the other order mode 3's rules would be asked, and they are
    // empty.
    EXPECT_EQ(applied(), (std::vector<int>{1, 6}));
    EXPECT_EQ(state(), L"6 8 1");
    EXPECT_EQ(armed(), "2024-01-15 Mon 11:00:05");
}

TEST_F(CalendarSwitchingTest, AStartInTheMinuteAnUnmatchedEndFallsIsStillHandled) {
    // Mode 3 is in force, but no rule leads to it: the end of the first appointment switches
    // nothing, and the start of the second is then looked at with mode 3's rules.
    mode(1, L"");
    mode(3, L"", L"6:-1:Gym/");
    // The 1 in the middle marks mode 3 as not set by an appointment, so the end has nothing to
    // undo.
    setState(L"3", L"1", L"-1");
    test.calendar.appointments.clear();
    appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), 2, L"Work");
    appointment(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0), 0, L"Gym");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{6});
    EXPECT_EQ(state(), L"6 8 3");
}

TEST_F(CalendarSwitchingTest, AtAStartOnlyTheCurrentModesRulesCount) {
    mode(1, L"");
    mode(2, L"", L"5:-1:/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"1 1 -1");

    set(L"DefaultMode", L"2");
    // The same minute is handled a second time, now with mode 2 current: its rule for any status
    // leads to mode 5 and leaves 2 as the way back.
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{5});
    EXPECT_EQ(state(), L"5 8 2");
}

TEST_F(CalendarSwitchingTest, AtAnEndTheLowestModeLeadingToTheCurrentOneIsTheWayBack) {
    mode(1, L"");
    mode(2, L"", L"4:-1:/3:-1:/");
    mode(5, L"", L"3:-1:/");
    // None of these values names a mode, so the return has to be worked out from the rules. Mode 2
    // qualifies through its second entry, as the first leads to 4, and it is lower than mode 5.
    for (const wchar_t* recorded : {L"-1", L"0", L"x"}) {
        setState(L"3", L"8", recorded);
        wakeAt(local(2024, 1, 15, 10, 0, 5));
        EXPECT_EQ(applied(), std::vector<int>{2}) << bytes(recorded);
        // The mode found through the rules is also stored as SwitchMode in place of the unusable
        // value.
        EXPECT_EQ(state(), L"2 1 2") << bytes(recorded);
    }
}

TEST_F(CalendarSwitchingTest, TheFirstMatchingEntryOfTheModeWins) {
    struct Case {
        int busy;
        std::wstring categories;
        std::vector<int> applied;
    };
    // The first appointment fits both entries and gets mode 3 from the earlier one. The others
    // fail on status or category and fall through to the entry "5:-1:", which takes any
    // appointment.
    const std::vector<Case> cases{
        {2, L"Business, Work", {3}},
        {1, L"Personal", {5}},
        {2, L"Private", {5}},
    };
    mode(1, L"", L"3:2:Work/5:-1:/");
    for (const auto& c : cases) {
        setState(L"1", L"1", L"-1");
        test.calendar.appointments.clear();
        appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), c.busy, c.categories);
        wakeAt(local(2024, 1, 15, 9, 0, 5));
        EXPECT_EQ(applied(), c.applied) << bytes(c.categories);
    }
    // With the catch-all entry gone, the "Private" appointment left from the last round matches
    // nothing.
    mode(1, L"", L"3:2:Work/");
    setState(L"1", L"1", L"-1");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_TRUE(applied().empty());
}

TEST_F(CalendarSwitchingTest, OfSeveralAppointmentsStartingInTheMinuteTheFirstARuleMatchesDecides) {
    // Mode 1 leads Work to mode 3 and Gym to mode 6; the appointments are examined in the
    // calendar's order, each consulted in turn.
    struct Case {
        const char* what;
        std::vector<std::wstring> categories;  // in examination order
        std::vector<int> applied;
    };
    const std::vector<Case> cases{
        {"a reminder before the meeting", {L"Personal", L"Work"}, {3}},
        {"the meeting before a reminder", {L"Work", L"Personal"}, {3}},
        {"two that match: the first examined", {L"Personal", L"Gym", L"Work"}, {6}},
        {"none that matches", {L"Personal", L"Private"}, {}},
    };
    mode(1, L"", L"3:2:Work/6:2:Gym/");
    for (const auto& c : cases) {
        // Each case must start from mode 1, since the rules that count are those of the current
        // mode.
        setState(L"1", L"1", L"-1");
        test.calendar.appointments.clear();
        for (const auto& categories : c.categories)
            appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 9, 30), 2, categories);
        wakeAt(local(2024, 1, 15, 9, 0, 5));
        EXPECT_EQ(applied(), c.applied) << c.what;
    }
}

TEST_F(CalendarSwitchingTest, OfSeveralAppointmentsEndingInTheMinuteOneThatARuleMatchesLeadsBack) {
    // Mode 3 came from a Work appointment; a Personal one ends in the same minute, examined first.
    mode(1, L"", L"3:2:Work/");
    setState(L"3", L"8", L"1");
    test.calendar.appointments.clear();
    appointment(local(2024, 1, 15, 8, 0), local(2024, 1, 15, 10, 0), 2, L"Personal");
    appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), 2, L"Work");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // Had the first examined appointment alone decided, mode 3 would have stayed, because mode 1's
    // rule asks for "Work".
    EXPECT_EQ(applied(), std::vector<int>{1});
    EXPECT_EQ(state(), L"1 1 1");
}

TEST_F(CalendarSwitchingTest, AStartDuringAnotherAppointmentIsNotActedOn) {
    test.calendar.appointments.clear();
    // Status 0 does not match mode 1's rule, while the appointment starting at 10:00 would. The
    // one in progress still decides, and its end at 12:00 is what gets armed.
    appointment(local(2024, 1, 15, 8, 0), local(2024, 1, 15, 12, 0), 0);
    appointment(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0));
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(armed(), "2024-01-15 Mon 12:00:05");
}

TEST_F(CalendarSwitchingTest, CalendarSwitchingTurnedOffSwitchesNothingButStillArms) {
    set(L"SwitchCalendar", L"0");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"1 1 -1");
    // The setting stops the switch but not the arming, so wake-ups continue and switching can
    // resume at the next one once it is turned on.
    EXPECT_EQ(armed(), "2024-01-15 Mon 10:00:05");
}

TEST_F(CalendarSwitchingTest, AStartAndADueRuleInOneMinuteLeaveTheRulesModeForTheEnd) {
    mode(4, L"1234567:09:00/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    EXPECT_EQ(applied(), std::vector<int>{3});
    // The start stores mode 1 as the way back, then the rule of the same minute overwrites it with
    // 4. This needs the calendar to be handled before the time rules.
    EXPECT_EQ(state(), L"3 8 4");
}

TEST_F(CalendarSwitchingTest, AnEndAndADueRuleInOneMinuteEndWithTheRulesMode) {
    mode(4, L"1234567:10:00/");
    // This first wake-up is needed to put mode 3 in force by appointment; without it the end would
    // have nothing to undo.
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // The end goes back to mode 1 and clears the mark, so the rule that follows finds no
    // appointment's mode and switches to 4 at once.
    EXPECT_EQ(applied(), (std::vector<int>{1, 4}));
    EXPECT_EQ(state(), L"4 1 1");
}

// Rules that lead nowhere.

TEST_F(CalendarSwitchingTest, ACalendarRuleLeadingToNoModeIsPassedOver) {
    removeMode(6);
    struct Case {
        std::wstring rules;
        std::vector<int> applied;
        std::wstring state;
    };
    // A rule counts as leading somewhere only if its target mode has a file. Targets 9, "abc", 0
    // and the removed 6 are skipped one after another, and the last case shows that the search
    // then goes on to mode 4.
    const std::vector<Case> cases{
        {L"9:-1:/", {}, L"1 1 -1"},
        {L"abc:-1:/", {}, L"1 1 -1"},
        {L"0:-1:/", {}, L"1 1 -1"},
        {L"6:-1:/", {}, L"1 1 -1"},  // a mode without a file
        {L"9:-1:/abc:-1:/6:-1:/4:-1:/", {4}, L"4 8 1"},
    };
    for (const auto& c : cases) {
        mode(1, L"", c.rules);
        setState(L"1", L"1", L"-1");
        wakeAt(local(2024, 1, 15, 9, 0, 5));
        EXPECT_EQ(applied(), c.applied) << bytes(c.rules);
        EXPECT_EQ(state(), c.state) << bytes(c.rules);
    }
}

TEST_F(CalendarSwitchingTest, AtAnEndARecordedModeWithoutAFileGivesWayToTheRulesMode) {
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    set(L"SwitchMode", L"6");
    removeMode(6);
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // The recorded mode 6 can no longer be loaded, so the return falls back on mode 1, whose rule
    // leads to the current mode 3.
    EXPECT_EQ(applied(), std::vector<int>{1});
    EXPECT_EQ(state(), L"1 1 1");
}

// The user's choice against the appointment's end.

TEST_F(CalendarSwitchingTest, AModeChosenByHandDuringTheAppointmentStaysEvenWhenItIsTheAppointmentsMode) {
    mode(4, L"1234567:09:30/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    wakeAt(local(2024, 1, 15, 9, 30, 5));  // mode 4 kept for the end
    ASSERT_EQ(state(), L"3 8 4");
    // At 09:45 the user picks mode 3 again by hand.
    set(L"SwitchOption", L"1");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_TRUE(applied().empty());
    // Mode 3 is current either way, so just the 1 in SwitchOption tells the user's mode 3 from the
    // appointment's. The kept 4 stays stored without effect.
    EXPECT_EQ(state(), L"3 1 4");
}

TEST_F(CalendarSwitchingTest, AReturnModeLeftFromAnEarlierAppointmentNeverCounts) {
    // Mode 3 by hand, a return mode 5 left over; an appointment that began under mode 2 (no
    // rule there) ends while mode 1's rule leads to mode 3.
    setState(L"3", L"1", L"5");
    // The appointment ends now and mode 1's rule would match it, but with SwitchOption at 1
    // neither that rule nor the stored 5 is used.
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"3 1 5");
}

TEST_F(CalendarSwitchingTest, AnAppointmentDeletedWhileItsModeIsInForceLetsThePhoneReturn) {
    mode(4, L"1234567:11:00/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    ASSERT_EQ(state(), L"3 8 1");
    // With the appointment gone no end will be found for it, so the return must come from noticing
    // that it is missing.
    test.calendar.appointments.clear();

    // The watcher re-arms on the change: the next minute's wake-up, not 11:00.
    at(local(2024, 1, 15, 9, 20, 30));
    scheduler.armNextWakeUp();
    // An appointment's mode is in force and no appointment is in progress, so the next minute is
    // armed: 09:21 after 09:20:30.
    EXPECT_EQ(armed(), "2024-01-15 Mon 09:21:05");

    wakeAt(local(2024, 1, 15, 9, 21, 5));
    EXPECT_EQ(applied(), std::vector<int>{1});
    EXPECT_EQ(state(), L"1 1 1");
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_TRUE(notes()[0].starts_with("switch.automatic cause=appointment gone due=2024-01-15 09:21 mode=1"))
        << notes()[0];
    EXPECT_EQ(armed(), "2024-01-15 Mon 11:00:05");

    // Time rules switch again.
    wakeAt(local(2024, 1, 15, 11, 0, 5));
    // Had the mark 8 stayed, this rule would have stored mode 4 for later without applying it.
    EXPECT_EQ(applied(), std::vector<int>{4});
}

TEST_F(CalendarSwitchingTest, AnAppointmentModeWithNowhereToReturnStaysButTimeRulesSwitchAgain) {
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    set(L"SwitchMode", L"-1");
    test.calendar.appointments.clear();
    wakeAt(local(2024, 1, 15, 9, 30, 5));
    EXPECT_TRUE(applied().empty());
    // Mode 3 stays, but SwitchOption drops from 8 to 1, so later time rules switch directly again.
    EXPECT_EQ(state(), L"3 1 -1");
}

TEST_F(CalendarSwitchingTest, AnUnreadableCalendarKeepsTheAppointmentsMode) {
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    // A calendar that cannot be read says nothing about whether the appointment still exists, so
    // it is not treated like a deleted one.
    test.calendar.readable = false;
    wakeAt(local(2024, 1, 15, 9, 30, 5));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(state(), L"3 8 1");
}

// Arming in and around the current minute.

TEST_F(SwitchSchedulerTest, ReArmingBeforeSecond5OfARulesMinuteArmsThatMinute) {
    mode(2, L"1234567:09:00/");
    struct Case {
        LocalTime now;
        std::string expected;
    };
    // Wake-ups are set for second 5. Up to second 4 that moment is still ahead and today's 09:00
    // can be armed; from second 5 on the rule moves to tomorrow.
    const std::vector<Case> cases{
        {local(2024, 1, 15, 9, 0, 0), "2024-01-15 Mon 09:00:05"},
        {local(2024, 1, 15, 9, 0, 4), "2024-01-15 Mon 09:00:05"},
        {local(2024, 1, 15, 9, 0, 5), "2024-01-16 Tue 09:00:05"},
        {local(2024, 1, 15, 8, 59, 59), "2024-01-15 Mon 09:00:05"},
    };
    for (const auto& c : cases) {
        at(c.now);
        scheduler.armNextWakeUp();
        EXPECT_EQ(armed(), c.expected) << text(c.now);
    }
}

TEST_F(SwitchSchedulerTest, ReArmingBeforeSecond5OfAnAppointmentsMinuteArmsThatMinute) {
    appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 9, 30));
    // Second 2 is before second 5, so the start at 09:00 can still be armed, as for a time rule.
    at(local(2024, 1, 15, 9, 0, 2));
    scheduler.armNextWakeUp();
    EXPECT_EQ(armed(), "2024-01-15 Mon 09:00:05");
}

TEST_F(SwitchSchedulerTest, AWakeUpEarlyInItsMinuteDoesNotArmThatMinuteAgain) {
    mode(2, L"1234567:09:00/");
    wakeAt(local(2024, 1, 15, 9, 0, 1));
    EXPECT_EQ(applied(), std::vector<int>{2});
    // A plain re-arming at second 1 would choose 09:00:05 today. After a wake-up that has handled
    // this minute the same choice would run it twice, so the next day is armed.
    EXPECT_EQ(armed(), "2024-01-16 Tue 09:00:05");
}

TEST_F(SwitchSchedulerTest, NeverArmsAMomentThatHasPassed) {
    // An appointment time with seconds, in this minute but before now.
    appointment(local(2024, 1, 15, 9, 0, 40), local(2024, 1, 15, 9, 30));
    // At seconds 20 and 39 the start at 09:00:40 is still to come, but its wake-up would be at
    // second 5 of that minute, which has gone by. At 41 the start has passed as well. In each case
    // the end at 09:30 is armed.
    for (int second : {20, 39, 41}) {
        at(local(2024, 1, 15, 9, 0, second));
        scheduler.armNextWakeUp();
        ASSERT_TRUE(test.runAtTime.armed);
        EXPECT_EQ(armed(), "2024-01-15 Mon 09:30:05") << second;
    }
}

// Late wake-ups.

TEST_F(CalendarSwitchingTest, ALateWakeUpCatchesUpOnWhatFellSinceItsMinuteInOrderAndAppliesOnce) {
    mode(2, L"1234567:08:30/", L"3:-1:/");
    mode(4, L"1234567:09:15/");
    // Armed for 08:30 with mode 1 in force; the phone only wakes at 10:30.
    at(local(2024, 1, 15, 8, 0, 10));
    // Arming also stores the minute in SwitchArmed, without the second. The next wake-up compares
    // it with the clock to learn whether it comes late and from where to catch up.
    scheduler.armNextWakeUp();
    ASSERT_EQ(armed(), "2024-01-15 Mon 08:30:05");
    ASSERT_EQ(setting(L"SwitchArmed"), L"2024-01-15 08:30");

    wakeAt(local(2024, 1, 15, 10, 30, 40));
    // 08:30 rule: mode 2; 09:00 start: mode 2's rule leads to 3; 09:15 rule: 4 kept for the
    // end; 10:00 end: mode 4 (mode 1, the lowest mode whose rule leads to 3, is the way
    // back). Only the last is applied.
    EXPECT_EQ(applied(), std::vector<int>{4});
    EXPECT_EQ(state(), L"4 1 1");
    // The steps in between leave notes although they were not applied, so the path from mode 1 to
    // mode 4 can be followed afterwards.
    ASSERT_EQ(notes().size(), 4u);
    EXPECT_TRUE(notes()[0].starts_with("switch.automatic cause=time rule due=2024-01-15 08:30 mode=2")) << notes()[0];
    EXPECT_TRUE(notes()[1].starts_with("switch.automatic cause=appointment start due=2024-01-15 09:00 mode=3"))
        << notes()[1];
    EXPECT_TRUE(notes()[2].starts_with("switch.kept cause=time rule due=2024-01-15 09:15 mode=4")) << notes()[2];
    EXPECT_TRUE(notes()[3].starts_with("switch.automatic cause=appointment end due=2024-01-15 10:00 mode=4"))
        << notes()[3];
    for (const auto& note : notes())
        EXPECT_NE(note.find(" late=1"), std::string::npos) << note;
    EXPECT_GT(indexOf(refreshCall()), indexOf("setSystemVolume 4"));
    EXPECT_EQ(armed(), "2024-01-16 Tue 08:30:05");
}

TEST_F(SwitchSchedulerTest, ALateWakeUpAppliesTheRuleThatFellMoreThanADayBefore) {
    mode(5, L"1:09:00/");  // Mondays 09:00
    set(L"SwitchArmed", L"2024-01-15 09:00");
    // The rule is judged by the weekday of its own minute, Monday, and not by the Tuesday on which
    // the phone wakes.
    wakeAt(local(2024, 1, 16, 15, 0, 5));  // Tuesday 15:00, 30 hours later
    EXPECT_EQ(applied(), std::vector<int>{5});
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_TRUE(notes()[0].starts_with("switch.automatic cause=time rule due=2024-01-15 09:00 mode=5")) << notes()[0];
}

TEST_F(SwitchSchedulerTest, ALateWakeUpLooksBackAWeekAndAppliesTheLatestRuleOnce) {
    mode(5, L"1:09:00/");  // Mondays 09:00
    mode(2, L"5:10:00/");  // Fridays 10:00
    set(L"SwitchArmed", L"2024-01-01 06:00");  // asleep for 16 days
    // Catching up starts one week before the wake-up, at 08:00 on January 10, and not at the armed
    // minute of January 1. The Monday rule of January 8 is therefore left out.
    wakeAt(local(2024, 1, 17, 8, 0, 5));     // Wednesday
    EXPECT_EQ(applied(), std::vector<int>{5});
    // The week before the wake-up: Friday the 12th, then Monday the 15th; nothing earlier.
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_TRUE(notes()[0].starts_with("switch.automatic cause=time rule due=2024-01-12 10:00 mode=2")) << notes()[0];
    EXPECT_TRUE(notes()[1].starts_with("switch.automatic cause=time rule due=2024-01-15 09:00 mode=5")) << notes()[1];
}

TEST_F(SwitchSchedulerTest, AWakeUpOnTimeOrWithoutAnArmedMinuteOnlyLooksAtItsMinute) {
    mode(2, L"1234567:09:00/");
    // The first value is the current minute, so nothing was missed. The others, including February
    // 30, give no usable date. In each case the rule at 09:00 is not caught up on.
    for (const wchar_t* armedValue : {L"2024-01-15 10:00", L"", L"garbage", L"2024-02-30 10:00"}) {
        setState(L"3", L"1", L"-1");
        set(L"SwitchArmed", armedValue);
        wakeAt(local(2024, 1, 15, 10, 0, 5));
        EXPECT_TRUE(applied().empty()) << bytes(armedValue);
        EXPECT_EQ(state(), L"3 1 -1") << bytes(armedValue);
    }
}

// Clock changes.

TEST_F(SwitchSchedulerTest, AClockSetBackArmsTheRulesItBringsBack) {
    mode(1, L"1234567:09:00/");
    mode(2, L"1234567:10:00/");
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // At this point the 09:00 rule has passed for today, so it is armed for tomorrow.
    ASSERT_EQ(armed(), "2024-01-16 Tue 09:00:05");
    at(local(2024, 1, 15, 8, 30, 0));
    // With the clock at 08:30 both rules lie ahead again. The new arming takes 09:00 today;
    // otherwise the phone would sleep until tomorrow.
    scheduler.followClockChange();
    EXPECT_EQ(armed(), "2024-01-15 Mon 09:00:05");
    EXPECT_TRUE(applied().empty());
}

TEST_F(SwitchSchedulerTest, AClockSetForwardPastTheArmedMinuteHandlesTheWakeUpAtOnce) {
    mode(1, L"1234567:09:00/");
    mode(4, L"1234567:09:30/");
    at(local(2024, 1, 15, 8, 55, 0));
    scheduler.armNextWakeUp();
    ASSERT_EQ(armed(), "2024-01-15 Mon 09:00:05");
    at(local(2024, 1, 15, 9, 40, 0));
    // The armed 09:00 now lies in the past, so the change is handled like a late wake-up: the
    // rules at 09:00 and 09:30 are both worked out, and just the last, mode 4, is applied.
    scheduler.followClockChange();
    EXPECT_EQ(applied(), std::vector<int>{4});
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_TRUE(notes()[1].starts_with("switch.automatic cause=time rule due=2024-01-15 09:30 mode=4")) << notes()[1];
    EXPECT_EQ(armed(), "2024-01-16 Tue 09:00:05");
}

// Why the phone switched.

TEST_F(CalendarSwitchingTest, EverySwitchIsNotedWithItsCause) {
    test.calendar.appointments.clear();
    appointment(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), 2, L"Work, Team", L"Review");
    mode(5, L"1:11:00/");
    wakeAt(local(2024, 1, 15, 9, 0, 5));
    // The note gives the mode switched to, the mode whose rule decided and that rule's text
    // without its slash, then the appointment's own data.
    EXPECT_EQ(notes(), std::vector<std::string>{
                           "switch.automatic cause=appointment start due=2024-01-15 09:00 mode=3 name=Mode 3 "
                           "ruleMode=1 rule=3:2: summary=Review categories=Work, Team start=2024-01-15 09:00 "
                           "end=2024-01-15 10:00"});
    wakeAt(local(2024, 1, 15, 10, 0, 5));
    // At the end the same rule is named, but mode is now the one returned to.
    EXPECT_EQ(notes(), std::vector<std::string>{
                           "switch.automatic cause=appointment end due=2024-01-15 10:00 mode=1 name=Mode 1 "
                           "ruleMode=1 rule=3:2: summary=Review categories=Work, Team start=2024-01-15 09:00 "
                           "end=2024-01-15 10:00"});
    wakeAt(local(2024, 1, 15, 11, 0, 5));
    // A time rule has no appointment behind it, so the note ends with the rule.
    EXPECT_EQ(notes(), std::vector<std::string>{
                           "switch.automatic cause=time rule due=2024-01-15 11:00 mode=5 name=Mode 5 ruleMode=5 "
                           "rule=1:11:00"});
}

TEST_F(CalendarSwitchingTest, RecordingWorksOutTheSwitchesWithoutApplyingAny) {
    SwitchScheduler planner(test.platform, settings, ModeChanges::Record);
    std::vector<int> switched;
    // The callback is how a recording scheduler reports its decisions: it gets the cause of each
    // switch with the chosen mode.
    planner.onSwitch([&](const SwitchCause& cause) { switched.push_back(cause.mode); });
    at(local(2024, 1, 15, 9, 0, 5));
    planner.handleWakeUp();
    at(local(2024, 1, 15, 10, 0, 5));
    // This wake-up depends on the state stored by the one before: it finds mode 3 marked as the
    // appointment's and returns to mode 1.
    planner.handleWakeUp();
    EXPECT_EQ(switched, (std::vector<int>{3, 1}));
    EXPECT_TRUE(applied().empty());
    EXPECT_EQ(indexOf(refreshCall()), -1);
    // Recording leaves out the device settings and the refresh message but still writes the stored
    // state.
    EXPECT_EQ(state(), L"1 1 1");
}

}  // namespace
}  // namespace cwx
