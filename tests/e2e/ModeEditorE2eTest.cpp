// The mode editor in a real CWXTools process: opened from the tools window's "Configure",
// driven with cwxdevice's verbs, read back from the dialog description, the mode files and the
// device log.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using nlohmann::json;

constexpr char kModes[] = "\\Program Files\\CWXTools\\CWXModes\\";

class ModeEditorE2e : public ::testing::Test {
protected:
    void SetUp() override {
        device.run("CWXTools", {"SetMode", "1"});  // first run: modes 1 to 5, mode 1 current
        device.setFileKeys(std::string(kModes) + "CWXMode1.txt", {{"System Volume", "1"}});
        tools = device.start("CWXTools", {"Tools"});
        ASSERT_NE(tools, nullptr);
        ASSERT_TRUE(device.waitForWindow("CWXTools"));
        tap("Configure");
    }
    void TearDown() override {
        if (tools && !tools->waitForExit(0))
            device.run("cwxdevice", {"send", "CWXTools", "16"});
    }
    json shown() { return json::parse(device.tool({"dialog", "CWXTools", "--json"}), nullptr, false); }
    // The control standing at (x, y) in base pixels, as "#N"; "" when none.
    std::string at(int x, int y) {
        json dialog = shown();
        for (std::size_t i = 0; i < dialog["controls"].size(); ++i) {
            const json& rect = dialog["controls"][i]["rect"];
            if (rect["x"] == x && rect["y"] == y)
                return "#" + std::to_string(i);
        }
        return "";
    }
    json control(const std::string& number) { return shown()["controls"][std::stoul(number.substr(1))]; }
    void act(const std::vector<std::string>& args) {
        auto result = device.run("cwxdevice", args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    void tap(const std::string& label) { act({"tap", "CWXTools", label}); }
    std::string firstText() { return shown()["controls"][0]["text"].get<std::string>(); }
    std::string modeFile(int mode) {
        return device.readDeviceFile(std::string(kModes) + "CWXMode" + std::to_string(mode) + ".txt");
    }

    E2eDevice device;
    std::unique_ptr<cwx::e2e::BackgroundProcess> tools;
};

TEST_F(ModeEditorE2e, AVolumeSavedOnQuitIsAppliedWhenTheToolsWindowCloses) {
    const std::string modeList = at(70, 10), systemVolume = at(167, 83);
    ASSERT_FALSE(modeList.empty());
    ASSERT_FALSE(systemVolume.empty());
    EXPECT_EQ(control(modeList)["text"], "Mute");
    EXPECT_EQ(control(systemVolume)["text"], "01");
    act({"choose", "CWXTools", systemVolume, "03"});
    EXPECT_NE(modeFile(1).find("<System Volume : 1>"), std::string::npos) << "nothing is written before saving";
    tap("Quit");
    EXPECT_EQ(firstText(), "You changed a setting. Would you like to save ?");
    tap("Save");
    EXPECT_NE(modeFile(1).find("<System Volume : 3>"), std::string::npos);
    EXPECT_EQ(firstText(), "Calmwise") << "back in the tools window";
    tap("Quit");
    ASSERT_TRUE(tools->waitForExit(20));
    // The tools role applies the default mode as it ends: level 3 of 5.
    EXPECT_TRUE(device.waitForLog({"\"event\":\"audio.wave_volume\"", "\"volume\":2576980377"}));
}

TEST_F(ModeEditorE2e, ChangesLeftForAnotherModeAreDroppedWhenThePersonSaysQuit) {
    const std::string modeList = at(70, 10), systemVolume = at(167, 83);
    act({"choose", "CWXTools", systemVolume, "05"});
    act({"choose", "CWXTools", modeList, "Loud"});
    EXPECT_EQ(firstText(), "You changed a setting. Would you like to save ?");
    tap("Quit");
    EXPECT_EQ(control(modeList)["text"], "Loud");
    EXPECT_NE(modeFile(1).find("<System Volume : 1>"), std::string::npos);
    tap("Save");  // nothing changed in Loud: written as it was
    tap("Quit");
    EXPECT_EQ(firstText(), "Calmwise") << "nothing asked: Loud had no unsaved change";
    tap("Quit");
    EXPECT_TRUE(tools->waitForExit(20));
}

}  // namespace
