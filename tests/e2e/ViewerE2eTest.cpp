// The screen viewer (cwxscreen) with SDL's offscreen driver: a click in its window taps the
// phone's screen at that point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
