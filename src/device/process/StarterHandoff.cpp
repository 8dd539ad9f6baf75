/*
 * Links a starter and its forked program by a pipe: one byte means the program stays resident, end
 * of file means it has closed its end without that.
 */
#include "device/process/StarterHandoff.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>


namespace cwx::device {

namespace {

[[noreturn]] void waitAsStarter(int readFd, pid_t program) {
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(readFd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1)
        ::_exit(0);  // the program stays resident on its own
    // End of file: the program's exit code becomes the starter's, and death by signal 15 gives
    // 143.
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0));
}

}  // namespace

StarterHandoff StarterHandoff::begin() {
    int fds[2];
    // Close-on-exec keeps programs executed later from holding the write end open, which would
    // leave the starter waiting.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return StarterHandoff(-1);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return StarterHandoff(-1);
    }
    if (child > 0) {
        ::close(fds[1]);
        // The starter's own write end is closed first, or its read would never reach end of file.
        waitAsStarter(fds[0], child);
    }
    ::close(fds[0]);
    return StarterHandoff(fds[1]);
}

StarterHandoff::~StarterHandoff() {
    if (fd_ >= 0)
        ::close(fd_);
}

void StarterHandoff::goResident() {
    if (fd_ < 0)
        return;
    ::setsid();
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(devNull, fd);
        ::close(devNull);
    }
    // Sent last, because the starter exits on it and the streams must be released by then.
    [[maybe_unused]] auto written = ::write(fd_, "r", 1);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace cwx::device
