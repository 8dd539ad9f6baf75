/*
 * Plays a sound file through the host's aplay without waiting for it to finish. playOnHost first
 * asks hostCanPlaySound, then forks twice and collects only the short-lived middle process.
 */
#include "device/HostSound.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace cwx::device {

namespace {

constexpr const char* aplayPath = "/usr/bin/aplay";

bool hasPlaybackDevice() {
    std::error_code error;
    // The error_code overloads do not throw: where /dev/snd is missing, the loop body does not run
    // and the answer is false.
    for (std::filesystem::directory_iterator it("/dev/snd", error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // ALSA names playback nodes like pcmC0D0p; a capture node such as pcmC0D0c ends in c and
        // is passed over.
        if (name.starts_with("pcmC") && name.ends_with("p"))
            return true;
    }
    return false;
}

}  // namespace

bool hostCanPlaySound() { return ::access(aplayPath, X_OK) == 0 && hasPlaybackDevice(); }

bool playOnHost(const std::filesystem::path& file) {
    if (!hostCanPlaySound())
        return false;
    // Everything the children need is made before fork: after it only async-signal-safe calls.
    std::string path = file.string();
    // Writable arrays, because execv takes pointers to non-const char.
    char program[] = "aplay";
    char quiet[] = "-q";
    char* argv[] = {program, quiet, path.data(), nullptr};
    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return false;
    // Two forks: the player is adopted by init, so this process never waits for it.
    pid_t child = ::fork();
    if (child < 0) {
        ::close(devNull);
        return false;
    }
    if (child == 0) {
        ::setsid();
        pid_t player = ::fork();
        if (player == 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::execv(aplayPath, argv);
            ::_exit(127);
        }
        ::_exit(player < 0 ? 1 : 0);
    }
    ::close(devNull);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True means the player process was forked. Its own exit code, such as 127 after a failed
    // execv, is not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cwx::device
