/*
 * Opens the mode menu on a simulated device, acts on it once and checks its layout, the effect of
 * each kind of button and the order of the calls made. The showMenu() helper records the controls
 * and the dialog's rectangle before the action runs, so they can still be checked after the menu
 * has closed. Order is checked through positions in the fixture's call log: a mode is applied,
 * then the next run is armed if the choice calls for it, and the companions are told last.
 */
#include "ui/ModeMenu.h"

#include "UiFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

class ModeMenuTest : public UiFixture {
protected:
    // Predictable names let the tests find a button by its mode number.
    ModeMenuTest() {
        for (int mode = 1; mode <= 5; ++mode)
            nameMode(mode, L"Mode " + std::to_wstring(mode));
    }
    // Shows the menu; while it is shown, act runs once on it.
    void showMenu(std::function<void(Hwnd)> act) {
        // Registered before show(), which runs it while the menu is open. The snapshot comes first
        // because act may close the dialog.
        whileShown([this, act](Hwnd dialog) {
            seen = test.ui.controls(dialog);
            shownRect = *test.ui.dialogRect(dialog);
            act(dialog);
        });
        // The callback takes the place of the settings tools and only counts how often they are
        // asked for.
        ModeMenu(context, [this] { ++toolsShown; }).show();
    }

    std::vector<device::DeviceUi::ControlView> seen;
    Rect shownRect;
    int toolsShown = 0;
};

TEST_F(ModeMenuTest, ListsTheModesInOrderThenSettingsAndQuitWithTheDefaultDisabled) {
    removeMode(5);
    setGlobal(L"DefaultMode", L"2");
    showMenu([](Hwnd) {});
    std::vector<std::wstring> texts;
    std::vector<int> ys;
    for (const auto& control : seen) {
        texts.push_back(control.text);
        ys.push_back(control.rect.y);
        EXPECT_EQ(control.rect.x, 15);
        EXPECT_EQ(control.rect.width, 100);
        EXPECT_EQ(control.rect.height, 18);
        EXPECT_EQ(control.enabled, control.text != L"Mode 2") << std::string(control.text.begin(), control.text.end());
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Mode 1", L"Mode 2", L"Mode 3", L"Mode 4", L"Settings", L"Quit"}));
    // Mode buttons are 22 apart from y = 5. Settings follows at 5 + 4 * 22 + 5 = 98 and Quit 20
    // below it.
    EXPECT_EQ(ys, (std::vector<int>{5, 27, 49, 71, 98, 118}));
    // Centred on a 240 x 320 screen: (240 - 130) / 2 = 55 and (320 - 144) / 2 = 88.
    EXPECT_EQ(shownRect, (Rect{55, 88, 130, 144}));
}

TEST_F(ModeMenuTest, ActivationHidesTaskbarInputPanelButtonAndStartIconButTheSetUpDoesNot) {
    // 99 matches neither expected value, so flags that were never read cannot pass.
    std::uint32_t atSetUp = 99;
    std::uint32_t onActivate = 99;
    showMenu([&](Hwnd dialog) {
        atSetUp = test.ui.fullScreenFlags(dialog);
        test.windows.sendMessage(dialog, platform::WM_ACTIVATE, platform::WA_ACTIVE, 0);
        onActivate = test.ui.fullScreenFlags(dialog);
        test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(atSetUp, 0u);
    // 42 is 2 + 8 + 32, one bit each for the taskbar, the input panel button and the start icon.
    EXPECT_EQ(onActivate, 42u);
}

TEST_F(ModeMenuTest, AMissingModeLeavesNoGapAndItsNeighboursApplyTheirOwnModes) {
    removeMode(3);
    removeMode(5);
    setGlobal(L"DefaultMode", L"9");  // outside 1 to 7: nothing is disabled
    showMenu([this](Hwnd dialog) { EXPECT_TRUE(test.ui.tapButton(dialog, L"Mode 4")); });
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[2].text, L"Mode 4");
    // Mode 4 takes the third place, at 5 + 2 * 22 = 49, yet tapping it must record 4 and not the
    // position 3.
    EXPECT_EQ(seen[2].rect.y, 49);
    for (const auto& control : seen)
        EXPECT_TRUE(control.enabled);
    EXPECT_EQ(global(L"DefaultMode"), L"4");
}

TEST_F(ModeMenuTest, ChoosingAModeAppliesRecordsItThenTellsTheCompanionsAndCloses) {
    setGlobal(L"DefaultMode", L"1");
    setGlobal(L"SwitchOption", L"0");
    Hwnd tray = addTray();
    showMenu([this](Hwnd dialog) {
        // Clears the calls made while the menu was set up, so the positions below belong to the
        // tap.
        test.log.clear();
        EXPECT_TRUE(test.ui.tapButton(dialog, L"Mode 4"));
        EXPECT_FALSE(test.ui.isVisible(dialog)) << "hidden while it applies";
    });
    // The low and high 16 bits are the left and right channels, both at full volume here.
    EXPECT_EQ(volume(), 0xFFFFFFFFu);
    EXPECT_EQ(global(L"DefaultMode"), L"4");
    EXPECT_EQ(defaultModeAtRefresh, L"4") << "the companions hear of the mode after it is recorded";
    auto applied = indexOf("waveOutSetVolume");
    auto told = indexOf("sendMessage " + std::to_string(tray) + " 1576 0 0");
    // This must hold before the order is compared, since a missing call has a negative position
    // that any later call would exceed.
    ASSERT_GE(applied, 0);
    EXPECT_GT(told, applied);
    EXPECT_EQ(global(L"SwitchOption"), L"0") << "a menu choice keeps SwitchOption";
    EXPECT_TRUE(test.log.starting("ceRunAppAtTime").empty()) << "a menu choice arms nothing";
    EXPECT_TRUE(test.ui.dialogs().empty());
    EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXMenu"), 0u);
}

TEST_F(ModeMenuTest, SettingsShowsTheToolsThenAppliesTheDefaultArmsAndTellsTheCompanions) {
    setGlobal(L"DefaultMode", L"2");
    Hwnd tray = addTray();
    showMenu([this](Hwnd dialog) {
        test.log.clear();
        EXPECT_TRUE(test.ui.tapButton(dialog, L"Settings"));
    });
    EXPECT_EQ(toolsShown, 1);
    // Both channels are at 0x6666, which is 26214 of 65535 or 40 percent.
    EXPECT_EQ(volume(), 0x66666666u);
    auto applied = indexOf("waveOutSetVolume");
    auto armed = indexOf("ceRunAppAtTime");
    auto told = indexOf("sendMessage " + std::to_string(tray) + " 1576 0 0");
    ASSERT_GE(applied, 0);
    EXPECT_GT(armed, applied);
    // Unlike choosing a mode, leaving Settings also arms a run, and it does so between applying
    // and telling.
    EXPECT_GT(told, armed);
    EXPECT_TRUE(test.ui.dialogs().empty());
}

TEST_F(ModeMenuTest, QuitCloseAndTheDisabledDefaultChangeNothing) {
    setGlobal(L"DefaultMode", L"2");
    const auto writesBefore = test.registry.writes.size();
    const std::vector<std::function<void(Hwnd)>> acts = {
        [this](Hwnd dialog) { EXPECT_TRUE(test.ui.tapButton(dialog, L"Quit")); },
        [this](Hwnd dialog) { test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0); },
        [this](Hwnd dialog) {
            EXPECT_FALSE(test.ui.tapButton(dialog, L"Mode 2")) << "a disabled button takes no tap";
            test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0);
        },
    };
    // The count of registry writes is taken once before the loop, so a write by any of the three
    // ways out fails that round and those after it.
    for (const auto& act : acts) {
        showMenu(act);
        EXPECT_EQ(test.registry.writes.size(), writesBefore);
        EXPECT_EQ(global(L"DefaultMode"), L"2");
        EXPECT_EQ(toolsShown, 0);
        EXPECT_TRUE(test.ui.dialogs().empty());
    }
}

TEST_F(ModeMenuTest, ASecondStartOnlyBringsTheShownMenuForward) {
    // The window title is what marks a menu as already shown. The second window gives the
    // enumeration another candidate for the front.
    Hwnd shown = test.windows.createWindow(L"Dialog", L"CWXMenu", 0, nullptr);
    test.windows.createWindow(L"Other", L"Other", 0, nullptr);
    bool opened = false;
    showMenu([&](Hwnd) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_EQ(test.log.starting("setForegroundWindow"),
              std::vector<std::string>{"setForegroundWindow " + std::to_string(shown)});
    EXPECT_EQ(test.windows.enumWindows().front(), shown);
}

TEST_F(ModeMenuTest, SevenModesAtDoubleDensityGiveADoubledMenu) {
    // 192 dots per inch is twice 96, so every measure doubles.
    test.ui.setScreen({480, 640, 192});
    for (int mode = 6; mode <= 7; ++mode) {
        test.files.put(modeFilePath(kFolder, mode), *test.files.readFile(modeFilePath(kFolder, 1)));
    }
    showMenu([](Hwnd) {});
    // Three more modes than the four-mode menu add 3 * 22 to its height of 144, giving 210 and
    // doubled 420. The position is (480 - 260) / 2 = 110 and (640 - 420) / 2 = 110.
    EXPECT_EQ(shownRect, (Rect{110, 110, 260, 420}));
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(seen[6].rect, (Rect{30, 2 * 137, 200, 36}));
    EXPECT_EQ(seen[7].rect.y, 2 * (5 + 22 * 7 + 5));
}

TEST_F(ModeMenuTest, LabelsComeFromTheLanguageFileByExactKey) {
    // The entry "quit" must not match Quit, Settings has no entry and keeps its own text, and a
    // mode's name is shown as it is even when an entry has the same key.
    test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt",
                   "<Lang>\r\n\t<quit : wrong case>\r\n\t<Quit : Beenden>\r\n\t<Mode 1 : not a label>\r\n<\\Lang>");
    showMenu([](Hwnd) {});
    std::vector<std::wstring> texts;
    for (const auto& control : seen)
        texts.push_back(control.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Mode 1", L"Mode 2", L"Mode 3", L"Mode 4", L"Mode 5", L"Settings",
                                                L"Beenden"}));
}

}  // namespace
}  // namespace cwx::test
