#include "RunAtTimeFiring.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "device/process/DetachedSpawn.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/calendar/DeviceRunAtTime.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

using std::chrono::system_clock;

// Another advance may wait for each program it starts; a turn comes within this long.
constexpr std::chrono::minutes kLongestTurnWait{5};

// An exclusive lock on a file, waited for at most a given time, held for the object's life.
class TurnLock {
public:
    TurnLock(const std::filesystem::path& file, std::chrono::milliseconds limit)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                fd_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~TurnLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// A program that keeps registering again for a time that has passed would hold the walk forever.
constexpr int kMaxFirings = 10000;

void report(std::ostream& out, const device::RunAtTimeRegistration& registration, bool started) {
    out << (started ? "started " : "not started ") << device::toUtf8(registration.program) << " at "
        << device::formatLocalTime(registration.when) << std::endl;
}

// The instant of a registration; one whose local time does not exist (a clock change) is due now.
system_clock::time_point instantOf(const device::RunAtTimeRegistration& registration, system_clock::time_point now) {
    return device::fromLocalTime(registration.when).value_or(now);
}

}  // namespace

int fireDueRegistrations(device::Device& device, std::ostream& out) {
    int fired = 0;
    for (const auto& registration : device.runAtTime().due(device.clock().now())) {
        report(out, registration, device.runAtTime().fire(registration, device.processes()).has_value());
        ++fired;
    }
    return fired;
}

bool advanceFiring(device::Device& device, std::chrono::seconds amount, std::chrono::milliseconds wait,
                   std::ostream& out) {
    TurnLock turn(device.layout().state() / "clock.lock", kLongestTurnWait);
    if (!turn.held())
        return false;
    auto& clock = device.clock();
    const auto end = clock.nowPoint() + amount;
    for (int fired = 0; fired < kMaxFirings; ++fired) {
        const auto now = clock.nowPoint();
        auto registrations = device.runAtTime().registrations();
        auto next = std::find_if(registrations.begin(), registrations.end(),
                                 [&](const auto& registration) { return instantOf(registration, now) <= end; });
        if (next == registrations.end())
            break;
        if (auto when = instantOf(*next, now); when > now)
            clock.moveTo(when);
        auto started = device.runAtTime().fire(*next, device.processes());
        report(out, *next, started.has_value());
        if (started)
            device::waitForExit(*started, wait);
    }
    if (end > clock.nowPoint())
        clock.moveTo(end);
    return true;
}

}  // namespace cwx::tool
