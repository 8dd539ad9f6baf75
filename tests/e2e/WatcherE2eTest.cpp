// The real CWXTools hosting the watcher on a fresh device, steered and read through cwxdevice.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::BackgroundProcess;
using cwx::e2e::E2eDevice;
using cwx::e2e::lines;
using cwx::e2e::WatcherPlace;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

// The lines of `cwxdevice windows` titled "CWXWnd": HANDLE<TAB>TITLE<TAB>CLASS<TAB>PID.
std::vector<std::string> watcherWindows(const E2eDevice& device) {
    std::vector<std::string> found;
    for (const auto& line : lines(device.tool({"windows"})))
        if (line.find("\tCWXWnd\t") != std::string::npos)
            found.push_back(line);
    return found;
}

std::string ownerPid(const std::string& windowLine) { return windowLine.substr(windowLine.rfind('\t') + 1); }


std::string bluetoothMode(const E2eDevice& device) {
    std::string json = device.tool({"state", "--json"});
    auto at = json.find("\"bluetoothMode\":\"");
    if (at == std::string::npos)
        return "";
    at += 17;
    return json.substr(at, json.find('"', at) - at);
}

class WatcherE2e : public ::testing::Test {
protected:
    WatcherE2e() : device(WatcherPlace::Free) { device.tool({"init"}); }

    // Starts CWXTools, which goes on as the watcher on a device that asks for one; returns
    // the watcher's process (the owner of its window), 0 when none came.
    pid_t startWatcher(const std::vector<std::string>& args = {"ReSchedule"}) {
        auto result = device.run("CWXTools", args, 10);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(device.waitForWindow("CWXWnd")) << "the watcher window did not come";
        auto windows = watcherWindows(device);
        return windows.size() == 1 ? static_cast<pid_t>(std::stol(ownerPid(windows[0]))) : 0;
    }

    // The first start prepares the settings files and, as they ask for it, becomes the
    // watcher; that watcher is closed.
    void prepareFiles() {
        pid_t first = startWatcher({"FirstRun"});
        ASSERT_NE(first, 0);
        device.tool({"send", "CWXWnd", "16"});
        ASSERT_TRUE(cwx::e2e::waitUntilGone(first, std::chrono::seconds(10)));
    }

    // Returns once the watcher has handled everything that reached it before: a message sent
    // is handled before the line events of the same turn of its loop, so the second of two
    // sends comes after them.
    void settle() {
        device.tool({"send", "CWXWnd", "0"});
        device.tool({"send", "CWXWnd", "0"});
    }

    // Waits at most ten seconds until the device log has `count` lines with every text.
    bool waitForLogCount(const std::vector<std::string>& texts, std::size_t count) {
        for (int i = 0; i < 500; ++i) {
            auto all = device.logLines();
            auto n = static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
                return std::all_of(texts.begin(), texts.end(),
                                   [&](const std::string& t) { return line.find(t) != std::string::npos; });
            }));
            if (n >= count)
                return true;
            ::usleep(20000);
        }
        return false;
    }

    E2eDevice device;
};

TEST_F(WatcherE2e, ARoleStartsTheWatcherWhichStaysUntilClosed) {
    // The start returns once its role is done; the watcher goes on in the background.
    auto first = device.run("CWXTools", {"ReSchedule"}, 10);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(device.waitForWindow("CWXWnd"));
    auto windows = watcherWindows(device);
    ASSERT_EQ(windows.size(), 1u);
    auto watcher = static_cast<pid_t>(std::stol(ownerPid(windows[0])));
    EXPECT_FALSE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(1))) << "the process stays in the watcher's loop";

    // A second start finds the window, runs its role and ends.
    auto second = device.run("CWXTools", {"ReSchedule"}, 10);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(watcherWindows(device), windows);

    EXPECT_EQ(device.tool({"send", "CWXWnd", "16"}), "0\n");
    EXPECT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(10))) << "WM_CLOSE ends the watcher and its process";
    EXPECT_TRUE(watcherWindows(device).empty());
}

TEST_F(WatcherE2e, AStartThatFindsTheWatcherRunningPlaysItsRoleInTheStartersOwnProcess) {
    pid_t watcher = startWatcher();
    ASSERT_NE(watcher, 0);
    // No hand-off: the effects of the role are logged by the very process the starter started.
    auto start = device.start("CWXTools", {"SetMode", "1"});
    ASSERT_NE(start, nullptr);
    std::string ownPid = "\"pid\":" + std::to_string(start->pid()) + ",";
    ASSERT_EQ(start->waitExit(std::chrono::seconds(30)), 0);
    EXPECT_FALSE(device.logLinesWith({ownPid, "\"program\":\"CWXTools.exe\""}).empty())
        << testing::PrintToString(device.logLines());
    EXPECT_EQ(watcherWindows(device).size(), 1u);

    device.tool({"send", "CWXWnd", "16"});
    EXPECT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(10)));
}

TEST_F(WatcherE2e, AWatcherThatEndsDuringARoleIsReplacedByAFreshStartWhileTheStarterGetsItsAnswer) {
    prepareFiles();
    // A stand-in holds the watcher's place when the menu starts, so the menu's start makes no
    // hand-off; the stand-in ends while the menu is shown.
    auto standIn = device.start("cwxdevice", {"window", "CWXWnd"});
    ASSERT_NE(standIn, nullptr);
    ASSERT_EQ(standIn->firstLine().rfind("0x", 0), 0u);
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_NE(menu, nullptr);
    pid_t menuPid = menu->pid();
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    standIn->kill();
    ASSERT_TRUE(watcherWindows(device).empty());

    device.tool({"tap", "CWXMenu", "Quit"});
    EXPECT_EQ(menu->waitExit(std::chrono::seconds(60)), 0) << "the starter gets its answer";
    auto windows = watcherWindows(device);
    ASSERT_EQ(windows.size(), 1u) << "a watcher runs in the background";
    auto watcher = static_cast<pid_t>(std::stol(ownerPid(windows[0])));
    EXPECT_NE(watcher, menuPid);

    device.tool({"send", "CWXWnd", "16"});
    EXPECT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(10)));
}

TEST_F(WatcherE2e, NoWatcherStartsWhenTheSettingsAskForNone) {
    prepareFiles();
    for (const char* key : {"WatchCalendar", "WatchPhone"})
        device.setFileKeys(kModes + "\\CWXPhone.txt", {{key, "0"}});
    auto result = device.run("CWXTools", {"ReSchedule"}, 10);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(watcherWindows(device).empty());
}

TEST_F(WatcherE2e, CallsGiveBluetoothToAModeThatAsksForItOnlyDuringTheCall) {
    prepareFiles();
    device.setFileKeys(kModes + "\\CWXMode3.txt", {{"BT State", "5"}});
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"DefaultMode", "3"}});
    auto watcher = startWatcher();
    EXPECT_EQ(bluetoothMode(device), "") << "never set on a new device";

    EXPECT_EQ(device.tool({"call", "incoming", "5550123"}), "call 1 incoming: 1 process\n");
    EXPECT_TRUE(device.waitForLog({"\"event\":\"bluetooth.mode\"", "\"mode\":\"connectable\""}));
    EXPECT_EQ(bluetoothMode(device), "connectable");
    EXPECT_TRUE(device.waitForLog({"\"event\":\"call.incoming\"", "\"number\":\"5550123\"", "\"processes\":1"}, 1));

    EXPECT_EQ(device.tool({"call", "hangup"}), "call 1 hangup: 1 process\n");
    EXPECT_TRUE(waitForLogCount({"\"event\":\"bluetooth.mode\"", "\"mode\":\"off\""}, 1));
    EXPECT_EQ(bluetoothMode(device), "off");

    // The line was opened afresh: the next call, an outgoing one, is followed too.
    EXPECT_EQ(device.tool({"call", "dial", "5550199"}), "call 2 dial: 1 process\n");
    EXPECT_TRUE(waitForLogCount({"\"event\":\"bluetooth.mode\"", "\"mode\":\"connectable\""}, 2));
    EXPECT_EQ(bluetoothMode(device), "connectable");
    device.tool({"call", "hangup"});
    EXPECT_TRUE(waitForLogCount({"\"event\":\"bluetooth.mode\"", "\"mode\":\"off\""}, 2));

    device.tool({"send", "CWXWnd", "16"});
    EXPECT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(10)));
    EXPECT_EQ(device.tool({"call", "incoming"}), "call 3 incoming: 0 processes\n") << "the ended watcher is not reached";
}

TEST_F(WatcherE2e, AModeWithoutBluetoothOnCallsLeavesBluetoothAlone) {
    prepareFiles();
    device.setFileKeys(kModes + "\\CWXMode3.txt", {{"BT State", "1"}});
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"DefaultMode", "3"}});
    ASSERT_NE(startWatcher(), 0);
    const auto before = device.logLines().size();
    EXPECT_EQ(device.tool({"call", "incoming"}), "call 1 incoming: 1 process\n");
    device.tool({"call", "hangup"});
    settle();
    auto after = device.logLines();
    EXPECT_TRUE(std::none_of(after.begin() + static_cast<std::ptrdiff_t>(before), after.end(),
                             [](const std::string& line) { return line.find("\"event\":\"bluetooth.") != std::string::npos; }));
}

TEST_F(WatcherE2e, StoppingAndRestartingThePhoneWatchClosesAndReopensTheLine) {
    prepareFiles();
    device.setFileKeys(kModes + "\\CWXMode3.txt", {{"BT State", "5"}});
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"DefaultMode", "3"}});
    ASSERT_NE(startWatcher(), 0);

    device.tool({"send", "CWXWnd", "1579"});
    device.tool({"call", "incoming"});
    device.tool({"call", "hangup"});
    settle();
    EXPECT_EQ(bluetoothMode(device), "") << "no line while the phone is not followed";
    device.tool({"send", "CWXWnd", "1577"});

    EXPECT_EQ(device.tool({"call", "incoming"}), "call 2 incoming: 1 process\n");
    EXPECT_TRUE(device.waitForLog({"\"event\":\"bluetooth.mode\"", "\"mode\":\"connectable\""}));
}

TEST_F(WatcherE2e, AnAppointmentAddedWhileTheWatcherFollowsTheCalendarReArmsAtOnce) {
    device.tool({"time", "set", "2026-12-21 08:00"});
    ASSERT_NE(startWatcher(), 0);
    // No rules and no appointments: the wake-up is the same minute tomorrow.
    EXPECT_NE(device.tool({"runattime"}).find("2026-12-22 08:00:05"), std::string::npos) << device.tool({"runattime"});

    device.tool({"calendar", "add", "--start", "2026-12-21 08:20", "--end", "2026-12-21 08:50", "--summary", "Call"});
    EXPECT_TRUE(device.waitForLog({"\"event\":\"runattime.armed\"", "\"due\":\"2026-12-21 08:20:05\""}))
        << device.tool({"runattime"});
}

TEST_F(WatcherE2e, OfManyStartsAtOnceOnlyOneBecomesTheWatcher) {
    prepareFiles();
    std::vector<std::unique_ptr<BackgroundProcess>> starts;
    for (int i = 0; i < 6; ++i)
        starts.push_back(device.start("CWXTools", {"ReSchedule"}));
    // Each start returns once its role is done; the one that stays on as the watcher has its
    // window by then.
    for (auto& start : starts)
        EXPECT_TRUE(start->waitForExit(30));
    auto windows = watcherWindows(device);
    EXPECT_EQ(windows.size(), 1u) << device.tool({"windows"});
    // Close every watcher that came, so none outlives the test.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        device.tool({"send", "CWXWnd", "16"});
        EXPECT_TRUE(cwx::e2e::waitUntilGone(static_cast<pid_t>(std::stol(ownerPid(windows[i]))), std::chrono::seconds(10)));
    }
}

}  // namespace
