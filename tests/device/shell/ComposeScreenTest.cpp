// The whole screen composed from the shell's windows and the shown windows of the station.
#include "device/shell/DeviceShell.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/screen/FrameFile.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::device {
namespace {

// Pixels are compared with this value for equality, so it has to differ from the shell's own
// colours; otherwise a covered taskbar could not be told from a visible one.
constexpr platform::ColorRef kWindowFace = 0x123456;

class ComposeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device comes first because the shell is opened on its station, loop, clock, state
        // and log.
        device = Device::open(temp.path() / "device", "Test.exe", SelfInstall::Skip);
        ASSERT_NE(device, nullptr);
        frames = device->layout().state() / "screens";
        shell = DeviceShell::open({device->station(), device->loop(), device->clock(), device->state(), device->log(),
                                   device->layout().files(), frames, device->layout().calls(), screen});
        ASSERT_NE(shell, nullptr);
    }
    // A shown window of the normal layer that draws itself in one colour.
    platform::Hwnd window(WindowPlace place, std::uint32_t flags) {
        // The window procedure answers the frame request by writing a file named after its own
        // handle, such as "17.frame" for handle 17, into the folder that compose() hands to
        // composeScreen. Every other message gets 0.
        DeviceWindowStation& station = device->station();
        platform::Hwnd made = station.createWindow(L"Dialog", L"Plain", 0, [this, place](platform::Hwnd w, std::uint32_t message, platform::WParam, platform::LParam) {
            if (message != WM_CWX_FRAME)
                return platform::LResult(0);
            return platform::LResult(writeFrameFile(Image(place.width, place.height, kWindowFace),
                                                    frames / (std::to_string(w) + ".frame")));
        });
        // Place and flags are set while the window is still hidden, so it is first shown with both
        // in effect.
        station.placeWindow(made, place);
        station.setFullScreenFlags(made, flags);
        station.showWindow(made, Visibility::Shown);
        return made;
    }
    Image compose() { return composeScreen(device->station(), frames, screen); }

    test::TempFolder temp;
    std::unique_ptr<Device> device;
    std::filesystem::path frames;
    ScreenMetrics screen{240, 320, 96};
    // Declared after the device so that it is destroyed before it: members go in reverse order,
    // and the shell works on objects the device owns.
    std::unique_ptr<DeviceShell> shell;
};

TEST_F(ComposeScreenTest, TheFrontWindowsFlagsHideTheTaskbarAndTheInputPanelButton) {
    Image bare = compose();
    const platform::ColorRef taskbar = bare.at(120, 2);
    const platform::ColorRef sipBar = bare.at(2, 318);
    const platform::ColorRef today = bare.at(120, 150);
    EXPECT_NE(taskbar, today);

    struct Case {
        std::uint32_t flags;
        bool taskbarShows;
        bool sipButtonShows;
    };
    // 10 is 8 + 2 and 42 is 32 + 8 + 2. Taken together the cases show that bit 2 uncovers the
    // window where the taskbar was, and that the button goes only when bit 8 is set too.
    for (const Case& c : {Case{0, true, true}, Case{10, false, false}, Case{42, false, false}, Case{2, false, true}}) {
        // The window fills rows 0 to 99, so the probe at (120, 2) lies inside it, while those at
        // (120, 150) and (2, 318) lie outside and can change only through the flags.
        platform::Hwnd shown = window({0, 0, 240, 100}, c.flags);
        Image image = compose();
        EXPECT_EQ(image.at(120, 2) == taskbar, c.taskbarShows) << "flags " << c.flags;
        EXPECT_EQ(image.at(120, 2) == kWindowFace, !c.taskbarShows) << "flags " << c.flags;
        EXPECT_EQ(image.at(2, 318) == sipBar, c.sipButtonShows) << "flags " << c.flags;
        EXPECT_EQ(image.at(120, 150), today) << "the Today screen below every window";
        // Without this the window would still be on the station in the next case, beside the one
        // under test.
        device->station().destroyWindow(shown);
    }
}

TEST_F(ComposeScreenTest, TheInputPanelShowsWhenAskedAndIsTheTopWindowAtItsKeys) {
    Image before = compose();
    device->station().showInputPanel(Visibility::Shown);
    device->loop().dispatchPending(0, 0);
    // The panel is 80 pixels high and stands on the 26-pixel bar at the bottom, so its top is at
    // 320 - 26 - 80 = 214 and this point is at y 219.
    platform::Point key{5, 320 - 26 - 80 + 5};  // the first key, "1"
    // Another process asked for the panel: the shell follows the shared state on its clock tick.
    EXPECT_NE(windowAtPoint(device->station(), key), shell->inputPanel());
    (void)device->station().sendMessage(shell->taskbar(), platform::WM_TIMER, 1, 0);
    EXPECT_EQ(windowAtPoint(device->station(), key), shell->inputPanel());
    EXPECT_EQ(shell->keyAt(key), L'1');
    // At y 239, 25 pixels below the panel's top, the point is past the digit row; x 235 is in the
    // last 24-pixel column.
    EXPECT_EQ(shell->keyAt({235, 320 - 26 - 80 + 25}), L'p');
    // A point above the panel belongs to no key.
    EXPECT_EQ(shell->keyAt({5, 100}), std::nullopt);
    // The space bar spans two keys' width; the full stop follows it.
    const int lastRow = 320 - 26 - 5;
    // The columns are 24 pixels wide, so the space bar covers x 168 to 215. The probes at 170 and
    // 214 sit just inside its ends, and 218 is just past it.
    EXPECT_EQ(shell->keyAt({7 * 24 + 2, lastRow}), L' ');
    EXPECT_EQ(shell->keyAt({9 * 24 - 2, lastRow}), L' ');
    EXPECT_EQ(shell->keyAt({9 * 24 + 2, lastRow}), L'.');
    Image shown = compose();
    EXPECT_NE(shown.at(key.x, key.y), before.at(key.x, key.y));
}

TEST_F(ComposeScreenTest, ATapOnTheInputPanelButtonTogglesThePanel) {
    EXPECT_FALSE(device->station().screen().inputPanel);
    // The tap shows the panel directly, with no timer message in between, unlike a change made
    // through the station alone.
    shell->tap(shell->sipButton(), {120, 310});
    EXPECT_TRUE(device->station().screen().inputPanel);
    EXPECT_TRUE(device->station().windowRow(shell->inputPanel())->visible);
    shell->tap(shell->sipButton(), {120, 310});
    EXPECT_FALSE(device->station().windowRow(shell->inputPanel())->visible);
}

}  // namespace
}  // namespace cwx::device
