#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"

namespace cwx::device {

class DeviceWindowStation;

// The message loop of one thread: the station's messages, timers, file watches and any
// other event source of the device (telephony, screen input) given as a file descriptor.
// It sleeps in poll(2) while idle; timers run on the steady clock and set the poll timeout.
//
// Order within one turn: sent messages, then posted messages (one at a time), then due
// timers, then ready event sources and file watches. A timer fires at most once per turn
// and is then due a full period later (missed periods are not made up).
//
// Thread timers (no window) need a callback; setTimer(0, 0, ...) picks a new id, a non-zero
// id names the timer. Periods below 10 ms are raised to 10 ms.
class DeviceMessageLoop final : public platform::MessageLoop {
public:
    using SourceId = std::uint64_t;
    using SourceCallback = std::function<void(short revents)>;
    using WatchId = std::uint64_t;
    using WatchCallback = std::function<void()>;

    explicit DeviceMessageLoop(DeviceWindowStation& station);
    ~DeviceMessageLoop() override;
    DeviceMessageLoop(const DeviceMessageLoop&) = delete;
    DeviceMessageLoop& operator=(const DeviceMessageLoop&) = delete;

    int run() override;
    void postQuitMessage(int code) override;
    // Also fires due timers when WM_TIMER lies in the range. Event sources are left alone.
    void dispatchPending(std::uint32_t first, std::uint32_t last) override;
    std::uintptr_t setTimer(platform::Hwnd window, std::uintptr_t id, std::uint32_t periodMs,
                            platform::TimerCallback callback) override;
    bool killTimer(platform::Hwnd window, std::uintptr_t id) override;

    // Calls back with the poll events whenever fd is ready for the given events. The loop
    // does not own the fd. 0 on failure.
    SourceId addSource(int fd, short events, SourceCallback callback);
    void removeSource(SourceId id);

    // Calls back once per batch of changes to the file (written and closed, replaced by a
    // rename, created or deleted). The folder holding the file must exist. 0 on failure.
    WatchId watchFile(const std::filesystem::path& file, WatchCallback callback);
    void unwatchFile(WatchId id);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        std::chrono::milliseconds period{};
        Clock::time_point due;
        platform::TimerCallback callback;
    };
    struct Source {
        int fd = -1;
        short events = 0;
        SourceCallback callback;
    };
    struct Watch {
        int folderDescriptor = -1;
        int fileDescriptor = -1;  // -1 while the file is missing
        std::filesystem::path path;
        std::string name;
        WatchCallback callback;
    };
    using TimerKey = std::pair<platform::Hwnd, std::uintptr_t>;

    void turn(std::optional<Clock::duration> wait);
    void fireDueTimers();
    [[nodiscard]] std::optional<Clock::duration> untilNextTimer() const;
    void readWatches();
    void followFile(Watch& watch);
    [[nodiscard]] bool descriptorInUse(int descriptor) const;

    DeviceWindowStation& station_;
    std::map<TimerKey, Timer> timers_;
    std::uintptr_t nextThreadTimerId_ = 0x7F00;
    std::map<SourceId, Source> sources_;
    SourceId nextSourceId_ = 1;
    int inotify_ = -1;
    std::map<WatchId, Watch> watches_;
    WatchId nextWatchId_ = 1;
    std::optional<int> quitCode_;
};

}  // namespace cwx::device
