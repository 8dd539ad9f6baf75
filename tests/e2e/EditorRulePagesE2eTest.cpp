// The mode editor's Time and Calendar pages in a real CWXTools process: the rules edited with
// cwxdevice's verbs, saved, read back from the mode file, and the modes then switching by
// themselves as the device's clock moves on.
#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

using nlohmann::json;

class RulePagesE2e : public ToolsDriver {
protected:
    void SetUp() override {
        device.tool({"time", "set", "2026-12-21 08:55"});  // a Monday
        device.run("CWXTools", {"SetMode", "1"});          // first run: modes 1 to 5, mode 1 current
        // No watcher: every start of the program ends when its role is done.
        device.setFileKeys(kModesFolder + "CWXPhone.txt", {{"WatchCalendar", "0"}, {"WatchPhone", "0"}});
    }
    json rows(const std::string& list) { return control(list)["items"]; }
    void showCategory(const std::string& label) { choose(at(70, 40, 150), label); }
    void quitEditorAndTools() {
        tap("Quit");  // the editor
        EXPECT_EQ(firstText(), "Calmwise");
        tap("Quit");  // the tools window: the default mode is applied again and the next switch armed
        EXPECT_TRUE(tools->waitForExit(20));
    }
};

TEST_F(RulePagesE2e, TimeRulesEditedOnThePageSwitchTheModeAtTheirMinute) {
    device.setFileKeys(kModesFolder + "CWXMode2.txt", {{"Switch Time", "12345:18:30/135:7:5/"}});
    openTools();
    tap("Configure");
    choose(at(70, 10, 150), "Quiet");
    showCategory("Time");
    const std::string list = at(15, 105, 170), picker = at(165, 80, 50), plus = at(193, 130, 30),
                      minus = at(193, 160, 30), monday = at(15, 80, 17), sunday = at(135, 80, 17);
    EXPECT_EQ(rows(list), json::parse(R"([["M-W-F--","07:05"],["MTWTF--","18:30"]])"));

    act({"select", "CWXTools", list, "0"});
    tap(minus);
    tap(monday);
    tap(sunday);
    tap(picker);
    type("9:00");
    tap(plus);
    EXPECT_EQ(rows(list), json::parse(R"([["M-----S","9:0"],["MTWTF--","18:30"]])"));
    EXPECT_EQ(tagValue(modeFile(2), "Switch Time"), "12345:18:30/135:7:5/") << "nothing is written before saving";
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(2), "Switch Time"), "17:9:0/12345:18:30/");

    // The page's enable box: unchecked, the rows leave the screen and the rules stay stored.
    const std::string enable = at(3, 61, 15);
    check(enable, false);
    EXPECT_TRUE(rows(list).empty());
    EXPECT_FALSE(control(plus)["enabled"].get<bool>());
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(2), "EnableProgrammedSwitches"), "0");
    EXPECT_EQ(tagValue(modeFile(2), "Switch Time"), "17:9:0/12345:18:30/");
    check(enable, true);
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(2), "EnableProgrammedSwitches"), "1");
    quitEditorAndTools();

    EXPECT_EQ(global("DefaultMode"), "1");
    device.tool({"time", "advance", "10"});  // 09:05: the Monday rule of mode 2 fell at 09:00
    EXPECT_EQ(global("DefaultMode"), "2") << device.tool({"time"});
    EXPECT_EQ(device.logLinesWith({"\"event\":\"switch.automatic\"", "\"due\":\"2026-12-21 09:00\""}).size(), 1u);
}

// A person makes a mode "Meeting", gives mode 1 a calendar rule that leads busy "Work"
// appointments to it, and the phone switches to Meeting during such an appointment and back after.
TEST_F(RulePagesE2e, ACalendarRuleForWorkSwitchesToANewModeDuringTheAppointment) {
    device.tool({"calendar", "add", "--start", "2026-12-21 10:00", "--end", "2026-12-21 11:00", "--busy", "busy",
                 "--category", "Work", "--summary", "Review"});
    openTools();

    tap("Manage");
    ASSERT_EQ(firstText(), "Manage Modes");
    tap(at(130, 35, 85));  // the name field
    type("Meeting");
    tap("Add");
    EXPECT_EQ(firstText(), "Create the new mode based on Mute ?");
    tap("Yes");
    tap("Quit");
    ASSERT_EQ(tagValue(modeFile(6), "Mode Name"), "Meeting");

    tap("Configure");
    showCategory("Calendar");
    const std::string modes = at(15, 80, 65), statuses = at(85, 80, 70), categories = at(160, 80, 65),
                      list = at(15, 105, 190), plus = at(207, 140, 22), minus = at(207, 170, 22),
                      keyboard = at(206, 105, 24);
    EXPECT_EQ(control(categories)["items"], json::parse(R"(["","Work"])")) << "the calendar's categories";
    EXPECT_EQ(control(modes)["items"], json::parse(R"(["Mute","Quiet","Normal","Loud","Soft","Meeting"])"));

    // A rule with a typed category, then taken off again.
    choose(modes, "Soft");
    tap(keyboard);
    type("Gym");
    tap(keyboard);
    tap(plus);
    EXPECT_EQ(rows(list), json::parse(R"([["Soft","","Gym"]])"));

    choose(modes, "Meeting");
    choose(statuses, "Busy");
    choose(categories, "Work");
    tap(plus);
    EXPECT_EQ(rows(list), json::parse(R"([["Meeting","Busy","Work"],["Soft","","Gym"]])"));
    act({"select", "CWXTools", list, "1"});
    tap(minus);
    EXPECT_EQ(rows(list), json::parse(R"([["Meeting","Busy","Work"]])"));

    const std::string enable = at(3, 61, 15);
    check(enable, false);
    EXPECT_TRUE(rows(list).empty());
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(1), "EnableOutlook"), "0");
    EXPECT_EQ(tagValue(modeFile(1), "Calendar Rule"), "6:2:Work/") << "the rules stay while the page is off";
    check(enable, true);
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(1), "EnableOutlook"), "1");
    quitEditorAndTools();

    ASSERT_EQ(device.run("CWXTools", {"ReSchedule"}).exitCode, 0);
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-21 10:00:05"), std::string::npos) << device.tool({"runattime"});
    device.tool({"time", "advance", "70"});  // 10:05: the busy Work appointment began
    EXPECT_EQ(global("DefaultMode"), "6") << device.tool({"time"});
    EXPECT_EQ(global("SwitchOption"), "8");
    device.tool({"time", "advance", "60"});  // 11:05: it ended
    EXPECT_EQ(global("DefaultMode"), "1") << device.tool({"time"});
    EXPECT_EQ(device.logLinesWith({"\"cause\":\"appointment end\"", "\"due\":\"2026-12-21 11:00\""}).size(), 1u);
}

// A category longer than a rule compares is offered as far as it can match, and the page says
// that it is cut; the rule made with it then switches at the appointment.
TEST_F(RulePagesE2e, ALongCategoryIsOfferedCutToWhatARuleMatchesAndThePageSaysSo) {
    const std::string longCategory = "Quarterly planning with the regional sales teams of the north and the south";
    ASSERT_GT(longCategory.size(), 59u);
    device.tool({"calendar", "add", "--start", "2026-12-21 10:00", "--end", "2026-12-21 11:00", "--busy", "busy",
                 "--category", longCategory, "--summary", "Planning"});
    openTools();
    tap("Configure");
    showCategory("Calendar");
    const std::string modes = at(15, 80, 65), categories = at(160, 80, 65), list = at(15, 105, 190),
                      plus = at(207, 140, 22);
    const std::string offered = longCategory.substr(0, 59);
    EXPECT_EQ(control(categories)["items"], json::array({"", offered}));

    choose(modes, "Loud");
    choose(categories, offered);
    tap(plus);
    EXPECT_EQ(firstText(), "This category is longer than a rule can compare: only its beginning is kept");
    tap("Yes");
    EXPECT_EQ(rows(list), json::array({json::array({"Loud", "", offered})}));
    tap("Save");
    EXPECT_EQ(tagValue(modeFile(1), "Calendar Rule"), "4:-1:" + offered + "/");
    quitEditorAndTools();

    device.tool({"time", "advance", "70"});  // 10:05: the appointment began
    EXPECT_EQ(global("DefaultMode"), "4") << device.tool({"time"});
}

}  // namespace
}  // namespace cwx::e2e
