// The whole screen with real processes: the shell (cwxdevice shell), the menu shown by
// CWXTools, the phone window on calls, and taps at points of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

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

// Waits at most 10 seconds for the condition.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// The line of a `cwxdevice screen --list` for the window with the handle; "" when none.
std::string listedWindow(const std::vector<std::string>& list, std::uint64_t handle) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "0x%08" PRIx64 "\t", handle);
    for (const auto& line : list)
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "";
}

bool isFrontWindow(const std::vector<std::string>& list, std::uint64_t handle) {
    std::string line = listedWindow(list, handle);
    return line.size() > 6 && line.substr(line.size() - 6) == "\tfront";
}

std::vector<std::string> screenList(const E2eDevice& device) { return cwx::e2e::lines(device.tool({"screen", "--list"})); }

// Whether a device log line after the first `from` is a full-screen call of the window with the flags.
bool fullScreenCallSince(const E2eDevice& device, std::size_t from, std::uint64_t window, int flags) {
    auto all = device.logLines();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].find("\"shell.fullScreen\"") != std::string::npos &&
            all[i].find("\"window\":" + std::to_string(window) + ",") != std::string::npos &&
            all[i].find("\"flags\":" + std::to_string(flags) + "}") != std::string::npos)
            return true;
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
    ASSERT_TRUE(device.waitForLog({"shell.fullScreen", "\"CWXMenu\"", "\"flags\":42"}));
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
                all[i].find("\"flags\":42") != std::string::npos)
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

// The tools window's dialogs are all titled "CWXTools"; they are told apart by their handles.
class ScreenToolsE2e : public ScreenE2e {
protected:
    void SetUp() override {
        ScreenE2e::SetUp();
        tools = device.start("CWXTools", {"Tools"});
        ASSERT_NE(tools, nullptr);
        ASSERT_TRUE(device.waitForWindow("CWXTools"));
        act({"tap", "CWXTools", "Manage"});
        nlohmann::json dialog = shown();
        ASSERT_EQ(dialog["controls"][0]["text"], "Manage Modes");
        manage = dialog["handle"].get<std::uint64_t>();
        ASSERT_TRUE(waitFor([&] { return isFrontWindow(screenList(device), manage); })) << "the Manage dialog is in front";
    }
    void TearDown() override {
        if (tools && !tools->waitForExit(0)) {
            act({"tap", "CWXTools", "Quit"});  // the Manage dialog
            act({"tap", "CWXTools", "Quit"});  // the tools window
            EXPECT_TRUE(tools->waitForExit(20));
        }
    }
    // The dialog titled "CWXTools" in front.
    nlohmann::json shown() { return nlohmann::json::parse(device.tool({"dialog", "CWXTools", "--json"}), nullptr, false); }
    void act(const std::vector<std::string>& args) {
        auto result = device.run("cwxdevice", args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    std::string modeName(int mode) {
        std::string text = device.readDeviceFile(kModes + "\\CWXMode" + std::to_string(mode) + ".txt");
        return valueOf(text, "Mode Name");
    }

    std::unique_ptr<cwx::e2e::BackgroundProcess> tools;
    std::uint64_t manage = 0;
};

TEST_F(ScreenToolsE2e, AQuestionComesToTheFrontActivatedAndClosingItBringsItsOpenerBack) {
    act({"choose", "CWXTools", "Mute", "Normal"});
    std::size_t before = device.logLines().size();
    act({"tap", "CWXTools", "Delete"});  // returns once the question shows
    nlohmann::json question = shown();
    ASSERT_EQ(question["controls"][0]["text"], "Are you sure to want to delete this mode ?");
    std::uint64_t asked = question["handle"].get<std::uint64_t>();
    ASSERT_NE(asked, manage);
    std::vector<std::string> list;
    EXPECT_TRUE(waitFor([&] { return isFrontWindow(list = screenList(device), asked); })) << "the question is in front";
    EXPECT_NE(listedWindow(list, manage).find("\tshown\t"), std::string::npos) << "its opener stays shown behind it";
    EXPECT_TRUE(waitFor([&] { return fullScreenCallSince(device, before, asked, 42); }))
        << "activated, the question hides the taskbar, the input-panel button and the start icon";
    list = screenList(device);
    EXPECT_NE(listedWindow(list, asked).find("\tshown\tnormal\t0x2a\t"), std::string::npos) << listedWindow(list, asked);

    // The opener's answer to losing the front comes before the question's activation in the
    // same thread; what follows the answer below is its answer to gaining it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    before = device.logLines().size();
    act({"tap", "CWXTools", "No"});
    EXPECT_TRUE(waitFor([&] { return isFrontWindow(list = screenList(device), manage); }))
        << "closing the question brings the Manage dialog back";
    EXPECT_EQ(listedWindow(list, asked).find("\tshown\t"), std::string::npos) << "the question is gone";
    EXPECT_TRUE(waitFor([&] { return fullScreenCallSince(device, before, manage, 10); }))
        << "activated again, the Manage dialog hides the taskbar and the input-panel button";
    EXPECT_EQ(modeName(3), "Normal") << "the answer was No";
}

TEST_F(ScreenToolsE2e, TapsOnTheInputPanelsKeysTypeIntoTheFocusedFieldOfTheDialogInFront) {
    act({"choose", "CWXTools", "Mute", "Normal"});
    act({"tap", "CWXTools", "abc"});  // shows the input panel and puts the focus in the name field
    // The panel: 240 x 80 above the input-panel button's bar, four rows of ten keys 24 x 20.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& line : cwx::e2e::lines(device.tool({"screen", "--list"})))
            if (line.find("\t0,214 240x80\tshown\tbar\t") != std::string::npos)
                return true;
        return false;
    })) << device.tool({"screen", "--list"});
    auto key = [&](int row, int column) {
        act({"screen", "--tap", std::to_string(column * 24 + 12), std::to_string(214 + row * 20 + 10)});
    };
    auto nameField = [&] {
        nlohmann::json dialog = shown();
        for (const auto& control : dialog["controls"])
            if (control["class"] == "Edit")
                return control;
        return nlohmann::json();
    };
    EXPECT_TRUE(nameField()["focus"].get<bool>());
    key(3, 0);  // z
    key(1, 2);  // e
    key(3, 6);  // m
    EXPECT_TRUE(waitFor([&] { return nameField()["text"] == "zem"; })) << nameField().dump();
    key(2, 9);  // back-space
    key(3, 5);  // n
    EXPECT_TRUE(waitFor([&] { return nameField()["text"] == "zen"; })) << nameField().dump();
    act({"tap", "CWXTools", "Rename"});
    EXPECT_EQ(modeName(3), "zen");
}

}  // namespace
