// Where the device lives when it is named relative to the working folder: a relative CWX_DEVICE
// names one device from wherever the programs run (the device starts its programs in its fs/
// folder), and a relative XDG_DATA_HOME is ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/E2eDevice.h"

namespace {

namespace fs = std::filesystem;
using cwx::e2e::E2eDevice;
using cwx::e2e::lines;
using cwx::e2e::runInFolder;

bool mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The pids of the programs that own windows on the device at root.
std::vector<pid_t> windowOwners(const fs::path& root) {
    std::vector<pid_t> owners;
    auto listed = runInFolder(root.parent_path(), {"CWX_DEVICE=" + root.string()}, "cwxdevice", {"windows"});
    for (const auto& line : lines(listed.out)) {
        auto pid = static_cast<pid_t>(std::atol(line.substr(line.rfind('\t') + 1).c_str()));
        if (pid > 1)
            owners.push_back(pid);
    }
    return owners;
}

TEST(DeviceRootE2e, ARelativeDevicePathNamesOneDeviceForEveryProgramItStarts) {
    E2eDevice device;
    const fs::path folder = device.root().parent_path();
    auto init = runInFolder(folder, {"CWX_DEVICE=device"}, "cwxdevice", {"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_TRUE(mentions(init.out, "device set up at " + device.root().string() + "\n")) << init.out;
    device.run("cwxdevice", {"windows"});  // the watcher's place is held from here on

    // The shortcut starts CWXTools in the device's fs/ folder; its tools window must show on
    // this device, not on a second one below fs/.
    auto shortcut = runInFolder(folder, {"CWX_DEVICE=device"}, "CWXToolsShortCut", {});
    EXPECT_EQ(shortcut.exitCode, 0) << shortcut.err;
    const bool shown = device.waitForWindow("CWXTools");
    const fs::path second = device.root() / "fs" / "device";
    if (fs::exists(second / "state"))
        for (pid_t pid : windowOwners(second)) {
            ::kill(pid, SIGKILL);
            cwx::e2e::waitUntilGone(pid, std::chrono::seconds(5));
        }
    EXPECT_TRUE(shown) << "the tools window did not show on the device";
    EXPECT_FALSE(fs::exists(second)) << "a second device was made inside the first";
    auto starts = device.logLinesWith({"\"event\":\"process.start\"", "CWXTools.exe"});
    EXPECT_EQ(starts.size(), 1u);
    if (!shown)
        return;

    pid_t tools = 0;
    for (const auto& line : lines(device.tool({"windows"})))
        if (mentions(line, "\tCWXTools\t"))
            tools = static_cast<pid_t>(std::atol(line.substr(line.rfind('\t') + 1).c_str()));
    device.tool({"tap", "CWXTools", "Quit"});
    EXPECT_TRUE(device.waitForLog({"\"program\":\"CWXTools.exe\"", "\"event\":\"event.set\""}));
    EXPECT_TRUE(tools != 0 && cwx::e2e::waitUntilGone(tools, std::chrono::seconds(10)));
}

TEST(DeviceRootE2e, ARelativeDataHomeIsIgnored) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;  // besides HOME, set to <folder>/home
        std::string expected;                  // the device root, relative to the folder
        std::string notMade;                   // a folder that must not be made, relative to it
    };
    const Case cases[] = {
        {"relative data home", {"CWX_DEVICE", "XDG_DATA_HOME=data"}, "home/.local/share/calmwise/device", "data"},
        {"absolute data home", {"CWX_DEVICE", "XDG_DATA_HOME=@/xdg"}, "xdg/calmwise/device", "home"},
        {"no data home", {"CWX_DEVICE", "XDG_DATA_HOME"}, "home/.local/share/calmwise/device", "data"},
        {"relative device path", {"CWX_DEVICE=./dev/", "XDG_DATA_HOME=data"}, "dev", "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pattern = (fs::temp_directory_path() / "cwx-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        std::vector<std::string> environment{"HOME=" + (folder / "home").string()};
        for (std::string variable : c.environment) {
            if (auto at = variable.find('@'); at != std::string::npos)
                variable.replace(at, 1, folder.string());
            environment.push_back(variable);
        }
        auto init = runInFolder(folder, environment, "cwxdevice", {"init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        const fs::path root = folder / c.expected;
        EXPECT_EQ(init.out.substr(0, init.out.find('\n')), "device set up at " + root.string());
        EXPECT_TRUE(fs::exists(root / "state" / "profile.txt"));
        EXPECT_FALSE(fs::exists(folder / c.notMade));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

}  // namespace
