// Windows of other programs that stop answering: a mode switch waits for them a few seconds
// at most, then goes on and applies the mode whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::BackgroundProcess;
using cwx::e2e::E2eDevice;

// Each test starts a window that hangs on one message, runs SetMode 3 against it and reads the
// order of events from the device log. The message must reach the window, the send must time out,
// and only then may the backlight event show the mode being applied. The window's process is held
// in a local variable so that it is still hanging while SetMode runs.
const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";
// Upper limit for the SetMode runs made against a hung window, so a switch that never ends becomes
// a failed exit code.
constexpr int kRunLimitSeconds = 60;

// A window that logs every message and never returns from `hangOn`.
std::unique_ptr<BackgroundProcess> startHungWindow(const E2eDevice& device, const std::vector<std::string>& names,
                                                   const std::string& hangOn) {
    std::vector<std::string> args{"window"};
    args.insert(args.end(), names.begin(), names.end());
    args.insert(args.end(), {"--hang-on", hangOn});
    auto process = device.start("cwxdevice", args);
    EXPECT_NE(process, nullptr);
    if (process) {
        // The first output line is the window's handle, starting with "0x". Waiting for it ensures
        // the window exists before the switch looks for it.
        EXPECT_EQ(process->firstLine().rfind("0x", 0), 0u) << names[0] << " did not show its window";
    }
    return process;
}

// Position of the first log line from `from` on holding every text; -1 when none does.
long indexOf(const std::vector<std::string>& log, const std::vector<std::string>& texts, long from = 0) {
    // A negative start, such as the -1 of an earlier failed search, is raised to 0 before the
    // cast, which would otherwise turn it into a huge index.
    for (auto i = static_cast<std::size_t>(std::max(from, 0L)); i < log.size(); ++i) {
        bool all = true;
        for (const auto& t : texts)
            all = all && log[i].find(t) != std::string::npos;
        if (all)
            return static_cast<long>(i);
    }
    return -1;
}

TEST(HungWindowsE2e, AHungCompanionDoesNotStopSetModeFromApplyingTheMode) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    auto today = startHungWindow(device, {"My cwxtoday item"}, "1576");

    auto result = device.run("CWXTools", {"SetMode", "3"}, kRunLimitSeconds);
    ASSERT_EQ(result.exitCode, 0) << "SetMode did not end: " << result.err;
    EXPECT_NE(device.readDeviceFile(kModes + "\\CWXPhone.txt").find("\t<DefaultMode : 3>\r\n"), std::string::npos);
    auto log = device.logLines();
    long told = indexOf(log, {"\"event\":\"window.message\"", "\"message\":1576"});
    long gaveUp = indexOf(log, {"\"event\":\"station.sendTimeout\"", "\"message\":1576"});
    ASSERT_GE(told, 0);
    ASSERT_GE(gaveUp, 0);
    // The search starts at the hung message because the earlier SetMode 2 may have logged the same
    // event. If nothing is found, -1 fails the comparison below, as gaveUp is at least 0.
    long applied = indexOf(log, {"\"program\":\"CWXTools.exe\"", "\"event\":\"event.set\"", "BackLightChangeEvent"}, told);
    EXPECT_GT(applied, gaveUp) << "the mode is applied after the companion was given up";
}

TEST(HungWindowsE2e, AHungBluetoothTrayHoldsTheSwitchNoLongerThanTheStackWait) {
    E2eDevice device;
    {
        auto file = device.root().parent_path() / "profile.txt";
        // The profile lies beside the device's root and is written before init --force reads it.
        std::ofstream(file) << "widcommStack = 1\nwidcommTray = 0\n";
        device.tool({"init", "--force", "--profile", file.string()});
    }
    // FirstRun comes before the edit of mode 3, so that its mode file is there to change.
    ASSERT_EQ(device.run("CWXTools", {"FirstRun"}).exitCode, 0);
    device.setFileKeys(kModes + "\\CWXMode3.txt", {{"BT State", "4"}});
    auto tray = startHungWindow(device, {"Bluetooth Console", "WCE_BTTRAY"}, "273");

    auto result = device.run("CWXTools", {"SetMode", "3"}, kRunLimitSeconds);
    ASSERT_EQ(result.exitCode, 0) << "SetMode did not end: " << result.err;
    auto log = device.logLines();
    // The wparam narrows the search to one command, since message 273 can carry others.
    long told = indexOf(log, {"\"event\":\"window.message\"", "\"message\":273", "\"wparam\":4098"});
    long gaveUp = indexOf(log, {"\"event\":\"station.sendTimeout\"", "\"message\":273"});
    ASSERT_GE(told, 0);
    ASSERT_GE(gaveUp, 0);
    long applied = indexOf(log, {"\"program\":\"CWXTools.exe\"", "\"event\":\"event.set\"", "BackLightChangeEvent"}, told);
    EXPECT_GT(applied, gaveUp) << "the rest of the mode is applied after the tray was given up";
    EXPECT_NE(device.readDeviceFile(kModes + "\\CWXPhone.txt").find("\t<DefaultMode : 3>\r\n"), std::string::npos);
}

}  // namespace
