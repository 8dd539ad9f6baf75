/*
 * Shows the mode picker and plays the person's part by sending step requests and firing its timer,
 * then checks the names shown, the mode applied and the pictures drawn. A step changes only the
 * mode on show; a timer tick applies it and closes the picker, except that the first tick after a
 * step merely arms the timer again. The tests read the result from the settings, the volume and
 * the order of entries in the call log. The last test covers messages that arrive while a mode is
 * still being applied.
 */
#include "ui/ModePicker.h"

#include "UiFixture.h"
#include "device/screen/PictureFiles.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

// What a person does while the picker shows: starts the program again (a step request), or
// lets a timer period pass.
enum class Act { Step, Tick };

class ModePickerTest : public UiFixture {
protected:
    ModePickerTest() {
        for (int mode = 1; mode <= 5; ++mode)
            nameMode(mode, L"Mode " + std::to_wstring(mode));
    }
    // Shows the picker and acts on it in order; the names it shows after each act are kept.
    void showPicker(const std::vector<Act>& acts) {
        // Runs inside show(), so everything read from the dialog must be copied into the members
        // here.
        whileShown([this, acts](Hwnd dialog) {
            shownDialog = dialog;
            shownRect = *test.ui.dialogRect(dialog);
            names.push_back(test.ui.shownTexts(dialog).at(0));
            nameRect = test.ui.controls(dialog).at(0).rect;
            // A tick expects the timer to be armed, so a list of acts must not go on with ticks
            // after the picker has closed.
            for (Act act : acts) {
                if (act == Act::Step)
                    test.windows.sendMessage(dialog, WM_CWX_STEP_PICKER, 0, 0);
                else
                    EXPECT_TRUE(test.loop.fireTimer(dialog, ModePicker::timerId));
                // The act may have ended the dialog, and then there is no text left to read.
                if (!test.ui.dialogs().empty())
                    names.push_back(test.ui.shownTexts(dialog).at(0));
            }
        });
        ModePicker(context).show();
    }

    // Adds up over several showPicker() calls, so a test that compares it after each one has to
    // clear it first.
    std::vector<std::wstring> names;
    // Kept as a member so that a callback running during an act can reach the dialog.
    Hwnd shownDialog = 0;
    Rect shownRect;
    Rect nameRect;
};

TEST_F(ModePickerTest, ShowsTheDefaultModeCentredWithItsTimer) {
    setGlobal(L"DefaultMode", L"3");
    showPicker({});
    EXPECT_EQ(names, std::vector<std::wstring>{L"Mode 3"});
    // Built-in 32 x 32 pictures at scale 1 on a 240 x 320 screen.
    EXPECT_EQ(shownRect, (Rect{59, 134, 122, 54}));
    // The name starts 20 to the right of the picture's 32. The dialog is 32 + 90 = 122 wide and 32
    // + 22 = 54 high, which puts its left edge at (240 - 122) / 2 = 59.
    EXPECT_EQ(nameRect, (Rect{52, 19, 80, 20}));
    EXPECT_GE(indexOf("setTimer " + std::to_string(shownDialog) + " 1 1500"), 0);
    EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXGraph"), 0u) << "the dialog is gone after it ends";
}

TEST_F(ModePickerTest, StepRequestsGoToTheNextModeThatExists) {
    struct Case {
        std::vector<int> missing;
        std::wstring defaultMode;
        int steps;
        std::vector<std::wstring> shown;
    };
    // A step tries the next number and goes back to mode 1 when that number has no file. From 5 it
    // therefore goes to 1 although mode 7 exists, because 6 is missing, and from 2 with 3 missing
    // it goes to 1 and not to 4. After 7 comes 1 as well.
    const std::vector<Case> cases = {
        {{}, L"4", 4, {L"Mode 4", L"Mode 5", L"Mode 1", L"Mode 2", L"Mode 3"}},
        {{3}, L"2", 1, {L"Mode 2", L"Mode 1"}},
        {{}, L"7", 1, {L"Mode 7", L"Mode 1"}},
    };
    for (const auto& c : cases) {
        // Mode 7 is put back for each case because the end of the loop removes it.
        UiFixture::test.files.put(modeFilePath(kFolder, 7), *test.files.readFile(modeFilePath(kFolder, 1)));
        nameMode(7, L"Mode 7");
        for (int mode : c.missing)
            removeMode(mode);
        setGlobal(L"DefaultMode", c.defaultMode);
        names.clear();
        showPicker(std::vector<Act>(std::size_t(c.steps), Act::Step));
        EXPECT_EQ(names, c.shown);
        removeMode(7);
        // The missing mode returns as a copy of mode 1 and so carries the name "Mode 1". A later
        // case that shows it would have to name it again.
        for (int mode : c.missing)
            UiFixture::test.files.put(modeFilePath(kFolder, mode), *test.files.readFile(modeFilePath(kFolder, 1)));
    }
}

TEST_F(ModePickerTest, WithoutAStepTheFirstTickReappliesTheDefaultAndCloses) {
    setGlobal(L"DefaultMode", L"2");
    setGlobal(L"SwitchOption", L"0");
    Hwnd tray = addTray();
    test.log.clear();
    showPicker({Act::Tick});
    EXPECT_EQ(volume(), 0x66666666u);
    EXPECT_EQ(global(L"DefaultMode"), L"2");
    // The picker sets SwitchOption to 1, where a choice in the menu leaves it at 0.
    EXPECT_EQ(global(L"SwitchOption"), L"1");
    EXPECT_EQ(defaultModeAtRefresh, L"2");
    auto applied = indexOf("waveOutSetVolume");
    auto told = indexOf("sendMessage " + std::to_string(tray) + " 1576 0 0");
    ASSERT_GE(applied, 0);
    EXPECT_GT(told, applied);
    EXPECT_TRUE(test.log.starting("ceRunAppAtTime").empty()) << "the picker arms nothing";
    EXPECT_TRUE(test.ui.dialogs().empty());
    EXPECT_FALSE(test.log.starting("killTimer").empty());
}

TEST_F(ModePickerTest, AStepDelaysTheApplyByOneTickAndTheShownModeIsApplied) {
    setGlobal(L"DefaultMode", L"3");
    // The step shows mode 4 and the single tick only arms the timer again, so the recorded mode is
    // still 3 and no volume has been set.
    showPicker({Act::Step, Act::Tick});
    EXPECT_EQ(global(L"DefaultMode"), L"3") << "the first tick after a step only re-arms";
    EXPECT_EQ(volume(), 0u);
    EXPECT_TRUE(test.ui.dialogs().empty()) << "the recording loop ends the modal loop after acting";

    // This second picker starts from the recorded mode 3 again, steps to 4, and its second tick
    // applies that mode.
    showPicker({Act::Step, Act::Tick, Act::Tick});
    EXPECT_EQ(global(L"DefaultMode"), L"4");
    EXPECT_EQ(volume(), 0xFFFFFFFFu);
}

TEST_F(ModePickerTest, CloseAppliesNothing) {
    setGlobal(L"DefaultMode", L"2");
    const auto writesBefore = test.registry.writes.size();
    // Uses whileShown() directly because Act has no value for closing.
    whileShown([this](Hwnd dialog) { test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0); });
    ModePicker(context).show();
    EXPECT_EQ(test.registry.writes.size(), writesBefore);
    EXPECT_TRUE(test.ui.dialogs().empty());
}

TEST_F(ModePickerTest, ASecondStartStepsTheShownPickerAndBringsItForward) {
    std::vector<std::uint32_t> received;
    // The handler records what the window receives, so the list below proves that the step request
    // came alone.
    Hwnd shown = test.windows.createWindow(L"Dialog", L"CWXGraph", 0,
                                           [&](Hwnd, std::uint32_t message, platform::WParam, platform::LParam) {
                                               received.push_back(message);
                                               return platform::LResult(0);
                                           });
    test.windows.createWindow(L"Other", L"Other", 0, nullptr);
    bool opened = false;
    whileShown([&](Hwnd) { opened = true; });
    ModePicker(context).show();
    EXPECT_FALSE(opened);
    EXPECT_EQ(received, std::vector<std::uint32_t>{1027});
    auto sent = indexOf("sendMessage " + std::to_string(shown) + " 1027 0 0");
    auto forward = indexOf("setForegroundWindow " + std::to_string(shown));
    ASSERT_GE(sent, 0);
    // The step is sent before the window is raised.
    EXPECT_GT(forward, sent);
}

// A 24-bit BMP of one colour (0x00BBGGRR).
std::string bmp(int width, int height, platform::ColorRef color) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header, and the pixels start right after
    // it. Fields not written below stay zero.
    std::string bytes(54 + stride * std::size_t(height), '\0');
    // Writes the lowest size bytes of value in little-endian order, as BMP requires.
    auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, std::uint32_t(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // A ColorRef has red in its lowest byte, but BMP stores blue first, so red and blue change
    // places: 0x0000FF becomes 0xFF0000 and is written as 00 00 FF.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(54 + stride * std::size_t(y) + std::size_t(x) * 3, ((color & 0xFF) << 16) | (color & 0xFF00) | (color >> 16), 3);
    return bytes;
}

TEST_F(ModePickerTest, ModeOnesPictureFileSetsTheLayoutAndEachModeDrawsItsOwnPicture) {
    const std::wstring icons = std::wstring(kFolder) + L"\\CWXIcons\\";
    test.files.put(icons + L"1.bmp", bmp(100, 40, 0x0000FF));
    // This file does not decode, so mode 2 has to be drawn without it.
    test.files.put(icons + L"2.bmp", "not a picture");
    test.files.put(icons + L"3.bmp", bmp(20, 20, 0x00FF00));
    struct Case {
        std::wstring mode;
        platform::ColorRef shown;
    };
    for (const Case& c : std::vector<Case>{{L"1", 0x0000FF}, {L"2", 0xFFFFFF}, {L"3", 0x00FF00}}) {
        setGlobal(L"DefaultMode", c.mode);
        device::Image shot;
        whileShown([&](Hwnd dialog) {
            shownRect = *test.ui.dialogRect(dialog);
            nameRect = test.ui.controls(dialog).at(0).rect;
            shot = test.ui.render(dialog);
        });
        ModePicker(context).show();
        // All three modes get the layout of the 100 wide picture, 100 + 90 = 190 by 100 + 22 =
        // 122, so the dialog keeps its size whichever mode is shown.
        EXPECT_EQ(shownRect, (Rect{25, 100, 190, 122})) << "laid out on mode 1's picture";
        EXPECT_EQ(nameRect.x, 120);
        // With pictures drawn from (10, 10), this point lies inside even the 20 x 20 one, which
        // reaches to 29.
        EXPECT_EQ(shot.at(13, 26), c.shown) << "mode " << std::string(c.mode.begin(), c.mode.end());
    }
}

TEST_F(ModePickerTest, PictureFilesOfEveryFormatAreReadAndOneThatDoesNotDecodeIsPassedOver) {
    const std::wstring icons = std::wstring(kFolder) + L"\\CWXIcons\\";
    // A width of 48 differs from the built-in 32, so the dialog's width tells which picture was
    // used.
    device::Image red(48, 40, 0x0000FF);
    red.fill({0, 0, 4, 4}, device::kTransparent);
    // It begins like a JPEG but holds no image, so the search must go on to the PNG of the same
    // mode.
    test.files.put(icons + L"1.jpg", "\xFF\xD8\xFF broken");
    test.files.put(icons + L"1.png", device::encodePng(red));
    setGlobal(L"DefaultMode", L"1");
    device::Image shot;
    whileShown([&](Hwnd dialog) {
        shownRect = *test.ui.dialogRect(dialog);
        shot = test.ui.render(dialog);
    });
    ModePicker(context).show();
    EXPECT_EQ(shownRect.width, 48 + 90) << "laid out on the PNG's width";
    EXPECT_EQ(shot.at(10 + 20, 10 + 20), 0x0000FFu) << "the PNG drawn at (10, 10)";
    // The corner is compared with a point outside the picture, since the dialog's background has
    // to show through it.
    EXPECT_EQ(shot.at(10 + 1, 10 + 1), shot.at(1, 1)) << "its magenta corner left out";
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// While the apply waits for the second Bluetooth stack it keeps the thread's messages moving;
// the picker's timer and a further start come due then. Neither may apply again nor change
// the mode being applied.
TEST_F(ModePickerTest, TicksAndStepsDuringTheApplyAreIgnored) {
    setGlobal(L"DefaultMode", L"2");
    {
        // These tags, with the registry value and the tray window below, bring the apply to the
        // point where it waits for the second stack.
        TagFile mode(test.files);
        mode.load(modeFilePath(kFolder, 2));
        mode.set(L"EnableRadioBT", L"1");
        mode.set(L"BT State", L"4");
        mode.save();
    }
    test.registry.put(platform::RegistryRoot::LocalMachine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode",
                      platform::dwordValue(0));
    Hwnd tray = test.windows.createWindow(L"WCE_BTTRAY", L"Bluetooth Console", 0,
                                          [](Hwnd, std::uint32_t, platform::WParam, platform::LParam) { return platform::LResult(0); });
    ASSERT_NE(tray, 0u);
    int pumped = 0;
    bool timerFiredDuringApply = false;
    // Called while the apply waits, with shownDialog already set by showPicker(). Each call tries
    // both a tick and a step.
    test.loop.onDispatchPending = [&](std::uint32_t, std::uint32_t) {
        ++pumped;
        // The result is accumulated, so a timer that fires in one round is not hidden by later
        // rounds where it does not.
        timerFiredDuringApply |= test.loop.fireTimer(shownDialog, ModePicker::timerId);
        test.windows.sendMessage(shownDialog, WM_CWX_STEP_PICKER, 0, 0);
    };
    showPicker({Act::Tick});
    // Without this check the test would also pass if the apply had never waited and nothing had
    // been tried.
    EXPECT_GT(pumped, 0) << "the apply waited for the stack";
    EXPECT_FALSE(timerFiredDuringApply) << "the applying tick stopped the timer";
    EXPECT_EQ(test.log.starting("bthSetMode").size(), 1u) << "applied once";
    EXPECT_EQ(global(L"DefaultMode"), L"2") << "the applied mode is the one recorded";
    EXPECT_EQ(names.back(), L"Mode 2") << "the step showed no other mode";
}

}  // namespace
}  // namespace cwx::test
