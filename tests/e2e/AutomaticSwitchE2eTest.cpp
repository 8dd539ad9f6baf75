// Automatic switching with the real programs: CWXTools arms its wake-up with the device's
// run-at-time service, `cwxdevice time advance` starts it at each armed time, and the modes
// follow the time rules and the calendar rules.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

// The number is the mode's own, so mode(4) names CWXMode4.txt in the modes folder.
std::string mode(int n) { return kModes + "\\CWXMode" + std::to_string(n) + ".txt"; }

// Finds the tab, the opening bracket, the whole key and " : ", then takes the text up to the next
// '>'. A line holding "<DefaultMode : 3>" after its tab gives "3". A missing key gives "?", so a
// failed expectation tells it apart from a key whose value is empty.
std::string keyValue(const std::string& text, const std::string& key) {
    std::string opening = "\t<" + key + " : ";
    auto at = text.find(opening);
    if (at == std::string::npos)
        return "?";
    at += opening.size();
    return text.substr(at, text.find('>', at) - at);
}

// GoogleTest builds a new fixture object for each test, so rules, appointments and clock changes
// are set up again each time and the tests don't depend on their order.
class AutomaticSwitchE2e : public ::testing::Test {
protected:
    void SetUp() override {
        device.tool({"time", "set", "2026-12-21 08:55"});  // a Monday
        // Mode 3 is the starting point that later checks rely on: a DefaultMode of 1 or 4 shows
        // that a switch took place, and a 3 that none did.
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
        // No watcher: every start of the program ends when its role is done.
        device.setFileKeys(kModes + "\\CWXPhone.txt", {{"WatchCalendar", "0"}, {"WatchPhone", "0"}});
    }

    // Reads the file from the device again on each call, so the value is what the last program run
    // left there.
    std::string global(const std::string& key) const { return keyValue(device.readDeviceFile(kModes + "\\CWXPhone.txt"), key); }

    E2eDevice device;
};

TEST_F(AutomaticSwitchE2e, TimeRuleAndAppointmentSwitchModesAtTheirMinutes) {
    // The time rule gives its days as digits before the time; 12345 covers this Monday and also
    // Tuesday, which the last check needs. The calendar rule names mode 4 first and ends with the
    // category, which must match the appointment added below.
    device.setFileKeys(mode(1), {{"Switch Time", "12345:09:00/"}, {"Calendar Rule", "4:2:Work/"}});
    device.tool({"calendar", "add", "--start", "2026-12-21 10:00", "--end", "2026-12-21 11:00", "--busy", "busy",
                 "--category", "Work", "--summary", "Review"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // The wake-up is armed five seconds after the minute of the rule, so 09:00 shows up as
    // 09:00:05.
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-21 09:00:05"), std::string::npos);

    struct Step {
        // Minutes count from the step before, not from the start: 08:55 + 10 = 09:05, + 60 =
        // 10:05, + 60 = 11:05.
        int minutes;
        std::string defaultMode;
        std::string switchOption;
        std::string switchMode;
    };
    const std::vector<Step> steps = {
        {10, "1", "1", "-1"},  // 09:05: the Monday rule of mode 1 fell at 09:00
        {60, "4", "8", "1"},   // 10:05: the busy Work appointment began; mode 1's rule leads to mode 4
        {60, "1", "1", "1"},   // 11:05: it ended; back to mode 1
    };
    for (const auto& step : steps) {
        device.tool({"time", "advance", std::to_string(step.minutes)});
        EXPECT_EQ(global("DefaultMode"), step.defaultMode) << device.tool({"time"});
        // SwitchOption is expected to be 8 while the appointment holds the phone and 1 otherwise.
        // SwitchMode is -1 until an appointment has begun, then holds the mode to return to.
        EXPECT_EQ(global("SwitchOption"), step.switchOption) << device.tool({"time"});
        EXPECT_EQ(global("SwitchMode"), step.switchMode) << device.tool({"time"});
    }
    // The next wake-up is tomorrow's 09:00 rule.
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 09:00:05"), std::string::npos) << device.tool({"runattime"});
}

TEST_F(AutomaticSwitchE2e, SwitchTimeZeroSchedulesButDoesNotSwitch) {
    device.setFileKeys(mode(1), {{"Switch Time", "1234567:09:00/"}});
    // This key without a space is in the global file; the "Switch Time" rules with a space are in
    // the mode files.
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"SwitchTime", "0"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    std::string out = device.tool({"time", "advance", "10"});
    // The start has to be seen in the output, because an unchanged mode alone would also fit a
    // wake-up that never came.
    EXPECT_NE(out.find("started \\Program Files\\CWXTools\\CWXTools.exe at 2026-12-21 09:00:05"), std::string::npos) << out;
    EXPECT_EQ(global("DefaultMode"), "3");
}

TEST_F(AutomaticSwitchE2e, WithoutRulesTheWakeUpIsTheSameMinuteTomorrow) {
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // The clock was set to 08:55, so with nothing to wait for the time is 08:55 on the next day,
    // plus the usual five seconds.
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 08:55:05"), std::string::npos) << device.tool({"runattime"});
}

// The two advances must add up. If both counted from 08:55 they would end at 09:25, and the 09:40
// rule would never fall due.
TEST_F(AutomaticSwitchE2e, TwoAdvancesAtOnceSkipNoWakeUp) {
    device.setFileKeys(mode(1), {{"Switch Time", "1234567:09:00/"}});
    device.setFileKeys(mode(2), {{"Switch Time", "1234567:09:20/"}});
    device.setFileKeys(mode(4), {{"Switch Time", "1234567:09:40/"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    auto first = device.start("cwxdevice", {"time", "advance", "30"});
    auto second = device.start("cwxdevice", {"time", "advance", "30"});
    ASSERT_TRUE(first->waitForExit(120));
    ASSERT_TRUE(second->waitForExit(120));
    // 08:55 + 60 minutes, each wake-up on time.
    EXPECT_EQ(device.tool({"time"}).substr(0, 15), "2026-12-21 09:5") << device.tool({"time"});
    // Exactly one log line per minute is wanted: none would mean a skipped wake-up, two that both
    // advances handled the same one.
    for (const char* minute : {"09:00", "09:20", "09:40"})
        EXPECT_EQ(device.logLinesWith({"\"event\":\"switch.automatic\"", std::string("\"due\":\"2026-12-21 ") + minute}).size(), 1u)
            << minute;
    EXPECT_TRUE(device.logLinesWith({"\"late\":\"1\""}).empty());
    EXPECT_EQ(global("DefaultMode"), "4");
}

TEST_F(AutomaticSwitchE2e, AnAppointmentUnderWayAtMidnightSwitchesBackAtItsEnd) {
    // The category is left empty here, and the rule still has to take the appointment below, which
    // is added without one.
    device.setFileKeys(mode(1), {{"Calendar Rule", "3:2:/"}});
    device.setFileKeys(mode(4), {{"Switch Time", "1234567:02:00/"}});
    // Mode 1 must be in force before the appointment starts, since it is the mode expected back at
    // 01:00.
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    device.tool({"time", "set", "2026-12-21 22:55"});
    device.tool({"calendar", "add", "--start", "2026-12-21 23:00", "--end", "2026-12-22 01:00", "--summary", "Night"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    device.tool({"time", "advance", "10"});  // 23:05
    // Two one-digit values are joined: "38" is mode 3 with SwitchOption 8, and "11" below is mode
    // 1 with SwitchOption 1.
    EXPECT_EQ(global("DefaultMode") + global("SwitchOption"), "38");
    device.tool({"time", "advance", "120"});  // 01:05
    EXPECT_EQ(global("DefaultMode") + global("SwitchOption"), "11");
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment end\"", "\"due\":\"2026-12-22 01:00\""}).size(), 1u);
    device.tool({"time", "advance", "60"});  // 02:05: time rules switch again
    EXPECT_EQ(global("DefaultMode"), "4");
}

// A rule of mode 1 leads busy appointments to mode 3; an appointment 09:00-10:00 on the day.
class AppointmentSwitchE2e : public AutomaticSwitchE2e {
protected:
    // The base set-up has to run first, because it selects mode 3 and would undo the SetMode 1
    // below. ReSchedule comes last so that it sees both the rule and the appointment; a test that
    // adds more rules calls it again.
    void SetUp() override {
        AutomaticSwitchE2e::SetUp();
        device.setFileKeys(mode(1), {{"Calendar Rule", "3:2:/"}});
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
        device.tool({"calendar", "add", "--start", "2026-12-21 09:00", "--end", "2026-12-21 10:00", "--summary",
                     "Planning"});
        ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    }
    // "3 8 1" reads as mode 3 in force, held by an appointment, with mode 1 to return to.
    std::string state() const { return global("DefaultMode") + " " + global("SwitchOption") + " " + global("SwitchMode"); }
};

TEST_F(AutomaticSwitchE2e, ALateWakeUpAppliesTheRuleThatFellWhileThePhoneSlept) {
    device.setFileKeys(mode(1), {{"Switch Time", "12345:09:00/"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // The clock moves past the armed minute without the service running (a suspended phone).
    device.tool({"time", "set", "2026-12-21 09:40"});
    // The service handles what is already due. Its output names the armed time, 09:00:05, although
    // the clock stands at 09:40.
    std::string out = device.tool({"run", "--once"});
    ASSERT_NE(out.find("started \\Program Files\\CWXTools\\CWXTools.exe at 2026-12-21 09:00:05"), std::string::npos)
        << out;
    EXPECT_EQ(global("DefaultMode"), "1");
    // The log keeps the minute at which the rule fell, not the time of the wake-up, and marks the
    // switch as late.
    auto why = device.logLinesWith({"\"event\":\"switch.automatic\"", "\"cause\":\"time rule\"",
                                    "\"due\":\"2026-12-21 09:00\"", "\"mode\":\"1\"", "\"late\":\"1\""});
    EXPECT_EQ(why.size(), 1u);
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 09:00:05"), std::string::npos) << device.tool({"runattime"});
}

TEST_F(AutomaticSwitchE2e, AnAppointmentTimeWithSecondsIsNeverArmedInThePast) {
    const std::string file = (device.root() / "seconds.ics").string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the import reads it.
    std::ofstream(file) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:sec\r\n"
                           "DTSTART:20261221T090040\r\nDTEND:20261221T093000\r\nSUMMARY:Call\r\nEND:VEVENT\r\n"
                           "END:VCALENDAR\r\n";
    device.tool({"calendar", "import", file});
    // The start at 09:00:40 is still 20 seconds ahead. Cut to its minute plus five seconds it
    // would give 09:00:05, which has already passed.
    device.tool({"time", "set", "2026-12-21 09:00:20"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    const std::string now = device.tool({"time"}).substr(0, 19);
    const std::string registration = device.tool({"runattime"}).substr(0, 19);
    // Comparing text works because both strings are 19 characters long with the year first and the
    // seconds last.
    EXPECT_GT(registration, now) << registration;
    // Nothing is due at once, so the service starts nothing.
    EXPECT_EQ(device.tool({"run", "--once"}), "");
}

TEST_F(AutomaticSwitchE2e, ACalendarRuleLeadingToNoModeIsIgnored) {
    // Mode 6 has no file on a new device.
    device.setFileKeys(mode(1), {{"Calendar Rule", "9:-1:/abc:-1:/6:-1:/4:-1:/"}});
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    device.tool({"calendar", "add", "--start", "2026-12-21 09:00", "--end", "2026-12-21 10:00"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    device.tool({"time", "advance", "10"});
    EXPECT_EQ(global("DefaultMode"), "4");
    EXPECT_EQ(global("SwitchMode"), "1");
}

TEST_F(AppointmentSwitchE2e, AModeChosenByHandDuringTheAppointmentOutlastsItsEnd) {
    device.setFileKeys(mode(4), {{"Switch Time", "1234567:09:30/"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    device.tool({"time", "advance", "10"});  // 09:05
    EXPECT_EQ(state(), "3 8 1");
    device.tool({"time", "advance", "30"});  // 09:35: mode 4 waits for the end
    // The 09:30 rule changes only the mode to return to, from 1 to 4; mode 3 stays in force.
    EXPECT_EQ(state(), "3 8 4");
    // Mode 3 is already in force, yet choosing it counts: it cancels the return to mode 4 that was
    // due at 10:00.
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);  // the user keeps mode 3
    device.tool({"time", "advance", "30"});  // 10:05
    EXPECT_EQ(global("DefaultMode"), "3");
    EXPECT_TRUE(device.logLinesWith({"\"cause\":\"appointment end\""}).empty());
}

TEST_F(AppointmentSwitchE2e, DeletingTheAppointmentUnderWayReturnsThePhone) {
    device.setFileKeys(mode(4), {{"Switch Time", "1234567:11:00/"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    device.tool({"time", "advance", "10"});  // 09:05
    ASSERT_EQ(state(), "3 8 1");
    device.tool({"calendar", "clear"});
    // What the watcher does on the change.
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // The return is checked after a short advance to 09:07, well before the 11:00 rule could
    // change the mode.
    device.tool({"time", "advance", "2"});
    EXPECT_EQ(state(), "1 1 1");
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment gone\"", "\"mode\":\"1\""}).size(), 1u);
    device.tool({"time", "advance", "120"});  // 11:07: time rules switch again
    EXPECT_EQ(global("DefaultMode"), "4");
}

TEST_F(AppointmentSwitchE2e, TheDeviceLogSaysWhyThePhoneSwitched) {
    // One advance from 08:55 to 10:05 passes both the start and the end, so the wake-up for the
    // end has to be armed by the run at 09:00.
    device.tool({"time", "advance", "70"});  // 10:05
    EXPECT_EQ(state(), "1 1 1");
    EXPECT_EQ(device.logLinesWith({"\"event\":\"switch.automatic\"", "\"cause\":\"appointment start\"",
                                   "\"mode\":\"3\"", "\"summary\":\"Planning\"", "\"start\":\"2026-12-21 09:00\"",
                                   "\"end\":\"2026-12-21 10:00\""})
                  .size(),
              1u);
    EXPECT_EQ(device.logLinesWith({"\"event\":\"switch.automatic\"", "\"cause\":\"appointment end\"", "\"mode\":\"1\"",
                                   "\"summary\":\"Planning\""})
                  .size(),
              1u);
}

// The fields of a device log line as text ("" when missing).
std::string logField(const std::string& line, const std::string& name) {
    const std::string opening = "\"" + name + "\":\"";
    auto at = line.find(opening);
    if (at == std::string::npos)
        return "";
    at += opening.size();
    return line.substr(at, line.find('"', at) - at);
}

TEST_F(AppointmentSwitchE2e, ThePlanIsWhatTheDeviceThenDoes) {
    device.setFileKeys(mode(4), {{"Switch Time", "1234567:09:30/"}});
    device.setFileKeys(mode(2), {{"Switch Time", "12345:12:00/"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // Kept to compare with the registration after the plan has been made.
    const std::string armed = device.tool({"runattime"});
    const std::string plan = device.tool({"plan", "--days", "1"});
    // Working out the plan changes nothing on the device.
    EXPECT_EQ(device.tool({"runattime"}), armed);
    EXPECT_EQ(state(), "1 1 -1");
    // The pattern stops after the dot, so it covers both switch.automatic and switch.kept.
    EXPECT_TRUE(device.logLinesWith({"\"event\":\"switch."}).empty());

    std::vector<std::string> planned;
    for (const auto& line : cwx::e2e::lines(plan)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Each pass stores the text before a tab and moves past it. The last field has no tab
        // after it and is added below the loop, so four tabs give five fields, empty ones
        // included.
        for (auto tab = line.find('\t'); tab != std::string::npos; from = tab + 1, tab = line.find('\t', from))
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        ASSERT_EQ(fields.size(), 5u) << line;
        // Time, mode and cause are joined in the same form as the log entries below, so the two
        // lists can be compared directly.
        planned.push_back(fields[0] + " " + fields[1] + " " + fields[3]);
    }
    EXPECT_EQ(planned, (std::vector<std::string>{
                           "2026-12-21 09:00 3 appointment start",
                           "2026-12-21 09:30 4 kept time rule",
                           "2026-12-21 10:00 4 appointment end",
                           "2026-12-21 12:00 2 time rule",
                       }))
        << plan;

    // A full day ends at about 08:55 on Tuesday, before any of the daily rules falls a second
    // time.
    device.tool({"time", "advance", std::to_string(24 * 60)});
    std::vector<std::string> done;
    for (const auto& line : device.logLinesWith({"\"event\":\"switch."})) {
        // A kept switch is known by its event name, while the plan has the word in its cause;
        // adding "kept " gives "2026-12-21 09:30 4 kept time rule" on both sides.
        const bool kept = line.find("\"event\":\"switch.kept\"") != std::string::npos;
        done.push_back(logField(line, "due") + " " + logField(line, "mode") + " " + (kept ? "kept " : "") +
                       logField(line, "cause"));
    }
    // Comparing whole lists also catches a switch that is extra, missing or out of order.
    EXPECT_EQ(done, planned);
}

}  // namespace
