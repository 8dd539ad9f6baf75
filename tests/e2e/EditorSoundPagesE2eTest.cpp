// The mode editor's Phone, Notifications and Sounds pages in a real CWXTools process: every
// field edited with cwxdevice's verbs, saved, read back from the mode file, and the mode applied
// to the device.
#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

using nlohmann::json;

class SoundPagesE2e : public ToolsDriver {
protected:
    void SetUp() override {
        device.run("CWXTools", {"SetMode", "3"});  // first run: modes 1 to 5, mode 3 current
        openTools();
        tap("Configure");
    }
    void showCategory(const std::string& label) { choose(at(70, 40, 150), label); }
    // The four lines of a notification entry, from its name on.
    static std::string entry(const std::string& text, const std::string& name) {
        auto at = text.find("<Notification : " + name + ">");
        if (at == std::string::npos)
            return "(none)";
        return text.substr(at, text.find("<Wave", at) - at);
    }
};

TEST_F(SoundPagesE2e, EveryFieldOfPhoneNotificationsAndSoundsIsSavedAndApplied) {
    // Phone.
    showCategory("Phone");
    choose(at(20, 78, 172), "Vibrate Long Then Ring");
    EXPECT_EQ(control(at(212, 102, 15))["checked"], true) << "the default tone \"mystic \" is set";
    choose(at(20, 102, 190), "Chime.wav");
    check(at(212, 102, 15), false);  // no tone: the list goes grey
    EXPECT_EQ(control(at(20, 102, 190))["enabled"], false);
    check(at(212, 102, 15), true);  // the chosen tone again
    check("AutoPickUp after", true);
    choose(at(175, 157, 35), "4");
    check("Sim Code", true);  // the field takes the focus
    tap("abc");
    act({"type", "CWXTools", "1234"});
    EXPECT_EQ(control(at(150, 127, 60))["text"], "****");
    tap("abc");

    // Notifications.
    showCategory("Notifications");
    choose(at(20, 78, 200), "Reminders");
    check("Play Sound", true);
    check("Repeat", true);
    check("Vibrate", true);
    check("Flash for", true);
    check("Display", false);
    choose(at(136, 168, 85), "45 minutes");
    choose(at(120, 102, 100), "alarm1");
    tap(">");
    EXPECT_TRUE(device.waitForLog({"sound.play", "\\\\windows\\\\alarm1.wav", "\"async\":1"}))
        << "the test button plays the chosen sound";

    // Sounds.
    showCategory("Sounds");
    check("Programs", false);
    EXPECT_EQ(control(at(40, 148, 180))["enabled"], false) << "notification sounds go with program sounds";
    check("Programs", true);
    check("Events (warnings, system events ...)", false);
    check("Notifications (alarms, reminders)", true);

    tap("Save");
    std::string saved = modeFile(3);
    EXPECT_EQ(tagValue(saved, "Ring Mode"), "v3w3v3w3apw3r");
    EXPECT_EQ(tagValue(saved, "Ring Tone"), "Chime.wav");
    EXPECT_EQ(tagValue(saved, "AutoPickUp"), "1");
    EXPECT_EQ(tagValue(saved, "NbRingPickUp"), "4");
    std::string sim = tagValue(saved, "Sim Code");
    EXPECT_GT(sim.size(), 8u) << "kept protected";
    EXPECT_EQ(sim.find("1234"), std::string::npos);
    EXPECT_EQ(sim.find_first_not_of("0123456789ABCDEF"), std::string::npos) << sim;
    EXPECT_EQ(tagValue(saved, "Sound"), "3");
    EXPECT_EQ(entry(saved, "Reminders"),
              "<Notification : Reminders>\r\n\t\t<Options : 1073741847>\r\n\t\t<Duration : 45>\r\n\t\t");
    EXPECT_NE(saved.find("<Wave : alarm1>"), std::string::npos);

    tap("Quit");  // the editor: saved, nothing asked
    tap("Quit");  // the tools window; the tools role applies mode 3 again
    ASSERT_TRUE(tools->waitForExit(30));

    // Radio off (the SIM locks), then mode 3 switches it on and enters the stored code.
    auto unlocks = device.logLinesWith({"sim.unlock", "unlocked"}).size();
    EXPECT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    EXPECT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    EXPECT_EQ(device.logLinesWith({"sim.unlock", "unlocked"}).size(), unlocks + 1) << "the stored code unlocks the SIM";
    auto reg = [&](const std::string& key, const std::string& name) { return device.tool({"reg", "get", "HKCU", key, name}); };
    EXPECT_EQ(reg("\\ControlPanel\\Sounds\\RingTone0", "Script"), "\"Script\" = sz:\"v3w3v3w3apw3r\"\n");
    EXPECT_EQ(reg("\\ControlPanel\\Sounds\\RingTone0", "Sound"), "\"Sound\" = sz:\"Chime.wav\"\n");
    EXPECT_EQ(reg("\\ControlPanel\\AutoPickUp", "AutoPickUp"), "\"AutoPickUp\" = dword:0x00000001\n");
    EXPECT_EQ(reg("\\ControlPanel\\AutoPickUp", "Ring"), "\"Ring\" = dword:0x00000004\n");
    EXPECT_EQ(reg("\\ControlPanel\\Volume", "Mute"), "\"Mute\" = dword:0x00000003\n");
    std::string classes = device.tool({"reg", "dump", "HKCU\\ControlPanel\\Notifications"});
    auto reminders = classes.find("@ = sz:\"Reminders\"");
    ASSERT_NE(reminders, std::string::npos) << classes;
    EXPECT_EQ(classes.substr(reminders, classes.find('[', reminders) - reminders),
              "@ = sz:\"Reminders\"\n  \"Duration\" = dword:0x0000002D\n  \"Options\" = dword:0x40000017\n"
              "  \"Wave\" = sz:\"alarm1\"\n");
    for (const auto& line : device.logLines())
        EXPECT_EQ(line.find("\"1234\""), std::string::npos) << "the SIM code is never logged: " << line;
}

}  // namespace
}  // namespace cwx::e2e
