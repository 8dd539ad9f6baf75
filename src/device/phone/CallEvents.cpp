/*
 * Carries call events between processes over one FIFO per listener. A sender encodes its events
 * into fixed-size records and writes them in one go to each FIFO it finds in the folder. On the
 * other side the message loop sees the descriptor become readable, and readEvents drains it,
 * decodes the records and passes them on one by one. Both ends rely on writes of whole records no
 * larger than PIPE_BUF, which a pipe takes entirely or not at all.
 */
#include "device/phone/CallEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>


namespace cwx::device {

namespace fs = std::filesystem;

namespace {

// 24 / 4 = 6 words: the magic and the five members of a CallEvent.
constexpr std::size_t kFields = kCallRecordSize / sizeof(std::uint32_t);

// The reader takes whole records only: every write is a whole number of records, so what a
// pipe holds always is too, and a read of a multiple of the record size ends on a boundary.
constexpr std::size_t kReadSize = kCallRecordSize * 128;
static_assert(kReadSize <= PIPE_BUF);

// Ignores SIGPIPE while it lives: a listener that ends between open and write must not end us.
class PipeSignalIgnored {
public:
    PipeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    // The disposition belongs to the whole process, so the one found at construction is put back,
    // not the default.
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    struct sigaction previous_ {};
};

}  // namespace

std::vector<std::byte> encodeCallEvents(std::span<const CallEvent> events) {
    std::vector<std::byte> bytes;
    bytes.reserve(events.size() * kCallRecordSize);
    for (const CallEvent& event : events) {
        // This order is the wire order: decodeCallEvents picks the fields out by the same
        // positions.
        const std::array<std::uint32_t, kFields> fields{kCallRecordMagic, event.message, event.call,
                                                        event.param1,     event.param2,  event.param3};
        const auto* raw = reinterpret_cast<const std::byte*>(fields.data());
        bytes.insert(bytes.end(), raw, raw + kCallRecordSize);
    }
    return bytes;
}

std::optional<std::vector<CallEvent>> decodeCallEvents(std::span<const std::byte> bytes) {
    // Zero bytes pass and give an empty list, not nullopt.
    if (bytes.size() % kCallRecordSize != 0)
        return std::nullopt;
    std::vector<CallEvent> events;
    for (std::size_t at = 0; at < bytes.size(); at += kCallRecordSize) {
        std::array<std::uint32_t, kFields> fields{};
        // Copied, not cast: the bytes need not be aligned for 32-bit reads.
        std::memcpy(fields.data(), bytes.data() + at, kCallRecordSize);
        if (fields[0] != kCallRecordMagic)
            return std::nullopt;
        events.push_back(CallEvent{fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return events;
}

std::unique_ptr<CallEventListener> CallEventListener::open(const fs::path& folder, DeviceMessageLoop& loop,
                                                           Handler handler) {
    std::error_code error;
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, error);
    const std::string pid = std::to_string(::getpid());
    const fs::path making = folder / (pid + ".making");
    const fs::path fifo = folder / (pid + ".fifo");
    // A leftover under the same pid would make mkfifo fail.
    fs::remove(making, error);
    if (::mkfifo(making.c_str(), 0600) != 0)
        return nullptr;
    // Read and write: the FIFO never reports a hang-up while no sender has it open.
    int fd = ::open(making.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // The rename also replaces a .fifo left behind by an ended process that had this pid.
    if (fd < 0 || ::rename(making.c_str(), fifo.c_str()) != 0) {
        if (fd >= 0)
            ::close(fd);
        fs::remove(making, error);
        return nullptr;
    }
    std::unique_ptr<CallEventListener> listener(new CallEventListener(fifo, fd, loop, std::move(handler)));
    // The raw pointer stays valid for as long as the source exists, since the destructor removes
    // the source first.
    listener->source_ = loop.addSource(fd, POLLIN, [raw = listener.get()](short) { raw->readEvents(); });
    // Dropping the listener here closes the descriptor and removes the FIFO; with source_ at 0 no
    // source is removed.
    if (listener->source_ == 0)
        return nullptr;
    return listener;
}

CallEventListener::CallEventListener(fs::path fifo, int fd, DeviceMessageLoop& loop, Handler handler)
    : fifo_(std::move(fifo)), fd_(fd), loop_(loop), handler_(std::move(handler)) {}

CallEventListener::~CallEventListener() {
    if (source_ != 0)
        loop_.removeSource(source_);
    std::error_code error;
    fs::remove(fifo_, error);
    ::close(fd_);
}

void CallEventListener::readEvents() {
    std::array<std::byte, kReadSize> buffer;
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor does not block, so a drained FIFO ends the loop here with EAGAIN.
        if (n <= 0)
            return;
        auto events = decodeCallEvents(std::span(buffer.data(), static_cast<std::size_t>(n)));
        if (!events)
            continue;
        for (const CallEvent& event : *events)
            handler_(event);
    }
}

int broadcastCallEvents(const fs::path& folder, std::span<const CallEvent> events) {
    const std::vector<std::byte> bytes = encodeCallEvents(events);
    // With a PIPE_BUF of 4096, 170 records (4080 bytes) still fit; a larger batch is sent to
    // nobody.
    if (bytes.empty() || bytes.size() > PIPE_BUF)
        return 0;
    PipeSignalIgnored ignored;
    int reached = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".fifo" || !entry.is_fifo(error))
            continue;
        // O_NONBLOCK makes an open without a reader fail with ENXIO instead of waiting for one.
        int fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // No reader: the listening process has ended without removing its FIFO.
            if (errno == ENXIO)
                fs::remove(entry.path(), error);
            continue;
        }
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
        // A listener whose pipe is too full gets none of the events and is not counted.
        if (written == static_cast<ssize_t>(bytes.size()))
            ++reached;
    }
    return reached;
}

}  // namespace cwx::device
