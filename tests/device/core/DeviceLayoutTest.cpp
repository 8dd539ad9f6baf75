#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "device/core/DeviceLayout.h"

namespace cwx::device {
namespace {

// Runs defaultDeviceRoot in a child with the given environment changes, so that the test's own
// environment stays as it is. Returns the root the child found.
std::string rootInChild(void (*prepare)()) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "<no pipe>";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        prepare();
        std::string root = defaultDeviceRoot().string();
        (void)!::write(pipeEnds[1], root.data(), root.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string root;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        root.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return root;
}

TEST(DeviceLayoutTest, TheRootFollowsTheDeviceVariableThenTheDataFolderThenTheHomeFolder) {
    EXPECT_EQ(rootInChild([] { ::setenv("CWX_DEVICE", "/some/device", 1); }), "/some/device");
    EXPECT_EQ(rootInChild([] {
                  ::unsetenv("CWX_DEVICE");
                  ::setenv("XDG_DATA_HOME", "/data", 1);
              }),
              "/data/calmwise/device");
    EXPECT_EQ(rootInChild([] {
                  ::unsetenv("CWX_DEVICE");
                  ::unsetenv("XDG_DATA_HOME");
                  ::setenv("HOME", "/home/someone", 1);
              }),
              "/home/someone/.local/share/calmwise/device");
}

// The programs a device starts run in its fs/ folder: a root that depends on the working folder
// would name another device there.
TEST(DeviceLayoutTest, TheRootIsAbsoluteAndARelativeDataFolderIsIgnored) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(rootInChild([] { ::setenv("CWX_DEVICE", "dev/", 1); }), here + "/dev");
    EXPECT_EQ(rootInChild([] { ::setenv("CWX_DEVICE", "./a/../dev", 1); }), here + "/dev");
    EXPECT_EQ(rootInChild([] {
                  ::unsetenv("CWX_DEVICE");
                  ::setenv("XDG_DATA_HOME", "data", 1);
                  ::setenv("HOME", "/home/someone", 1);
              }),
              "/home/someone/.local/share/calmwise/device");
}

TEST(DeviceLayoutTest, WithoutAHomeVariableTheUsersHomeFromTheUserTableIsTaken) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->pw_dir, nullptr);
    std::string expected = std::string(entry->pw_dir) + "/.local/share/calmwise/device";
    EXPECT_EQ(rootInChild([] {
                  ::unsetenv("CWX_DEVICE");
                  ::unsetenv("XDG_DATA_HOME");
                  ::unsetenv("HOME");
              }),
              expected);
}

}  // namespace
}  // namespace cwx::device
