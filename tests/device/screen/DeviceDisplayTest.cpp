/*
 * Drives a DeviceDisplay through its power escapes and orientation changes and checks the effects
 * in two places: the stored value, read by stateOf, and the trail of changes, read by entries.
 * DevicePower is built on the same state and log as the display, so a wake or suspend through it
 * shows in what the display reports. The log grows during a test, so expected counts depend on the
 * calls made before them.
 */
#include "device/screen/DeviceDisplay.h"

#include "StandInFixture.h"
#include "device/screen/DeviceKeyboard.h"
#include "device/screen/DevicePower.h"

namespace cwx::test {
namespace {

using namespace platform;

class DeviceDisplayTest : public StandInFixture {
protected:
    // The display works on the fixture's own state and log, which lets a test check its calls
    // through stateOf and entries. Profile changes are made before this call.
    device::DeviceDisplay display() { return device::DeviceDisplay(profile, state, log); }
};

TEST_F(DeviceDisplayTest, WithoutThePowerEscapeNothingAboutPowerIsAnswered) {
    profile.displayPowerEscape = false;
    auto d = display();
    EXPECT_FALSE(d.queryEscapeSupport(SETPOWERMANAGEMENT));
    EXPECT_FALSE(d.queryEscapeSupport(GETPOWERMANAGEMENT));
    EXPECT_FALSE(d.getPowerManagement());
    EXPECT_FALSE(d.setPowerManagement(VideoPowerManagement{12, 1, VideoPowerOff}));
    // A refused call must leave no trace, neither a stored value nor a log entry.
    EXPECT_FALSE(state.get("display.power"));
    EXPECT_TRUE(entries("display.power").empty());
}

TEST_F(DeviceDisplayTest, OnlyThePowerEscapesAreSupported) {
    auto d = display();
    const std::pair<std::uint32_t, bool> cases[] = {
        {SETPOWERMANAGEMENT, true}, {GETPOWERMANAGEMENT, true}, {QUERYESCSUPPORT, false}, {0, false}, {6149, false}};
    for (auto [escape, supported] : cases)
        EXPECT_EQ(d.queryEscapeSupport(escape), supported) << escape;
}

TEST_F(DeviceDisplayTest, PowerStateIsKeptAndReadBack) {
    auto d = display();
    ASSERT_TRUE(d.getPowerManagement());
    EXPECT_EQ(d.getPowerManagement()->powerState, VideoPowerOn);
    EXPECT_TRUE(d.setPowerManagement(VideoPowerManagement{12, 1, VideoPowerOff}));
    EXPECT_EQ(d.getPowerManagement()->powerState, VideoPowerOff);
    EXPECT_EQ(stateOf("display.power"), "off");

    // Each request breaks one thing: first the power state 2, then a first field of 8 where 12 was
    // accepted. Neither may change the stored value or add to the single log entry.
    EXPECT_FALSE(d.setPowerManagement(VideoPowerManagement{12, 1, 2}));
    EXPECT_FALSE(d.setPowerManagement(VideoPowerManagement{8, 1, VideoPowerOn}));
    EXPECT_EQ(stateOf("display.power"), "off");
    ASSERT_EQ(entries("display.power").size(), 1u);
    EXPECT_EQ(entries("display.power")[0].field("state"), "off");
}

TEST_F(DeviceDisplayTest, OrientationTurnsToPortraitAndBothLandscapes) {
    struct Case {
        std::uint32_t orientation;
        std::int32_t result;
        const char* degrees;
    };
    // The rows run in order on one display, so a failing row expects the degrees left by the row
    // before it: 180 and 7 both keep 90. Three rows succeed, hence three log entries.
    const Case cases[] = {{DMDO_270, DISP_CHANGE_SUCCESSFUL, "270"},
                          {DMDO_90, DISP_CHANGE_SUCCESSFUL, "90"},
                          {DMDO_180, DISP_CHANGE_FAILED, "90"},
                          {7, DISP_CHANGE_FAILED, "90"},
                          {DMDO_0, DISP_CHANGE_SUCCESSFUL, "0"}};
    auto d = display();
    for (const auto& c : cases) {
        DevMode request;
        request.fields = DM_DISPLAYORIENTATION;
        request.displayOrientation = c.orientation;
        EXPECT_EQ(d.changeDisplaySettingsEx(request), c.result) << c.orientation;
        EXPECT_EQ(stateOf("display.orientation"), c.degrees) << c.orientation;
    }
    EXPECT_EQ(entries("display.orientation").size(), 3u);

    // Without the orientation bit in fields the call succeeds but ignores the 90 degrees, so the 0
    // from the last row stays.
    DevMode noFields;
    noFields.displayOrientation = DMDO_90;
    EXPECT_EQ(d.changeDisplaySettingsEx(noFields), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(stateOf("display.orientation"), "0");
}

TEST_F(DeviceDisplayTest, WakingADarkDeviceLightsTheDisplayUntilItIsSwitchedOffAgain) {
    auto d = display();
    device::DevicePower power(state, log);
    ASSERT_TRUE(d.setPowerManagement(VideoPowerManagement{12, 1, VideoPowerOff}));
    EXPECT_EQ(power.setSystemPowerState(L"", POWER_STATE_ON, POWER_FORCE), 0u);
    EXPECT_EQ(d.getPowerManagement()->powerState, VideoPowerOn);
    EXPECT_EQ(stateOf("power.state"), "on");
    ASSERT_TRUE(d.setPowerManagement(VideoPowerManagement{12, 1, VideoPowerOff}));

    std::vector<std::string> powerLog;
    for (auto& e : entries("display.power"))
        powerLog.push_back(e.field("state"));
    // The middle entry comes from DevicePower, the outer two from the display itself. Switching
    // the display alone adds nothing to power.state, which keeps one entry.
    EXPECT_EQ(powerLog, (std::vector<std::string>{"off", "on", "off"}));
    auto states = entries("power.state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].field("flags"), std::to_string(POWER_STATE_ON));
    EXPECT_EQ(states[0].field("options"), std::to_string(POWER_FORCE));
}

TEST_F(DeviceDisplayTest, PowerStatesByNameOrFlag) {
    device::DevicePower power(state, log);
    EXPECT_EQ(power.setSystemPowerState(L"Suspend", 0, 0), 0u);
    EXPECT_EQ(stateOf("power.state"), "suspend");
    EXPECT_EQ(stateOf("display.power"), "off");
    // With neither a name nor a flag there is no state to choose, so the call is refused and the
    // suspend above stands.
    EXPECT_EQ(power.setSystemPowerState(L"", 0, 0), device::powerErrorInvalidParameter);
    EXPECT_EQ(stateOf("power.state"), "suspend");
}

TEST_F(DeviceDisplayTest, KeyEventsAreLoggedWithTheirFlags) {
    device::DeviceKeyboard keyboard(log);
    keyboard.keybdEvent(VK_F24, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
    auto logged = entries("key.event");
    ASSERT_EQ(logged.size(), 1u);
    // VK_F24 is 0x87, or 135; key-up is 2 and silent is 4, which together give the flags value 6.
    EXPECT_EQ(logged[0].field("vk"), "135");
    EXPECT_EQ(logged[0].field("flags"), "6");
    EXPECT_EQ(logged[0].field("up"), "1");
    EXPECT_EQ(logged[0].field("silent"), "1");
}

}  // namespace
}  // namespace cwx::test
