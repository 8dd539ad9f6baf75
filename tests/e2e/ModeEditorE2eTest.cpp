// The mode editor in a real CWXTools process: opened from the tools window's "Configure",
// driven with cwxdevice's verbs, read back from the dialog description, the mode files and the
// device log.
#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

class ModeEditorE2e : public ToolsDriver {
protected:
    void SetUp() override {
        device.run("CWXTools", {"SetMode", "1"});  // first run: modes 1 to 5, mode 1 current
        device.setFileKeys(kModesFolder + "CWXMode1.txt", {{"System Volume", "1"}});
        openTools();
        tap("Configure");
    }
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
}  // namespace cwx::e2e
