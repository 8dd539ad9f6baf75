// Automatic switching with the real programs: CWXTools arms its wake-up with the device's
// run-at-time service, `cwxdevice time advance` starts it at each armed time, and the modes
// follow the time rules and the calendar rules.
#include <gtest/gtest.h>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

std::string mode(int n) { return kModes + "\\CWXMode" + std::to_string(n) + ".txt"; }

std::string keyValue(const std::string& text, const std::string& key) {
    std::string opening = "\t<" + key + " : ";
    auto at = text.find(opening);
    if (at == std::string::npos)
        return "?";
    at += opening.size();
    return text.substr(at, text.find('>', at) - at);
}

class AutomaticSwitchE2e : public ::testing::Test {
protected:
    void SetUp() override {
        device.tool({"time", "set", "2026-12-21 08:55"});  // a Monday
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
        // No watcher: every start of the program ends when its role is done.
        device.setFileKeys(kModes + "\\CWXPhone.txt", {{"WatchCalendar", "0"}, {"WatchPhone", "0"}});
    }

    std::string global(const std::string& key) const { return keyValue(device.readDeviceFile(kModes + "\\CWXPhone.txt"), key); }

    E2eDevice device;
};

TEST_F(AutomaticSwitchE2e, TimeRuleAndAppointmentSwitchModesAtTheirMinutes) {
    device.setFileKeys(mode(1), {{"Switch Time", "12345:09:00/"}, {"Calendar Rule", "4:2:Work/"}});
    device.tool({"calendar", "add", "--start", "2026-12-21 10:00", "--end", "2026-12-21 11:00", "--busy", "busy",
                 "--category", "Work", "--summary", "Review"});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-21 09:00:05"), std::string::npos);

    struct Step {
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
        EXPECT_EQ(global("SwitchOption"), step.switchOption) << device.tool({"time"});
        EXPECT_EQ(global("SwitchMode"), step.switchMode) << device.tool({"time"});
    }
    // The next wake-up is tomorrow's 09:00 rule.
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 09:00:05"), std::string::npos) << device.tool({"runattime"});
}

TEST_F(AutomaticSwitchE2e, SwitchTimeZeroSchedulesButDoesNotSwitch) {
    device.setFileKeys(mode(1), {{"Switch Time", "1234567:09:00/"}});
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"SwitchTime", "0"}});
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    std::string out = device.tool({"time", "advance", "10"});
    EXPECT_NE(out.find("started \\Program Files\\CWXTools\\CWXTools.exe at 2026-12-21 09:00:05"), std::string::npos) << out;
    EXPECT_EQ(global("DefaultMode"), "3");
}

TEST_F(AutomaticSwitchE2e, WithoutRulesTheWakeUpIsTheSameMinuteTomorrow) {
    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 08:55:05"), std::string::npos) << device.tool({"runattime"});
}

}  // namespace
