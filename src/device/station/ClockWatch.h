#pragma once
#include <filesystem>
#include <functional>
#include <vector>

#include "device/station/DeviceMessageLoop.h"
#include "platform/Windows.h"

namespace cwx::device {

// Tells windows of this process, with a posted WM_TIMECHANGE, that the device time jumped: the
// device clock was set (its change mark, a file in the device state, was rewritten: a setting
// through DeviceClock, a change of the time zone) or the host's own clock was set, which the
// device time follows (a timerfd armed with TFD_TIMER_CANCEL_ON_SET). Time passing is no change.
// Before telling, beforeTelling runs (the device takes up a new time zone there).
class ClockWatch {
public:
    // Borrows the loop and the station, which must outlive it.
    ClockWatch(std::filesystem::path changeMark, DeviceMessageLoop& loop, platform::WindowStation& station,
               std::function<void()> beforeTelling);
    ~ClockWatch();
    ClockWatch(const ClockWatch&) = delete;
    ClockWatch& operator=(const ClockWatch&) = delete;

    // The window gets WM_TIMECHANGE from now on. false when neither change can be watched.
    bool add(platform::Hwnd window);

private:
    void tell();
    // Arms the host-clock timer again; false when it cannot be.
    bool armHostClockTimer();

    std::filesystem::path changeMark_;
    DeviceMessageLoop& loop_;
    platform::WindowStation& station_;
    std::function<void()> beforeTelling_;
    std::vector<platform::Hwnd> windows_;
    DeviceMessageLoop::WatchId watch_ = 0;
    int hostTimer_ = -1;
    DeviceMessageLoop::SourceId hostSource_ = 0;
};

}  // namespace cwx::device
