/*
 * Compares the complete call log of a recording platform with an expected list, so a missing,
 * extra or misplaced call in wakeForSwitch fails the test. A table varies escape support, display
 * state and a failing read; a second test fires the timer that the function leaves running.
 */
#include "roles/WakeForSwitch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/RecordingPlatform.h"

namespace cwx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kQuery = call("queryEscapeSupport", platform::SETPOWERMANAGEMENT);
const std::string kRead = "getPowerManagement";
const std::string kWake = call("setSystemPowerState", L"", platform::POWER_STATE_ON, platform::POWER_FORCE);
const std::string kDark = call("setPowerManagement", 12, 1, platform::VideoPowerOff);
const std::string kIdleKey = call("keybdEvent", platform::VK_F24, 0, 6, 0);
const std::string kTimer = call("setTimer", 0, 12, 1000);

struct WakeCase {
    const char* name;
    bool escape;
    std::uint32_t displayState;
    bool readFails;
    std::vector<std::string> calls;
};

// The display state is read first; the system is woken; only then is a screen that was dark
// turned off again. The idle key is pressed around the start of the key timer.
TEST(WakeForSwitch, WakesThenKeepsADarkScreenDarkThenPressesTheIdleKey) {
    // Without escape support the query is the sole power call: the read, the wake and the dark
    // call drop out together, while key, timer and key stay in each case.
    const WakeCase cases[] = {
        {"dark screen", true, platform::VideoPowerOff, false,
         {kQuery, kRead, kWake, kDark, kIdleKey, kTimer, kIdleKey}},
        {"lit screen", true, platform::VideoPowerOn, false, {kQuery, kRead, kWake, kIdleKey, kTimer, kIdleKey}},
        {"state unreadable", true, platform::VideoPowerOff, true,
         {kQuery, kRead, kWake, kIdleKey, kTimer, kIdleKey}},
        {"no power escape", false, platform::VideoPowerOff, false, {kQuery, kIdleKey, kTimer, kIdleKey}},
    };
    for (const auto& c : cases) {
        TestPlatform tp;
        tp.display.powerEscapeSupported = c.escape;
        tp.display.powerState = c.displayState;
        // The stored state is still VideoPowerOff here, so the absent dark call shows that a
        // failed read counts as a lit screen.
        if (c.readFails)
            tp.display.failing = {"getPowerManagement"};
        EXPECT_EQ(wakeForSwitch(tp.platform), idleKeyTimerId) << c.name;
        EXPECT_THAT(tp.log.calls, ElementsAreArray(c.calls)) << c.name;
    }
}

TEST(WakeForSwitch, KeyTimerPressesTheIdleKeyEachPeriod) {
    TestPlatform tp;
    wakeForSwitch(tp.platform);
    // wakeForSwitch presses the key twice itself; without clearing the log those two presses would
    // be counted with the timer's.
    tp.log.clear();
    ASSERT_TRUE(tp.loop.fireTimer(0, idleKeyTimerId));
    ASSERT_TRUE(tp.loop.fireTimer(0, idleKeyTimerId));
    EXPECT_THAT(tp.log.calls, ElementsAre(kIdleKey, kIdleKey));
}

}  // namespace
}  // namespace cwx::test
