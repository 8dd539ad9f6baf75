/*
 * Runs one thread's loop around poll(2). Each turn pulls frames from other processes into the
 * station's queue, dispatches that queue until it is empty, fires due timers, then sleeps until a
 * descriptor is ready or the next timer is due. The station's descriptor merely ends the sleep;
 * its frames are read by the next turn. Callbacks may add or remove timers, sources and watches,
 * or quit, so the loops work on collected keys and look each one up again before the call.
 */
#include "device/station/DeviceMessageLoop.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "device/station/DeviceWindowStation.h"
#include "device/station/WindowTable.h"

namespace cwx::device {

using platform::Hwnd;

namespace {

constexpr std::uint32_t kAllMessages = UINT32_MAX;
constexpr std::chrono::milliseconds kMinimumPeriod{10};
// A watched file's folder is watched for names coming and going only; writes are watched on the
// file itself. The folder may be busy with other files (the device's state folder holds the log
// and the databases), whose writes must not wake the loop.
constexpr std::uint32_t kFolderMask = IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
// One event when a writer closes the file, not one for each write before that.
constexpr std::uint32_t kFileMask = IN_CLOSE_WRITE;

// The 32-bit count wraps around after about 49.7 days, so compare two ticks by unsigned
// subtraction.
std::uint32_t tickCount() {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace

DeviceMessageLoop::DeviceMessageLoop(DeviceWindowStation& station) : station_(station) {}

// Closing the inotify descriptor also ends the watches made on it.
DeviceMessageLoop::~DeviceMessageLoop() {
    if (inotify_ >= 0)
        ::close(inotify_);
}

int DeviceMessageLoop::run() {
    for (;;) {
        if (quitCode_) {
            int code = *quitCode_;
            // The code is used up here, so a nested run ends alone and a later run does not return
            // at once.
            quitCode_.reset();
            return code;
        }
        turn(std::nullopt);
    }
}

void DeviceMessageLoop::postQuitMessage(int code) { quitCode_ = code; }

// One turn: everything that is ready is handled; with nothing ready, sleeps until something
// is or the next timer is due (or at most `wait`).
void DeviceMessageLoop::turn(std::optional<Clock::duration> wait) {
    station_.receive();
    // Messages that handlers post meanwhile are dispatched here too, before the timers get their
    // turn.
    while (!quitCode_ && station_.dispatchNext(0, kAllMessages)) {
    }
    if (quitCode_)
        return;
    fireDueTimers();
    if (quitCode_)
        return;

    auto timeout = untilNextTimer();
    if (wait && (!timeout || *wait < *timeout))
        timeout = wait;
    // A timer callback may have posted a message after the queue was drained. No descriptor
    // becomes ready for it, so poll must not sleep.
    if (station_.hasPending(0, kAllMessages))
        timeout = Clock::duration::zero();
    int timeoutMs = -1;
    if (timeout) {
        // Rounded up: with 0.4 ms left, 0 would make the loop spin until the timer is due, while 1
        // ms sleeps past it.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
    }

    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    fds.push_back({station_.eventFd(), POLLIN, 0});
    // The zeros keep ids in step with fds; source ids start at 1.
    ids.push_back(0);
    if (inotify_ >= 0) {
        fds.push_back({inotify_, POLLIN, 0});
        ids.push_back(0);
    }
    std::size_t firstSource = fds.size();
    for (const auto& [id, source] : sources_) {
        fds.push_back({source.fd, source.events, 0});
        ids.push_back(id);
    }
    // Others change the window table while this loop waits.
    if (timeoutMs != 0)
        noteExchange();
    int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // Timeout or interruption: the next turn fires the timers that are due by then.
    if (ready <= 0)
        return;
    if (inotify_ >= 0 && fds[1].revents)
        readWatches();
    for (std::size_t i = firstSource; i < fds.size() && !quitCode_; ++i) {
        if (!fds[i].revents)
            continue;
        // A callback may have removed this source or others.
        auto source = sources_.find(ids[i]);
        if (source == sources_.end())
            continue;
        // Copied, so the callback may remove its own source while it runs.
        auto callback = source->second.callback;
        callback(fds[i].revents);
    }
}

void DeviceMessageLoop::dispatchPending(std::uint32_t first, std::uint32_t last) {
    station_.receive();
    // Only what is queued now: a handler that posts again does not keep this going. Sent
    // messages are taken whatever the range (see DeviceWindowStation::dispatchNext).
    std::size_t budget = 0;
    while (station_.hasPending(first, last) && budget++ < 4096) {
        if (!station_.dispatchNext(first, last))
            break;
    }
    if (platform::WM_TIMER >= first && platform::WM_TIMER <= last)
        fireDueTimers();
}

// --- timers ---

std::uintptr_t DeviceMessageLoop::setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs,
                                           platform::TimerCallback callback) {
    if (window == 0 && !callback)
        return 0;
    if (window != 0 && !station_.isOwnWindow(window))
        return 0;
    if (window == 0 && id == 0)
        id = nextThreadTimerId_++;
    auto period = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(periodMs), kMinimumPeriod);
    // Setting a timer under a key already in use replaces it and starts its period afresh.
    timers_[{window, id}] = Timer{period, Clock::now() + period, std::move(callback)};
    return id;
}

bool DeviceMessageLoop::killTimer(Hwnd window, std::uintptr_t id) { return timers_.erase({window, id}) == 1; }

std::optional<DeviceMessageLoop::Clock::duration> DeviceMessageLoop::untilNextTimer() const {
    if (timers_.empty())
        return std::nullopt;
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
    return std::max(next->second.due - Clock::now(), Clock::duration::zero());
}

void DeviceMessageLoop::fireDueTimers() {
    auto now = Clock::now();
    // Keys are collected first, because a callback may change timers_ during the walk.
    std::vector<TimerKey> due;
    for (const auto& [key, timer] : timers_)
        if (timer.due <= now)
            due.push_back(key);
    for (const auto& key : due) {
        if (quitCode_)
            return;
        // An earlier callback may have killed or restarted this timer.
        auto timer = timers_.find(key);
        if (timer == timers_.end() || timer->second.due > now)
            continue;
        // Set before the callback, so a nested loop inside it does not fire this timer again at
        // once. A 100 ms timer due at 1000 but reached at 1350 fires once and is next due at 1450.
        timer->second.due = now + timer->second.period;
        auto [window, id] = key;
        if (window != 0 && !station_.isOwnWindow(window)) {
            timers_.erase(key);  // the window is gone
        } else if (timer->second.callback) {
            auto callback = timer->second.callback;
            callback(window, platform::WM_TIMER, id, tickCount());
        } else {
            station_.callWindowProc(window, platform::WM_TIMER, id, 0);
        }
    }
}

// --- event sources ---

DeviceMessageLoop::SourceId DeviceMessageLoop::addSource(int fd, short events, SourceCallback callback) {
    if (fd < 0 || !callback)
        return 0;
    SourceId id = nextSourceId_++;
    sources_[id] = Source{fd, events, std::move(callback)};
    return id;
}

void DeviceMessageLoop::removeSource(SourceId id) { sources_.erase(id); }

// --- file watches ---

DeviceMessageLoop::WatchId DeviceMessageLoop::watchFile(const std::filesystem::path& file, WatchCallback callback) {
    if (!callback || file.filename().empty())
        return 0;
    if (inotify_ < 0)
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return 0;
    // The folder is watched, so a file replaced by a rename is still followed.
    auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // Inotify gives the same descriptor for the same folder, so two files watched in one folder
    // share it and are told apart by name.
    int descriptor = ::inotify_add_watch(inotify_, folder.c_str(), kFolderMask);
    if (descriptor < 0)
        return 0;
    WatchId id = nextWatchId_++;
    Watch watch{descriptor, -1, folder / file.filename(), file.filename().string(), std::move(callback)};
    followFile(watch);
    watches_[id] = std::move(watch);
    return id;
}

bool DeviceMessageLoop::descriptorInUse(int descriptor) const {
    return std::any_of(watches_.begin(), watches_.end(), [&](const auto& other) {
        return other.second.folderDescriptor == descriptor || other.second.fileDescriptor == descriptor;
    });
}

void DeviceMessageLoop::followFile(Watch& watch) {
    // The file as it is now (after a rename, another file than before); none while it is missing.
    int previous = watch.fileDescriptor;
    // Adding a file that is already watched returns its present descriptor; a replaced file is
    // another inode and gets a new one. A missing file gives -1 until a folder event leads back
    // here.
    watch.fileDescriptor = ::inotify_add_watch(inotify_, watch.path.c_str(), kFileMask | IN_DONT_FOLLOW);
    if (previous >= 0 && previous != watch.fileDescriptor && !descriptorInUse(previous))
        ::inotify_rm_watch(inotify_, previous);
}

void DeviceMessageLoop::unwatchFile(WatchId id) {
    auto watch = watches_.find(id);
    if (watch == watches_.end())
        return;
    int folder = watch->second.folderDescriptor;
    int file = watch->second.fileDescriptor;
    // Erased first, so descriptorInUse asks the remaining watches alone whether a shared
    // descriptor is still needed.
    watches_.erase(watch);
    for (int descriptor : {folder, file})
        if (descriptor >= 0 && !descriptorInUse(descriptor))
            ::inotify_rm_watch(inotify_, descriptor);
}

void DeviceMessageLoop::readWatches() {
    alignas(inotify_event) char buffer[8192];
    std::vector<WatchId> changed;
    for (;;) {
        auto got = ::read(inotify_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so the read fails once all events are taken.
        if (got <= 0)
            break;
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events on the watched file itself carry no name; those from the folder name the
            // entry.
            std::string name = event->len ? std::string(event->name) : std::string();
            for (const auto& [id, watch] : watches_) {
                bool folderEvent = watch.folderDescriptor == event->wd && watch.name == name;
                bool fileEvent = watch.fileDescriptor == event->wd && (event->mask & kFileMask) != 0;
                if ((folderEvent || fileEvent) && std::find(changed.begin(), changed.end(), id) == changed.end())
                    changed.push_back(id);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    for (WatchId id : changed) {
        auto watch = watches_.find(id);
        if (watch == watches_.end())
            continue;
        // The file is followed anew before the callback, so a write made while the callback reads
        // the file raises another event.
        followFile(watch->second);
        auto callback = watch->second.callback;
        callback();
    }
}

}  // namespace cwx::device
