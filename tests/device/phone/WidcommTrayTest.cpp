/*
 * Drives the Bluetooth tray window with messages and checks what reaches the registry, the timer
 * loop and the log. The fixture starts with StackMode at 0 and a switch-on delay of 700 ms, and
 * makeTray has to run before command, which uses the tray's window. A pending timer waits for
 * loop.fireAll, so a test can look at the state between a command and its delayed effect.
 */
#include "device/phone/WidcommTray.h"

#include "InProcessWindowing.h"
#include "StandInFixture.h"
#include "support/MemoryRegistry.h"

namespace cwx::test {
namespace {

using namespace platform;

constexpr std::wstring_view stackKey = L"SOFTWARE\\Widcomm\\BtConfig\\General";

class WidcommTrayTest : public StandInFixture {
protected:
    WidcommTrayTest() {
        profile.widcommStack = true;
        profile.widcommTray = true;
        profile.widcommOnDelayMs = 700;
        registry.put(RegistryRoot::LocalMachine, stackKey, L"StackMode", dwordValue(0));
    }
    Hwnd makeTray() {
        tray = std::make_unique<device::WidcommTray>(profile, windows, loop, registry, log);
        EXPECT_TRUE(tray->create());
        return tray->window();
    }
    // A missing value gives nullopt, which does not equal 0u, so a check for 0 also proves that
    // the value is there.
    std::optional<std::uint32_t> stackMode() {
        auto value = registry.value(RegistryRoot::LocalMachine, stackKey, L"StackMode");
        return value ? asDword(*value) : std::nullopt;
    }
    void command(std::uint32_t id) { windows.sendMessage(tray->window(), WM_COMMAND, id, 0); }

    InProcessWindowStation windows;
    ManualTimerLoop loop;
    MemoryRegistry registry;
    // Declared last so that it is destroyed first, while the windows, loop and registry it was
    // built with still exist.
    std::unique_ptr<device::WidcommTray> tray;
};

TEST_F(WidcommTrayTest, IsATopLevelWindowFoundByClassAndTitle) {
    Hwnd window = makeTray();
    EXPECT_NE(window, 0u);
    EXPECT_EQ(windows.findWindow(L"WCE_BTTRAY", L"Bluetooth Console"), window);
}

TEST_F(WidcommTrayTest, SwitchesTheStackOnOnlyAfterTheDelay) {
    makeTray();
    command(device::WidcommTray::commandStackOn);
    EXPECT_EQ(stackMode(), 0u) << "the stack must not be on at once";
    ASSERT_EQ(loop.timers.size(), 1u);
    EXPECT_EQ(loop.timers.begin()->second.periodMs, 700u);
    EXPECT_TRUE(entries("widcomm.stack").empty());

    ASSERT_TRUE(loop.fireAll());
    EXPECT_EQ(stackMode(), 1u);
    EXPECT_TRUE(loop.timers.empty()) << "the switch-on happens once";
    auto logged = entries("widcomm.stack");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("state"), "on");
    // The key opened for the delayed write has to be closed again once the timer has run.
    EXPECT_EQ(registry.openKeys(), 0u);
}

TEST_F(WidcommTrayTest, SwitchesOffAtOnceAndCancelsAPendingSwitchOn) {
    makeTray();
    registry.put(RegistryRoot::LocalMachine, stackKey, L"StackMode", dwordValue(1));
    command(device::WidcommTray::commandStackOff);
    EXPECT_EQ(stackMode(), 0u);

    command(device::WidcommTray::commandStackOn);
    command(device::WidcommTray::commandStackOff);
    // No timer is left to fire: the second switch-off removed the one the switch-on had set. The
    // cancelled switch-on leaves no log entry either, hence two entries, both "off".
    EXPECT_FALSE(loop.fireAll());
    EXPECT_EQ(stackMode(), 0u);
    auto logged = entries("widcomm.stack");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].field("state"), "off");
    EXPECT_EQ(logged[1].field("state"), "off");
}

TEST_F(WidcommTrayTest, WithoutADelayTheStackComesOnAtOnce) {
    profile.widcommOnDelayMs = 0;
    makeTray();
    command(device::WidcommTray::commandStackOn);
    EXPECT_EQ(stackMode(), 1u);
    EXPECT_TRUE(loop.timers.empty());
}

// The command goes to a tray whose registry lacks the stack key. It must not create the key or the
// value, and the log tells this case apart with "no_stack".
TEST_F(WidcommTrayTest, WithoutTheStackKeyNothingIsWritten) {
    MemoryRegistry empty;
    device::WidcommTray bare(profile, windows, loop, empty, log);
    ASSERT_TRUE(bare.create());
    windows.sendMessage(bare.window(), WM_COMMAND, device::WidcommTray::commandStackOff, 0);
    EXPECT_FALSE(empty.value(RegistryRoot::LocalMachine, stackKey, L"StackMode"));
    auto logged = entries("widcomm.stack");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("result"), "no_stack");
}

TEST_F(WidcommTrayTest, OtherCommandsChangeNothing) {
    makeTray();
    command(4099);
    // The right id in the wrong message: the id counts only when it arrives with WM_COMMAND.
    windows.sendMessage(tray->window(), WM_USER, device::WidcommTray::commandStackOn, 0);
    EXPECT_TRUE(loop.timers.empty());
    EXPECT_EQ(stackMode(), 0u);
}

TEST_F(WidcommTrayTest, CloseDestroysTheWindowAndEndsTheLoop) {
    Hwnd window = makeTray();
    // Leaves a timer pending, so that closing has to remove it along with the window.
    command(device::WidcommTray::commandStackOn);
    windows.sendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(windows.windows.contains(window));
    EXPECT_EQ(loop.quitCode, 0);
    EXPECT_TRUE(loop.timers.empty());
}

TEST_F(WidcommTrayTest, RunReportsAWindowThatCannotBeMade) {
    windows.refuseCreate = true;
    EXPECT_EQ(device::runWidcommTray(profile, windows, loop, registry, log), 1);
}

}  // namespace
}  // namespace cwx::test
