// The dialogs as a finger and a keyboard use them: every act is a tap at a point of the screen
// (`cwxdevice tap TITLE --at X,Y`), a drag or a key, and the outcome is read back from the
// dialog description and the files.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ToolsDriver.h"

namespace cwx::e2e {
namespace {

using nlohmann::json;

class TouchE2e : public ToolsDriver, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        if (GetParam() == 192) {
            std::filesystem::create_directories(device.root());
            auto profile = device.root() / "profile.txt";
            std::ofstream(profile) << "screenWidth = 480\nscreenHeight = 640\nscreenDpi = 192\n";
            device.tool({"init", "--force", "--profile", profile.string()});
        }
        device.run("CWXTools", {"SetMode", "1"});  // first run: modes 1 to 5, mode 1 current
        openTools();
    }
    int scale() const { return GetParam() >= 192 ? 2 : 1; }
    // Taps the screen at base pixels (x, y) of the full-screen dialog in front.
    void tapAt(int x, int y) const {
        act({"tap", "CWXTools", "--at", std::to_string(x * scale()) + "," + std::to_string(y * scale())});
    }
    // Taps the middle of the shown control standing at base pixels (x, y).
    void tapControl(int x, int y) const {
        json rect = control(at(x, y))["rect"];
        act({"tap", "CWXTools", "--at",
             std::to_string(rect["x"].get<int>() + rect["width"].get<int>() / 2) + "," +
                 std::to_string(rect["y"].get<int>() + 10 * scale())});
    }
    void keys(const std::vector<std::string>& names) const {
        std::vector<std::string> args{"key", "CWXTools"};
        args.insert(args.end(), names.begin(), names.end());
        act(args);
    }
    // Taps the n-th shown entry of the open list of the combo box at base pixels (x, y).
    void tapEntry(const std::string& combo, int shownRow) const {
        json list = control(combo)["list"];
        int row = 16 * scale();
        act({"tap", "CWXTools", "--at",
             std::to_string(list["x"].get<int>() + 20 * scale()) + "," +
                 std::to_string(list["y"].get<int>() + 1 + shownRow * row + row / 2)});
    }
    std::string modeName(int mode) const { return tagValue(modeFile(mode), "Mode Name"); }
    void quitAll() {
        tap("Quit");
        tap("Quit");
        EXPECT_TRUE(tools->waitForExit(20));
    }
};

// Mode management: the mode list (25, 35; 85 x 150) opens over "Delete" (25, 60) and "Apply" (25, 85).
TEST_P(TouchE2e, AClosedListTakesTapsOnlyOnItsFieldAndTheButtonsBelowItArePressed) {
    tap("Manage");
    std::string list = at(25, 35);
    tapControl(25, 60);  // Delete
    ASSERT_EQ(firstText(), "Are you sure to want to delete this mode ?") << "the tap went to the list above the button";
    tap("No");
    EXPECT_EQ(firstText(), "Manage Modes");
    EXPECT_FALSE(control(list)["dropped"].get<bool>());

    // Open, the list lies over the buttons and takes the tap itself; closed again, they are back.
    tapControl(25, 35);
    EXPECT_TRUE(control(list)["dropped"].get<bool>());
    tapAt(60, 45 * 1);  // the field again: it closes
    EXPECT_FALSE(control(list)["dropped"].get<bool>());
    quitAll();
}

TEST_P(TouchE2e, InTheEditorTheCategoryListUnderTheModeListTakesItsTaps) {
    tap("Configure");
    std::string modes = at(70, 10);
    std::string categories = at(70, 40);
    tapControl(70, 40);
    EXPECT_FALSE(control(modes)["dropped"].get<bool>()) << "the mode list's drop-down area took the tap";
    EXPECT_TRUE(control(categories)["dropped"].get<bool>());
    tapControl(70, 40);
    EXPECT_FALSE(control(categories)["dropped"].get<bool>());
    tap("Quit");
    tap("Quit");
    EXPECT_TRUE(tools->waitForExit(20));
}

TEST_P(TouchE2e, ATapOnAnEntryChoosesItAndTheDialogFollows) {
    tap("Manage");
    std::string list = at(25, 35);
    tapControl(25, 35);
    tapEntry(list, 2);
    json chosen = control(list);
    EXPECT_FALSE(chosen["dropped"].get<bool>());
    EXPECT_EQ(chosen["selection"], 2);
    EXPECT_EQ(chosen["text"], modeName(3));
    tapControl(25, 85);  // Apply: the chosen mode
    EXPECT_EQ(global("DefaultMode"), "3");
    quitAll();
}

TEST_P(TouchE2e, KeysMoveInAnOpenListChooseWithReturnAndCloseWithEscape) {
    tap("Manage");
    std::string list = at(25, 35);
    tapControl(25, 35);
    keys({"Down", "Down", "Return"});
    EXPECT_EQ(control(list)["selection"], 2);
    EXPECT_FALSE(control(list)["dropped"].get<bool>());
    EXPECT_EQ(control(list)["text"], modeName(3));

    keys({"Return", "Up", "Escape"});  // opened by Return, moved, closed without choosing
    EXPECT_FALSE(control(list)["dropped"].get<bool>());
    EXPECT_EQ(control(list)["selection"], 2);

    // A letter jumps to the next entry starting with it, round to the first.
    std::string first = modeName(1);
    keys({"Return"});
    act({"type", "CWXTools", first.substr(0, 1)});
    keys({"Return"});
    EXPECT_EQ(control(list)["text"], first);
    quitAll();
}

// The category list shows 9 of its 11 entries: it scrolls to "Time" and "Calendar".
TEST_P(TouchE2e, AnOpenListScrollsByItsArrowsAndByDraggingAndClosesWhenTheFocusLeaves) {
    tap("Configure");
    std::string categories = at(70, 40);
    tapControl(70, 40);
    json open = control(categories);
    ASSERT_TRUE(open["dropped"].get<bool>());
    json list = open["list"];
    int bottom = list["y"].get<int>() + list["height"].get<int>();
    EXPECT_LE(bottom, shown()["rect"]["height"].get<int>()) << "the list stays inside the dialog";
    // The scroll bar's down arrow, at the list's bottom right.
    int arrowX = list["x"].get<int>() + list["width"].get<int>() - 6 * scale();
    act({"tap", "CWXTools", "--at", std::to_string(arrowX) + "," + std::to_string(bottom - 4 * scale())});
    act({"tap", "CWXTools", "--at", std::to_string(arrowX) + "," + std::to_string(bottom - 4 * scale())});
    EXPECT_EQ(control(categories)["topEntry"], 2);
    int shownRows = (list["height"].get<int>() - 2) / (16 * scale());
    tapEntry(categories, shownRows - 1);  // the last entry now in view
    EXPECT_EQ(control(categories)["text"], "Calendar");

    // Opened again, the chosen entry is in view; a drag down brings the first ones back.
    tapControl(70, 40);
    EXPECT_EQ(control(categories)["topEntry"], 2);
    int x = list["x"].get<int>() + 20 * scale();
    int y = list["y"].get<int>() + 10 * scale();
    act({"tap", "CWXTools", "--drag", std::to_string(x) + "," + std::to_string(y),
         std::to_string(x) + "," + std::to_string(y + 40 * scale())});
    EXPECT_EQ(control(categories)["topEntry"], 0);
    EXPECT_TRUE(control(categories)["dropped"].get<bool>());

    keys({"Tab"});  // the focus leaves: the list closes without choosing
    EXPECT_FALSE(control(categories)["dropped"].get<bool>());
    EXPECT_EQ(control(categories)["text"], "Calendar");
    tap("Quit");
    tap("Quit");
    EXPECT_TRUE(tools->waitForExit(20));
}

// The Time page's picker (165, 80; 50 x 20): its arrows change the hour or the minute tapped
// last, and typed digits set the time with or without a colon.
TEST_P(TouchE2e, TheTimePickerTakesArrowsAndTypedDigits) {
    tap("Configure");
    tapControl(70, 40);
    act({"type", "CWXTools", "T"});  // the first entry starting with T
    keys({"Return"});
    ASSERT_EQ(control(at(70, 40))["text"], "Time");
    std::string picker = at(165, 80);
    tapAt(170, 90);  // its hour
    act({"type", "CWXTools", "103"});
    EXPECT_EQ(control(picker)["typed"], "103") << "shown as typed";
    act({"type", "CWXTools", "0"});
    EXPECT_EQ(control(picker)["text"], "10:30");
    act({"type", "CWXTools", "7:05"});
    EXPECT_EQ(control(picker)["text"], "7:05");
    tapAt(170, 90);   // the hour
    tapAt(210, 84);   // up
    tapAt(210, 84);
    EXPECT_EQ(control(picker)["text"], "9:05");
    tapAt(190, 90);   // the minute
    tapAt(210, 96);   // down
    tapAt(210, 96);
    tapAt(210, 96);
    tapAt(210, 96);
    tapAt(210, 96);
    tapAt(210, 96);
    EXPECT_EQ(control(picker)["text"], "9:59") << "round the hour";
    keys({"Up"});
    EXPECT_EQ(control(picker)["text"], "9:00");
    tapControl(193, 130);  // "+": the rule takes the picker's time
    json rules = control(at(15, 105));
    ASSERT_EQ(rules["items"].size(), 1u);
    EXPECT_EQ(rules["items"][0][1], "9:0");
    tap("Quit");
    tap("Quit");  // the question: leave without saving
    tap("Quit");
    EXPECT_TRUE(tools->waitForExit(20));
}

// Keys in every dialog: Tab and the arrows move the focus, Return and Space press the focused
// button, Escape cancels; the tools window has its focus back when the dialog it opened closes.
TEST_P(TouchE2e, KeysMoveTheFocusPressButtonsAndCancelDialogs) {
    auto focused = [this] {
        json dialog = shown();
        for (const json& c : dialog["controls"])
            if (c["focus"].get<bool>())
                return c["text"].get<std::string>();
        return std::string("(none)");
    };
    keys({"Down"});  // from "Configure", where the tools window puts the focus
    EXPECT_EQ(focused(), "Control");
    keys({"Up", "Shift+Tab"});
    EXPECT_EQ(focused(), "Manage");
    keys({"Return"});
    ASSERT_EQ(firstText(), "Manage Modes");
    tapControl(25, 60);  // Delete
    ASSERT_EQ(firstText(), "Are you sure to want to delete this mode ?");
    keys({"Tab", "Right", "Space"});  // Yes, No, pressed
    EXPECT_EQ(firstText(), "Manage Modes");
    tapControl(25, 60);
    keys({"Escape"});
    EXPECT_EQ(firstText(), "Manage Modes") << "the question closed without an answer";
    EXPECT_EQ(modeName(1), "Mute") << "nothing was deleted";
    keys({"Escape"});  // mode management closes
    ASSERT_EQ(firstText(), "Calmwise");
    EXPECT_EQ(focused(), "Manage") << "the focus came back to the button that opened the dialog";
    keys({"Escape"});
    EXPECT_TRUE(tools->waitForExit(20));
}

INSTANTIATE_TEST_SUITE_P(Dpi, TouchE2e, ::testing::Values(96, 192));

}  // namespace
}  // namespace cwx::e2e
