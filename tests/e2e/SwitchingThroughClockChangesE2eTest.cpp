// Automatic switching with the real programs across what the clock does: the hour repeated
// when the clocks go back, a clock set back or forward, a change of time zone, a phone asleep
// for days, and several appointments in one minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using cwx::e2e::lines;
using cwx::e2e::WatcherPlace;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";
const std::string kProgram = "\\Program Files\\CWXTools\\CWXTools.exe";

std::string mode(int n) { return kModes + "\\CWXMode" + std::to_string(n) + ".txt"; }

std::string keyValue(const std::string& text, const std::string& key) {
    std::string opening = "\t<" + key + " : ";
    auto at = text.find(opening);
    if (at == std::string::npos)
        return "?";
    at += opening.size();
    return text.substr(at, text.find('>', at) - at);
}

std::size_t countLinesWith(const std::string& text, const std::string& part) {
    auto all = lines(text);
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A device in the given time zone, mode 3 in force, no watcher unless asked for.
class ClockE2e : public ::testing::Test {
protected:
    explicit ClockE2e(WatcherPlace place = WatcherPlace::HeldByStandIn) : device(place) {}

    void setUpDevice(const std::string& zone, const std::string& now) {
        auto file = device.root().parent_path() / "profile.txt";
        std::ofstream(file) << "timeZone = " << zone << "\n";
        device.tool({"init", "--force", "--profile", file.string()});
        device.tool({"time", "set", now});
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
        device.setFileKeys(kModes + "\\CWXPhone.txt", {{"WatchCalendar", "0"}, {"WatchPhone", "0"}});
    }
    std::string global(const std::string& key) const {
        return keyValue(device.readDeviceFile(kModes + "\\CWXPhone.txt"), key);
    }
    std::string state() const { return global("DefaultMode") + " " + global("SwitchOption") + " " + global("SwitchMode"); }
    std::string importCalendar(const std::string& events) const {
        const auto file = device.root().parent_path() / "import.ics";
        std::ofstream(file) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" << events << "END:VCALENDAR\r\n";
        return device.tool({"calendar", "import", file.string()});
    }

    E2eDevice device;
};

// The hour repeated when the clocks go back.

struct RepeatedHourCase {
    const char* zone;
    const char* before;       // shortly before the change, summer time
    const char* rule;         // a daily rule inside the repeated hour
    int toSecondPass;         // minutes from `before` to the same hour's second pass
    const char* secondPass;   // the clock then
    const char* firstPass;    // the rule's wake-up on the change day
    const char* nextDay;      // the rule's wake-up the day after
};

class RepeatedHourE2e : public ClockE2e, public ::testing::WithParamInterface<RepeatedHourCase> {};

TEST_P(RepeatedHourE2e, ReArmingInTheSecondPassArmsTheNextDayAndWakesNoMore) {
    const auto& c = GetParam();
    setUpDevice(c.zone, c.before);
    device.setFileKeys(mode(1), {{"Switch Time", c.rule}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // Into the second pass of the repeated hour; the rule's wake-up falls in its first pass.
    const std::string walk = device.tool({"time", "advance", std::to_string(c.toSecondPass)});
    EXPECT_EQ(countLinesWith(walk, "started "), 1u) << walk;
    EXPECT_NE(walk.find(std::string("at ") + c.firstPass), std::string::npos) << walk;
    ASSERT_EQ(device.tool({"time"}).substr(0, 16), c.secondPass);
    EXPECT_EQ(global("DefaultMode"), "1");

    // What a calendar change or closing the tools window does: arming again, in the second pass.
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    EXPECT_EQ(device.tool({"runattime"}), std::string(c.nextDay) + " " + kProgram + "\n");
    // Nothing is due: the service starts nothing, and the plan agrees.
    ASSERT_EQ(device.tool({"run", "--once"}), "");
    const std::string plan = device.tool({"plan", "--days", "2"});
    ASSERT_FALSE(plan.empty());
    EXPECT_EQ(plan.substr(0, 16), std::string(c.nextDay).substr(0, 16)) << plan;
    // Walking through the rest of the hour starts nothing either.
    const std::string rest = device.tool({"time", "advance", "90"});
    EXPECT_EQ(countLinesWith(rest, "started "), 0u) << rest;
    EXPECT_EQ(device.tool({"runattime"}), std::string(c.nextDay) + " " + kProgram + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, RepeatedHourE2e,
    ::testing::Values(RepeatedHourCase{"Europe/Berlin", "2026-10-25 01:30", "1234567:02:50/", 95, "2026-10-25 02:05",
                                       "2026-10-25 02:50:05", "2026-10-26 02:50:05"},
                      RepeatedHourCase{"America/New_York", "2026-11-01 00:30", "1234567:01:50/", 95, "2026-11-01 01:05",
                                       "2026-11-01 01:50:05", "2026-11-02 01:50:05"}),
    [](const auto& info) {
        std::string name = info.param.zone;
        std::replace(name.begin(), name.end(), '/', '_');
        return name;
    });

// An appointment across the autumn change, given in UTC.

struct AcrossTheChangeCase {
    const char* name;
    const char* startUtc;  // on 2026-10-25, when Berlin goes from 03:00 summer time to 02:00
    const char* endUtc;
    const char* start;  // Berlin's clock then
    const char* end;
};

class AcrossTheChangeE2e : public ClockE2e, public ::testing::WithParamInterface<AcrossTheChangeCase> {};

TEST_P(AcrossTheChangeE2e, SwitchesAtItsStartInSummerTimeAndBackAtItsEndInWinterTime) {
    const auto& c = GetParam();
    setUpDevice("Europe/Berlin", "2026-10-25 01:30");
    device.setFileKeys(mode(1), {{"Calendar Rule", "3:2:/"}});
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    importCalendar(std::string("BEGIN:VEVENT\r\nUID:call\r\nDTSTAMP:20261001T000000Z\r\nDTSTART:") + c.startUtc +
                   "\r\nDTEND:" + c.endUtc + "\r\nSUMMARY:Call\r\nEND:VEVENT\r\n");
    EXPECT_NE(device.tool({"calendar", "list", "--from", "2026-10-25"})
                  .find(std::string("2026-10-25 ") + c.start + "\t2026-10-25 " + c.end + " (second pass)\t"),
              std::string::npos)
        << device.tool({"calendar", "list", "--from", "2026-10-25"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    const std::string plan = device.tool({"plan", "--days", "1"});
    EXPECT_EQ(countLinesWith(plan, "\t3\t"), 1u) << plan;
    EXPECT_EQ(countLinesWith(plan, "\t1\t"), 1u) << plan;

    // Summer time until 03:00, then the hour again in winter time: 150 minutes reach 03:00 winter time.
    const std::string walk = device.tool({"time", "advance", "150"});
    EXPECT_EQ(countLinesWith(walk, "started "), 2u) << walk;
    EXPECT_NE(walk.find(std::string("at 2026-10-25 ") + c.end + ":05 (second pass)"), std::string::npos) << walk;
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment start\"", "\"mode\":\"3\""}).size(), 1u);
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment end\"", "\"mode\":\"1\""}).size(), 1u);
    EXPECT_EQ(state(), "1 1 1");
}

INSTANTIATE_TEST_SUITE_P(
    Appointments, AcrossTheChangeE2e,
    ::testing::Values(AcrossTheChangeCase{"EndingBeforeItsLocalStart", "20261025T005000Z", "20261025T011000Z", "02:50",
                                          "02:10"},
                      AcrossTheChangeCase{"EndingAtItsLocalStartAnHourLater", "20261025T003000Z", "20261025T013000Z",
                                          "02:30", "02:30"}),
    [](const auto& info) { return std::string(info.param.name); });

// The clock set back or forward, or a new time zone, while the watcher runs.

class ClockWatcherE2e : public ClockE2e {
protected:
    ClockWatcherE2e() : ClockE2e(WatcherPlace::Free) {}

    // A device at `now` in Berlin, mode 3 in force, the rules given, and the watcher following
    // the calendar (and so the clock).
    void startWatcherAt(const std::string& now, const std::vector<std::pair<int, std::string>>& rules) {
        auto file = device.root().parent_path() / "profile.txt";
        std::ofstream(file) << "timeZone = Europe/Berlin\n";
        device.tool({"init", "--force", "--profile", file.string()});
        device.tool({"time", "set", now});
        // The first start prepares the files and may stay on as the watcher: that one is closed.
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
        closeWatcher();
        device.setFileKeys(kModes + "\\CWXPhone.txt", {{"WatchCalendar", "1"}, {"WatchPhone", "0"}});
        for (const auto& [number, rule] : rules)
            device.setFileKeys(mode(number), {{"Switch Time", rule}});
        ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}, 10).exitCode, 0);
        ASSERT_TRUE(device.waitForWindow("CWXWnd"));
    }
    void closeWatcher() {
        for (const auto& line : lines(device.tool({"windows"}))) {
            if (line.find("\tCWXWnd\t") == std::string::npos)
                continue;
            device.tool({"send", "CWXWnd", "16"});
            ASSERT_TRUE(cwx::e2e::waitUntilGone(static_cast<pid_t>(std::stol(line.substr(line.rfind('\t') + 1))),
                                                std::chrono::seconds(10)));
        }
    }
    std::size_t armings() const { return device.logLinesWith({"\"event\":\"runattime.armed\""}).size(); }
    // Waits at most ten seconds until the log holds more armings than `count`.
    bool waitForArmingAfter(std::size_t count) const {
        for (int i = 0; i < 500 && armings() <= count; ++i)
            ::usleep(20000);
        return armings() > count;
    }
    void TearDown() override { closeWatcher(); }
};

TEST_F(ClockWatcherE2e, AClockSetBackArmsTheRulesItBringsBack) {
    startWatcherAt("2026-12-21 08:55", {{1, "1234567:09:00/"}, {2, "1234567:10:00/"}});
    device.tool({"time", "advance", "70"});  // 10:05
    ASSERT_EQ(global("DefaultMode"), "2");
    ASSERT_EQ(device.tool({"runattime"}), "2026-12-22 09:00:05 " + kProgram + "\n");

    device.tool({"time", "set", "2026-12-21 08:30"});
    EXPECT_TRUE(device.waitForLog({"\"event\":\"runattime.armed\"", "\"due\":\"2026-12-21 09:00:05\""}))
        << device.tool({"runattime"});
    device.tool({"time", "advance", "35"});  // 09:05
    EXPECT_EQ(global("DefaultMode"), "1");
    device.tool({"time", "advance", "60"});  // 10:05
    EXPECT_EQ(global("DefaultMode"), "2");
}

TEST_F(ClockWatcherE2e, AClockSetForwardPastTheArmedMinuteCatchesUpAtOnce) {
    startWatcherAt("2026-12-21 08:55", {{1, "1234567:09:00/"}, {4, "1234567:09:30/"}});
    device.tool({"time", "set", "2026-12-21 09:40"});
    EXPECT_TRUE(device.waitForLog({"\"event\":\"switch.automatic\"", "\"due\":\"2026-12-21 09:30\"", "\"late\":\"1\""}));
    EXPECT_TRUE(device.waitForLog({"\"event\":\"runattime.armed\"", "\"due\":\"2026-12-22 09:00:05\""}));
    EXPECT_EQ(global("DefaultMode"), "4");
}

TEST_F(ClockWatcherE2e, ANewTimeZoneArmsTheRulesInItsLocalTime) {
    startWatcherAt("2026-12-21 08:30", {{1, "1234567:09:00/"}});
    const std::size_t before = armings();
    device.tool({"time", "zone", "America/New_York"});  // 02:30 in New York
    ASSERT_TRUE(waitForArmingAfter(before));
    // The Berlin 09:00 wake-up (03:00 in New York) is gone.
    EXPECT_EQ(countLinesWith(device.tool({"time", "advance", "35"}), "started "), 0u);
    const std::string morning = device.tool({"time", "advance", "360"});  // 09:05 in New York
    EXPECT_NE(morning.find("at 2026-12-21 09:00:05"), std::string::npos) << morning;
    EXPECT_EQ(global("DefaultMode"), "1");
}

// A phone asleep for more than a day.

TEST_F(ClockE2e, APhoneAsleepForMoreThanADayWakesInTheModeItsRulesAndAppointmentsGiveNow) {
    setUpDevice("Europe/Berlin", "2026-12-21 08:55");  // a Monday
    device.setFileKeys(mode(1), {{"Switch Time", "1:09:00/"}, {"Calendar Rule", "5:3:/"}});
    device.tool({"calendar", "add", "--start", "2026-12-21 10:00", "--end", "2026-12-23 18:00", "--busy", "oof",
                 "--summary", "Trip"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    // The phone sleeps until Tuesday 16:00: the Monday rule fell 31 hours before, the trip began 30.
    device.tool({"time", "set", "2026-12-22 16:00"});
    const auto before = device.logLines().size();
    const std::string out = device.tool({"run", "--once"});
    ASSERT_NE(out.find("at 2026-12-21 09:00:05"), std::string::npos) << out;
    EXPECT_EQ(state(), "5 8 1");
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"time rule\"", "\"due\":\"2026-12-21 09:00\"", "\"late\":\"1\""}).size(), 1u);
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment start\"", "\"due\":\"2026-12-21 10:00\"", "\"late\":\"1\""}).size(),
              1u);
    // Applied once: one mode's settings reach the phone.
    auto all = device.logLines();
    EXPECT_EQ(std::count_if(all.begin() + static_cast<long>(before), all.end(),
                            [](const std::string& line) { return line.find("\"BackLightChangeEvent\"") != std::string::npos; }),
              1);
    // The trip's end is still to come: the plan shows the way back.
    const std::string plan = device.tool({"plan", "--days", "2"});
    EXPECT_NE(plan.find("2026-12-23 18:00\t1\t"), std::string::npos) << plan;
}

// Several appointments starting in one minute.

struct SameMinuteCase {
    const char* name;
    std::vector<std::string> order;  // "work" or "personal", in file order
};

class SameMinuteE2e : public ClockE2e, public ::testing::WithParamInterface<SameMinuteCase> {};

std::string event(const std::string& uid, const std::string& category, const std::string& end) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20261221T090000\r\nDTEND:" + end +
           "\r\nSUMMARY:" + uid + "\r\nCATEGORIES:" + category + "\r\nEND:VEVENT\r\n";
}

TEST_P(SameMinuteE2e, EachAppointmentStartingInTheMinuteIsConsultedInTurn) {
    setUpDevice("Europe/Berlin", "2026-12-21 08:55");
    device.setFileKeys(mode(3), {{"Calendar Rule", "4:2:Work/"}});
    std::string events;
    int personal = 0;
    for (const auto& kind : GetParam().order)
        events += kind == "work" ? event("meeting", "Work", "20261221T110000")
                                 : event("reminder" + std::to_string(personal++), "Personal", "20261221T091500");
    importCalendar(events);
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    device.tool({"time", "advance", "10"});
    EXPECT_EQ(state(), "4 8 3");
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment start\"", "\"summary\":\"meeting\""}).size(), 1u);
    // The reminders' ends in the meeting change nothing; the meeting's end leads back.
    device.tool({"time", "advance", "125"});
    EXPECT_EQ(state(), "3 1 3");
}

INSTANTIATE_TEST_SUITE_P(Orders, SameMinuteE2e,
                         ::testing::Values(SameMinuteCase{"ReminderFirst", {"personal", "work"}},
                                           SameMinuteCase{"MeetingFirst", {"work", "personal"}},
                                           SameMinuteCase{"ManyReminders", [] {
                                                              std::vector<std::string> order(5000, "personal");
                                                              order.insert(order.begin() + 2500, "work");
                                                              return order;
                                                          }()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
