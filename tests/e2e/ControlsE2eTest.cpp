// Every control kind of the toolkit in a real process (cwxgallery), driven from outside with
// cwxdevice's verbs and read back from its dialog description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using nlohmann::json;

// Tests act through cwxdevice and then read the result from a new dialog dump. The gallery writes
// what it last noticed into its first control, which heard() returns, so a check covers both the
// control's state and what the dialog was told.
class ControlsE2e : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why it checks
    // gallery for null.
    void SetUp() override {
        gallery = device.start("cwxgallery", {});
        ASSERT_NE(gallery, nullptr);
        ASSERT_TRUE(device.waitForWindow("Gallery"));
    }
    // A wait of 0 seconds only asks whether the gallery has ended, as it has after a test that
    // taps Quit. Otherwise it is told to close before the members are destroyed.
    void TearDown() override {
        if (gallery && !gallery->waitForExit(0))
            device.run("cwxdevice", {"send", "Gallery", "16"});
    }
    // With exceptions switched off, output that isn't JSON gives a discarded value instead of
    // throwing out of the helper.
    json dump(const std::string& title = "Gallery") {
        return json::parse(device.tool({"dialog", title, "--json"}), nullptr, false);
    }
    // The control of the dump with that text, or the n-th of a class.
    json control(const std::string& text) {
        // The dialog is read anew on each call, so a result is a snapshot and does not follow
        // later actions. The first match wins, and no match gives a null value.
        json all = dump();
        for (const json& c : all["controls"])
            if (c["text"] == text)
                return c;
        return json();
    }
    // n counts from 0 and goes down only on controls of that class, because && stops before n-- on
    // the others. For n = 1 the first match lowers it to 0 and the second is returned.
    json nth(const std::string& className, int n) {
        json all = dump();
        for (const json& c : all["controls"])
            if (c["class"] == className && n-- == 0)
                return c;
        return json();
    }
    std::string heard() { return dump()["controls"][0]["text"].get<std::string>(); }
    void act(const std::vector<std::string>& args) { device.tool(args); }
    // This hands back the exit code and error text, for commands that are expected to fail.
    cwx::e2e::RunResult refused(const std::vector<std::string>& args) { return device.run("cwxdevice", args); }

    // Members are destroyed in reverse order, so the gallery's process handle goes before the
    // device it runs on.
    E2eDevice device;
    std::unique_ptr<cwx::e2e::BackgroundProcess> gallery;
};

TEST_F(ControlsE2e, CheckBoxesAndTogglesFlipAndTellTheDialog) {
    act({"check", "Gallery", "Handle Phone Events", "on"});
    EXPECT_EQ(heard(), "clicked Handle Phone Events 1");
    EXPECT_TRUE(control("Handle Phone Events")["checked"].get<bool>());
    // A second tap would have turned the box off and reported a 0, so the unchanged text shows
    // that "on" sets a state rather than flipping it.
    act({"check", "Gallery", "Handle Phone Events", "on"});
    EXPECT_EQ(heard(), "clicked Handle Phone Events 1") << "already checked: nothing was tapped";
    act({"tap", "Gallery", "M"});
    EXPECT_TRUE(control("M")["checked"].get<bool>());
    EXPECT_EQ(control("M")["style"].get<unsigned>() & 0x1000u, 0x1000u) << "push-like";
    auto hidden = refused({"tap", "Gallery", "Hidden"});
    EXPECT_EQ(hidden.exitCode, 1);
    EXPECT_NE(hidden.err.find("\"Hidden\" is not shown"), std::string::npos) << hidden.err;
    json group = nth("Button", 5);
    EXPECT_EQ(group["style"].get<unsigned>(), 0x50000007u);
    // #N addresses a control by its index in the dump, so size - 1 is the last one, the group box.
    EXPECT_NE(refused({"tap", "Gallery", "#" + std::to_string(dump()["controls"].size() - 1)}).exitCode, 0)
        << "a group box takes no tap";
}

TEST_F(ControlsE2e, CombosChooseSortAndTakeTypedText) {
    // A combo is addressed by the text it shows. After this choice it is called Soft, which is the
    // name the refused command further down has to use.
    act({"choose", "Gallery", "Mute", "Soft"});
    EXPECT_EQ(heard(), "selchange Soft");
    json modes = nth("COMBOBOX", 0);
    EXPECT_EQ(modes["selection"], 2);
    EXPECT_EQ(modes["text"], "Soft");
    EXPECT_EQ(nth("COMBOBOX", 1)["items"], json({"Alarm1.wav", "beep.wav", "mystic.wma"})) << "sorted";
    auto missing = refused({"choose", "Gallery", "Soft", "Quiet"});
    EXPECT_NE(missing.err.find("no entry \"Quiet\""), std::string::npos) << missing.err;
    // The first tap opens the list and the second closes it, leaving the focus on the combo so
    // that typing can follow.
    act({"tap", "Gallery", "#5"});
    EXPECT_TRUE(nth("COMBOBOX", 2)["dropped"].get<bool>());
    act({"tap", "Gallery", "#5"});
    act({"type", "Gallery", "Wor"});
    // The number is the index of the entry equal to the typed text. Wor equals none and gives -1,
    // and the added k completes Work, entry 1.
    EXPECT_EQ(heard(), "editchange Wor -1");
    act({"type", "Gallery", "k"});
    EXPECT_EQ(heard(), "editchange Work 1");
}

TEST_F(ControlsE2e, EditFieldsTakeTypingUpToTheirLimitAndTabMovesOn) {
    // Nothing has been tapped yet, so no control has the focus and typing has nowhere to go.
    auto nothing = refused({"type", "Gallery", "1"});
    EXPECT_NE(nothing.err.find("keyboard focus"), std::string::npos) << nothing.err;
    act({"tap", "Gallery", "#6"});
    // Ten digits meet a limit of 8, so the last two are dropped: the dump shows eight asterisks
    // and the dialog reports a length of 8.
    act({"type", "Gallery", "1234567890"});
    json pin = nth("Edit", 0);
    EXPECT_EQ(pin["text"], "********") << "never the PIN itself";
    EXPECT_TRUE(pin["modified"].get<bool>());
    EXPECT_EQ(pin["limit"], 8);
    EXPECT_EQ(heard(), "pin 8");
    // The tool receives a backslash and a t and turns them into the Tab key. The focus moves to
    // the next field first, so Quiet lands there and not in the PIN.
    act({"type", "Gallery", "\\tQuiet"});
    EXPECT_TRUE(nth("Edit", 1)["focus"].get<bool>());
    EXPECT_EQ(heard(), "name Quiet");
    act({"type", "Gallery", "\\b"});
    EXPECT_EQ(nth("Edit", 1)["text"], "Quie");
}

TEST_F(ControlsE2e, AListRowIsSelectedByNumberOrText) {
    json rules = nth("SysListView32", 0);
    EXPECT_EQ(rules["columns"][0]["title"], "Days");
    EXPECT_EQ(rules["items"][0], json({"-T-----", "07:05"}));
    EXPECT_EQ(rules["selectionMark"], -1);
    // Row numbers count from 0, so this is the second row.
    act({"select", "Gallery", "#8", "1"});
    EXPECT_EQ(heard(), "row 1 9:3");
    // A row text that begins with "-" follows "--", which ends the options.
    act({"select", "Gallery", "#8", "--", "-T-----"});
    EXPECT_EQ(heard(), "row 0 07:05");
    EXPECT_EQ(nth("SysListView32", 0)["selectionMark"], 0);
}

TEST_F(ControlsE2e, TreeItemsOpenLazilyAndAClickSelects) {
    // The root must be opened before Windows can be named, since children exist only once their
    // parent has been expanded.
    act({"expand", "Gallery", "Tree View", "\\"});
    act({"expand", "Gallery", "Tree View", "\\/Windows"});
    json tree = nth("SysTreeView32", 0);
    // The four are the root, apps, Windows and calc.exe, each parent directly before its children.
    ASSERT_EQ(tree["items"].size(), 4u);
    EXPECT_EQ(tree["items"][1]["path"], "\\/apps");
    EXPECT_EQ(tree["items"][3]["path"], "\\/Windows/calc.exe");
    act({"click-item", "Gallery", "Tree View", "\\/Windows/calc.exe"});
    EXPECT_EQ(heard(), "click calc.exe");
    // The selection is the item's own id, not its index, so it can be compared with the dump taken
    // before the click.
    EXPECT_EQ(nth("SysTreeView32", 0)["selection"], tree["items"][3]["item"]);
    act({"expand", "Gallery", "Tree View", "\\", "--collapse"});
    EXPECT_EQ(nth("SysTreeView32", 0)["items"].size(), 1u) << "the children went with the collapse";
}

TEST_F(ControlsE2e, ATimePickerShowsHmmAndTakesATypedTime) {
    EXPECT_EQ(nth("SysDateTimePick32", 0)["text"], "9:03");
    act({"tap", "Gallery", "#9"});
    act({"type", "Gallery", "17:45"});
    EXPECT_EQ(heard(), "time 17:45");
    EXPECT_EQ(nth("SysDateTimePick32", 0)["text"], "17:45");
}

TEST_F(ControlsE2e, ANestedQuestionCoversItsOpenerAndAnswers) {
    act({"tap", "Gallery", "Ask"});
    // The question is a window of its own and must be up before the next tap, or Quit would not
    // yet be covered and would close the gallery.
    ASSERT_TRUE(device.waitForWindow("CWXTools"));
    auto covered = refused({"tap", "Gallery", "Quit"});
    EXPECT_NE(covered.err.find("covered by another dialog"), std::string::npos) << covered.err;
    act({"tap", "CWXTools", "Yes"});
    EXPECT_EQ(heard(), "answer 1");
}

TEST_F(ControlsE2e, ATapByPositionHitsTheControlThere) {
    json quit = control("Quit");
    json place = dump()["rect"];
    // A control's rectangle is relative to its dialog, while --at takes a screen position, so the
    // two origins are added. The extra 5 pixels land inside the button rather than on its edge.
    int x = place["x"].get<int>() + quit["rect"]["x"].get<int>() + 5;
    int y = place["y"].get<int>() + quit["rect"]["y"].get<int>() + 5;
    act({"tap", "Gallery", "--at", std::to_string(x) + "," + std::to_string(y)});
    EXPECT_TRUE(gallery->waitForExit(10));
}

// Seven modes at 192 DPI on a 240 x 320 screen: the menu is taller than the screen.
TEST(ControlsE2eMenu, AButtonOffTheScreenCannotBeTapped) {
    E2eDevice device;
    // The profile is written before init runs, so the root folder has to be made by hand first.
    std::filesystem::create_directories(device.root());
    auto profile = device.root() / "profile.txt";
    std::ofstream(profile) << "screenDpi = 192\n";
    device.tool({"init", "--force", "--profile", profile.string()});
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    const std::string modes = "\\Program Files\\CWXTools\\CWXModes\\CWXMode";
    std::string one = device.readDeviceFile(modes + "1.txt");
    // Modes 6 and 7 are copies of mode 1's file, which adds the two menu entries that push the
    // first one off the screen.
    for (int n : {6, 7})
        std::ofstream(device.hostPath(modes + std::to_string(n) + ".txt"), std::ios::binary) << one;
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    // The button is named by its index, so it is found in the dump and refused for its place
    // alone.
    auto off = device.run("cwxdevice", {"tap", "CWXMenu", "#0"});
    EXPECT_EQ(off.exitCode, 1);
    EXPECT_NE(off.err.find("lies off the screen"), std::string::npos) << off.err;
    EXPECT_NE(off.err.find("of a 240 x 320 screen"), std::string::npos) << off.err;
    device.tool({"tap", "CWXMenu", "Quit"});
    EXPECT_TRUE(menu->waitForExit(10)) << "two pixels of Quit show, which a person can tap";
}

}  // namespace
