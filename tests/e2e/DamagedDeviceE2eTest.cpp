// A device whose state was damaged (its registry database emptied or lost, its window table
// overwritten): every program says which file is damaged and what to do, and `cwxdevice init
// --repair` sets up afresh what is damaged while what is whole and the phone's files stay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;

const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

bool mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// One way to damage the state folder: a label for the failure trace, the action itself, and the
// text that the error output must contain afterwards.
struct Damage {
    const char* what;
    std::function<void(const std::filesystem::path& state)> apply;
    const char* reported;
};

TEST(DamagedDeviceE2e, ADamagedRegistryIsReportedWithWhatToDoAndRepairedKeepingTheFiles) {
    const Damage damages[] = {
        {"emptied", [](const std::filesystem::path& state) { std::ofstream(state / "registry.db", std::ios::trunc); },
         "registry.db: empty"},
        {"removed",
         [](const std::filesystem::path& state) {
             // SQLite's write-ahead log and shared-memory files go along with the database, so
             // nothing of it is left. Removing a file that isn't there is no error.
             for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"})
                 std::filesystem::remove(state / name);
         },
         "registry.db: missing"},
        {"overwritten", [](const std::filesystem::path& state) { std::ofstream(state / "registry.db", std::ios::trunc) << std::string(8192, 'x'); },
         "registry.db: "},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each kind of damage gets a device of its own, because the repair at the end of a round
        // changes it.
        E2eDevice device;
        ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
        // The changed name marks mode 3's file, so a repair that wrote the default files again
        // would be noticed.
        device.setFileKeys(kModes + "\\CWXMode3.txt", {{"Mode Name", "Kept"}});
        const std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");
        // The host path is looked up while the device still works. The file can then be read
        // directly when the registry is damaged.
        const auto globalFile = device.hostPath(kModes + "\\CWXPhone.txt");
        damage.apply(device.root() / "state");

        // Switching to mode 3 would record a new DefaultMode in CWXPhone.txt. Comparing that file
        // byte for byte with the earlier copy shows that the program stopped before writing.
        auto setMode = device.run("CWXTools", {"SetMode", "3"});
        EXPECT_NE(setMode.exitCode, 0);
        EXPECT_TRUE(mentions(setMode.err, damage.reported)) << setMode.err;
        EXPECT_TRUE(mentions(setMode.err, "cwxdevice init --repair")) << setMode.err;
        std::ifstream in(globalFile, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), global) << "nothing was recorded";

        auto get = device.run("cwxdevice", {"reg", "get", "HKCU", "\\ControlPanel\\Volume", "Volume"});
        EXPECT_EQ(get.exitCode, 1);
        EXPECT_TRUE(mentions(get.err, damage.reported)) << get.err;
        // A plain init must neither take the damaged device for a finished one nor set it up again
        // by itself. It fails and points to --repair.
        auto init = device.run("cwxdevice", {"init"});
        EXPECT_EQ(init.exitCode, 1);
        EXPECT_FALSE(mentions(init.out, "set up already")) << init.out;
        EXPECT_TRUE(mentions(init.err, "--repair")) << init.err;

        auto repair = device.run("cwxdevice", {"init", "--repair"});
        ASSERT_EQ(repair.exitCode, 0) << repair.err;
        EXPECT_EQ(device.readDeviceFile(kModes + "\\CWXPhone.txt"), global) << "the phone's files are kept";
        EXPECT_TRUE(mentions(device.readDeviceFile(kModes + "\\CWXMode3.txt"), "<Mode Name : Kept>"));
        EXPECT_EQ(device.tool({"reg", "get", "HKCU", "\\ControlPanel\\Volume", "Volume"}),
                  "\"Volume\" = dword:0x99999999\n");
        // The command that failed before the repair now succeeds and records its mode, so the
        // device is usable and not merely readable.
        auto again = device.run("CWXTools", {"SetMode", "3"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_TRUE(mentions(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "\t<DefaultMode : 3>\r\n"));
    }
}

// The window table holds only the windows of running programs: a damaged one is made again, and
// the registry, whole, keeps the user's values.
TEST(DamagedDeviceE2e, ADamagedWindowTableIsNamedAndRepairedKeepingTheRegistry) {
    E2eDevice device(cwx::e2e::WatcherPlace::Free);
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    // No program stays on as the watcher: nothing holds the table while it is damaged. The first
    // start stayed on as the watcher; it is closed, and no later start becomes one.
    device.setFileKeys(kModes + "\\CWXPhone.txt", {{"WatchCalendar", "0"}, {"WatchPhone", "0"}});
    pid_t watcher = 0;
    // A row of the window list ends with the owner's pid, so the text after the last tab is the
    // number. The tabs around CWXWnd make it match a whole field and not part of a longer name.
    for (const auto& line : cwx::e2e::lines(device.tool({"windows"})))
        if (mentions(line, "\tCWXWnd\t"))
            watcher = static_cast<pid_t>(std::stol(line.substr(line.rfind('\t') + 1)));
    // A pid of 0 means no watcher was found, and waiting for it to end would prove nothing.
    ASSERT_NE(watcher, 0);
    device.tool({"send", "CWXWnd", "16"});
    // The watcher must have ended before the table is touched, since a running program could still
    // hold the database open.
    ASSERT_TRUE(cwx::e2e::waitUntilGone(watcher, std::chrono::seconds(10)));
    // The value 5 is set by hand, so finding it after the repair proves that the registry was kept
    // and not made anew.
    device.tool({"reg", "set", "HKCU", "\\ControlPanel\\Volume", "Volume", "dword", "5"});
    const std::string global = device.readDeviceFile(kModes + "\\CWXPhone.txt");
    const auto globalFile = device.hostPath(kModes + "\\CWXPhone.txt");
    const auto state = device.root() / "state";
    const std::string table = (state / "windows.db").string();
    // The side files go first, so that the table consists of the overwritten file alone and no log
    // of earlier changes stays beside it.
    for (const char* name : {"windows.db-wal", "windows.db-shm"})
        std::filesystem::remove(state / name);
    // 8192 bytes of x lack the header that SQLite looks for, which gives the message "file is not
    // a database" expected below.
    std::ofstream(state / "windows.db", std::ios::trunc) << std::string(8192, 'x');

    // Both programs open the device on their own, so each must name the damaged table and the way
    // out, even for a command that only reads the registry.
    for (const std::string program : {"CWXTools", "cwxdevice"}) {
        SCOPED_TRACE(program);
        auto run = program == "CWXTools" ? device.run("CWXTools", {"SetMode", "3"})
                                         : device.run("cwxdevice", {"reg", "get", "HKCU", "\\ControlPanel\\Volume"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(mentions(run.err, table + ": file is not a database")) << run.err;
        EXPECT_TRUE(mentions(run.err, "cwxdevice init --repair")) << run.err;
    }
    std::ifstream in(globalFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), global) << "nothing was recorded";

    auto repair = device.run("cwxdevice", {"init", "--repair"});
    ASSERT_EQ(repair.exitCode, 0) << repair.err;
    // The repair says what it found and where it put it: the damaged table is kept under the same
    // name with .damaged added. The registry gets no such copy, because it was whole.
    EXPECT_TRUE(mentions(repair.out, "damaged: " + table + ": file is not a database")) << repair.out;
    EXPECT_TRUE(mentions(repair.out, table + ".damaged")) << repair.out;
    EXPECT_FALSE(mentions(repair.out, "registry.db")) << "the whole registry is kept:\n" << repair.out;
    EXPECT_FALSE(std::filesystem::exists(state / "registry.db.damaged"));
    EXPECT_TRUE(std::filesystem::exists(state / "windows.db.damaged"));
    EXPECT_EQ(device.tool({"reg", "get", "HKCU", "\\ControlPanel\\Volume", "Volume"}), "\"Volume\" = dword:0x00000005\n");

    auto again = device.run("CWXTools", {"SetMode", "3"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(mentions(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "\t<DefaultMode : 3>\r\n"));
    // A device with nothing damaged is kept as it is by a repair.
    auto whole = device.run("cwxdevice", {"init", "--repair"});
    // A second repair finds nothing to do and still ends with 0, so it can be run again without
    // harm to the stored values.
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_TRUE(mentions(whole.out, "holds nothing damaged")) << whole.out;
    EXPECT_EQ(device.tool({"reg", "get", "HKCU", "\\ControlPanel\\Volume", "Volume"}), "\"Volume\" = dword:0xCCCCCCCC\n")
        << "mode 3's volume, applied after the repair, is kept";
}

TEST(DamagedDeviceE2e, ADeviceThatCannotBeOpenedSaysWhichFile) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "2"}).exitCode, 0);
    // The width is not a number, so the profile can't be read although both databases are whole.
    std::ofstream(device.root() / "state" / "profile.txt", std::ios::trunc) << "screenWidth = wide\n";
    auto run = device.run("cwxdevice", {"state"});
    EXPECT_EQ(run.exitCode, 1);
    // The full host path is expected, not just the file name, so the user can find the file at
    // once.
    EXPECT_TRUE(mentions(run.err, (device.root() / "state" / "profile.txt").string())) << run.err;
}

}  // namespace
