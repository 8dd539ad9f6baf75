#include "device/process/DetachedSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>


extern char** environ;

namespace cwx::device {

namespace {

// A script is started through its interpreter, which reads it by its /dev/fd path: its
// descriptor must stay open across exec.
bool isScript(int program) {
    char start[2] = {};
    return ::pread(program, start, sizeof start, 0) == 2 && start[0] == '#' && start[1] == '!';
}

}  // namespace

std::optional<pid_t> spawnDetached(int program, const std::string& name, const std::vector<std::string>& arguments,
                                   const SpawnPlace& place) {
    // Everything the children need is made before fork: after it, only async-signal-safe calls.
    std::string argv0 = name;
    std::vector<char*> argv;
    argv.push_back(argv0.data());
    std::vector<std::string> args = arguments;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = place.environment;
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string folder = place.workingFolder.string();
    const bool script = isScript(program);

    const int openLimit = static_cast<int>(std::min(::sysconf(_SC_OPEN_MAX), 65536L));
    sigset_t noSignals;
    ::sigemptyset(&noSignals);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);

    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    int child[2];  // the middle process tells the started process's id
    if (devNull < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        if (devNull >= 0)
            ::close(devNull);
        return std::nullopt;
    }
    if (::pipe2(child, O_CLOEXEC) != 0) {
        ::close(devNull);
        ::close(report[0]);
        ::close(report[1]);
        return std::nullopt;
    }
    pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        pid_t started = ::fork();
        if (started == 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            // Descriptors of this process stay behind; the report pipe closes on exec too.
            if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)  // kernels before 5.11
                for (int fd = 3; fd < openLimit; ++fd)
                    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            if (script)
                ::fcntl(program, F_SETFD, 0);
            // Nor does our signal state: a starter that blocks or ignores signals (cwxdevice run
            // reads SIGTERM from a descriptor) must not leave the program unable to end on them.
            for (int signal = 1; signal < NSIG; ++signal)
                ::sigaction(signal, &byDefault, nullptr);
            ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
            int error = 0;
            if (!folder.empty() && ::chdir(folder.c_str()) != 0)
                error = errno;
            if (error == 0) {
                ::fexecve(program, argv.data(), envp.data());
                error = errno;
            }
            [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (started > 0) {
            [[maybe_unused]] auto told = ::write(child[1], &started, sizeof started);
        }
        ::_exit(started < 0 ? 1 : 0);
    }
    ::close(report[1]);
    ::close(child[1]);
    ::close(devNull);
    if (middle < 0) {
        ::close(report[0]);
        ::close(child[0]);
        return std::nullopt;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The report pipe closes on a successful exec; an errno arrives when exec failed.
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    pid_t started = 0;
    ssize_t told;
    while ((told = ::read(child[0], &started, sizeof started)) < 0 && errno == EINTR) {
    }
    ::close(child[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != 0 || told != sizeof started)
        return std::nullopt;
    return started;
}

std::optional<pid_t> spawnDetached(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& deviceRoot) {
    SpawnPlace place;
    for (char** entry = environ; entry && *entry; ++entry)
        if (deviceRoot.empty() || std::strncmp(*entry, "CWX_DEVICE=", 11) != 0)
            place.environment.emplace_back(*entry);
    if (!deviceRoot.empty())
        place.environment.push_back("CWX_DEVICE=" + deviceRoot.string());
    int program = ::open(binary.c_str(), O_RDONLY | O_CLOEXEC);
    if (program < 0)
        return std::nullopt;
    auto started = spawnDetached(program, binary.string(), arguments, place);
    ::close(program);
    return started;
}

bool waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return errno == ESRCH;
    // A process handle becomes readable when the process ends.
    pollfd ready{handle, POLLIN, 0};
    int result;
    while ((result = ::poll(&ready, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
    }
    ::close(handle);
    return result == 1;
}

}  // namespace cwx::device
