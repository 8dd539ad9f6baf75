// The device's run-at-time service: cwxdevice run, run --once and time advance start the
// registered programs with AppRunAtTime.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::binDir;
using cwx::e2e::E2eDevice;
using cwx::e2e::lines;

// Each test gets a fixture of its own, and with it a fresh device with no registrations.
class RunAtTimeE2e : public ::testing::Test {
protected:
    void SetUp() override {
        device.tool({"init"});
        // The host directory behind the device's \Temp, where the scripts and their record are
        // kept.
        std::filesystem::create_directories(device.root() / "fs" / "Temp");
    }
    // A program under \Temp that appends "NAME ARGUMENTS DEVICE-TIME" to woke.txt, then runs `more`.
    std::string script(const std::string& name, const std::string& more = "") const {
        auto path = device.root() / "fs" / "Temp" / name;
        // The device time is asked for when the script runs, not when it is written, so woke.txt
        // shows the clock that the program saw. The temporary stream closes here, before the file
        // is made executable.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "echo \"" << name << " $* $('" << binDir() << "/cwxdevice' time)\" >> \""
                            << (device.root() / "fs" / "Temp" / "woke.txt").string() << "\"\n"
                            << more;
        ::chmod(path.c_str(), 0755);
        return "\\Temp\\" + name;
    }
    std::string registerAgain(const std::string& program, const std::string& time) const {
        // The single quotes keep the shell from touching the backslashes and the space in the
        // time. The closing newline lets the line stand inside a script's `more`.
        return "'" + binDir() + "/cwxdevice' runattime add '" + program + "' '" + time + "'\n";
    }
    // The lines of woke.txt with the device time cut to the minute.
    std::vector<std::string> woke() const {
        std::ifstream in(device.root() / "fs" / "Temp" / "woke.txt");
        std::vector<std::string> out;
        // Drops the seconds, which depend on how quickly the script ran: "09:00:07" becomes
        // "09:00". The length check keeps a line under three characters from wrapping the unsigned
        // subtraction.
        for (std::string line; std::getline(in, line);)
            out.push_back(line.substr(0, line.size() >= 3 ? line.size() - 3 : 0));
        return out;
    }
    E2eDevice device;
};

TEST_F(RunAtTimeE2e, RunOnceStartsWhatIsDueAndClearsItsRegistration) {
    auto wake = script("wake.sh");
    auto later = script("later.sh");
    device.tool({"time", "set", "2031-03-03 09:00"});
    device.tool({"runattime", "add", wake, "2031-03-03 08:30:05"});  // passed while nothing ran
    device.tool({"runattime", "add", later, "2031-03-03 10:00:05"});
    EXPECT_EQ(device.tool({"runattime"}), "2031-03-03 08:30:05 \\Temp\\wake.sh\n2031-03-03 10:00:05 \\Temp\\later.sh\n");

    // The report gives the registered time, although the clock already stands at 09:00.
    EXPECT_EQ(device.tool({"run", "--once"}), "started \\Temp\\wake.sh at 2031-03-03 08:30:05\n");
    ASSERT_TRUE(device.waitForLog({"\"process.start\"", "wake.sh", "\"commandLine\":\"AppRunAtTime\"", "\"started\""}));
    // The log tells of the start, not of the script's end, so its line is awaited for up to 100
    // times 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && woke().empty(); ++i)
        ::usleep(50000);
    // 09:00 and not 08:30: an overdue program runs at the current time, and the clock is not
    // turned back for it.
    EXPECT_EQ(woke(), std::vector<std::string>{"wake.sh AppRunAtTime 2031-03-03 09:00"});
    EXPECT_EQ(device.tool({"runattime"}), "2031-03-03 10:00:05 \\Temp\\later.sh\n");
    EXPECT_EQ(device.tool({"run", "--once"}), "") << "nothing more is due";
}

TEST_F(RunAtTimeE2e, TimeAdvanceStartsEachRegistrationInsideTheJumpAtItsTimeInOrder) {
    // a.sh registers itself again for 10:30 the first time it runs, as a program re-arming does.
    auto flag = (device.root() / "fs" / "Temp" / "flag").string();
    // The flag file limits this to the first run; without it the run at 10:30 would register the
    // same time again.
    auto a = script("a.sh", "[ -e '" + flag + "' ] || { touch '" + flag + "'; " +
                                registerAgain("\\Temp\\a.sh", "2031-03-03 10:30:05") + "}\n");
    auto b = script("b.sh");
    auto c = script("c.sh");
    device.tool({"time", "set", "2031-03-03 08:00"});
    device.tool({"runattime", "add", a, "2031-03-03 09:00:05"});
    device.tool({"runattime", "add", b, "2031-03-03 09:30:05"});
    device.tool({"runattime", "add", c, "2031-03-03 12:00:05"});

    // 180 minutes from 08:00 end at 11:00. The registration that a.sh makes during the jump falls
    // inside it and must be started too, while c.sh at 12:00:05 stays registered.
    auto out = lines(device.tool({"time", "advance", "180"}));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "started \\Temp\\a.sh at 2031-03-03 09:00:05");
    EXPECT_EQ(out[1], "started \\Temp\\b.sh at 2031-03-03 09:30:05");
    EXPECT_EQ(out[2], "started \\Temp\\a.sh at 2031-03-03 10:30:05");
    // Compared to the minute only, as the seconds may have moved on.
    EXPECT_EQ(out[3].substr(0, 16), "2031-03-03 11:00");
    // Read without waiting, so the scripts must have finished by the time the advance returns.
    EXPECT_EQ(woke(), (std::vector<std::string>{"a.sh AppRunAtTime 2031-03-03 09:00", "b.sh AppRunAtTime 2031-03-03 09:30",
                                                "a.sh AppRunAtTime 2031-03-03 10:30"}))
        << "each program ran with the clock at its own time";
    EXPECT_EQ(device.tool({"runattime"}), "2031-03-03 12:00:05 \\Temp\\c.sh\n");
}

TEST_F(RunAtTimeE2e, TheServiceLoopStartsAProgramWhenItsTimeComes) {
    auto wake = script("wake.sh");
    device.tool({"time", "set", "2031-03-03 09:00"});
    // Two seconds ahead of the clock just set, so the wait for the loop stays short.
    device.tool({"runattime", "add", wake, "2031-03-03 09:00:02"});
    auto service = device.start("cwxdevice", {"run"});
    EXPECT_EQ(service->firstLine(10), "started \\Temp\\wake.sh at 2031-03-03 09:00:02");
    EXPECT_TRUE(device.waitForLog({"\"runattime.fired\"", "wake.sh"}));
    EXPECT_EQ(device.tool({"runattime"}), "");
    // A registration made while the service runs is seen too.
    device.tool({"runattime", "add", wake, "2031-03-03 08:00:00"});
    EXPECT_EQ(service->firstLine(10), "started \\Temp\\wake.sh at 2031-03-03 08:00:00");
}

}  // namespace
