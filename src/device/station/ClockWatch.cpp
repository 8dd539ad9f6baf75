/*
 * Watches two sources of a clock jump, the change mark file and a host timer, and both end in
 * tell(), which posts to the registered windows. The watches are set up by the first add() and
 * shared by all later windows. One working source is enough for add() to succeed.
 */
#include "device/station/ClockWatch.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/Clock.h"

namespace cwx::device {

ClockWatch::ClockWatch(std::filesystem::path changeMark, DeviceMessageLoop& loop, platform::WindowStation& station,
                       std::function<void()> beforeTelling)
    : changeMark_(std::move(changeMark)), loop_(loop), station_(station), beforeTelling_(std::move(beforeTelling)) {}

ClockWatch::~ClockWatch() {
    // Both callbacks hold this object's address, so they are taken off the loop first; the
    // descriptor is closed only once the loop no longer polls it.
    if (watch_)
        loop_.unwatchFile(watch_);
    if (hostSource_)
        loop_.removeSource(hostSource_);
    if (hostTimer_ >= 0)
        ::close(hostTimer_);
}

bool ClockWatch::add(platform::Hwnd window) {
    if (window == 0)
        return false;
    if (!watch_)
        watch_ = loop_.watchFile(changeMark_, [this] { tell(); });
    if (hostTimer_ < 0) {
        hostTimer_ = ::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
        if (hostTimer_ >= 0 && armHostClockTimer()) {
            hostSource_ = loop_.addSource(hostTimer_, POLLIN, [this](short) {
                // A set clock cancels the timer: its read fails with ECANCELED.
                std::uint64_t expirations = 0;
                // errno is looked at right after the read, before arming the timer again can
                // overwrite it.
                const bool cancelled = ::read(hostTimer_, &expirations, sizeof expirations) < 0 && errno == ECANCELED;
                armHostClockTimer();
                if (cancelled)
                    tell();
            });
        }
    }
    if (!watch_ && !hostSource_)
        return false;
    // A window added twice is kept once, so it gets one message per change.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
    return true;
}

bool ClockWatch::armHostClockTimer() {
    // An absolute time far ahead: the timer only ever ends by being cancelled.
    itimerspec far{};
    far.it_value.tv_sec = static_cast<time_t>(INT32_MAX);
    return ::timerfd_settime(hostTimer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

void ClockWatch::tell() {
    if (beforeTelling_)
        beforeTelling_();
    for (platform::Hwnd window : windows_)
        station_.postMessage(window, platform::WM_TIMECHANGE, 0, 0);
}

}  // namespace cwx::device
