#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"

namespace cwx {

// Private messages that steer a running watcher; wParam and lParam are 0.
inline constexpr std::uint32_t WM_CWX_WATCH_PHONE = platform::WM_USER + 553;          // 1577
inline constexpr std::uint32_t WM_CWX_WATCH_CALENDAR = platform::WM_USER + 554;       // 1578
inline constexpr std::uint32_t WM_CWX_STOP_WATCHING_PHONE = platform::WM_USER + 555;  // 1579
inline constexpr std::uint32_t WM_CWX_STOP_WATCHING_CALENDAR = platform::WM_USER + 556;  // 1580

// The hidden top-level window "CWXWnd" that follows the phone line, so that a mode whose
// "BT State" is 5 or 6 has Bluetooth only during calls, and follows changes of the
// appointment store, so that the next automatic switch is armed again at once. It also follows
// the clock: when it is set (back or forward) or the time zone changes, the next automatic
// switch is worked out again from the new time. At most one
// runs on the device; other processes find it by its title and steer it with the messages
// above, and end it with WM_CLOSE.
//
// The line is held for the watcher's life and opened afresh after every call. Everything
// runs on the thread of the message loop: line events arrive through that loop.
class PhoneWatcher {
public:
    // armNextWakeUp arms the next automatic switch; it is called on every appointment change
    // while the calendar is followed. followClockChange is called whenever the clock is set or
    // the time zone changes; without it, armNextWakeUp is.
    PhoneWatcher(platform::Platform& platform, DeviceSettings& settings, std::function<void()> armNextWakeUp,
                 std::function<void()> followClockChange = {});
    // Leaves nothing behind: the line is closed and the window destroyed when still there.
    ~PhoneWatcher();
    PhoneWatcher(const PhoneWatcher&) = delete;
    PhoneWatcher& operator=(const PhoneWatcher&) = delete;

    // Returns at once when a window titled "CWXWnd" exists; otherwise creates the watcher
    // window, follows what the global settings ask for ("WatchCalendar", "WatchPhone") and
    // runs the message loop until the watcher is closed.
    // whenRunning is called once the window is there and set up, before the loop starts.
    void run(const std::function<void()>& whenRunning = {});

    [[nodiscard]] platform::Hwnd window() const { return window_; }
    [[nodiscard]] std::uint32_t phoneWatchActive() const { return phoneWatchActive_; }
    [[nodiscard]] std::uint32_t calendarWatchActive() const { return calendarWatchActive_; }
    // The line being followed, when one is open.
    [[nodiscard]] std::optional<platform::LineHandle> line() const { return line_; }

private:
    enum class CallChange { Begins, Ends };

    platform::LResult windowProc(std::uint32_t message);
    void setUp();
    void setUpPhoneLine();
    // The last line device carrying interactive voice, or -1. A device whose version cannot
    // be negotiated ends the search with device 0.
    [[nodiscard]] std::int64_t findVoiceDevice(std::uint32_t deviceCount);
    void onLineMessage(const platform::LineMessage& message);
    void onCallChange(CallChange change);
    void closeLine();
    void shutDownLine();
    void destroyWindow();

    platform::Platform& platform_;
    DeviceSettings& settings_;
    std::function<void()> armNextWakeUp_;
    std::function<void()> followClockChange_;
    std::wstring folder_;
    platform::Hwnd window_ = 0;
    std::uint32_t phoneWatchActive_ = 0;
    std::uint32_t calendarWatchActive_ = 0;
    // The line application and the line, while they are open.
    std::optional<platform::LineApp> lineApp_;
    std::optional<platform::LineHandle> line_;
};

}  // namespace cwx
