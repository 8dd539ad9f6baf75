#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device/station/DeviceMessageLoop.h"

namespace cwx::device {

// How the device's calls reach the processes that opened a line: every such process listens
// on its own FIFO, state/calls/<pid>.fifo (folder 0700, FIFO 0600), which it reads inside its
// message loop. The FIFO is made under a temporary name and renamed into place once it has
// its reader, so a FIFO in the folder without a reader belongs to a process that has ended.
//
// Wire format: records of exactly kCallRecordSize bytes in host byte order: magic
// kCallRecordMagic, message, call handle, param1, param2, param3 (each 32 bits). A record
// that is not well formed is dropped with the rest of what was read with it. A write of at
// most PIPE_BUF bytes arrives whole, so the records of one event never interleave with
// another sender's.

inline constexpr std::uint32_t kCallRecordMagic = 0x4C435743;  // "CWCL"
inline constexpr std::size_t kCallRecordSize = 24;

// One line message about a call, before it reaches a line: the receiving process fills in
// the line (LINE_APPNEWCALL) or the call handle (LINE_CALLSTATE) and the callback instance.
struct CallEvent {
    std::uint32_t message = 0;
    std::uint32_t call = 0;
    std::uint32_t param1 = 0;
    std::uint32_t param2 = 0;
    std::uint32_t param3 = 0;
    friend bool operator==(const CallEvent&, const CallEvent&) = default;
};

[[nodiscard]] std::vector<std::byte> encodeCallEvents(std::span<const CallEvent> events);
// nullopt unless the bytes are whole, well-formed records.
[[nodiscard]] std::optional<std::vector<CallEvent>> decodeCallEvents(std::span<const std::byte> bytes);

// The listening end in one process: hands every event that arrives to the handler, on the
// loop's thread inside its dispatch. Removes its FIFO when destroyed.
class CallEventListener {
public:
    using Handler = std::function<void(const CallEvent&)>;
    // folder: state/calls (made when missing). nullptr when the FIFO cannot be made.
    [[nodiscard]] static std::unique_ptr<CallEventListener> open(const std::filesystem::path& folder,
                                                                 DeviceMessageLoop& loop, Handler handler);
    ~CallEventListener();
    CallEventListener(const CallEventListener&) = delete;
    CallEventListener& operator=(const CallEventListener&) = delete;

private:
    CallEventListener(std::filesystem::path fifo, int fd, DeviceMessageLoop& loop, Handler handler);
    void readEvents();

    std::filesystem::path fifo_;
    int fd_;
    DeviceMessageLoop& loop_;
    Handler handler_;
    DeviceMessageLoop::SourceId source_ = 0;
};

// Writes the events, as one write, to every process listening in the folder; removes the
// FIFOs of processes that have ended. Returns the number of processes reached.
int broadcastCallEvents(const std::filesystem::path& folder, std::span<const CallEvent> events);

}  // namespace cwx::device
