// The real CWXTools under kills, a full disk and damaged or odd input: nothing recorded claims
// more than was done, and every start afterwards works.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using cwx::e2e::RunResult;

// Device-side path in the device's own backslash form. Tests hand it to readDeviceFile as it
// stands and go through hostPath when they need the file on the host.
const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

std::string modePath(int mode) { return kModes + "\\CWXMode" + std::to_string(mode) + ".txt"; }

// The value of an entry of a settings file's bytes; nullopt when the entry is missing.
std::optional<std::string> entry(const std::string& text, const std::string& key) {
    // The tab and the "<" belong to the search, so a key cannot match as the tail of a longer one:
    // for DefaultMode, "\t<DefaultMode : 4>\r\n" yields "4".
    std::string opening = "\t<" + key + " : ";
    auto at = text.find(opening);
    if (at == std::string::npos)
        return std::nullopt;
    at += opening.size();
    // The closer counts only at a line's end, so a ">" inside a value does not cut it short. An
    // entry that lost its own closer runs on to the closer of a later line.
    auto end = text.find(">\r\n", at);
    if (end == std::string::npos)
        return std::nullopt;
    return text.substr(at, end - at);
}

// A missing entry gives nullopt, which equals no mode: EXPECT_EQ against a mode then fails, while
// EXPECT_NE passes.
std::optional<std::string> defaultMode(const E2eDevice& device) {
    return entry(device.readDeviceFile(kModes + "\\CWXPhone.txt"), "DefaultMode");
}

// `cwxdevice reg get` of the system volume, as the tool prints it.
std::string systemVolume(const E2eDevice& device) {
    return device.tool({"reg", "get", "HKCU", "\\ControlPanel\\Volume", "Volume"});
}

// The five first modes are there whole, and the global file names a mode.
void expectCompleteFirstRun(const E2eDevice& device, const std::string& when) {
    for (int mode = 1; mode <= 5; ++mode) {
        std::string text = device.readDeviceFile(modePath(mode));
        // With start position 0, rfind looks only at the front of the text, so 0 means the file
        // begins with the opening tag. The closing tag below shows that it was not cut off after
        // that.
        EXPECT_EQ(text.rfind("<Mode>\r\n", 0), 0u) << when << ": mode " << mode;
        EXPECT_NE(text.find("<\\Mode>"), std::string::npos) << when << ": mode " << mode;
    }
    EXPECT_TRUE(defaultMode(device)) << when;
}

// Milliseconds a run of CWXTools takes on this machine now, to spread the kills over it.
int runMilliseconds(const E2eDevice& device, const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.run("CWXTools", args).exitCode, 0);
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The floor of 20 ms keeps a useful range of delays even when the run is very quick.
    return std::max(20, static_cast<int>(spent.count()));
}

TEST(RobustnessE2e, AFirstStartKilledAnywhereIsCompletedByTheNextStart) {
    int span = 0;
    {
        // The measured run is itself a first start on a fresh device, so the span covers the
        // making of the files and not just a switch.
        E2eDevice probe;
        probe.tool({"init"});
        span = runMilliseconds(probe, {"SetMode", "2"});
    }
    // The fixed seed repeats the same delays for the same span; the span still varies with the
    // machine's speed.
    std::mt19937 random(8);
    std::uniform_int_distribution<int> delay(0, span);
    for (int round = 0; round < 12; ++round) {
        // A new device for each round, because only the first start on it has the files still to
        // make.
        E2eDevice device;
        device.tool({"init"});
        // Both ends are included, so a kill may land before any work is done or after all of it;
        // the checks below must hold in either case.
        int ms = delay(random);
        auto first = device.startInGroup("CWXTools", {"SetMode", "2"});
        ASSERT_TRUE(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        first->killGroup();

        // A mode other than the killed start's, so a recorded 4 can come only from this run.
        RunResult next = device.run("CWXTools", {"SetMode", "4"});
        const std::string when = "killed after " + std::to_string(ms) + " ms";
        EXPECT_EQ(next.exitCode, 0) << when << "\n" << next.err;
        expectCompleteFirstRun(device, when);
        EXPECT_EQ(defaultMode(device), "4") << when;
        // Mode 4's volume. Mode 2's would read 0x66666666, so this shows that the mode was applied
        // as well as recorded.
        EXPECT_EQ(systemVolume(device), "\"Volume\" = dword:0xFFFFFFFF\n") << when;
    }
}

TEST(RobustnessE2e, TwoFirstStartsAtOnceAndASwitchLeaveACompleteDevice) {
    for (int round = 0; round < 4; ++round) {
        E2eDevice device;
        device.tool({"init"});
        auto one = device.startInGroup("CWXTools", {"ReSchedule"});
        // Started without waiting for the first, so both may find the files not yet made. Which
        // mode the pair leaves is not checked, only that the files are whole and that a later
        // switch works.
        auto two = device.startInGroup("CWXTools", {"SetMode", "5"});
        ASSERT_TRUE(one && two);
        EXPECT_TRUE(one->waitForExit(60));
        EXPECT_TRUE(two->waitForExit(60));
        expectCompleteFirstRun(device, "round " + std::to_string(round));
        RunResult next = device.run("CWXTools", {"SetMode", "4"});
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(defaultMode(device), "4");
    }
}

TEST(RobustnessE2e, ASwitchKilledAnywhereLeavesADeviceTheNextSwitchAppliesWhole) {
    E2eDevice device;
    // Finishes the first run up front; the kills below therefore hit switches on a complete
    // device, which all rounds share.
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    const int span = runMilliseconds(device, {"SetMode", "2"});
    std::mt19937 random(15);
    std::uniform_int_distribution<int> delay(0, span);
    for (int round = 0; round < 12; ++round) {
        int ms = delay(random);
        // Alternates between 5 and 1 so that consecutive killed switches ask for different modes,
        // and avoids 4, which is kept for the switch that follows.
        auto killed = device.startInGroup("CWXTools", {"SetMode", round % 2 == 0 ? "5" : "1"});
        ASSERT_TRUE(killed);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        killed->killGroup();

        const std::string when = "killed after " + std::to_string(ms) + " ms";
        // Checked before the next switch runs, since that switch could repair the files and hide
        // what the kill had done.
        expectCompleteFirstRun(device, when);
        RunResult next = device.run("CWXTools", {"SetMode", "4"}, 60);
        EXPECT_EQ(next.exitCode, 0) << when << "\n" << next.err;
        EXPECT_EQ(defaultMode(device), "4") << when;
        EXPECT_EQ(systemVolume(device), "\"Volume\" = dword:0xFFFFFFFF\n") << when;
    }
}

// A small file system of its own for the device root, removed with the test.
class SmallFileSystem {
public:
    // A failed mount does not throw; it is only remembered, so that the test can skip itself. A
    // directory that cannot be made is ignored because the mount then fails too.
    explicit SmallFileSystem(const std::filesystem::path& at) : at_(at) {
        std::error_code ignored;
        std::filesystem::create_directories(at_, ignored);
        // Capped at 8 MiB, so filling it is quick and leaves the host's disk alone.
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=8m") == 0;
    }
    // Unmounts only what was mounted here. MNT_DETACH takes the mount out of the tree even while
    // something still has a file open on it.
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    [[nodiscard]] bool mounted() const { return mounted_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// Fills the file system up to all but `spare` bytes.
void fillUpTo(const std::filesystem::path& filler, std::size_t spare) {
    // Asks about the parent directory because the filler need not exist yet.
    std::filesystem::space_info space = std::filesystem::space(filler.parent_path());
    std::ofstream out(filler, std::ios::binary | std::ios::app);
    const std::string block(4096, 'f');
    // The comparison keeps the unsigned subtraction from wrapping when less than the spare is
    // free. Only whole blocks are written, so slightly more may stay free: with 1000000 bytes
    // available and 16384 spare, 983616 are wanted and 240 blocks, 983040 bytes, are written.
    for (std::size_t left = space.available > spare ? space.available - spare : 0; left >= block.size() && out;
         left -= block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

TEST(RobustnessE2e, OnAFullDiskASwitchThatCannotBeMadeWholeSaysSoAndRecordsNoSuchMode) {
    E2eDevice device;
    // Mounted over the root before the first run, so that the device's files land on it. Declared
    // after the device, it is destroyed first, and the mount is gone before the device goes.
    SmallFileSystem disk(device.root());
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root or a mount namespace)";
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    // The volume is taken from a switch that worked and serves as the yardstick for the switches
    // back to mode 3.
    const std::string mode3Volume = systemVolume(device);
    const std::filesystem::path filler = device.root() / "filler";

    int failed = 0;
    for (std::size_t spare : {0, 4096, 16384, 65536, 262144}) {
        fillUpTo(filler, spare);
        RunResult result = device.run("CWXTools", {"SetMode", "4"}, 60);
        std::error_code ignored;
        // The filler goes before anything is checked, so that reading the device and switching
        // back have room.
        std::filesystem::remove(filler, ignored);
        const std::string when = std::to_string(spare) + " bytes spare";
        // How much room a switch needs is not fixed here. Either outcome is accepted as long as
        // the exit code agrees with what was recorded.
        if (result.exitCode == 0) {
            // Done whole: recorded and applied.
            EXPECT_EQ(defaultMode(device), "4") << when;
            EXPECT_EQ(systemVolume(device), "\"Volume\" = dword:0xFFFFFFFF\n") << when;
        } else {
            ++failed;
            EXPECT_EQ(result.exitCode, 1) << when << "\n" << result.err;
            EXPECT_NE(result.err.find("CWXTools: "), std::string::npos) << when;
            // A global file without the entry passes too; what must not happen is that it names
            // the mode whose switch failed.
            EXPECT_NE(defaultMode(device), "4") << when << "\n" << result.err;
        }
        // With room again, the next switch works and is whole.
        RunResult back = device.run("CWXTools", {"SetMode", "3"}, 60);
        EXPECT_EQ(back.exitCode, 0) << when << "\n" << back.err;
        // Back at mode 3, so the next round cannot mistake a 4 left by this one for its own.
        EXPECT_EQ(defaultMode(device), "3") << when;
        EXPECT_EQ(systemVolume(device), mode3Volume) << when;
        expectCompleteFirstRun(device, when);
    }
    EXPECT_GT(failed, 0) << "a disk with no room at all must make the switch fail";
}

TEST(RobustnessE2e, AWordThatIsNotUtf8IsDecodedAsFarAsItCanBe) {
    E2eDevice device;
    // The byte E9 opens a three-byte UTF-8 sequence, and nothing follows it. The 2 before it must
    // still select the mode.
    RunResult result = device.run("CWXTools", {"SetMode", "2\xE9"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(defaultMode(device), "2");
    EXPECT_EQ(systemVolume(device), "\"Volume\" = dword:0x66666666\n");
}

TEST(RobustnessE2e, AModeWhoseProgramIsTheModeManagerDoesNotStartIt) {
    E2eDevice device;
    // Makes the mode files, so that there is one to put the program into.
    ASSERT_EQ(device.run("CWXTools", {"FirstRun"}).exitCode, 0);
    for (const char* program : {"\\Program Files\\CWXTools\\CWXTools.exe", "\\Program Files\\CWXTools\\CWXToolsShortCut.exe"}) {
        SCOPED_TRACE(program);
        device.setFileKeys(modePath(2), {{"ProgramToRun", program}});
        // The log keeps growing over both programs; counting first limits the checks to this
        // switch's lines.
        auto before = device.logLines().size();
        RunResult result = device.run("CWXTools", {"SetMode", "2"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        auto lines = device.logLines();
        std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
        int refused = 0;
        for (const auto& line : fresh) {
            EXPECT_EQ(line.find("\"event\":\"process.start\""), std::string::npos) << line;
            refused += line.find("\"event\":\"program.refused\"") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(refused, 1);
    }
}

TEST(RobustnessE2e, ZeroBytesAndEntriesWithoutCloserInTheGlobalFileLoseNothing) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    const auto global = device.hostPath(kModes + "\\CWXPhone.txt");
    std::string text = device.readDeviceFile(kModes + "\\CWXPhone.txt");
    // A zero byte first, and the SwitchCalendar entry without its ">".
    text.insert(0, 1, '\0');
    auto at = text.find("\t<SwitchCalendar : 1>");
    ASSERT_NE(at, std::string::npos);
    // Offset 20 is the ">": the tab and "<" take 2 characters, the key 14, " : " 3 and the value
    // 1.
    text.erase(at + 20, 1);
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the program starts.
    std::ofstream(global, std::ios::binary | std::ios::trunc) << text;

    RunResult result = device.run("CWXTools", {"SetMode", "4"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string after = device.readDeviceFile(kModes + "\\CWXPhone.txt");
    EXPECT_EQ(after[0], '\0');
    EXPECT_EQ(entry(after, "DefaultMode"), "4");
    // The entry without its closer must come back as it was, neither mended nor joined with the
    // next one.
    EXPECT_NE(after.find("\t<SwitchCalendar : 1\r\n\t<SwitchTime : 1>"), std::string::npos) << after;
    // Damage of this size must not get the file set aside, unlike a file with no entries at all.
    EXPECT_FALSE(std::filesystem::exists(global.string() + ".damaged"));
}

TEST(RobustnessE2e, AGlobalFileWithoutEntriesIsKeptAsideAndRebuilt) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    const auto global = device.hostPath(kModes + "\\CWXPhone.txt");
    std::ofstream(global, std::ios::binary | std::ios::trunc) << std::string(64, '\0');
    // With mode 2's file gone as well, the switch to mode 2 works only if that file is made again.
    std::filesystem::remove(device.hostPath(modePath(2)));

    RunResult result = device.run("CWXTools", {"SetMode", "2"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::ifstream kept(global.string() + ".damaged", std::ios::binary);
    // The copy must hold the old bytes exactly, all 64 of them.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(64, '\0'));
    EXPECT_EQ(defaultMode(device), "2");
    EXPECT_EQ(systemVolume(device), "\"Volume\" = dword:0x66666666\n");
    EXPECT_EQ(device.logLinesWith({"\"event\":\"settings.damaged\""}).size(), 1u);
}

TEST(RobustnessE2e, AnOversizedGlobalFileIsNotReadButKeptAndRebuilt) {
    E2eDevice device;
    ASSERT_EQ(device.run("CWXTools", {"SetMode", "3"}).exitCode, 0);
    const auto global = device.hostPath(kModes + "\\CWXPhone.txt");
    {
        // Appends, so the valid entries still stand at the front and only the size speaks against
        // the file. The block closes the stream before the run.
        std::ofstream out(global, std::ios::binary | std::ios::app);
        const std::string junk(1 << 20, 'x');
        for (int i = 0; i < 50; ++i)
            out << junk;
    }
    RunResult result = device.run("CWXTools", {"SetMode", "5"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Strictly greater, because the original settings come before the 50 MiB of filling.
    EXPECT_GT(std::filesystem::file_size(global.string() + ".damaged"), 50u * (1u << 20));
    EXPECT_EQ(defaultMode(device), "5");
    EXPECT_EQ(device.logLinesWith({"\"event\":\"settings.damaged\"", "larger than"}).size(), 1u);
}

}  // namespace
