// The tools window and the dialogs it opens, in a real CWXTools process, driven with cwxdevice's
// verbs and read back from the dialog description, the files and the device log.
#include <filesystem>

#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

using nlohmann::json;

class ToolsWindowE2e : public ToolsDriver {
protected:
    void SetUp() override {
        device.run("CWXTools", {"SetMode", "1"});  // first run: modes 1 to 5, mode 1 current
        openTools();
    }
    // Answers the question in front with the button, noting what it asked.
    std::string answer(const std::string& button) {
        std::string asked = firstText();
        tap(button);
        return asked;
    }
    std::string modeName(int mode) { return tagValue(modeFile(mode), "Mode Name"); }
    void quitAll() {
        tap("Quit");  // the dialog opened from the tools window
        tap("Quit");  // the tools window
        EXPECT_TRUE(tools->waitForExit(20));
    }
};

TEST_F(ToolsWindowE2e, OptionsWriteEveryTapAtOnce) {
    EXPECT_EQ(firstText(), "Calmwise");
    tap("Control");
    EXPECT_EQ(firstText(), "Handle options");
    act({"check", "CWXTools", "Allow Time Based", "off"});
    act({"check", "CWXTools", "Handle Calendar Events", "off"});
    std::string global = device.readDeviceFile(kModesFolder + "CWXPhone.txt");
    EXPECT_NE(global.find("<SwitchTime : 0>"), std::string::npos) << global;
    EXPECT_NE(global.find("<WatchCalendar : 0>"), std::string::npos) << global;
    quitAll();
}

TEST_F(ToolsWindowE2e, ManageDeletesAModeAfterAskingAndRefusesTheCurrentOne) {
    tap("Manage");
    EXPECT_EQ(firstText(), "Manage Modes");
    act({"choose", "CWXTools", "Mute", "Normal"});
    tap("Delete");
    EXPECT_EQ(answer("Yes"), "Are you sure to want to delete this mode ?");
    EXPECT_EQ(modeName(3), "Loud");
    EXPECT_EQ(modeName(5), "(none)");

    act({"choose", "CWXTools", "Mute", "Mute"});
    tap("Delete");
    EXPECT_EQ(answer("Yes"), "Are you sure to want to delete this mode ?");
    EXPECT_EQ(answer("Yes"), "The current mode cannot be deleted");
    EXPECT_EQ(modeName(1), "Mute");
    quitAll();
}

TEST_F(ToolsWindowE2e, ManageBacksUpRestoresAndSaysWhatFailed) {
    std::filesystem::create_directories(device.hostPath("\\Storage Card"));
    tap("Manage");
    tap("Backup");
    EXPECT_EQ(answer("Yes"), "You must select a Backup/Restore folder");

    act({"tap", "CWXTools", "#10"});  // the folder field
    act({"type", "CWXTools", "\\\\No Card"});  // typed escapes: \\ is one backslash
    tap("Backup");
    EXPECT_EQ(answer("Yes"), "Backup All Your Modes ?");
    EXPECT_EQ(answer("Yes"), "Not every mode could be backed up");

    act({"tap", "CWXTools", "#10"});  // the focus went to the questions meanwhile
    act({"type", "CWXTools", "\\b\\b\\b\\b\\b\\b\\bStorage Card"});  // back to the backslash
    tap("Backup");
    EXPECT_EQ(answer("Yes"), "Backup All Your Modes ?");
    EXPECT_EQ(device.readDeviceFile("\\Storage Card\\CWXModes\\CWXMode4.txt"),
              device.readDeviceFile(kModesFolder + "CWXMode4.txt"));

    tap("Restore");
    EXPECT_EQ(answer("Yes"), "Restore All Your Modes ?");
    EXPECT_EQ(answer("Yes"), "There are no modes to restore in this folder");
    quitAll();
}

}  // namespace
}  // namespace cwx::e2e

namespace cwx::e2e {
namespace {

// The file picker as mode management opens it for the backup folder.
class FilePickerE2e : public ToolsWindowE2e {
protected:
    void SetUp() override {
        ToolsWindowE2e::SetUp();
        tap("Manage");
        tap("...");
    }
    std::string tree() { return device.tool({"dialog", "CWXTools"}); }
    std::string folderField() {
        json dialog = shown();
        for (const auto& control : dialog["controls"])
            if (control["class"] == "Edit" && control["rect"]["y"] == 152)
                return control["text"].get<std::string>();
        return "(no field)";
    }
};

TEST_F(FilePickerE2e, AFolderChosenInTheTreeBecomesTheBackupFolder) {
    EXPECT_NE(tree().find("+ #1 \"\\\""), std::string::npos) << "the root, closed, with an expand button:\n" << tree();
    act({"expand", "CWXTools", "#0", "\\"});
    std::string opened = tree();
    for (const char* folder : {"\"My Documents\"", "\"Program Files\"", "\"Windows\""})
        EXPECT_NE(opened.find(folder), std::string::npos) << folder << "\n" << opened;
    act({"expand", "CWXTools", "#0", "\\/Windows"});
    EXPECT_NE(tree().find("\"Ring.wav\""), std::string::npos) << "files of every kind are listed:\n" << tree();
    act({"expand", "CWXTools", "#0", "\\/Windows", "--collapse"});
    act({"click-item", "CWXTools", "#0", "\\/My Documents"});
    tap("Select");
    EXPECT_EQ(folderField(), "\\My Documents") << tree();
    tap("Backup");
    EXPECT_EQ(answer("Yes"), "Backup All Your Modes ?");
    for (int mode = 1; mode <= 5; ++mode)
        EXPECT_TRUE(std::filesystem::exists(device.hostPath("\\My Documents\\CWXModes\\CWXMode" + std::to_string(mode) + ".txt")))
            << mode;
    quitAll();
}

TEST_F(FilePickerE2e, CancelReturnsNoFolder) {
    act({"expand", "CWXTools", "#0", "\\"});
    act({"click-item", "CWXTools", "#0", "\\/Windows"});
    tap("Cancel");
    EXPECT_EQ(firstText(), "Manage Modes");
    EXPECT_EQ(folderField(), "");
    quitAll();
}

}  // namespace
}  // namespace cwx::e2e
