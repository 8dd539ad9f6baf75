// The screen viewer (cwxscreen) with SDL's offscreen driver: a click in its window taps the
// phone's screen at that point.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

std::string valueOf(const std::string& text, const std::string& key) {
    auto at = text.find("<" + key + " : ");
    if (at == std::string::npos)
        return "";
    at += key.size() + 4;
    return text.substr(at, text.find('>', at) - at);
}

TEST(ViewerE2e, AClickInTheViewerWindowTapsAMenuButtonAndItsModeIsApplied) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    // Five modes on a 240 x 320 screen: the menu is 130 x 166 at (55, 77); mode 4's button is the
    // fourth, at (15, 71) inside it, 100 x 18. The viewer shows the screen twice as large.
    int x = 2 * (55 + 15 + 50);
    int y = 2 * (77 + 71 + 9);
    auto viewer = device.start("cwxscreen", {"--device", device.root().string(), "--zoom", "2", "--click",
                                             std::to_string(x), std::to_string(y), "--quit-after-ms", "20000"});
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->firstLine(20), "ready");
    ASSERT_TRUE(menu->waitForExit(20)) << "the click tapped the mode button";
    EXPECT_EQ(valueOf(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "DefaultMode"), "4");
    EXPECT_TRUE(device.waitForLog({"companion.refresh", "\"today\"", "\"4\""})) << "the viewer's Today screen was told";
}

TEST(ViewerE2e, TextTypedInTheViewerWindowGoesToTheFocusedFieldOfTheDialogInFront) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
    auto tools = device.start("CWXTools", {"Tools"});
    ASSERT_TRUE(device.waitForWindow("CWXTools"));
    ASSERT_EQ(device.run("cwxdevice", {"tap", "CWXTools", "Manage"}).exitCode, 0);
    ASSERT_EQ(device.run("cwxdevice", {"choose", "CWXTools", "Mute", "Quiet"}).exitCode, 0);
    ASSERT_EQ(device.run("cwxdevice", {"tap", "CWXTools", "#2"}).exitCode, 0) << "the name field takes the focus";
    auto viewer = device.start("cwxscreen", {"--device", device.root().string(), "--type", "Calm", "--quit-after-ms", "20000"});
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->firstLine(20), "ready");
    std::string described;
    for (int i = 0; i < 200; ++i) {
        described = device.tool({"dialog", "CWXTools"});
        if (described.find("#2 Edit ") != std::string::npos && described.find("\"Calm\"") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(described.find("\"Calm\""), std::string::npos) << described;
    ASSERT_EQ(device.run("cwxdevice", {"tap", "CWXTools", "Rename"}).exitCode, 0);
    EXPECT_EQ(valueOf(device.readDeviceFile(kModes + "\\CWXMode2.txt"), "Mode Name"), "Calm");
    device.run("cwxdevice", {"tap", "CWXTools", "Quit"});
    device.run("cwxdevice", {"tap", "CWXTools", "Quit"});
    EXPECT_TRUE(tools->waitForExit(20));
}

// Where no display is reachable SDL would fall back to an invisible window; the viewer says so
// instead of showing nothing until it is killed.
TEST(ViewerE2e, WithoutADisplayTheWindowIsRefusedWithAMessage) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        ::unsetenv(name);
    E2eDevice device;
    auto result = device.run("cwxdevice", {"screen", "--window"}, 60);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("no display"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("ready"), std::string::npos);
}

}  // namespace
