// The real CWXTools and cwxdevice on a fresh device: first run, SetMode, and command lines
// that select no mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using cwx::e2e::lines;

const std::string kFolder = "\\Program Files\\CWXTools";
const std::string kModes = kFolder + "\\CWXModes";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Display name -> "Options" value line of each notification class, read from a registry dump.
struct NotificationClass {
    std::string subkey;
    std::string displayName;
    std::string options;
    std::string duration;
};

// Walks the dump once: a header line opens a new entry and the value lines after it fill that
// entry, so the result keeps the dump's order. Values before the first header are skipped, and a
// value the dump lacks stays an empty string.
std::vector<NotificationClass> notificationClasses(const E2eDevice& device) {
    std::vector<NotificationClass> classes;
    const std::regex header(R"(^\[HKCU\\ControlPanel\\Notifications\\([^\]]+)\]$)");
    // Group 1 keeps the quotes around a named value, which is why the comparisons below include
    // them. Group 3 holds a string's content and group 4 a number as text, such as 0x0000000A with
    // its leading zeros.
    const std::regex value(R"re(^  (@|"Options"|"Duration") = (sz:"(.*)"|dword:(0x[0-9A-Fa-f]+))$)re");
    for (const auto& line : lines(device.tool({"reg", "dump", "HKCU", "\\ControlPanel\\Notifications"}))) {
        std::smatch m;
        if (std::regex_match(line, m, header)) {
            classes.push_back({m[1], "", "", ""});
        } else if (!classes.empty() && std::regex_match(line, m, value)) {
            if (m[1] == "@")
                classes.back().displayName = m[3];
            else if (m[1] == "\"Options\"")
                classes.back().options = m[4];
            else
                classes.back().duration = m[4];
        }
    }
    return classes;
}

TEST(SetModeE2e, FirstRunCreatesTheFilesRecordsTheModeAndWritesItsNotifications) {
    E2eDevice device;
    device.tool({"init"});
    auto before = notificationClasses(device);
    // Without a minimum, an empty dump would let the loops below pass with nothing compared.
    ASSERT_GE(before.size(), 8u);

    auto result = device.run("CWXTools", {"SetMode", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    for (const char* folder : {"CWXIcons", "CWXModes", "CWXLang"})
        EXPECT_TRUE(std::filesystem::is_directory(device.hostPath(kFolder + "\\" + folder))) << folder;
    std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");
    EXPECT_NE(global.find("\t<DefaultMode : 2>\r\n"), std::string::npos) << global;
    EXPECT_NE(global.find("\t<SwitchOption : 1>\r\n"), std::string::npos) << global;
    // The closing tag is 11 characters long, so its last occurrence at size minus 11 means the
    // file ends right there, with no line break after it.
    EXPECT_EQ(global.rfind("<\\Calmwise>"), global.size() - 11);

    // Counts the classes that must have a block in each mode file: those other than Phone whose
    // display name is longer than five characters, so a five-letter name is left out.
    int captured = 0;
    for (const auto& c : before)
        if (c.subkey != "Phone" && c.displayName.size() > 5)
            ++captured;
    for (int mode = 1; mode <= 5; ++mode) {
        std::string text = device.readDeviceFile(kModes + "\\CWXMode" + std::to_string(mode) + ".txt");
        EXPECT_EQ(text.rfind("<Mode>\r\n", 0), 0u) << mode;
        EXPECT_EQ(count(text, "\t<Notification : "), captured) << mode;
        // Catches a line end whose carriage return was written twice, as in \r\r\n.
        EXPECT_EQ(count(text, "\r\r"), 0) << mode;
    }
    EXPECT_FALSE(std::filesystem::exists(device.hostPath(kModes + "\\CWXMode6.txt")));

    // Mode 2's blocks carry the default options and duration into every captured class.
    auto after = notificationClasses(device);
    // Fatal because the loop indexes both lists with the same i; it also relies on both dumps
    // listing the classes in the same order.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        bool hasBlock = after[i].subkey != "Phone" && after[i].displayName.size() > 5;
        if (hasBlock) {
            EXPECT_EQ(after[i].options, "0x40000008") << after[i].displayName;
            EXPECT_EQ(after[i].duration, "0x0000000A") << after[i].displayName;
        } else {
            EXPECT_EQ(after[i].options, before[i].options) << after[i].subkey;
            EXPECT_EQ(after[i].duration, before[i].duration) << after[i].subkey;
        }
    }
}

TEST(SetModeE2e, CommandLinesThatSelectNoModeApplyAndRecordNothing) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    // The first run has created the files and applied mode 3, so both snapshots hold a settled
    // state, and a case that applied or recorded something different would no longer match them.
    const std::string registry = device.tool({"reg", "dump"});
    const std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");

    // A word read as a mode whose file does not exist (no digits read as 0) is said, with the
    // modes there are, on standard error and in the log, and ends the start with 2.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string mode;  // the mode said to be missing; "" when nothing is said
    };
    // Reading abc as a number gives 0, so it is reported like a typed 0. The cases with exit code
    // 0 stay silent: the command word in lower case, a third argument, and another command word.
    const Case cases[] = {
        {{"SetMode", "99"}, 2, "99"}, {{"SetMode", "abc"}, 2, "0"},     {{"SetMode", "0"}, 2, "0"},
        {{"SetMode", "7"}, 2, "7"},   {{"setmode", "2"}, 0, ""},         {{"SetMode", "2", "3"}, 0, ""},
        {{"Menu", "2"}, 0, ""},
    };
    auto logSize = device.logLines().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto result = device.run("CWXTools", c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(device.tool({"reg", "dump"}), registry);
        EXPECT_EQ(device.readDeviceFile(kModes + "\\CWXPhone.txt"), global);
        auto log = device.logLines();
        if (c.mode.empty()) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(log.size(), logSize);
            continue;
        }
        // Holds both the word as typed and the number read from it: abc gives "SetMode abc: there
        // is no mode 0", with CWXMode0.txt as the absent file.
        const std::string said = "SetMode " + c.args[1] + ": there is no mode " + c.mode + " (\\Program Files\\CWXTools\\"
                                 "CWXModes\\CWXMode" + c.mode + ".txt does not exist); the modes are 1 Mute, 2 Quiet, "
                                 "3 Normal, 4 Loud, 5 Soft; nothing was changed";
        EXPECT_EQ(result.err, "CWXTools: " + said + "\n");
        // Fatal because log.back() below needs the new line to be there.
        ASSERT_EQ(log.size(), logSize + 1) << "only the report is logged: nothing was applied";
        EXPECT_TRUE(log.back().find(R"("event":"mode.missing")") != std::string::npos) << log.back();
        EXPECT_TRUE(log.back().find("there is no mode " + c.mode + " (") != std::string::npos) << log.back();
        // Each reported case adds one line, so the next case must count from here; silent cases
        // leave the size as it was.
        logSize = log.size();
    }
}

TEST(SetModeE2e, ALeadingZeroNamesTheSameMode) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "03"}).exitCode, 0);
    EXPECT_NE(device.readDeviceFile(kModes + "\\CWXPhone.txt").find("\t<DefaultMode : 3>\r\n"), std::string::npos);
}

}  // namespace
