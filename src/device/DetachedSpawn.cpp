/*
 * Starts a program that outlives its caller and still learns whether the exec worked. The
 * arguments and environment are built first, then a middle process forks the real child and exits
 * at once, which leaves the child to init. Two signals come back: the middle's exit status tells
 * whether the second fork worked, and a close-on-exec pipe tells whether execve did.
 */
#include "device/DetachedSpawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace cwx::device {

bool spawnDetached(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                   const std::filesystem::path& deviceRoot) {
    // Everything the children need is made before fork: after it, only async-signal-safe calls.
    std::string program = binary.string();
    std::vector<char*> argv;
    // These pointers lead into program and args, so neither may be changed or resized before
    // execve.
    argv.push_back(program.data());
    std::vector<std::string> args = arguments;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::string deviceVariable = "CWX_DEVICE=" + deviceRoot.string();
    std::vector<char*> envp;
    // An inherited CWX_DEVICE is dropped, so the child sees one entry only; 11 is the length of
    // "CWX_DEVICE=".
    for (char** entry = environ; entry && *entry; ++entry)
        if (std::strncmp(*entry, "CWX_DEVICE=", 11) != 0)
            envp.push_back(*entry);
    envp.push_back(deviceVariable.data());
    envp.push_back(nullptr);

    // Close-on-exec covers this descriptor only: the copies dup2 makes on 0, 1 and 2 stay open in
    // the program.
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (devNull < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        if (devNull >= 0)
            ::close(devNull);
        return false;
    }
    pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            // Descriptors of this process stay behind; the report pipe closes on exec too.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(argv[0], argv.data(), envp.data());
            // Saved at once, since the write below may change errno.
            int error = errno;
            [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(child < 0 ? 1 : 0);
    }
    ::close(report[1]);
    ::close(devNull);
    if (middle < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The report pipe closes on a successful exec; an errno arrives when exec failed.
    int error = 0;
    // The read ends only when no write end is left, which is why this process closed its own
    // first.
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // The status is needed too: if the second fork fails, nothing writes to the pipe and got is 0
    // as well.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace cwx::device
