/*
 * Lets threads and processes take named locks in the order they asked, with two files per name:
 * one whose flock is the lock itself, one that records who waits. An asker joins the line, then
 * polls: it takes the flock, checks under the line's own flock whether an earlier ticket still
 * waits, and either keeps the lock and leaves the line or lets go and sleeps. Every read or change
 * of the line goes through changeLine, which first drops askers whose process has ended, so a
 * crashed asker cannot block those behind it.
 */
#include "device/core/DeviceLocks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxWaiting = 1024;
// Pauses double from the first to the longest: 2, 4, 8, 16, then 20 ms for the rest of the wait.
constexpr std::chrono::milliseconds kFirstPause{2};
constexpr std::chrono::milliseconds kLongestPause{20};
// Changing the line holds its file for microseconds; this only bounds a stuck file system.
constexpr std::chrono::milliseconds kLineTimeout{5000};

// Escaping works on UTF-8 bytes, so one character may give several escapes: "a b" becomes "a%20b"
// and "é" becomes "%C3%A9". A '%' in the name is itself written as "%25", which keeps different
// names from sharing a file.
std::optional<std::string> fileStem(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return std::nullopt;
    std::string stem;
    for (unsigned char byte : toUtf8(name)) {
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     byte == '-' || byte == '_';
        if (plain) {
            stem += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            stem += escaped;
        }
    }
    return stem;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Close-on-exec keeps a started program from inheriting the descriptor and with it the lock; a
// symbolic link in the file's place makes the open fail.
int openLockFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// flock with a deadline: polls LOCK_NB with growing pauses.
bool lockBefore(int fd, Clock::time_point deadline) {
    auto pause = kFirstPause;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        auto now = Clock::now();
        if (now >= deadline)
            return false;
        // The sleep is cut at the deadline, so one last try is made when it is reached.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

// Stored in the line file as its raw 16 bytes; a change of fields or their order would misread
// files already on disk.
struct Waiter {
    std::uint64_t ticket = 0;
    std::int64_t pid = 0;
};

// The line file: the last ticket given, then the waiting askers.
struct Line {
    // Stays in the file when nobody waits, so numbering goes on and a later asker gets a higher
    // ticket.
    std::uint64_t lastTicket = 0;
    std::vector<Waiter> waiting;
};

// An ended process that nobody has reaped yet counts as gone.
bool processGone(std::int64_t pid) {
    // Signal 0 only tests for the process. Any error but ESRCH, such as EPERM for another user's
    // process, means that it exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    Descriptor stat(::open(path, O_RDONLY | O_CLOEXEC));
    char text[512];
    auto got = stat.get() >= 0 ? ::read(stat.get(), text, sizeof text - 1) : -1;
    // Without a readable state the process counts as alive: striking off a live asker would cost
    // it its turn.
    if (got <= 0)
        return false;
    text[got] = '\0';
    // The command name stands in parentheses and may contain some itself, so the state letter is
    // looked for after the last one: "12 (a) b) Z" gives 'Z'.
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] == 'Z';
}

std::optional<Line> readLine(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    auto size = static_cast<std::size_t>(info.st_size);
    // At most 8 + 1024 * 16 = 16392 bytes; a larger file is refused before memory is set aside for
    // it.
    if (size > sizeof(std::uint64_t) + kMaxWaiting * sizeof(Waiter))
        return std::nullopt;
    std::vector<std::byte> bytes(size);
    if (size > 0 && ::pread(fd, bytes.data(), size, 0) != static_cast<ssize_t>(size))
        return std::nullopt;
    Line line;
    if (size < sizeof line.lastTicket)
        return line;  // a new line (or one cut short by a crash: it starts again)
    std::memcpy(&line.lastTicket, bytes.data(), sizeof line.lastTicket);
    // An incomplete record at the end is dropped.
    for (std::size_t at = sizeof line.lastTicket; at + sizeof(Waiter) <= size; at += sizeof(Waiter)) {
        Waiter waiter;
        std::memcpy(&waiter, bytes.data() + at, sizeof waiter);
        line.waiting.push_back(waiter);
    }
    return line;
}

bool writeLine(int fd, const Line& line) {
    std::vector<std::byte> bytes(sizeof line.lastTicket + line.waiting.size() * sizeof(Waiter));
    std::memcpy(bytes.data(), &line.lastTicket, sizeof line.lastTicket);
    if (!line.waiting.empty())
        std::memcpy(bytes.data() + sizeof line.lastTicket, line.waiting.data(), line.waiting.size() * sizeof(Waiter));
    // The cut comes after the write and removes old records left behind when the line has become
    // shorter.
    return ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
           ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
}

// Runs change on the line under its flock and writes the line back; the change's answer, or
// nullopt when the line could not be read or written.
template <typename Change>
auto changeLine(int fd, Change change) -> std::optional<decltype(change(std::declval<Line&>()))> {
    if (!lockBefore(fd, Clock::now() + kLineTimeout))
        return std::nullopt;
    std::optional<decltype(change(std::declval<Line&>()))> answer;
    if (auto line = readLine(fd)) {
        // Done before the change runs, so that its counts and its search for earlier tickets see
        // live askers only.
        std::erase_if(line->waiting, [](const Waiter& waiter) { return processGone(waiter.pid); });
        auto result = change(*line);
        // The answer counts only once the line is stored; otherwise the caller would act on a
        // ticket or turn that the file does not show.
        if (writeLine(fd, *line))
            answer = result;
    }
    ::flock(fd, LOCK_UN);
    return answer;
}

// Owns the descriptor that carries the flock, so the lock lasts as long as this object.
class FileLockHold final : public platform::LockHold {
public:
    explicit FileLockHold(int lockFd) : lock_(lockFd) {}
    // Closing the lock file's descriptor releases the lock.
    ~FileLockHold() override = default;

private:
    Descriptor lock_;
};

}  // namespace

DeviceLocks::DeviceLocks(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::unique_ptr<platform::LockHold> DeviceLocks::acquire(std::wstring_view name, std::chrono::milliseconds timeout) {
    // Taken first, so that time spent on joining the line counts against the timeout.
    auto deadline = Clock::now() + timeout;
    auto stem = fileStem(name);
    if (!stem)
        return nullptr;
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        return nullptr;
    Descriptor line(openLockFile(folder_ / (*stem + ".line")));
    Descriptor lock(openLockFile(folder_ / (*stem + ".lock")));
    if (line.get() < 0 || lock.get() < 0)
        return nullptr;
    const std::int64_t self = ::getpid();
    auto ticket = changeLine(line.get(), [&](Line& l) -> std::uint64_t {
        // Tickets start at 1, which leaves 0 free to mean a full line. The limit also keeps the
        // file within the size readLine accepts.
        if (l.waiting.size() >= kMaxWaiting)
            return 0;
        l.waiting.push_back({++l.lastTicket, self});
        return l.lastTicket;
    });
    if (!ticket || *ticket == 0)
        return nullptr;
    // Needed on each way out without the lock: this process lives on, so its record would not be
    // struck off and would hold up everyone with a later ticket.
    auto leaveLine = [&] {
        [[maybe_unused]] auto left = changeLine(line.get(), [&](Line& l) {
            std::erase_if(l.waiting, [&](const Waiter& waiter) { return waiter.ticket == *ticket; });
            return true;
        });
    };

    auto pause = kFirstPause;
    for (;;) {
        // With tickets 5 and 6 waiting, 6 may get the flock first; it then sees 5 in the line,
        // unlocks and sleeps, and 5 gets it on a later try.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // Free: it is this asker's turn when nobody who asked earlier still waits.
            auto mine = changeLine(line.get(), [&](Line& l) {
                bool earlier = std::any_of(l.waiting.begin(), l.waiting.end(),
                                           [&](const Waiter& waiter) { return waiter.ticket < *ticket; });
                if (!earlier)
                    std::erase_if(l.waiting, [&](const Waiter& waiter) { return waiter.ticket == *ticket; });
                return !earlier;
            });
            // A line that could not be read or written counts as not yet this asker's turn, and
            // the loop tries again. On success, release() hands the descriptor over, so leaving
            // this function does not close it and drop the lock.
            if (mine.value_or(false))
                return std::make_unique<FileLockHold>(lock.release());
            ::flock(lock.get(), LOCK_UN);
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            leaveLine();
            return nullptr;
        }
        auto now = Clock::now();
        // Checked after the attempt, so a timeout of zero still tries once.
        if (now >= deadline) {
            leaveLine();
            return nullptr;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
}

std::size_t DeviceLocks::waiting(std::wstring_view name) {
    auto stem = fileStem(name);
    if (!stem)
        return 0;
    // Opened without O_CREAT, so asking about an unused name makes no file, but for writing too,
    // since changeLine stores the line again.
    Descriptor line(::open((folder_ / (*stem + ".line")).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (line.get() < 0)
        return 0;
    // A holder took its own record out when it got the lock, so it is not in this count.
    return changeLine(line.get(), [](Line& l) { return l.waiting.size(); }).value_or(0);
}

}  // namespace cwx::device
