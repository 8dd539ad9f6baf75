// The mode editor's Communication, Backlight Battery, Backlight Power, Power and Misc pages in
// a real CWXTools process: every field edited with cwxdevice's verbs, saved, then the mode file
// and the device after the mode is applied.
#include <sys/stat.h>

#include <fstream>

#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

using nlohmann::json;

const std::string kModeOne = kModesFolder + "CWXMode1.txt";

class DevicePagesE2e : public ToolsDriver {
protected:
    void SetUp() override {
        device.run("CWXTools", {"SetMode", "1"});  // first run: modes 1 to 5, mode 1 current
        // A program of the phone to choose: an executable file of the device's file system.
        std::filesystem::path program = device.hostPath("\\Windows") / "hello.exe";
        std::ofstream(program) << "#!/bin/sh\nexit 0\n";
        ::chmod(program.c_str(), 0755);
        openTools();
        tap("Configure");
    }
    void page(const std::string& category) { choose(at(70, 40, 150), category); }
    // In the file picker in front: opens \ and \Windows, taps the file and presses the button.
    void pick(const std::string& file, const std::string& button) {
        EXPECT_EQ(shown()["controls"][0]["class"], "SysTreeView32") << "the file picker is in front";
        act({"expand", "CWXTools", "#0", "\\"});
        act({"expand", "CWXTools", "#0", "\\/Windows"});
        if (!file.empty())
            act({"click-item", "CWXTools", "#0", "\\/Windows/" + file});
        act({"tap", "CWXTools", button});
    }
    // Taps the list twice, as a person opens and closes it: the file picker comes up.
    void openAndClose(const std::string& list) {
        tap(list);
        tap(list);
    }
    bool holds(const std::string& key, const std::string& value) {
        return modeFile(1).find("<" + key + " : " + value + ">") != std::string::npos;
    }
    std::string reg(const std::string& root, const std::string& key, const std::string& value) {
        return device.tool({"reg", "get", root, key, value});
    }
    void quitAll() {
        act({"tap", "CWXTools", "Quit"});  // the editor
        act({"tap", "CWXTools", "Quit"});  // the tools window
        EXPECT_TRUE(tools->waitForExit(30));
    }
};

TEST_F(DevicePagesE2e, EveryFieldIsSavedAndAppliedToThePhone) {
    page("Communication");
    choose(at(20, 78, 200), "Radio On");
    choose(at(20, 103, 200), "BT Discoverable (MS)");
    choose(at(20, 128, 200), "Headset On");

    page("Backlight Battery");
    choose(at(40, 110, 80), "2 min");
    check(at(20, 135, 200), false);
    choose(at(180, 178, 40), "9");

    page("Backlight Power");
    choose(at(40, 110, 80), "7 min");
    check(at(20, 135, 200), true);
    choose(at(180, 178, 40), "2");

    page("Power");
    choose(at(170, 94, 45), "4");
    check(at(20, 145, 145), false);

    page("Misc");
    std::string program = at(20, 83, 175), sound = at(80, 132, 140);
    openAndClose(program);
    pick("hello.exe", "Select");
    EXPECT_EQ(control(program)["items"], json::array({"\\windows\\hello.exe"}));
    openAndClose(sound);
    pick("Ring.wav", "Select");
    tap(at(80, 107, 90));
    act({"type", "CWXTools", "5550123"});
    tap("abc");
    tap("abc");
    choose(at(80, 156, 110), "Landscape Left");
    tap(at(200, 83, 20));   // tries the program
    tap(at(200, 156, 20));  // and the sound
    EXPECT_TRUE(device.waitForLog({"process.start", "hello.exe"}));
    EXPECT_TRUE(device.waitForLog({"sound.play", "ring.wav"}));
    EXPECT_TRUE(modeFile(1).find("hello.exe") == std::string::npos) << "nothing written before Save";

    act({"tap", "CWXTools", "Save"});
    for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Radio State", "1"}, {"BT State", "2"}, {"Headset State", "1"},
             {"BatteryTimeout", "120"}, {"BatteryTimeoutUncheckedBatt", "0"}, {"BacklightOnTap", "0"},
             {"Brightness", "9"}, {"BatteryTimeoutAC", "420"}, {"BacklightOnTapAC", "1"}, {"ACBrightness", "2"},
             {"PowerBatt", "240"}, {"PowerAC", "0"}, {"ProgramToRun", "\\windows\\hello.exe"},
             {"ModeSound", "\\windows\\ring.wav"}, {"PhoneNumber", "5550123"}, {"ScreenState", "3"}})
        EXPECT_TRUE(holds(key, value)) << key << " " << value << "\n" << modeFile(1);
    quitAll();

    auto applied = device.run("CWXTools", {"SetMode", "1"});
    EXPECT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_EQ(reg("HKCU", "\\ControlPanel\\BackLight", "BatteryTimeout"), "\"BatteryTimeout\" = dword:0x00000078\n");
    EXPECT_EQ(reg("HKCU", "\\ControlPanel\\BackLight", "BacklightOnTap"), "\"BacklightOnTap\" = dword:0x00000000\n");
    EXPECT_EQ(reg("HKCU", "\\ControlPanel\\BackLight", "BrightNess"), "\"BrightNess\" = dword:0x00000009\n");
    EXPECT_EQ(reg("HKCU", "\\ControlPanel\\BackLight", "ACTimeout"), "\"ACTimeout\" = dword:0x000001A4\n");
    EXPECT_EQ(reg("HKCU", "\\ControlPanel\\BackLight", "ACBrightNess"), "\"ACBrightNess\" = dword:0x00000002\n");
    const std::string power = "\\System\\CurrentControlSet\\Control\\Power\\Timeouts";
    EXPECT_EQ(reg("HKLM", power, "BattSuspendTimeout"), "\"BattSuspendTimeout\" = dword:0x000000F0\n");
    EXPECT_EQ(reg("HKLM", power, "ACSuspendTimeout"), "\"ACSuspendTimeout\" = dword:0x00000000\n");
    EXPECT_EQ(reg("HKCU", "\\Software\\HTC\\BTProfile", "ON"), "\"ON\" = dword:0x00000001\n");
    EXPECT_TRUE(device.waitForLog({"bluetooth.mode", "discoverable"}));
    EXPECT_TRUE(device.waitForLog({"call.placed", "5550123"}));
    EXPECT_TRUE(device.waitForLog({"display.orientation", "270"}));
    EXPECT_GE(device.logLinesWith({"process.start", "hello.exe"}).size(), 2u) << "tried, then started by the mode";
}

TEST_F(DevicePagesE2e, TheFilePickerFromTheMiscPageChoosesAndACancelKeepsTheChoice) {
    page("Misc");
    std::string program = at(20, 83, 175);
    openAndClose(program);
    pick("hello.exe", "Select");
    act({"tap", "CWXTools", "Save"});
    EXPECT_TRUE(holds("ProgramToRun", "\\windows\\hello.exe")) << modeFile(1);

    // Opened again and cancelled: the person is asked, and "No" keeps the program.
    openAndClose(program);
    pick("", "Cancel");
    EXPECT_EQ(shown()["controls"][0]["text"], "No program was chosen. Remove the program to run ?");
    act({"tap", "CWXTools", "No"});
    EXPECT_EQ(control(program)["items"], json::array({"\\windows\\hello.exe"}));

    // A sound is no program: the picker hands nothing back for it.
    openAndClose(program);
    pick("Ring.wav", "Select");
    act({"tap", "CWXTools", "Yes"});
    EXPECT_EQ(control(program)["items"], json::array({""}));
    act({"tap", "CWXTools", "Save"});
    EXPECT_TRUE(holds("ProgramToRun", "")) << modeFile(1);
    quitAll();
}

}  // namespace
}  // namespace cwx::e2e
