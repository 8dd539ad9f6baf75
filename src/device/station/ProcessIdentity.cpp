/*
 * Reads /proc/<pid>/stat and takes the state and the start time out of it, so that two processes
 * which had the same pid compare unequal. The line is first cut behind the command name, and
 * fields are then counted from there by their blanks. An unreadable file, a malformed line or a
 * dead state ends as nullopt, which isAlive takes as not running.
 */
#include "device/station/ProcessIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace cwx::device {

namespace {

// The fields after the command name, which is in parentheses and may hold blanks and ')'.
std::optional<std::string_view> fieldsAfterName(std::string_view line) {
    // The last ')' ends the name, whatever the name holds: "7 (a) b) S 1" leaves "S 1".
    auto close = line.rfind(')');
    if (close == std::string_view::npos || close + 2 > line.size())
        return std::nullopt;
    return line.substr(close + 2);
}

// Field number n (1-based, as in proc(5)) of the part after the name, which starts at field 3.
std::optional<std::string_view> field(std::string_view rest, int n) {
    // With rest "S 1 7", n = 5 passes "S" (3) and "1" (4) and returns "7".
    int index = 3;
    std::size_t at = 0;
    while (at <= rest.size()) {
        auto end = rest.find(' ', at);
        auto token = rest.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (index == n)
            return token;
        if (end == std::string_view::npos)
            return std::nullopt;
        at = end + 1;
        ++index;
    }
    return std::nullopt;
}

std::optional<std::string> readStat(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // One read is enough: the name is short and the numbers up to field 22 have at most 20 digits
    // each, so they fit even when the line is cut.
    char buffer[1024];
    auto got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(got));
}

}  // namespace

std::optional<std::uint64_t> parseStartTime(std::string_view statLine) {
    auto rest = fieldsAfterName(statLine);
    if (!rest)
        return std::nullopt;
    auto text = field(*rest, 22);
    if (!text || text->empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Tokens end only at blanks, so when field 22 is the last one its newline is still attached
    // and has to be accepted.
    if (error != std::errc() || (end != text->data() + text->size() && *end != '\n'))
        return std::nullopt;
    return value;
}

std::optional<ProcessIdentity> processIdentity(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    auto line = readStat(pid);
    if (!line)
        return std::nullopt;
    auto rest = fieldsAfterName(*line);
    if (!rest || rest->empty() || rest->front() == 'Z' || rest->front() == 'X')
        return std::nullopt;
    auto start = parseStartTime(*line);
    if (!start)
        return std::nullopt;
    return ProcessIdentity{pid, *start};
}

ProcessIdentity ownIdentity() {
    auto own = processIdentity(::getpid());
    return own ? *own : ProcessIdentity{::getpid(), 0};
}

bool isAlive(const ProcessIdentity& process) {
    auto now = processIdentity(process.pid);
    return now && *now == process;
}

}  // namespace cwx::device
