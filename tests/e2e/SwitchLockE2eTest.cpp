// Mode switches of several processes at once: one at a time, in the order asked, each whole.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "device/core/DeviceLocks.h"
#include "e2e/E2eDevice.h"

namespace {

using namespace std::chrono_literals;
using cwx::e2e::E2eDevice;

const std::string kGlobal = "\\Program Files\\CWXTools\\CWXModes\\CWXPhone.txt";

// Returns the whole tag with its closing bracket, such as "<DefaultMode : 4>", or an empty string
// when the file has no such tag.
std::string defaultModeLine(const E2eDevice& device) {
    std::string global = device.readDeviceFile(kGlobal);
    auto at = global.find("<DefaultMode : ");
    return at == std::string::npos ? std::string() : global.substr(at, global.find('>', at) - at + 1);
}

// The registry and the recorded mode after switching through the modes one by one.
struct Outcome {
    std::string registry;
    std::string defaultMode;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The order of the modes matters: the registry left behind can depend on the modes passed through,
// not just on the last one.
Outcome switchInTurn(const E2eDevice& device, const std::vector<std::string>& modes) {
    for (const auto& mode : modes)
        EXPECT_EQ(device.run("CWXTools", {"SetMode", mode}).exitCode, 0);
    return {device.tool({"reg", "dump"}), defaultModeLine(device)};
}

// Polls for up to 30 seconds (3000 tries, 10 ms apart) and returns false if too few processes have
// queued by then.
bool waitForWaiting(cwx::device::DeviceLocks& locks, std::size_t count) {
    for (int i = 0; i < 3000; ++i) {
        if (locks.waiting(L"CWXModeSwitch") >= count)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(SwitchLockE2e, SwitchesAskedWhileOneRunsFollowInTheOrderAsked) {
    E2eDevice device;
    const Outcome oneThenFour = switchInTurn(device, {"2", "1", "4"});
    ASSERT_EQ(oneThenFour.defaultMode, "<DefaultMode : 4>");
    // Back to mode 2, so the queued switches start from the mode the reference sequence started
    // from.
    switchInTurn(device, {"2"});

    // The test opens the device's own lock directory and holds the switch lock itself, standing in
    // for a switch in progress.
    cwx::device::DeviceLocks locks(device.root() / "state" / "locks");
    auto running = locks.acquire(L"CWXModeSwitch", 10s);
    ASSERT_NE(running, nullptr);
    auto first = device.start("CWXTools", {"SetMode", "1"});
    // The first process must be queued before the second starts; otherwise the order asked would
    // be left to chance.
    ASSERT_TRUE(waitForWaiting(locks, 1));
    auto last = device.start("CWXTools", {"SetMode", "4"});
    ASSERT_TRUE(waitForWaiting(locks, 2));
    // Nothing is switched while another switch holds the lock.
    EXPECT_EQ(defaultModeLine(device), "<DefaultMode : 2>");
    running.reset();
    ASSERT_TRUE(first->waitForExit(60));
    ASSERT_TRUE(last->waitForExit(60));
    // The extra parentheses keep the macro from splitting the braced initializer at its commas.
    EXPECT_EQ((Outcome{device.tool({"reg", "dump"}), defaultModeLine(device)}), oneThenFour);
}

TEST(SwitchLockE2e, TwoSwitchesAtOnceLeaveOneWholeModeRecorded) {
    E2eDevice device;
    const Outcome oneThenFour = switchInTurn(device, {"2", "1", "4"});
    const Outcome fourThenOne = switchInTurn(device, {"2", "4", "1"});
    // If both orders left the same registry, the check below could not tell one whole outcome from
    // the other.
    ASSERT_NE(oneThenFour.registry, fourThenOne.registry);
    for (int round = 0; round < 4; ++round) {
        switchInTurn(device, {"2"});
        auto one = device.start("CWXTools", {"SetMode", "1"});
        auto four = device.start("CWXTools", {"SetMode", "4"});
        ASSERT_TRUE(one->waitForExit(60));
        ASSERT_TRUE(four->waitForExit(60));
        Outcome outcome{device.tool({"reg", "dump"}), defaultModeLine(device)};
        // Either process may get the lock first, so both orders are accepted; a mixture of the two
        // modes' settings would equal neither.
        EXPECT_TRUE(outcome == oneThenFour || outcome == fourThenOne) << "round " << round << "\n"
                                                                      << outcome.defaultMode << "\n"
                                                                      << outcome.registry;
    }
}

}  // namespace
