// Runs the real cwxdevice against a fresh device root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>

#include "TempFolder.h"

namespace cwx::device {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 unless the child ended by itself, so -1 can't be confused with a code of
// the tool, which lies in 0 to 255.
struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CwxdeviceToolTest : public ::testing::Test {
protected:
    // Forks, sends the child's two output streams to files in the temp folder, waits for its end
    // and reads the files back. Files take output of any length, where an undrained pipe would
    // block the child. Calls must not overlap, because each one reuses the same two files.
    ToolResult tool(std::vector<std::string> args) {
        std::string binary = std::string(CWX_BIN_DIR) + "/cwxdevice";
        args.insert(args.begin(), binary);
        // The pointers lead into the strings of args, so args must not change from here on; that
        // is why the program's name was put in front first.
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        fs::path outFile = temp.path() / "out.txt", errFile = temp.path() / "err.txt";
        // putenv keeps a pointer to this text instead of a copy, so the string has to live until
        // execv. Building it before the fork also leaves the child with little more than system
        // calls to do.
        std::string deviceVariable = "CWX_DEVICE=" + root().string();
        pid_t pid = ::fork();
        // The child ends through execv or _exit and never returns into the test runner, which
        // would otherwise run on in two processes. 127 is the shell's code for a command that
        // could not be run.
        if (pid == 0) {
            // O_TRUNC drops what an earlier call left, so a result holds the output of its own run
            // only.
            int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::putenv(deviceVariable.data());
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Gives an empty text both for an empty file and for one that can't be opened.
        auto read = [](const fs::path& file) {
            std::ifstream in(file);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        };
        // A child killed by a signal has no exit status to take, so it is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(outFile), read(errFile)};
    }
    // The fixture only names this folder and does not create it: a test can therefore tell whether
    // the tool set up a device. Every test has its own fixture object, and with it its own temp
    // folder.
    fs::path root() const { return temp.path() / "device"; }
    test::TempFolder temp;
};

TEST_F(CwxdeviceToolTest, InitSetsUpTheDefaultDevice) {
    auto result = tool({"init"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind with position 0 matches at the start or not at all, so this checks the first line and
    // lets more output follow.
    EXPECT_EQ(result.out.rfind("device set up at " + root().string() + "\n", 0), 0u) << result.out;
    EXPECT_TRUE(fs::is_regular_file(root() / "state" / "profile.txt"));
    EXPECT_TRUE(fs::is_directory(root() / "fs" / "Windows" / "Rings"));
}

// The steps build on each other: the device made from the profile has to survive the second and
// third init, and only the forced one replaces it.
TEST_F(CwxdeviceToolTest, InitTakesAProfileAndNeedsForceToReplace) {
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // tool reads it. The other one-line file writes rely on the same.
    std::ofstream(temp.path() / "profile.txt") << "model = WIZ Test\nwidcommStack = 1\n"
                                                  "notification = Only, Only class, 0x40000008, 10, alarm1\n";
    auto result = tool({"init", "--profile", (temp.path() / "profile.txt").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The key exists because the profile asked for the stack; the value 0 says that the stack is
    // there but not on.
    EXPECT_EQ(tool({"reg", "get", "HKLM", "SOFTWARE\\Widcomm\\BtConfig\\General", "StackMode"}).out,
              "\"StackMode\" = dword:0x00000000\n");
    // "@" names the default value of a key, which for a notification class is the second field of
    // its profile line.
    EXPECT_EQ(tool({"reg", "get", "HKCU", "\\ControlPanel\\Notifications\\Only", "@"}).out, "@ = sz:\"Only class\"\n");

    // Naming a profile for an existing device is refused with 1, while a plain init succeeds and
    // changes nothing; the Widcomm key still being readable two lines below shows it.
    EXPECT_EQ(tool({"init", "--profile", (temp.path() / "profile.txt").string()}).exitCode, 1) << "set up already";
    EXPECT_EQ(tool({"init"}).exitCode, 0) << "a plain init keeps the device";
    EXPECT_EQ(tool({"reg", "get", "HKLM", "SOFTWARE\\Widcomm\\BtConfig\\General"}).exitCode, 0);
    ASSERT_EQ(tool({"init", "--force"}).exitCode, 0);
    EXPECT_EQ(tool({"reg", "get", "HKLM", "SOFTWARE\\Widcomm\\BtConfig\\General"}).exitCode, 1) << "the default has no Widcomm";

    // With --force an existing device is no reason to refuse, so the failure comes from the value
    // that is not a number.
    std::ofstream(temp.path() / "bad.txt") << "screenWidth = wide\n";
    EXPECT_EQ(tool({"init", "--force", "--profile", (temp.path() / "bad.txt").string()}).exitCode, 1);
    EXPECT_EQ(tool({"init", "--profile", (temp.path() / "missing.txt").string()}).exitCode, 1);

    // 0 parses as a number but is refused for its value, and the message has to name both the
    // setting and the value.
    std::ofstream(temp.path() / "dark.txt") << "screenDpi = 0\n";
    auto dark = tool({"init", "--force", "--profile", (temp.path() / "dark.txt").string()});
    EXPECT_EQ(dark.exitCode, 1);
    EXPECT_NE(dark.err.find("screenDpi 0 cannot be shown"), std::string::npos) << dark.err;
}

TEST_F(CwxdeviceToolTest, RegSetGetDumpDelete) {
    struct Case {
        // The words after "reg set": hive, key, value name, type and data. The name at index 2 is
        // used again to read the value back.
        std::vector<std::string> set;
        // The line "reg get" must print, without its line end. Decimal 10 comes back as
        // 0x0000000A, and backslashes and quotes inside a text come back escaped.
        std::string line;
    } cases[] = {
        {{"HKCU", "\\Test\\Key", "Number", "dword", "10"}, "\"Number\" = dword:0x0000000A"},
        {{"HKCU", "\\Test\\Key", "Hex", "DWORD", "0xCCCCCCCC"}, "\"Hex\" = dword:0xCCCCCCCC"},
        {{"HKCU", "\\Test\\Key", "Text", "sz", "\\Windows\\a \"b\".wav"}, "\"Text\" = sz:\"\\\\Windows\\\\a \\\"b\\\".wav\""},
        {{"HKCU", "\\Test\\Key", "@", "sz", "Default"}, "@ = sz:\"Default\""},
        {{"HKCU", "\\Test\\Key", "Bytes", "binary", "00ff10"}, "\"Bytes\" = binary:00FF10"},
    };
    // Each value is read back under the long hive name and with other letter case in the key, so
    // both spellings must reach the same key.
    for (auto& c : cases) {
        std::vector<std::string> args{"reg", "set"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        auto set = tool(args);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(tool({"reg", "get", "hkey_current_user", "\\TEST\\key", c.set[2]}).out, c.line + "\n");
    }
    // The default value comes first and the others follow by name, not in the order they were set:
    // Number was written first and is listed after Bytes and Hex.
    EXPECT_EQ(tool({"reg", "get", "HKCU", "\\Test\\Key"}).out,
              "@ = sz:\"Default\"\n\"Bytes\" = binary:00FF10\n\"Hex\" = dword:0xCCCCCCCC\n\"Number\" = dword:0x0000000A\n"
              "\"Text\" = sz:\"\\\\Windows\\\\a \\\"b\\\".wav\"\n");
    // The dump also prints a key that has only subkeys, here HKCU\Test, and indents values by two
    // spaces.
    EXPECT_EQ(tool({"reg", "dump", "HKCU\\Test"}).out,
              "[HKCU\\Test]\n[HKCU\\Test\\Key]\n  @ = sz:\"Default\"\n  \"Bytes\" = binary:00FF10\n"
              "  \"Hex\" = dword:0xCCCCCCCC\n  \"Number\" = dword:0x0000000A\n  \"Text\" = sz:\"\\\\Windows\\\\a \\\"b\\\".wav\"\n");
    // Hive and key may come as one word or as two.
    EXPECT_EQ(tool({"reg", "dump", "HKCU", "\\Test"}).out, tool({"reg", "dump", "HKCU\\Test"}).out);
    // Deleting a key takes its subkeys along: \Test\Key can't be read afterwards although only its
    // parent was named.
    EXPECT_EQ(tool({"reg", "delete", "HKCU", "\\test"}).exitCode, 0);
    EXPECT_EQ(tool({"reg", "get", "HKCU", "\\Test\\Key"}).exitCode, 1);
    EXPECT_EQ(tool({"reg", "get", "HKCU", "\\ControlPanel\\Volume", "NoSuchValue"}).exitCode, 1);
}

TEST_F(CwxdeviceToolTest, BadArgumentsExitWithTwo) {
    // Several entries sit just past a limit: 4294967296 is 2^32, one more than a dword holds;
    // "0F1" leaves half a byte; 2024-02-30 does not exist even in a leap year; 0 and 367 days lie
    // outside what plan takes.
    std::vector<std::vector<std::string>> bad = {
        {},
        {"nosuchcommand"},
        {"reg"},
        {"reg", "get", "HKXX", "\\Key"},
        {"reg", "set", "HKCU", "\\K", "V", "dword", "12ab"},
        {"reg", "set", "HKCU", "\\K", "V", "dword", "4294967296"},
        {"reg", "set", "HKCU", "\\K", "V", "binary", "0F1"},
        {"reg", "set", "HKCU", "\\K", "V", "qword", "1"},
        {"reg", "dump", "a", "b", "c"},
        {"time", "set", "2024-02-30 10:00"},
        {"time", "advance", "-5"},
        {"time", "advance", "ten"},
        {"time", "sideways"},
        {"plan", "--days", "0"},
        {"plan", "--days", "367"},
        {"plan", "tomorrow"},
        {"path"},
        {"log", "--colour"},
        {"init", "--profile"},
        {"window"},
        {"window", "T", "C", "Extra"},
        {"window", "T", "--hang-on"},
        {"window", "T", "--hang-on", "x"},
        {"window", "T", "--hang-on", "-1"},
        {"window", "T", "--hang-on", "1", "--hang-on", "2"},
    };
    for (const auto& args : bad) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        auto result = tool(args);
        EXPECT_EQ(result.exitCode, 2) << shown;
        // A refusal must also be explained on the error stream, not only by the exit code.
        EXPECT_FALSE(result.err.empty()) << shown;
    }
}

TEST_F(CwxdeviceToolTest, HelpForTheToolAndEachCommand) {
    // The first entry spells out its type because the element type of the list can't be deduced
    // from entries that are only braces.
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"reg", "--help"}, {"time", "--help"},
                                          {"init", "--help"}, {"path", "--help"}, {"log", "--help"}}) {
        auto result = tool(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("usage: cwxdevice"), std::string::npos) << args[0];
    }
    // Looks at the folder after all the help calls, so a single one that set up a device would be
    // caught.
    EXPECT_FALSE(fs::exists(root())) << "help does not set up a device";
}

TEST_F(CwxdeviceToolTest, TimeIsSetAdvancedAndShown) {
    EXPECT_EQ(tool({"time", "set", "2030-01-31 23:30"}).out, "2030-01-31 23:30:00\n");
    // 45 minutes after 23:30 is 00:15 of the next day, which here also crosses the end of January.
    auto advanced = tool({"time", "advance", "45"}).out;
    EXPECT_TRUE(advanced == "2030-02-01 00:15:00\n" || advanced == "2030-02-01 00:15:01\n") << advanced;
    // Compares down to the minute only, because the device clock goes on between the calls.
    EXPECT_EQ(tool({"time"}).out.substr(0, 16), "2030-02-01 00:15");
}

// A device in a zone with daylight saving time.
class CwxdeviceClockTest : public CwxdeviceToolTest {
protected:
    // The zone comes from the profile, so the dates of the clock changes below are fixed. A failed
    // ASSERT in SetUp keeps the test body from running.
    void SetUp() override {
        std::ofstream(temp.path() / "berlin.txt") << "timeZone = Europe/Berlin\n";
        ASSERT_EQ(tool({"init", "--profile", (temp.path() / "berlin.txt").string()}).exitCode, 0);
    }
    // The device time of the device log's last line of an event.
    std::string lastLogTime(const std::string& event) {
        // Stays empty when no line has the event, and ends up with the last match because each
        // line overwrites the one before.
        std::string found;
        std::istringstream log(tool({"log", "--event", event}).out);
        // A log line starts with {"time":" which is 9 characters, followed by a time stamp of 19.
        // This holds only as long as the time is the first member.
        for (std::string line; std::getline(log, line);)
            found = line.substr(9, 19);
        return found;
    }
};

TEST_F(CwxdeviceClockTest, ASkippedTimeIsSetAsTheFirstInstantAfterTheGap) {
    // The device clock runs on from what was set: a busy machine may show the next second.
    auto shown = tool({"time", "set", "2027-03-28 02:30"}).out;
    EXPECT_TRUE(shown == "2027-03-28 03:00:00\n" || shown == "2027-03-28 03:00:01\n") << shown;
}

TEST_F(CwxdeviceClockTest, AWakeUpArmedInsideTheGapFiresWhenTheGapEnds) {
    tool({"time", "set", "2027-03-28 01:50"});
    ASSERT_EQ(tool({"runattime", "add", "\\My Documents\\none.exe", "2027-03-28 02:30"}).exitCode, 0);
    auto out = tool({"time", "advance", "30"}).out;  // 01:50 + 30 minutes is 03:20
    // The output names the time as it was armed, 02:30, although the clock never shows it; the log
    // line below carries the time of the firing, 03:00.
    EXPECT_NE(out.find("at 2027-03-28 02:30:00"), std::string::npos) << out;
    EXPECT_EQ(lastLogTime("runattime.fired").substr(0, 16), "2027-03-28 03:00");
}

TEST_F(CwxdeviceClockTest, AWakeUpArmedInTheRepeatedHourFiresAtItsFirstOccurrence) {
    tool({"time", "set", "2027-10-31 01:50"});
    ASSERT_EQ(tool({"runattime", "add", "\\My Documents\\none.exe", "2027-10-31 02:30"}).exitCode, 0);
    // 01:50 + 40 minutes is the first 02:30; the service loop would start it then too.
    auto out = tool({"time", "advance", "40"}).out;
    EXPECT_NE(out.find("at 2027-10-31 02:30:00"), std::string::npos) << out;
    // The registration is used up by the first 02:30, so the second one an hour later finds
    // nothing to start.
    EXPECT_EQ(tool({"runattime"}).out, "");
}

TEST_F(CwxdeviceClockTest, TimesOutsideTheClocksRangeFailWithAMessage) {
    tool({"time", "set", "2030-01-01 10:00"});
    // The two advances parse as numbers, so they are failures with 1 and not usage errors with 2.
    // The first is the largest signed 64-bit value, which would overflow when turned into seconds;
    // the second is about 9500 years.
    for (std::vector<std::string> args : {std::vector<std::string>{"time", "set", "1969-12-31 23:00"},
                                          {"time", "set", "2262-01-01 00:00"},
                                          {"time", "set", "9999-12-31 12:00"},
                                          {"time", "advance", "9223372036854775807"},
                                          {"time", "advance", "5000000000"}}) {
        auto result = tool(args);
        EXPECT_EQ(result.exitCode, 1) << args[1] << " " << args[2];
        EXPECT_NE(result.err.find("range"), std::string::npos) << result.err;
    }
    // The refused calls must leave the clock alone: it still shows the hour set at the start.
    EXPECT_EQ(tool({"time"}).out.substr(0, 13), "2030-01-01 10");
    EXPECT_EQ(tool({"time", "advance", "1", "--wait", "100000"}).exitCode, 2);
}

TEST_F(CwxdeviceToolTest, PathMapsAndRefuses) {
    auto mapped = tool({"path", "\\WINDOWS\\rings\\CLASSIC.WAV"});
    // Any letter case finds the file, and the answer has the case of the real names. canonical()
    // resolves links in the temp folder's own path, so that resolved paths are compared.
    EXPECT_EQ(mapped.out, (fs::canonical(temp.path()) / "device" / "fs" / "Windows" / "Rings" / "Classic.wav").string() + "\n");
    // A path that doesn't exist yet is still mapped, with its last part as given.
    auto missing = tool({"path", "\\My Documents\\New Folder"});
    EXPECT_EQ(missing.out, (fs::canonical(temp.path()) / "device" / "fs" / "My Documents" / "New Folder").string() + "\n");
    // This path would climb out of fs into the state folder beside it, so it is refused.
    EXPECT_EQ(tool({"path", "\\..\\state\\registry.db"}).exitCode, 1);
}

TEST_F(CwxdeviceToolTest, LogPrintsAndFilters) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    {
        // Appending keeps whatever init logged, so the count of 2 below also shows that init logs
        // nothing. The block closes the stream before the tool reads the file.
        std::ofstream log(root() / "state" / "log.jsonl", std::ios::app);
        log << "{\"time\":\"2030-01-01 00:00:00\",\"pid\":1,\"program\":\"CWXTools.exe\",\"event\":\"event.set\",\"name\":\"A\"}\n"
            << "{\"time\":\"2030-01-01 00:00:01\",\"pid\":1,\"program\":\"Other.exe\",\"event\":\"sound.play\"}\n";
    }
    auto all = tool({"log"}).out;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2) << all;
    auto filtered = tool({"log", "--event", "event.set"}).out;
    EXPECT_EQ(filtered, "{\"time\":\"2030-01-01 00:00:00\",\"pid\":1,\"program\":\"CWXTools.exe\",\"event\":\"event.set\",\"name\":\"A\"}\n");
    EXPECT_NE(tool({"log", "--program", "Other.exe"}).out.find("\"event\":\"sound.play\""), std::string::npos);
    EXPECT_EQ(tool({"log", "--event", "nothing"}).out, "");
}

TEST_F(CwxdeviceToolTest, CallsComeOneAtATimeAndAreLogged) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    // The rows run in order on one device and depend on each other. A hangup without a call fails
    // with 1, and so does a second call while call 1 is up. Refused calls use no number, so the
    // next accepted one is call 2.
    const std::vector<Case> cases = {
        {{"call"}, 2, ""},
        {{"call", "ring"}, 2, ""},
        {{"call", "dial"}, 2, ""},
        {{"call", "dial", "555-0123"}, 2, ""},
        {{"call", "incoming", "12", "34"}, 2, ""},
        {{"call", "hangup", "now"}, 2, ""},
        {{"call", "hangup"}, 1, ""},
        {{"call", "incoming", "+4930123"}, 0, "call 1 incoming: 0 processes\n"},
        {{"call", "incoming"}, 1, ""},
        {{"call", "dial", "112"}, 1, ""},
        {{"call", "hangup"}, 0, "call 1 hangup: 0 processes\n"},
        {{"call", "dial", "*100#"}, 0, "call 2 dial: 0 processes\n"},
        {{"call", "hangup"}, 0, "call 2 hangup: 0 processes\n"},
        {{"call", "hangup"}, 1, ""},
    };
    for (const auto& c : cases) {
        auto result = tool(c.args);
        std::string shown = c.args.back();
        EXPECT_EQ(result.exitCode, c.exitCode) << shown << " " << result.err;
        EXPECT_EQ(result.out, c.out) << shown;
    }
    auto log = tool({"log"}).out;
    // The search is for literal text, so the order of the members in the log line matters as well.
    EXPECT_NE(log.find("\"event\":\"call.incoming\",\"call\":1,\"number\":\"+4930123\",\"processes\":0"), std::string::npos) << log;
    EXPECT_NE(log.find("\"event\":\"call.hangup\",\"call\":1,\"number\":\"+4930123\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"event\":\"call.dial\",\"call\":2,\"number\":\"*100#\""), std::string::npos) << log;
    // Two calls with a start and a hangup each make four lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << "refused calls are not logged";
}


// Every listing command gives JSON with --json; each listing here holds one entry of its kind.
TEST_F(CwxdeviceToolTest, ListingsGiveJsonWithTheirEntries) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    // A fixed Monday morning puts the appointment, the registration and the 09:00 switch ahead of
    // the clock.
    ASSERT_EQ(tool({"time", "set", "2026-03-02 08:00"}).exitCode, 0);
    ASSERT_EQ(tool({"calendar", "add", "--start=2026-03-02 10:00", "--end", "2026-03-02 11:00", "--summary=Review",
                    "--category", "Work"})
                  .exitCode,
              0);
    ASSERT_EQ(tool({"runattime", "add", "\\Windows\\probe.exe", "2026-03-03 09:30"}).exitCode, 0);

    // A window of another process, for the window listings.
    std::string binary = std::string(CWX_BIN_DIR) + "/cwxdevice";
    std::string deviceVariable = "CWX_DEVICE=" + root().string();
    // The spawned process gets this variable and nothing else as its environment. It is started
    // directly instead of through tool(), which would wait for its end while the window has to
    // stay open.
    char* environment[] = {deviceVariable.data(), nullptr};
    std::vector<std::string> words{binary, "window", "Json Probe"};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t holder = -1;
    ASSERT_EQ(::posix_spawn(&holder, binary.c_str(), nullptr, nullptr, argv.data(), environment), 0);
    bool shown = false;
    // There is no sleep in the loop: each round runs the tool once, and that is the pause between
    // two looks.
    for (int attempt = 0; attempt < 500 && !shown; ++attempt)
        shown = tool({"windows"}).out.find("Json Probe") != std::string::npos;
    ASSERT_TRUE(shown);

    auto json = [&](std::vector<std::string> args) {
        auto result = tool(std::move(args));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // With exceptions turned off, output that is not JSON gives a discarded value; is_array()
        // is false for it, so the checks below fail instead of throwing.
        return nlohmann::json::parse(result.out, nullptr, false);
    };
    auto calendar = json({"calendar", "list", "--json"});
    // The size is asserted because an entry is read by index right after.
    ASSERT_TRUE(calendar.is_array() && calendar.size() == 1) << calendar;
    EXPECT_EQ(calendar[0]["summary"], "Review");
    EXPECT_EQ(calendar[0]["categories"], "Work");
    EXPECT_EQ(calendar[0]["start"], "2026-03-02 10:00");
    EXPECT_EQ(calendar[0]["busy"], "busy");

    auto registrations = json({"runattime", "list", "--json"});
    ASSERT_TRUE(registrations.is_array() && registrations.size() == 1) << registrations;
    EXPECT_EQ(registrations[0]["program"], "\\Windows\\probe.exe");
    EXPECT_EQ(registrations[0]["time"], "2026-03-03 09:30:00");

    auto windows = json({"windows", "--json"});
    ASSERT_TRUE(windows.is_array()) << windows;
    // Found by title, since the listing may hold other windows too.
    auto probe = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w["title"] == "Json Probe"; });
    ASSERT_NE(probe, windows.end()) << windows;
    // The spawned process is the tool itself with no shell between, so its id is the one the
    // listing must show.
    EXPECT_EQ((*probe)["pid"], holder);

    auto screen = json({"screen", "--list", "--json"});
    ASSERT_TRUE(screen.is_array()) << screen;
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(),
                            [](const auto& w) { return w["title"] == "Json Probe" && w["width"].is_number(); }))
        << screen;
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);

    auto volume = json({"reg", "dump", "HKCU\\ControlPanel\\Volume", "--json"});
    ASSERT_TRUE(volume.is_array() && volume.size() == 1) << volume;
    EXPECT_EQ(volume[0]["key"], "HKCU\\ControlPanel\\Volume");
    auto mute = std::find_if(volume[0]["values"].begin(), volume[0]["values"].end(),
                             [](const auto& v) { return v["name"] == "Mute"; });
    ASSERT_NE(mute, volume[0]["values"].end());
    EXPECT_EQ((*mute)["type"], "dword");
    EXPECT_TRUE((*mute)["data"].is_number());

    // A mode that switches at 09:00 on Mondays (2026-03-02 is one): the plan lists that switch.
    fs::path modes = root() / "fs" / "Program Files" / "CWXTools" / "CWXModes";
    // Creates the folder if it isn't there, since a stream can't open a file in a folder that
    // doesn't exist.
    fs::create_directories(modes);
    std::ofstream(modes / "CWXMode2.txt", std::ios::binary)
        << "<Mode>\r\n\t<Mode Name : Office>\r\n\t<Switch Time : 1:09:00/>\r\n<\\Mode>\r\n";
    auto plan = json({"plan", "--days=1", "--json"});
    ASSERT_TRUE(plan.is_array()) << plan;
    auto nine = std::find_if(plan.begin(), plan.end(), [](const auto& e) { return e["time"] == "2026-03-02 09:00"; });
    ASSERT_NE(nine, plan.end()) << plan;
    // The number 2 comes from the file name, CWXMode2.txt, and the name from the text inside.
    EXPECT_EQ((*nine)["mode"], 2);
    EXPECT_EQ((*nine)["name"], "Office");
    EXPECT_EQ((*nine)["cause"], "time rule");
    EXPECT_EQ((*nine)["kept"], false);
}

// Options take "--name value" or "--name=value" anywhere among the words; "--" ends them.
TEST_F(CwxdeviceToolTest, OptionsTakeBothFormsAndDoubleDashEndsThem) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    EXPECT_EQ(tool({"plan", "--days=2"}).exitCode, 0);
    EXPECT_EQ(tool({"plan", "--days", "2"}).exitCode, 0);
    // Without the "--" the leading dash would make this word an option.
    auto dashed = tool({"path", "--", "-odd name"});
    EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
    EXPECT_EQ(dashed.out, (root() / "fs" / "-odd name").string() + "\n");
    // A filter that matches nothing is a success with no output.
    auto log = tool({"log", "--event=no.such.event"});
    EXPECT_EQ(log.exitCode, 0) << log.err;
    EXPECT_EQ(log.out, "");
}

// Every usage error reads "cwxdevice COMMAND: message", then the usage, and exits with 2.
TEST_F(CwxdeviceToolTest, UsageErrorsHaveOneForm) {
    ASSERT_EQ(tool({"init"}).exitCode, 0);
    // Besides unknown words and absent values, the list has options that are used elsewhere but
    // don't fit here: --json with "reg get", --wait with "time set", --start with "calendar list".
    const std::vector<std::vector<std::string>> cases = {
        {"plan", "--days"},          {"plan", "--bogus"},          {"plan", "--days=0"},
        {"path", "-odd"},            {"windows", "extra"},         {"send", "Title"},
        {"send", "Title", "x"},      {"companion", "elsewhere"},   {"state", "--json", "more"},
        {"calendar", "list", "--start=2026-01-01 10:00"},         {"reg", "get", "HKCU", "X", "--json"},
        {"screen", "--list", "--png", "x.png"},                    {"time", "set", "now", "--wait", "3"},
        {"init", "--force", "--force"},                            {"bttray", "now"},
    };
    for (const auto& args : cases) {
        auto result = tool(args);
        std::string shown;
        for (const auto& word : args)
            shown += word + " ";
        EXPECT_EQ(result.exitCode, 2) << shown << result.err;
        // The message must begin with the command's own name, which is why every case has at least
        // one word.
        EXPECT_EQ(result.err.rfind("cwxdevice " + args[0] + ": ", 0), 0u) << shown << result.err;
        EXPECT_NE(result.err.find("usage: cwxdevice " + args[0]), std::string::npos) << shown << result.err;
    }
}

}  // namespace
}  // namespace cwx::device
