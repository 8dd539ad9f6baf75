// The mode picker and the mode menu shown by real processes and driven from outside: a
// second start steps the picker; cwxdevice draws and taps the menu.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

// The value of a key in a tagged settings text; "" when missing.
std::string valueOf(const std::string& text, const std::string& key) {
    auto at = text.find("<" + key + " : ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    return text.substr(at, text.find('>', at) - at);
}

TEST(DialogsE2e, ASecondStartStepsTheShownPickerWhichThenAppliesTheNextMode) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    auto picker = device.start("CWXTools", {});
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(device.waitForWindow("CWXGraph"));
    auto second = device.run("CWXTools", {});
    EXPECT_EQ(second.exitCode, 0);
    ASSERT_TRUE(picker->waitForExit(10));
    std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");
    EXPECT_EQ(valueOf(global, "DefaultMode"), "3");
    EXPECT_EQ(valueOf(global, "SwitchOption"), "1");
}

TEST(DialogsE2e, TheMenuIsDrawnAndATapFromOutsideChoosesAMode) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    std::string name4 = valueOf(device.readDeviceFile(kModes + "\\CWXMode4.txt"), "Mode Name");
    std::string name1 = valueOf(device.readDeviceFile(kModes + "\\CWXMode1.txt"), "Mode Name");
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    auto shot = device.root() / "menu.png";
    device.tool({"screenshot", "CWXMenu", shot.string()});
    std::ifstream in(shot, std::ios::binary);
    std::string signature(8, '\0');
    in.read(signature.data(), 8);
    EXPECT_EQ(signature, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(device.run("cwxdevice", {"tap", "CWXMenu", name1}).exitCode, 0) << "the default's button is disabled";
    device.tool({"tap", "CWXMenu", name4});
    ASSERT_TRUE(menu->waitForExit(10));
    EXPECT_EQ(valueOf(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "DefaultMode"), "4");
}

}  // namespace
