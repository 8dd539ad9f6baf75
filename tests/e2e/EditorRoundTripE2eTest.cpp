// What the mode editor saves is what a hand-written mode file says: one device edits mode 2
// through every page of the editor in a real CWXTools process, another gets the same values
// written into its mode file by hand; both then apply mode 2, and the two devices, and the two
// mode files, are compared whole.
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

// Drives the editor on one device, then writes the expected values into a second device's mode
// file by hand. Both start with the same SetMode run, so their mode files begin alike. The edited
// file is first checked key by key against the table, then compared as whole text, and only after
// that is mode 2 applied on both devices to compare their state and registry. The SIM code is
// masked in the text comparison but still has to unlock the SIM.
const std::string kModeTwo = kModesFolder + "CWXMode2.txt";

// The values every page gives mode 2, as the mode file stores them.
const std::vector<std::pair<std::string, std::string>> kEdited = {
    {"System Volume", "4"},      {"Phone Volume", "2"},         {"Speaker Volume", "5"},
    {"Ring Mode", "av3w3r"},     {"Ring Tone", "Pulse.wav"},    {"AutoPickUp", "1"},
    {"NbRingPickUp", "3"},       {"Radio State", "1"},          {"BT State", "0"},
    {"Headset State", "1"},      {"Sound", "6"},                {"BatteryTimeout", "120"},
    {"BatteryTimeoutUncheckedBatt", "0"},                       {"BacklightOnTap", "1"},
    {"Brightness", "7"},         {"BatteryTimeoutAC", "300"},   {"BacklightOnTapAC", "0"},
    {"ACBrightness", "8"},       {"PowerBatt", "180"},          {"PowerAC", "600"},
    {"PhoneNumber", "5550100"},  {"ScreenState", "2"},          {"ModeSound", "\\windows\\ring.wav"},
    {"Switch Time", "13:7:45/"}, {"Calendar Rule", "4:2:Work/"},
};

// The mode file with its protected SIM code left out (protection is randomised).
std::string withoutSimCode(const std::string& text) {
    // The match ends at the first '>', so only this tag is masked. A file without the tag comes
    // back unchanged, so a code missing on one side still fails the comparison.
    return std::regex_replace(text, std::regex("<Sim Code : [^>]*>"), "<Sim Code : ...>");
}

class EditorRoundTripE2e : public ToolsDriver {
protected:
    // Picks the category before touching the enable box, because the same spot at (3, 61) belongs
    // to whichever page is showing. Call it before using a page's fields.
    void page(const std::string& category) {
        choose(at(70, 40), category);
        check(at(3, 61), true);  // the category is in force
    }

    // A second device with its own files and registry, so neither side can pick up the other's
    // values.
    E2eDevice handWritten;
};

TEST_F(EditorRoundTripE2e, EveryPageSavesWhatAHandWrittenModeFileSays) {
    // The run creates the mode files and makes mode 1 current, so applying mode 2 at the end is a
    // real switch.
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    openTools();
    tap("Configure");
    choose(at(70, 10), "Quiet");

    page("Volumes");
    // The lists show two digits while the file stores the bare number: "04" is saved as 4.
    choose(at(167, 83), "04");
    choose(at(167, 113), "02");
    choose(at(167, 143), "05");

    page("Phone");
    choose(at(20, 78), "Vibrate");
    // The tone's box comes first, since the tone list is greyed while it is unchecked.
    check(at(212, 102), true);
    choose(at(20, 102), "Pulse.wav");
    check("AutoPickUp after", true);
    choose(at(175, 157), "3");
    check("Sim Code", true);
    tap(at(150, 127));
    type("1234");

    page("Notifications");
    // The entry is chosen first because the boxes, duration and sound below belong to the selected
    // notification.
    choose(at(20, 78), "Reminders");
    check("Play Sound", true);
    check("Repeat", false);
    check("Vibrate", true);
    check("Flash for", false);
    check("Display", true);
    choose(at(136, 168), "10 minutes");
    choose(at(120, 102), "notify");

    page("Communication");
    choose(at(20, 78), "Radio On");
    choose(at(20, 103), "BT Off");
    choose(at(20, 128), "Headset On");

    page("Sounds");
    check("Programs", true);
    check("Events (warnings, system events ...)", true);
    check("Notifications (alarms, reminders)", false);

    page("Backlight Battery");
    check("Turn Backlight off after (on battery)", true);
    // The page offers minutes and the file holds seconds: "2 min" becomes 120, and "5 min" on the
    // next page becomes 300.
    choose(at(40, 110), "2 min");
    check("Turn backlight on with screen tap", true);
    choose(at(180, 178), "7");

    page("Backlight Power");
    check("Turn Backlight off after (on power)", true);
    choose(at(40, 110), "5 min");
    check("Turn backlight on with screen tap", false);
    choose(at(180, 178), "8");

    page("Power");
    check("On battery power - Turn off device if not used for", true);
    choose(at(170, 94), "3");
    check("On external power - Turn off device if not used for", true);
    choose(at(170, 155), "10");

    page("Misc");
    tap(at(80, 107));
    type("5550100");
    choose(at(80, 156), "Portrait");
    // The mode sound's list opens the file picker when it closes.
    act({"choose", "CWXTools", at(80, 132), "", "--no-wait"});
    // The choose above did not wait, so this polls until the picker's folder tree is the first
    // control, pausing 100 ms up to 100 times.
    for (int tries = 0; tries < 100 && shown()["controls"][0]["class"] != "SysTreeView32"; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The tree is opened level by level, root and then Windows, before the file inside it is
    // clicked.
    act({"expand", "CWXTools", "#0", "\\"});
    act({"expand", "CWXTools", "#0", "\\/Windows"});
    act({"click-item", "CWXTools", "#0", "\\/Windows/Ring.wav"});
    tap("Select");

    page("Time");
    // Day boxes stand 20 apart from Monday at 15, so 55 is the third day. With 7:45 the rule is
    // stored as "13:7:45/".
    for (int x : {15, 55})  // Monday, Wednesday
        check(at(x, 80), true);
    tap(at(165, 80));
    type("7:45");
    tap(at(193, 130));  // +

    page("Calendar");
    // Loud is mode 4 and Busy is status 2, which with the typed category gives "4:2:Work/".
    choose(at(15, 80), "Loud");
    choose(at(85, 80), "Busy");
    tap(at(160, 80));
    type("Work");
    tap(at(207, 140));  // +

    tap("Save");
    tap("Quit");
    tap("Quit");
    ASSERT_TRUE(tools->waitForExit(30));
    const std::string editedFile = device.readDeviceFile(kModeTwo);
    // Checking key by key names the wrong tag, which the whole-file comparison below would not.
    for (const auto& [key, value] : kEdited)
        EXPECT_EQ(tagValue(editedFile, key), value) << key;
    EXPECT_GT(tagValue(editedFile, "Sim Code").size(), 8u) << "the SIM code is kept protected";

    // The same by hand on a device of its own.
    ASSERT_EQ(handWritten.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    std::string protectedCode = handWritten.runWithInput("cwxdevice", {"protect"}, "1234").out;
    // The tool's line ending has to go, or it would end up inside the tag's value.
    while (!protectedCode.empty() && (protectedCode.back() == '\n' || protectedCode.back() == '\r'))
        protectedCode.pop_back();
    auto keys = kEdited;
    keys.emplace_back("Sim Code", protectedCode);
    handWritten.setFileKeys(kModeTwo, keys);
    std::string text = handWritten.readDeviceFile(kModeTwo);
    // Options, Duration and Wave tags repeat for each notification, so they are located from the
    // Reminders name and replaced as one block, up to the '>' that closes its Wave tag.
    const std::string reminders = "<Notification : Reminders>\r\n\t\t<Options : ";
    auto block = text.find(reminders);
    ASSERT_NE(block, std::string::npos);
    auto waveEnd = text.find('>', text.find("<Wave : ", block));
    text.replace(block, waveEnd + 1 - block,
                 reminders + "1073741835>\r\n\t\t<Duration : 10>\r\n\t\t<Wave : notify>");
    // Binary mode keeps the \r\n line ends as they are, and the temporary stream closes at the end
    // of the statement, so the text is on disk before it is read back.
    std::ofstream(handWritten.hostPath(kModeTwo), std::ios::binary) << text;

    EXPECT_EQ(withoutSimCode(editedFile), withoutSimCode(handWritten.readDeviceFile(kModeTwo)));

    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    ASSERT_EQ(handWritten.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    EXPECT_EQ(device.tool({"state", "--json"}), handWritten.tool({"state", "--json"}));
    EXPECT_EQ(device.tool({"reg", "dump"}), handWritten.tool({"reg", "dump"}));
    // Two devices that both stayed locked would still compare equal, so the unlock is checked
    // separately.
    EXPECT_NE(device.tool({"state"}).find("unlocked"), std::string::npos) << device.tool({"state"});
}

}  // namespace
}  // namespace cwx::e2e
