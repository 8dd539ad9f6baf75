#include "device/process/DetachedSpawn.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "TempFolder.h"

namespace cwx::device {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The mask of one line of /proc/PID/status ("SigBlk:\t0000000000004000").
unsigned long long maskOf(const std::string& status, std::string_view name) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(name))
            return std::stoull(line.substr(name.size() + 1), nullptr, 16);
    ADD_FAILURE() << name << " missing in: " << status;
    return ~0ULL;
}

// The signal state of the starting process stays behind: `cwxdevice run` blocks SIGTERM and
// SIGINT to read them from a descriptor, and a program it starts must still end on them.
TEST(DetachedSpawn, TheStartedProgramGetsDefaultSignalHandling) {
    test::TempFolder temp;

    sigset_t stop, previousMask;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &stop, &previousMask), 0);
    struct sigaction ignore {}, previousPipe {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe);

    // cp itself reports, as a shell would clear the blocked mask on its own.
    auto report = temp.path() / "status";
    auto started = spawnDetached("/bin/cp", {"/proc/self/status", report.string()}, temp.path() / "device");

    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    ASSERT_TRUE(started.has_value());
    ASSERT_TRUE(waitForExit(*started, std::chrono::seconds(10)));
    std::string status = contentOf(report);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(maskOf(status, "SigBlk"), 0u);
    EXPECT_EQ(maskOf(status, "SigIgn") & (1ULL << (SIGPIPE - 1)), 0u);
}

// The file opened and checked is the one that runs, even when its path names another file by then.
TEST(DetachedSpawn, StartsTheOpenedFileNotWhatItsPathNamesLater) {
    test::TempFolder temp;
    auto program = temp.path() / "program";
    auto swapped = temp.path() / "swapped";
    auto out = temp.path() / "out";
    std::ofstream(program) << "#!/bin/sh\necho checked > \"$1\"\n";
    std::ofstream(swapped) << "#!/bin/sh\necho swapped > \"$1\"\n";
    fs::permissions(program, fs::perms::owner_all);
    fs::permissions(swapped, fs::perms::owner_all);
    int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    fs::rename(swapped, program);
    auto started = spawnDetached(fd, "program", {out.string()}, SpawnPlace{temp.path(), {"PATH=/usr/bin:/bin"}});
    ::close(fd);
    ASSERT_TRUE(started.has_value());
    ASSERT_TRUE(waitForExit(*started, std::chrono::seconds(10)));
    EXPECT_EQ(contentOf(out), "checked\n");
}

TEST(DetachedSpawn, AFolderThatCannotBeEnteredStartsNothing) {
    test::TempFolder temp;
    int fd = ::open("/bin/true", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(spawnDetached(fd, "true", {}, SpawnPlace{temp.path() / "missing", {}}).has_value());
    ::close(fd);
}

}  // namespace
}  // namespace cwx::device
