/*
 * Reads a host file into memory by opening it, checking the opened descriptor and draining it in
 * blocks of 64 KiB. The check is made on the descriptor, so it concerns the very file that is then
 * read.
 */
#include "device/core/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cwx::device {

bool readOpenedFile(int fd, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    // Closing may change errno, and callers need the error of the read.
    int error = errno;
    ::close(fd);
    errno = error;
    return got == 0;
}

bool readHostFile(const std::filesystem::path& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return false;
    }
    return readOpenedFile(fd, bytes);
}

}  // namespace cwx::device
