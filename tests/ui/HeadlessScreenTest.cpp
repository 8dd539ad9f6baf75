/*
 * Renders dialogs to images and checks their pixels, then runs dialogs on a full device, where its
 * message loop drives them. A dialog exists only during the call that shows it, so the work on it
 * is set up beforehand: a whileShown callback copies the picture out, and on the device a timer
 * fires inside the modal loop. The results are checked once the call has returned. Two further
 * cases cover the loading of built-in pictures and the writing and reading back of a PNG.
 */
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

// The bounding box of the pixels inside area that are not the background.
platform::Rect inkInside(const device::Image& image, platform::Rect area) {
    // The box starts inside out, so the first pixel found sets all four edges. A lone pixel at
    // (20, 125) leaves 20, 125, 20, 125, which makes a box of 1 x 1.
    int left = area.x + area.width, top = area.y + area.height, right = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (image.at(x, y) != kBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // right is still -1 when the area held nothing but background, and the result is then an empty
    // rectangle. The + 1 counts both edge pixels: columns 40 to 89 are 50 wide.
    return right < 0 ? platform::Rect{} : platform::Rect{left, top, right - left + 1, bottom - top + 1};
}

// True when a pixel of area is the colour or within a few steps of it in every channel (the
// strokes' cores; their edges blend into the background).
bool holds(const device::Image& image, platform::Rect area, platform::ColorRef color) {
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            bool near = true;
            // Each shift brings one channel down to the low byte. For kText the lowest is 0xDF,
            // 223, so 199 to 247 pass; the background's 0x59, 89, is far outside, and so are its
            // other two channels.
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((image.at(x, y) >> shift) & 0xFF) - int((color >> shift) & 0xFF)) <= 24;
            if (near)
                return true;
        }
    return false;
}

TEST_F(HeadlessScreenTest, TheMenuIsDrawnInTheSchemeColoursWithTextInsideItsButtons) {
    for (int mode = 1; mode <= 5; ++mode)
        nameMode(mode, L"Mode " + std::to_wstring(mode));
    // Makes the first mode's button the disabled one, which the last two checks look at.
    setGlobal(L"DefaultMode", L"1");
    device::Image shot;
    whileShown([&](Hwnd dialog) { shot = test.ui.render(dialog); });
    ModeMenu(context, [] {}).show();
    ASSERT_EQ(shot.width, 130);
    // Five modes at 22 pixels each plus 56 give 166. The Settings button at y 120 lies 10 below
    // the end of the five rows, 110.
    ASSERT_EQ(shot.height, 22 * 5 + 56);
    EXPECT_EQ(shot.at(1, 1), kBackground);
    // "Settings" in the screen font, centred in its button at (15, 120) sized 100 x 18.
    device::ScreenFont* font = test.ui.font();
    ASSERT_NE(font, nullptr) << test.ui.fontError();
    // One pixel in from the button on each side, 98 x 16 out of 100 x 18, so that the frame is not
    // taken for ink.
    platform::Rect label = inkInside(shot, {16, 121, 98, 16});
    EXPECT_NEAR(label.width, font->measure(L"Settings"), 2);
    // Compares the gap on the left with the gap on the right. A label 50 wide that starts at x 40
    // leaves 24 on both sides: 40 - 16 and 114 - 90.
    EXPECT_NEAR(label.x - 16, 16 + 98 - (label.x + label.width), 3) << "centred across";
    EXPECT_NEAR(label.y - 121, 121 + 16 - (label.y + label.height), 4) << "centred down";
    EXPECT_TRUE(holds(shot, label, kText)) << "strokes in the text colour";
    EXPECT_EQ(shot.at(15, 125), kText) << "the button's frame";
    // The disabled default's label is drawn, but not in the text colour.
    platform::Rect disabled = inkInside(shot, {16, 6, 98, 16});
    EXPECT_GT(disabled.width, 0);
    EXPECT_FALSE(holds(shot, disabled, kText));
}

TEST_F(HeadlessScreenTest, ThePickerPaintsTheBuiltInPictureWithoutItsMagenta) {
    setGlobal(L"DefaultMode", L"2");
    device::Image shot;
    whileShown([&](Hwnd dialog) { shot = test.ui.render(dialog); });
    ModePicker(context).show();
    // If the picker never opened, shot would still be the default image; stopping here keeps at()
    // from reading pixels it does not have.
    ASSERT_EQ(shot.width, 122);
    EXPECT_EQ(shot.at(10, 10), kBackground) << "the magenta corner is left out";
    EXPECT_EQ(shot.at(12, 26), 0xFFFFFFu) << "the picture's white face at (10, 10)";
    EXPECT_EQ(shot.at(60, 5), kBackground) << "above the name";
}

TEST_F(HeadlessScreenTest, BuiltInPicturesComeFromTheProgramsResources) {
    // A platform of its own, as the fixture's has already been given the resources that the loads
    // below find.
    TestPlatform fresh;
    EXPECT_EQ(fresh.ui.loadImageResource(117), 0u) << "nothing before the program gives its resources";
    platform::Picture small = test.ui.loadImageResource(117);
    platform::Picture large = test.ui.loadImageResource(130);
    ASSERT_NE(small, 0u);
    ASSERT_NE(large, 0u);
    EXPECT_EQ(test.ui.pictureSize(small), (platform::Rect{0, 0, 32, 32}));
    EXPECT_EQ(test.ui.pictureSize(large), (platform::Rect{0, 0, 64, 64}));
    EXPECT_EQ(test.ui.loadImageResource(131), 0u);
    const std::string broken = "not a picture";
    // Uses the id of a picture that loaded a moment ago, so the load below fails because of the
    // new bytes and not because the id is unknown.
    const platform::Resource replaced[] = {{117, broken}};
    test.ui.addResources(replaced);
    EXPECT_EQ(test.ui.loadImageResource(117), 0u) << "a resource that does not decode loads nothing";
    test.ui.releasePicture(small);
    test.ui.releasePicture(large);
}

TEST(HeadlessScreenPng, ASavedScreenIsACompressedRgbPngThatReadsBack) {
    device::test::TempFolder temp;
    device::Image image(240, 320, kBackground);
    // One pixel off both the diagonal and the edges, in a colour with three different channel
    // values, so swapped axes or channels would show up when the pixels are compared.
    image.set(2, 1, kText);
    ASSERT_TRUE(device::savePng(image, temp.path() / "shot.png"));
    std::ifstream in(temp.path() / "shot.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4 checksum) make
    // 33 bytes, so the substr calls below stay in range.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // Width and height, high byte first: F0 is 240, and 01 40 is 256 + 64 = 320. The length 8 is
    // passed because the literal begins with a zero byte, which would otherwise end the string at
    // once.
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\0\xF0\0\0\x01\x40", 8));
    EXPECT_EQ(bytes.substr(24, 2), std::string("\x08\x02", 2)) << "8-bit RGB";
    // Uncompressed, 240 x 320 pixels of 3 bytes would take 230400 bytes.
    EXPECT_LT(bytes.size(), 4000u) << "compressed";
    auto back = device::decodePng(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
}

// The menu on a real device: a window of its station that findTopLevelWindow finds, tapped
// from inside its own modal loop.
TEST(HeadlessScreenDevice, TheMenuIsAStationWindowAndATapChoosesAMode) {
    // Declared before the device so that it is destroyed after it, as the device's folder lies
    // inside.
    device::test::TempFolder temp;
    auto opened = device::Device::open(temp.path() / "device", "CWXTools.exe", device::SelfInstall::Skip);
    ASSERT_TRUE(opened);
    platform::Platform& platform = opened->platform();
    prepareFirstRun(platform);
    platform.ui.addResources(builtInResources());
    PlatformDeviceSettings settings(platform);
    UiContext context{platform, settings, installFolder(platform.processes.moduleFileName())};
    {
        // Saves 1 as the default before the menu opens, so the 3 read at the end has to come from
        // the tap.
        TagFile global(platform.files);
        global.load(globalSettingsPath(context.folder));
        global.set(L"DefaultMode", L"1");
        global.save();
    }
    Hwnd found = 0;
    std::vector<std::wstring> texts;
    bool tapped = false;
    platform.loop.setTimer(0, 77, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        // Stopped first so that the callback runs once; another round would look for the menu and
        // tap again.
        platform.loop.killTimer(0, 77);
        found = findTopLevelWindow(platform.windows, L"CWXMenu");
        texts = opened->ui().shownTexts(found);
        tapped = texts.size() > 2 && opened->ui().tapButton(found, texts[2]);
        // Without a tap nothing here would end the menu, so it is closed instead; show() can then
        // return and the checks below report the failure.
        if (!tapped)
            platform.windows.sendMessage(found, platform::WM_CLOSE, 0, 0);
    });
    ModeMenu(context, [] {}).show();
    ASSERT_NE(found, 0u);
    EXPECT_TRUE(tapped);
    // Five modes, then Settings and Quit. texts[2], tapped above, is therefore the third mode,
    // which matches the default of 3 below.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[5], L"Settings");
    EXPECT_EQ(texts[6], L"Quit");
    // Loaded anew from the file, so the check sees what the menu saved.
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
    // Differs from the 0 expected below, so the check also shows that ask() returned.
    int answer = -1;
    bool hung = false;
    // A bound on the whole test: should the outer loop not end, this ends it and says so.
    platform.loop.setTimer(0, 90, 20000, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        hung = true;
        platform.loop.killTimer(0, 90);
        // Lets dialogBox return, so that the check on hung can fail instead of the test waiting
        // without end.
        platform.loop.postQuitMessage(0);
    });
    // The calls nest through two timers. 91 fires in the outer dialog's loop and asks the
    // question, which blocks inside this callback. 92 then fires in the question's loop and closes
    // the outer dialog while the question still waits.
    platform.loop.setTimer(0, 91, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
        platform.loop.killTimer(0, 91);
        // Has to be set before ask(), which does not return until the question has ended.
        platform.loop.setTimer(0, 92, 1, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
            platform.loop.killTimer(0, 92);
            platform.windows.sendMessage(outer, platform::WM_CLOSE, 0, 0);
        });
        answer = QuestionDialog(context).ask(L"Backup All Your Modes ?", L"Yes", L"No");
    });
    std::int64_t code = platform.ui.dialogBox(L"Outer", dialogColors,
                                              [&](Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam) {
                                                  // The handle is learnt from this message, as
                                                  // dialogBox returns only after the dialog has ended,
                                                  // too late for timer 92.
                                                  if (message == platform::WM_INITDIALOG)
                                                      outer = dialog;
                                                  // Nothing else in this procedure reacts to WM_CLOSE,
                                                  // so ending the outer dialog rests on this call.
                                                  handleCommonMessage(platform.ui, dialog, message);
                                                  return platform::LResult(0);
                                              });
    // The callback refers to locals of this test, so the timer must not outlast them.
    platform.loop.killTimer(0, 90);
    EXPECT_FALSE(hung);
    EXPECT_EQ(answer, 0) << "the question ended as closed";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(opened->ui().dialogs().empty());
}

}  // namespace
}  // namespace cwx::test
