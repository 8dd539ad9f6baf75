// The whole screen with real processes: the shell (cwxdevice shell), the menu shown by
// CWXTools, the phone window on calls, and taps at points of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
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

// The line of `cwxdevice screen --list` for the window titled exactly title; "" when none.
std::string listed(const E2eDevice& device, const std::string& title) {
    for (const auto& line : cwx::e2e::lines(device.tool({"screen", "--list"}))) {
        auto lastTab = line.rfind('\t');
        std::string last = line.substr(lastTab + 1);
        std::string named = last == "front" ? line.substr(0, lastTab) : line;
        if (named.substr(named.rfind('\t') + 1) == title)
            return line;
    }
    return "";
}

bool isFront(const E2eDevice& device, const std::string& title) {
    std::string line = listed(device, title);
    return line.size() > 6 && line.substr(line.size() - 6) == "\tfront";
}

// Waits at most 10 seconds for the window titled title to be in front (or not).
bool waitFront(const E2eDevice& device, const std::string& title, bool front = true) {
    for (int i = 0; i < 200; ++i) {
        if (isFront(device, title) == front)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class ScreenE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "1"}).exitCode, 0);
        shell = device.start("cwxdevice", {"shell"});
        ASSERT_NE(shell, nullptr);
        ASSERT_NE(shell->firstLine(), "");
    }
    E2eDevice device;
    std::unique_ptr<cwx::e2e::BackgroundProcess> shell;
};

TEST_F(ScreenE2e, TheMenuHidesTheTaskbarWhenActivatedAndAgainWhenThePhoneWindowGoesBackAfterACall) {
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    ASSERT_TRUE(waitFront(device, "CWXMenu"));
    ASSERT_TRUE(device.waitForLog({"shell.fullScreen", "\"CWXMenu\"", "42"}));
    EXPECT_NE(listed(device, "CWXMenu").find("\tshown\tnormal\t0x2a\t"), std::string::npos) << listed(device, "CWXMenu");

    device.tool({"call", "incoming", "5551234"});
    ASSERT_TRUE(waitFront(device, "Phone")) << "the phone window comes forward on the call";
    EXPECT_NE(listed(device, "Phone").find("\tshown\t"), std::string::npos);
    EXPECT_FALSE(isFront(device, "CWXMenu"));

    // The menu answers every WM_ACTIVATE, the one that takes the front away too; wait for those.
    ASSERT_TRUE(device.waitForLog({"shell.phone", "\"shown\":1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::size_t before = device.logLines().size();
    device.tool({"call", "hangup"});
    ASSERT_TRUE(waitFront(device, "CWXMenu")) << "the menu is in front again after the call";
    EXPECT_NE(listed(device, "Phone").find("\thidden\t"), std::string::npos);
    auto activatedAgain = [&] {
        auto all = device.logLines();
        for (std::size_t i = before; i < all.size(); ++i)
            if (all[i].find("shell.fullScreen") != std::string::npos && all[i].find("\"CWXMenu\"") != std::string::npos &&
                all[i].find("42") != std::string::npos)
                return true;
        return false;
    };
    for (int i = 0; i < 200 && !activatedAgain(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(activatedAgain()) << "activated again, the menu hides the taskbar again";

    device.tool({"send", "CWXMenu", "16"});
    EXPECT_TRUE(menu->waitForExit(10));
}

TEST_F(ScreenE2e, ATapAtTheMenuButtonsPlaceOnTheScreenAppliesItsMode) {
    auto menu = device.start("CWXTools", {"Menu"});
    ASSERT_TRUE(device.waitForWindow("CWXMenu"));
    ASSERT_TRUE(waitFront(device, "CWXMenu"));
    // Five modes on a 240 x 320 screen: the menu is 130 x 166 at (55, 77); mode 3's button is
    // the third, at (15, 49) inside it, 100 x 18.
    device.tool({"screen", "--tap", std::to_string(55 + 15 + 50), std::to_string(77 + 49 + 9)});
    ASSERT_TRUE(menu->waitForExit(10));
    EXPECT_EQ(valueOf(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "DefaultMode"), "3");
}

TEST_F(ScreenE2e, TheWholeScreenIsWrittenAsAPng) {
    auto file = device.root() / "screen.png";
    device.tool({"screen", "--png", file.string()});
    std::ifstream in(file, std::ios::binary);
    std::string header(24, '\0');
    in.read(header.data(), 24);
    EXPECT_EQ(header.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto word = [&](int at) {
        return (unsigned(static_cast<unsigned char>(header[at])) << 24) | (unsigned(static_cast<unsigned char>(header[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(header[at + 2])) << 8) | unsigned(static_cast<unsigned char>(header[at + 3]));
    };
    EXPECT_EQ(word(16), 240u);
    EXPECT_EQ(word(20), 320u);
}

}  // namespace
