/*
 * Starts small host scripts through the device's process and shell services and checks what ran,
 * with which arguments and environment, and what was logged. A started program is detached, so a
 * test cannot wait for it as a child; the script writes a marker file and waitForFile polls for
 * it. The fixture's temporary folder holds both the scripts and the device root. Further tests
 * cover the shortcut parser and the event log on their own.
 */
#include "device/process/DeviceProcesses.h"
#include "device/core/DeviceState.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <thread>

#include "TempFolder.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLog.h"
#include "device/process/ProgramInstalls.h"
#include "device/process/ShortcutFile.h"

namespace cwx::device {
namespace {

namespace fs = std::filesystem;

// The started test program writes its device root and first argument into the file named by its
// second argument.
constexpr const char* reporter = "#!/bin/sh\nprintf '%s %s' \"$CWX_DEVICE\" \"$1\" > \"$2\"\n";

// Polls up to 500 times with 10 ms between tries, so about 5 seconds, and gives an empty string
// when nothing came. It returns the first content it sees, which may be half written if the
// program writes in several steps; such a program should write elsewhere and rename the file when
// done.
std::string waitForFile(const fs::path& file) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        if (!content.empty())
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

class DeviceProcessesTest : public ::testing::Test {
protected:
    DeviceProcessesTest() : device(Device::open(temp.path() / "device", "CWXTools.exe", SelfInstall::Skip)) {
        std::ofstream(temp.path() / "reporter.sh") << reporter;
        fs::permissions(temp.path() / "reporter.sh", fs::perms::owner_all);
    }
    // Reads the log afresh on every call, so call it after the action whose entries are wanted.
    std::vector<LogEntry> entries(std::string_view event) {
        std::vector<LogEntry> found;
        for (auto& entry : device->log().read())
            if (entry.event == event)
                found.push_back(entry);
        return found;
    }
    // Has to stay above device: members are initialised in this order and the device is opened
    // inside this folder. It is also removed last, after the device is gone.
    test::TempFolder temp;
    std::unique_ptr<Device> device;
};

TEST_F(DeviceProcessesTest, ModuleFileNameIsInTheInstallFolder) {
    EXPECT_EQ(device->platform().processes.moduleFileName(), L"\\Program Files\\CWXTools\\CWXTools.exe");
}

// The path differs in case from the installed name and must still find it. The two spaces in the
// command line count as one separator; otherwise the script's second argument would be empty and
// no marker would appear. The log keeps the path as the caller spelled it.
TEST_F(DeviceProcessesTest, InstalledProgramRunsItsHostBinaryDetached) {
    ASSERT_TRUE(device->installs().install(L"Helper.exe", temp.path() / "reporter.sh"));
    auto marker = temp.path() / "marker";
    std::wstring commandLine = L"SetMode  " + marker.wstring();
    EXPECT_TRUE(device->processes().createProcess(L"\\program files\\cwxtools\\HELPER.EXE", commandLine));
    EXPECT_EQ(waitForFile(marker), device->root().string() + " SetMode");
    // The middle process was reaped and the program itself belongs to init: no child is left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    auto logged = entries("process.start");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("path"), "\\program files\\cwxtools\\HELPER.EXE");
    EXPECT_EQ(logged[0].field("result"), "started");
    EXPECT_EQ(logged[0].field("program"), "CWXTools.exe");
    // The device remembers the last program it started, as it was asked for.
    EXPECT_EQ(device->state().get("process.last"), std::optional<std::string>("\\program files\\cwxtools\\HELPER.EXE"));
}

// A program need not be installed: a file in the device's own tree runs if it is executable. The
// copy takes over the script's execute permission, and the name is found despite its different
// case.
TEST_F(DeviceProcessesTest, ExecutableFileOfTheDeviceRuns) {
    fs::copy_file(temp.path() / "reporter.sh", device->layout().files() / "Windows" / "tool.exe");
    auto marker = temp.path() / "marker";
    EXPECT_TRUE(device->processes().createProcess(L"\\WINDOWS\\TOOL.EXE", L"x " + marker.wstring()));
    EXPECT_EQ(waitForFile(marker), device->root().string() + " x");
}

// The refused paths are a sound file, a folder, a missing file, a climb out of the root, a name
// never installed, an empty path and a link leading outside. The link's target is itself an
// executable script, so the refusal must come from where it lies. All seven attempts have to be
// logged, the empty path included.
TEST_F(DeviceProcessesTest, AnythingElseIsNotRunAndLogged) {
    fs::copy_file(temp.path() / "reporter.sh", temp.path() / "outside.exe");
    fs::create_symlink(temp.path() / "outside.exe", device->layout().files() / "Windows" / "link.exe");
    for (const wchar_t* path : {L"\\Windows\\Alarm1.wav", L"\\Windows", L"\\Windows\\missing.exe", L"\\..\\outside.exe",
                                L"\\Program Files\\CWXTools\\NotInstalled.exe", L"", L"\\Windows\\link.exe"}) {
        EXPECT_FALSE(device->processes().createProcess(path, L"")) << std::string(path, path + std::wcslen(path));
    }
    auto logged = entries("process.start");
    ASSERT_EQ(logged.size(), 7u);
    for (const auto& entry : logged)
        EXPECT_EQ(entry.field("result"), "not run");
    EXPECT_FALSE(device->state().get("process.last")) << "a program that did not run is not the last one started";
}

// A started program sees the device, not the host shell that started its starter.
TEST_F(DeviceProcessesTest, ProgramsRunInTheFileSystemRootWithAnEnvironmentOfTheirOwn) {
    // The folder goes to a ".part" file that is renamed last. Once the first file appears, the
    // environment file is complete too, so the test can read it without polling.
    std::ofstream(temp.path() / "where.sh") << "#!/bin/sh\npwd -P > \"$1.part\"; env > \"$2\"; mv \"$1.part\" \"$1\"\n";
    fs::permissions(temp.path() / "where.sh", fs::perms::owner_all);
    ASSERT_TRUE(device->installs().install(L"Where.exe", temp.path() / "where.sh"));
    ::setenv("CWX_STARTER_ONLY", "1", 1);
    auto folder = temp.path() / "folder";
    auto environment = temp.path() / "environment";
    bool started = device->processes().createProcess(L"\\Program Files\\CWXTools\\Where.exe",
                                                     folder.wstring() + L" " + environment.wstring());
    ::unsetenv("CWX_STARTER_ONLY");
    // Asserted after the variable is unset, because a failed ASSERT leaves the test at once and
    // would keep the variable set for later tests.
    ASSERT_TRUE(started);
    EXPECT_EQ(waitForFile(folder), fs::canonical(device->layout().files()).string() + "\n");
    std::ifstream in(environment);
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        names.insert(line.substr(0, line.find('=')));
    EXPECT_TRUE(names.contains("CWX_DEVICE"));
    EXPECT_FALSE(names.contains("CWX_STARTER_ONLY"));
    EXPECT_FALSE(names.contains("HOME"));
    // A shell sets PWD, OLDPWD, SHLVL and _ by itself, so these may appear without having been
    // passed on.
    for (const auto& name : names)
        EXPECT_TRUE((std::set<std::string>{"CWX_DEVICE", "PATH", "LANG", "TZ", "PWD", "OLDPWD", "SHLVL", "_"}.contains(name)))
            << name;
}

TEST_F(DeviceProcessesTest, ShortcutStartsItsTargetWithArguments) {
    ASSERT_TRUE(device->installs().install(L"CWXTools.exe", temp.path() / "reporter.sh"));
    auto marker = temp.path() / "marker";
    std::string link = "46#\"\\Program Files\\CWXTools\\CWXTools.exe\" Tools " + marker.string() + "\r\n";
    ASSERT_TRUE(device->files().writeFile(L"\\My Documents\\Tools.lnk", link));
    ::chmod((device->layout().files() / "My Documents" / "Tools.lnk").c_str(), 0444);
    EXPECT_TRUE(device->processes().shellExecute(L"\\my documents\\tools.LNK"));
    EXPECT_EQ(waitForFile(marker), device->root().string() + " Tools");
    auto logged = entries("shell.execute");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("target"), "\\Program Files\\CWXTools\\CWXTools.exe");
    EXPECT_EQ(logged[0].field("result"), "started");
    EXPECT_EQ(entries("process.start").size(), 1u);
}

// Three ways to fail: a shortcut whose target does not exist, a shortcut that does not exist, and
// a file that is no shortcut. Each still leaves a shell.execute entry.
TEST_F(DeviceProcessesTest, ShellRefusesFilesThatStartNothing) {
    ASSERT_TRUE(device->files().writeFile(L"\\My Documents\\Broken.lnk", "12#\\Windows\\nothing.exe"));
    EXPECT_FALSE(device->processes().shellExecute(L"\\My Documents\\Broken.lnk"));
    EXPECT_FALSE(device->processes().shellExecute(L"\\My Documents\\Missing.lnk"));
    EXPECT_FALSE(device->processes().shellExecute(L"\\Windows\\Alarm1.wav"));
    auto logged = entries("shell.execute");
    ASSERT_EQ(logged.size(), 3u);
    for (const auto& entry : logged)
        EXPECT_EQ(entry.field("result"), "not run");
}

// The number before # is not held against the text: 99 stands before a path of 26 characters and
// is accepted, and the prefix may be absent altogether. A quote that is never closed and an empty
// target, quoted or not, give nullopt.
TEST(ShortcutFile, ParsesThePhonesFormat) {
    struct Case {
        const wchar_t* text;
        std::optional<ShortcutTarget> expected;
    } cases[] = {
        {L"22#\\Windows\\calc.exe", ShortcutTarget{L"\\Windows\\calc.exe", L""}},
        {L"24#\"\\Windows\\calc.exe\"\r\n", ShortcutTarget{L"\\Windows\\calc.exe", L""}},
        {L"46#\"\\Program Files\\CWXTools\\CWXTools.exe\" Tools", ShortcutTarget{L"\\Program Files\\CWXTools\\CWXTools.exe", L"Tools"}},
        {L"99#\\Program Files\\App\\app.exe", ShortcutTarget{L"\\Program Files\\App\\app.exe", L""}},
        {L"\\Windows\\calc.exe", ShortcutTarget{L"\\Windows\\calc.exe", L""}},
        {L"12#\"\\Windows\\calc.exe", std::nullopt},
        {L"12#", std::nullopt},
        {L"", std::nullopt},
        {L"3#\"\"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseShortcut(c.text), c.expected) << std::string(c.text, c.text + std::wcslen(c.text));
}

TEST(DeviceEvents, SettingAnEventIsLogged) {
    test::TempFolder temp;
    auto device = Device::open(temp.path() / "device", "CWXTools.exe", SelfInstall::Skip);
    ASSERT_TRUE(device);
    auto& events = device->platform().events;
    auto event = events.createEvent(L"BackLightChangeEvent");
    ASSERT_TRUE(event);
    EXPECT_TRUE(events.setEvent(*event));
    events.closeEvent(*event);
    // Setting a closed event fails and must not be logged. The single entry expected below also
    // shows that creating and closing the event log nothing.
    EXPECT_FALSE(events.setEvent(*event));
    auto log = device->log().read();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].event, "event.set");
    EXPECT_EQ(log[0].field("name"), "BackLightChangeEvent");
}

}  // namespace
}  // namespace cwx::device
