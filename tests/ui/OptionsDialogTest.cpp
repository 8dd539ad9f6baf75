/*
 * Checks how the options dialog turns keys of the global settings file into check boxes, how it
 * writes a pressed box back, and which messages it then sends to a watcher window. Each test first
 * stores keys, then opens the dialog through withOptions, whose scripted step copies the boxes,
 * runs the test's action and taps Quit. The file and the list of messages told are read after
 * that, once show() has returned.
 */
#include "ui/OptionsDialog.h"

#include "DialogScript.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

// The options over the global settings file, with a watcher window that notes what it is told.
class OptionsDialogTest : public DialogsFixture {
protected:
    void addWatcher() {
        test.windows.createWindow(L"Dialog", L"CWXWnd", 0,
                                  [this](Hwnd, std::uint32_t message, platform::WParam, platform::LParam) {
                                      told.push_back(message);
                                      return platform::LResult(0);
                                  });
    }
    // Opens the options, lets the person act on them and quits.
    void withOptions(std::function<void(Hwnd)> act) {
        script({[this, act](Hwnd options) {
            // Copied before act runs, so boxes holds the state as loaded and not the effect of the
            // action.
            boxes = controlsOfKind(options, platform::ControlKind::CheckBox);
            act(options);
            tap(options, L"Quit");
        }});
        OptionsDialog(context).show();
    }
    Hwnd box(Hwnd options, std::wstring_view label) { return controlShowing(options, label); }

    std::vector<std::uint32_t> told;
    std::vector<device::ControlView> boxes;
};

// The value is compared as text, not as a number: " 1" with its leading space and "01" both leave
// their boxes clear.
TEST_F(OptionsDialogTest, BoxesShowOnlyAnExactOneAsChecked) {
    setGlobal(L"WatchPhone", L" 1");
    setGlobal(L"WatchCalendar", L"1");
    setGlobal(L"SwitchCalendar", L"01");
    setGlobal(L"SwitchTime", L"1");
    withOptions([](Hwnd) {});
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, L"Handle Phone Events");
    EXPECT_EQ(boxes[0].check, platform::BST_UNCHECKED);
    EXPECT_EQ(boxes[1].text, L"Handle Calendar Events");
    EXPECT_EQ(boxes[1].check, platform::BST_CHECKED);
    EXPECT_EQ(boxes[2].check, platform::BST_UNCHECKED);
    EXPECT_EQ(boxes[3].text, L"Allow Time Based");
    EXPECT_EQ(boxes[3].check, platform::BST_CHECKED);
    EXPECT_EQ(boxes[0].rect, (platform::Rect{30, 28, 185, 20}));
}

TEST_F(OptionsDialogTest, UncheckingPhoneEventsTellsTheWatcherAndKeepsItRunning) {
    setGlobal(L"WatchPhone", L"1");
    setGlobal(L"WatchCalendar", L"1");
    addWatcher();
    withOptions([&](Hwnd options) { test.ui.check(box(options, L"Handle Phone Events"), platform::BST_UNCHECKED); });
    // Pressing one watch box reports both watches, phone first, by their values after the change.
    // Phone is now "0" and calendar still "1", so one watch remains and no WM_CLOSE follows.
    EXPECT_EQ(told, (std::vector<std::uint32_t>{OptionsDialog::stopPhone, OptionsDialog::followCalendar}));
    EXPECT_EQ(global(L"WatchPhone"), L"0");
    EXPECT_EQ(global(L"WatchCalendar"), L"1");
}

TEST_F(OptionsDialogTest, UncheckingTheLastWatchClosesTheWatcher) {
    setGlobal(L"WatchPhone", L"0");
    setGlobal(L"WatchCalendar", L"1");
    addWatcher();
    withOptions([&](Hwnd options) { test.ui.check(box(options, L"Handle Calendar Events"), platform::BST_UNCHECKED); });
    // Phone was off already and is reported again all the same. WM_CLOSE comes last, once both
    // keys are "0".
    EXPECT_EQ(told, (std::vector<std::uint32_t>{OptionsDialog::stopPhone, OptionsDialog::stopCalendar,
                                                platform::WM_CLOSE}));
    EXPECT_EQ(global(L"WatchCalendar"), L"0");
}

TEST_F(OptionsDialogTest, WithoutAWatcherOnlyTheFileChanges) {
    setGlobal(L"WatchPhone", L"0");
    withOptions([&](Hwnd options) { test.ui.check(box(options, L"Handle Phone Events"), platform::BST_CHECKED); });
    EXPECT_EQ(global(L"WatchPhone"), L"1");
    for (const std::string& call : test.log.calls)
        EXPECT_EQ(call.find(" 1577 0 0"), std::string::npos) << call;
}

TEST_F(OptionsDialogTest, SwitchBoxesChangeOnlyTheirOwnKeyAndTellNoWatcher) {
    setGlobal(L"SwitchTime", L"1");
    // Neither "0" nor "1", so this text would change if pressing a switch box wrote the watch keys
    // back too.
    setGlobal(L"WatchPhone", L"yes");
    addWatcher();
    withOptions([&](Hwnd options) { test.ui.check(box(options, L"Allow Time Based"), platform::BST_UNCHECKED); });
    EXPECT_EQ(global(L"SwitchTime"), L"0");
    EXPECT_EQ(global(L"WatchPhone"), L"yes");
    EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace cwx::test
