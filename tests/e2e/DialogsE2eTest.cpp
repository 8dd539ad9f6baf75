// The mode picker and the mode menu shown by real processes and driven from outside: a
// second start steps the picker; cwxdevice draws and taps the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The picker applies what it shows one timer period (1.5 s) after it opened or was last stepped,
// so the second start has to reach it within that period. On a loaded machine (the sanitizer
// build beside other tests) a start can take longer, and then the picker rightly applies the
// mode it shows. The scenario is tried on fresh devices until a second start arrives in time; a
// start that was quick and still did not step the picker is a fault at once.
TEST(DialogsE2e, ASecondStartStepsTheShownPickerWhichThenAppliesTheNextMode) {
    constexpr int kTries = 5;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        E2eDevice device;
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
        auto opened = std::chrono::steady_clock::now();
        auto picker = device.start("CWXTools", {});
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(device.waitForWindow("CWXGraph"));
        auto second = device.run("CWXTools", {});
        auto took = std::chrono::steady_clock::now() - opened;
        EXPECT_EQ(second.exitCode, 0);
        ASSERT_TRUE(picker->waitForExit(10));
        std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");
        if (valueOf(global, "DefaultMode") == "3") {
            EXPECT_EQ(valueOf(global, "SwitchOption"), "1");
            return;
        }
        ASSERT_GT(took, std::chrono::milliseconds(1000))
            << "the second start reached the picker well within its period and did not step it";
    }
    FAIL() << "in " << kTries << " tries no second start reached the picker within its period";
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

// A screenshot that was not written whole where asked is a failure, and leaves no half file.
TEST(DialogsE2e, AScreenshotThatCannotBeWrittenFails) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    auto folder = device.root().parent_path() / "shots";
    std::filesystem::create_directory(folder);
    const std::string targets[] = {folder.string(), "/dev/null", (folder / "missing" / "menu.png").string()};
    for (const auto& target : targets) {
        auto result = device.run("cwxdevice", {"screenshot", "CWXMenu", target});
        EXPECT_EQ(result.exitCode, 1) << target;
        EXPECT_NE(result.err.find(target), std::string::npos) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // A stale picture is replaced by the new one, and nothing is left beside it.
    auto shot = folder / "menu.png";
    std::ofstream(shot) << "stale";
    EXPECT_EQ(device.run("cwxdevice", {"screenshot", "CWXMenu", shot.string()}).exitCode, 0);
    std::ifstream in(shot, std::ios::binary);
    std::string signature(8, '\0');
    in.read(signature.data(), 8);
    EXPECT_EQ(signature, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(device.run("cwxdevice", {"screenshot", "NoSuchWindow", shot.string()}).exitCode, 1);
}

}  // namespace
