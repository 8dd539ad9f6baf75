#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "UiFixture.h"
#include "device/assembly/Device.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/screen/DeviceUi.h"
#include "device/TempFolder.h"
#include "schedule/Companions.h"
#include "ui/ModeMenu.h"
#include "ui/ModePicker.h"
#include "ui/QuestionDialog.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

constexpr platform::ColorRef kBackground = 0x887B59;
constexpr platform::ColorRef kText = 0xF9EFDF;

class HeadlessScreenTest : public UiFixture {};

TEST_F(HeadlessScreenTest, TheMenuIsDrawnInTheSchemeColoursWithTextInsideItsButtons) {
    for (int mode = 1; mode <= 5; ++mode)
        nameMode(mode, L"Mode " + std::to_wstring(mode));
    setGlobal(L"DefaultMode", L"1");
    device::Image shot;
    whileShown([&](Hwnd dialog) { shot = test.ui.render(dialog); });
    ModeMenu(context, [] {}).show();
    ASSERT_EQ(shot.width, 130);
    ASSERT_EQ(shot.height, 22 * 5 + 56);
    EXPECT_EQ(shot.at(1, 1), kBackground);
    // "Settings" (8 cells of 6 pixels) centred in its button at (15, 120) sized 100 x 18.
    const int textLeft = 15 + (100 - 8 * 6) / 2;
    const int textTop = 120 + (18 - 7) / 2;
    EXPECT_EQ(shot.at(textLeft + 1, textTop + 3), kText);
    EXPECT_EQ(shot.at(textLeft + 5, textTop + 3), kBackground) << "the gap between two letters";
    EXPECT_EQ(shot.at(15, 125), kText) << "the button's frame";
    // The disabled default's label is not in the text colour.
    EXPECT_NE(shot.at(15 + (100 - 6 * 6) / 2 + 1, 5 + 5), kText);
}

TEST_F(HeadlessScreenTest, ThePickerPaintsTheBuiltInPictureWithoutItsMagenta) {
    setGlobal(L"DefaultMode", L"2");
    device::Image shot;
    whileShown([&](Hwnd dialog) { shot = test.ui.render(dialog); });
    ModePicker(context).show();
    ASSERT_EQ(shot.width, 122);
    EXPECT_EQ(shot.at(10, 10), kBackground) << "the magenta corner is left out";
    EXPECT_EQ(shot.at(12, 26), 0xFFFFFFu) << "the picture's white face at (10, 10)";
    EXPECT_EQ(shot.at(60, 5), kBackground) << "above the name";
}

TEST(HeadlessScreenPng, ASavedScreenIsAnRgbPng) {
    device::test::TempFolder temp;
    device::Image image(3, 2, kBackground);
    image.set(2, 1, kText);
    ASSERT_TRUE(device::savePng(image, temp.path() / "shot.png"));
    std::ifstream in(temp.path() / "shot.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\3\0\0\0\2", 8));
    // Last pixel of the stored (uncompressed) rows: red, green, blue of the text colour.
    auto idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    EXPECT_EQ(bytes.substr(idat + 4 + 2 + 5 + 10 + 1 + 6, 3), "\xDF\xEF\xF9");
}

// The menu on a real device: a window of its station that findTopLevelWindow finds, tapped
// from inside its own modal loop.
TEST(HeadlessScreenDevice, TheMenuIsAStationWindowAndATapChoosesAMode) {
    device::test::TempFolder temp;
    auto opened = device::Device::open(temp.path() / "device", "CWXTools.exe", device::SelfInstall::Skip);
    ASSERT_TRUE(opened);
    platform::Platform& platform = opened->platform();
    prepareFirstRun(platform);
    PlatformDeviceSettings settings(platform);
    UiContext context{platform, settings, installFolder(platform.processes.moduleFileName())};
    {
        TagFile global(platform.files);
        global.load(globalSettingsPath(context.folder));
        global.set(L"DefaultMode", L"1");
        global.save();
    }
    Hwnd found = 0;
    std::vector<std::wstring> texts;
    bool tapped = false;
    platform.loop.setTimer(0, 77, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        platform.loop.killTimer(0, 77);
        found = findTopLevelWindow(platform.windows, L"CWXMenu");
        texts = opened->ui().shownTexts(found);
        tapped = texts.size() > 2 && opened->ui().tapButton(found, texts[2]);
        if (!tapped)
            platform.windows.sendMessage(found, platform::WM_CLOSE, 0, 0);
    });
    ModeMenu(context, [] {}).show();
    ASSERT_NE(found, 0u);
    EXPECT_TRUE(tapped);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[5], L"Settings");
    EXPECT_EQ(texts[6], L"Quit");
    TagFile global(platform.files);
    global.load(globalSettingsPath(context.folder));
    EXPECT_EQ(global.get(L"DefaultMode"), L"3");
    EXPECT_EQ(findTopLevelWindow(platform.windows, L"CWXMenu"), 0u);
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// A question asked from a dialog, and the outer dialog closed while the question shows: the
// question ends first, then the outer dialog, and both calls return.
TEST(HeadlessScreenDevice, EndingAnOuterDialogEndsTheInnerOneAndThenItself) {
    device::test::TempFolder temp;
    auto opened = device::Device::open(temp.path() / "device", "CWXTools.exe", device::SelfInstall::Skip);
    ASSERT_TRUE(opened);
    platform::Platform& platform = opened->platform();
    PlatformDeviceSettings settings(platform);
    UiContext context{platform, settings, installFolder(platform.processes.moduleFileName())};
    Hwnd outer = 0;
    int answer = -1;
    bool hung = false;
    // A bound on the whole test: should the outer loop not end, this ends it and says so.
    platform.loop.setTimer(0, 90, 20000, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        hung = true;
        platform.loop.killTimer(0, 90);
        platform.loop.postQuitMessage(0);
    });
    platform.loop.setTimer(0, 91, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        platform.loop.killTimer(0, 91);
        platform.loop.setTimer(0, 92, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
            platform.loop.killTimer(0, 92);
            platform.windows.sendMessage(outer, platform::WM_CLOSE, 0, 0);
        });
        answer = QuestionDialog(context).ask(L"Backup All Your Modes ?", L"Yes", L"No");
    });
    std::int64_t code = platform.ui.dialogBox(L"Outer", dialogColors,
                                              [&](Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam) {
                                                  if (message == platform::WM_INITDIALOG)
                                                      outer = dialog;
                                                  handleCommonMessage(platform.ui, dialog, message);
                                                  return platform::LResult(0);
                                              });
    platform.loop.killTimer(0, 90);
    EXPECT_FALSE(hung);
    EXPECT_EQ(answer, 0) << "the question ended as closed";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(opened->ui().dialogs().empty());
}

}  // namespace
}  // namespace cwx::test
