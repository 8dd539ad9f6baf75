/*
 * Starts programs whose run-at-time registration has come due, in two ways. fireDueRegistrations
 * starts those due at the current time and then waits for them under one shared limit.
 * advanceFiring holds the device's lock, walks the clock from one registration to the next up to
 * the end of the jump, and waits for each program before reading the registrations again. Both
 * print every attempt through report, whether or not the program started.
 */
#include "RunAtTimeFiring.h"

#include <algorithm>
#include <vector>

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

// A program that keeps registering again for a time that has passed would hold the walk forever.
constexpr int kMaxFirings = 10000;

// endl flushes each line, so it is visible before the wait for the program begins.
void report(std::ostream& out, const device::RunAtTimeRegistration& registration, bool started) {
    out << (started ? "started " : "not started ") << device::toUtf8(registration.program) << " at "
        << device::formatLocalTimeWithFold(registration.when) << std::endl;
}

}  // namespace

int fireDueRegistrations(device::Device& device, std::chrono::milliseconds wait, std::ostream& out) {
    std::vector<pid_t> started;
    for (const auto& registration : device.runAtTime().due(device.clock().nowPoint())) {
        auto process = device.runAtTime().fire(registration, device.processes());
        report(out, registration, process.has_value());
        if (process)
            started.push_back(*process);
    }
    // One deadline serves all programs: with a wait of 10 s, if the first takes 7 s the second
    // gets 3 s. Once it has passed, max turns the negative rest into 0.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (pid_t process : started)
        device::waitForExit(process, std::max(std::chrono::milliseconds(0),
                                              std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  until - std::chrono::steady_clock::now())));
    return static_cast<int>(started.size());
}

bool advanceFiring(device::Device& device, std::chrono::seconds amount, std::chrono::milliseconds wait,
                   std::ostream& out) {
    auto turn = device.platform().locks.acquire(L"clock", kLongestTurnWait);
    if (!turn)
        return false;
    auto& clock = device.clock();
    // Computed only with the lock held, because an advance that was waited for has moved the clock
    // in the meantime.
    const auto end = clock.nowPoint() + amount;
    for (int fired = 0; fired < kMaxFirings; ++fired) {
        const auto now = clock.nowPoint();
        // Read afresh each round, since the program just run may have registered again. The first
        // match counts as the next one, so the walk relies on the list being ordered by time.
        auto registrations = device.runAtTime().registrations();
        auto next = std::find_if(registrations.begin(), registrations.end(),
                                 [&](const auto& registration) { return registration.at <= end; });
        if (next == registrations.end())
            break;
        // An overdue registration is fired at the present time; the clock is not moved back for
        // it.
        if (next->at > now)
            clock.moveTo(next->at, device::DeviceClock::Move::Passing);
        auto started = device.runAtTime().fire(*next, device.processes());
        report(out, *next, started.has_value());
        if (started)
            device::waitForExit(*started, wait);
    }
    // The clock may already stand at the end, for example when the last registration was due
    // exactly then, and needs no further move.
    if (end > clock.nowPoint())
        clock.moveTo(end, device::DeviceClock::Move::Passing);
    return true;
}

}  // namespace cwx::tool
