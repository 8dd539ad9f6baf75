// The real programs talking through the device's windows: companions told of a mode change,
// the shortcut starting the tools role, the watcher check, same-titled windows, and window
// owners that die while they are looked for or sent to.
#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::BackgroundProcess;
using cwx::e2e::E2eDevice;
using cwx::e2e::WatcherPlace;
using cwx::e2e::lines;
using cwx::e2e::logNumber;
using namespace std::chrono_literals;


std::string field(const std::string& name, const std::string& text) { return "\"" + name + "\":\"" + text + "\""; }
std::string field(const std::string& name, long long number) { return "\"" + name + "\":" + std::to_string(number); }

// A background program whose window exists once it has printed its handle.
std::unique_ptr<BackgroundProcess> startWindowOwner(const E2eDevice& device, const std::vector<std::string>& args) {
    auto process = device.start("cwxdevice", args);
    EXPECT_NE(process, nullptr);
    if (process) {
        EXPECT_EQ(process->firstLine().rfind("0x", 0), 0u) << args[0] << " did not show its window";
    }
    return process;
}

// The top-level windows `cwxdevice windows` lists with that title, as "CLASS\tPID".
std::vector<std::string> listedWindows(const E2eDevice& device, const std::string& title) {
    std::vector<std::string> found;
    for (const auto& line : lines(device.tool({"windows"}))) {
        auto first = line.find('\t');
        auto second = line.find('\t', first + 1);
        if (first != std::string::npos && second != std::string::npos && line.substr(first + 1, second - first - 1) == title)
            found.push_back(line.substr(second + 1));
    }
    return found;
}

// Position of the first line holding every text; -1 when none does.
long indexOf(const std::vector<std::string>& log, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < log.size(); ++i) {
        bool all = true;
        for (const auto& t : texts)
            all = all && log[i].find(t) != std::string::npos;
        if (all)
            return static_cast<long>(i);
    }
    return -1;
}

TEST(WindowsE2e, SetModeRefreshesBothCompanionsAfterRecordingTheModeAndBeforeApplyingIt) {
    E2eDevice device;
    // Mode 2 recorded first, so a companion that read the file too early would report 2.
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    auto tray = startWindowOwner(device, {"companion", "tray"});
    auto today = startWindowOwner(device, {"companion", "today"});
    const auto before = device.logLines().size();

    auto result = device.run("CWXTools", {"SetMode", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    auto log = device.logLines();
    ASSERT_GE(log.size(), before + 3);
    std::vector<std::string> added(log.begin() + static_cast<long>(before), log.end());
    // Both companions answered before SetMode went on: the Today item (found by the tree walk)
    // first, then the tray; then only the applier's effects, the named event among them.
    EXPECT_EQ(added[0].find(field("program", "CWXTools.exe")), std::string::npos) << added[0];
    EXPECT_NE(added[0].find(field("companion", "today")), std::string::npos) << added[0];
    EXPECT_NE(added[1].find(field("companion", "tray")), std::string::npos) << added[1];
    for (int i : {0, 1}) {
        EXPECT_NE(added[i].find(field("event", "companion.refresh")), std::string::npos) << added[i];
        EXPECT_NE(added[i].find(field("mode", "3") + "," + field("name", "Normal")), std::string::npos) << added[i];
    }
    for (std::size_t i = 2; i < added.size(); ++i)
        EXPECT_NE(added[i].find(field("program", "CWXTools.exe")), std::string::npos) << added[i];
    EXPECT_GE(indexOf(added, {field("event", "event.set"), field("name", "BackLightChangeEvent")}), 2);
}

TEST(WindowsE2e, ShortcutStartsTheInstalledToolsProgramWhichRunsItsToolsRole) {
    E2eDevice device;
    auto tray = startWindowOwner(device, {"companion", "tray"});

    auto result = device.run("CWXToolsShortCut", {});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    auto starts = device.logLinesWith({field("event", "process.start")});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find(field("program", "CWXToolsShortCut.exe")), std::string::npos) << starts[0];
    EXPECT_NE(starts[0].find(R"("path":"\\Program Files\\CWXTools\\CWXTools.exe")"), std::string::npos) << starts[0];
    EXPECT_NE(starts[0].find(field("commandLine", "Tools")), std::string::npos) << starts[0];
    EXPECT_NE(starts[0].find(field("result", "started")), std::string::npos) << starts[0];

    // The started program is CWXTools in its tools role: it prepares the files on first run
    // (mode 3 is the default) and shows its tools window; when the person quits it, it tells
    // the tray and re-applies the default mode.
    ASSERT_TRUE(device.waitForWindow("CWXTools"));
    device.tool({"tap", "CWXTools", "Quit"});
    ASSERT_TRUE(device.waitForLog({field("event", "companion.refresh"), field("companion", "tray"), field("mode", "3")}));
    ASSERT_TRUE(device.waitForLog({field("program", "CWXTools.exe"), field("name", "PowerManager/ReloadActivityTimeouts")}));
    auto tools = device.logLinesWith({field("program", "CWXTools.exe")});
    ASSERT_FALSE(tools.empty());
    auto pid = logNumber(tools.back(), "pid");
    ASSERT_TRUE(pid);
    // It is not this test's child; let it end before the device folder goes.
    EXPECT_TRUE(cwx::e2e::waitUntilGone(static_cast<pid_t>(*pid), 10s));
}

// The watcher is not built yet, so CWXTools says so whenever it would start one; an exact
// "CWXWnd" window means a watcher runs already and nothing is said.
TEST(WindowsE2e, AWindowTitledExactlyCWXWndKeepsTheWatcherFromStarting) {
    struct Case {
        std::string title;
        bool watcherStarts;
    };
    const std::vector<Case> cases = {{"", true}, {"CWXWnd", false}, {"cwxwnd", true}, {"CWXWnd ", true}};
    for (const auto& c : cases) {
        E2eDevice device(WatcherPlace::Free);
        std::unique_ptr<BackgroundProcess> window;
        if (!c.title.empty())
            window = startWindowOwner(device, {"window", c.title});
        // The start returns once its role is done, also when it goes on as the watcher.
        auto result = device.run("CWXTools", {"SetMode", "2"});
        EXPECT_EQ(result.exitCode, 0);
        // The role itself ran either way.
        EXPECT_NE(device.readDeviceFile("\\Program Files\\CWXTools\\CWXModes\\CWXPhone.txt").find("\t<DefaultMode : 2>"),
                  std::string::npos);
        std::vector<pid_t> watchers;
        for (const auto& classAndPid : listedWindows(device, "CWXWnd")) {
            pid_t owner = static_cast<pid_t>(std::stol(classAndPid.substr(classAndPid.find('\t') + 1)));
            if (!window || owner != window->pid())
                watchers.push_back(owner);
        }
        EXPECT_EQ(watchers.size(), c.watcherStarts ? 1u : 0u) << '"' << c.title << '"';
        for (pid_t watcher : watchers) {
            ::kill(watcher, SIGKILL);
            EXPECT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(5)));
        }
    }
}

TEST(WindowsE2e, OfTwoSameTitledTraysOnlyTheTopOfTheStackingOrderIsRefreshed) {
    E2eDevice device;
    auto older = startWindowOwner(device, {"window", "CWXTray", "OlderTray"});
    auto newer = startWindowOwner(device, {"window", "CWXTray", "NewerTray"});
    EXPECT_EQ(listedWindows(device, "CWXTray"),
              (std::vector<std::string>{"NewerTray\t" + std::to_string(newer->pid()),
                                        "OlderTray\t" + std::to_string(older->pid())}));

    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);

    auto got = device.logLinesWith({field("event", "window.message"), field("message", 1576)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(logNumber(got[0], "pid"), newer->pid()) << got[0];
    EXPECT_NE(got[0].find(field("title", "CWXTray")), std::string::npos);
    EXPECT_NE(got[0].find(field("wparam", 0) + "," + field("lparam", 0)), std::string::npos) << got[0];
}

// A window owner killed without a chance to clean up: its windows go with it, and senders
// find nothing instead of waiting.
TEST(WindowsE2e, AKilledOwnerLeavesNoWindowBehind) {
    struct Case {
        std::vector<std::string> args;
        std::string title;  // of its top-level window
    };
    const std::vector<Case> cases = {
        {{"window", "Doomed"}, "Doomed"},
        {{"companion", "tray"}, "CWXTray"},
        {{"companion", "today"}, "Today"},
    };
    for (const auto& c : cases) {
        E2eDevice device;
        auto owner = startWindowOwner(device, c.args);
        const std::string pid = std::to_string(owner->pid());
        auto listed = listedWindows(device, c.title);
        ASSERT_EQ(listed.size(), 1u) << c.title;
        EXPECT_EQ(listed[0].substr(listed[0].find('\t') + 1), pid);

        owner->kill();

        EXPECT_TRUE(listedWindows(device, c.title).empty()) << c.title;
        auto sent = device.run("cwxdevice", {"send", c.title, "1576"}, 5);
        EXPECT_EQ(sent.exitCode, 1) << c.title << ": " << sent.out;
        EXPECT_NE(sent.err.find("no window titled"), std::string::npos) << sent.err;
        // CWXTools looks for the companions too and goes on.
        auto tools = device.run("CWXTools", {"SetMode", "2"}, 5);
        EXPECT_EQ(tools.exitCode, 0) << c.title;
        EXPECT_TRUE(device.logLinesWith({field("event", "companion.refresh")}).empty());
    }
}

TEST(WindowsE2e, ASenderReturnsPromptlyWhenTheOwnerIsKilledMidSend) {
    E2eDevice device;
    auto owner = startWindowOwner(device, {"window", "Stuck", "--hang-on", "1576"});
    auto sender = device.start("cwxdevice", {"send", "Stuck", "1576"});
    ASSERT_NE(sender, nullptr);
    // The procedure logs the message, then never returns.
    ASSERT_TRUE(device.waitForLog({field("event", "window.message"), field("title", "Stuck"), field("message", 1576)}));
    ASSERT_FALSE(sender->waitExit(0ms)) << "the sender did not wait for the answer";

    auto killed = std::chrono::steady_clock::now();
    owner->kill();
    auto code = sender->waitExit(5s);
    ASSERT_TRUE(code) << "the sender still waits after its target died";
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 5s);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(sender->firstLine(1), "0");
}

}  // namespace
