/*
 * Runs a hidden window whose messages start and stop the watching of calls, appointments and the
 * clock. run creates the window, applies the global settings through setUp and stays in the
 * message loop until WM_CLOSE. Call events reach onLineMessage, which passes the start or end of a
 * call to onCallChange and then renews the line after a hang-up. lineApp_ and line_ hold a value
 * only while the matching handle is open, and the closing methods rely on this to be callable at
 * any time.
 */
#include "watcher/PhoneWatcher.h"

#include <utility>

#include "platform/Calendar.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"

namespace cwx {

using namespace platform;

namespace {

constexpr wchar_t kTitle[] = L"CWXWnd";
constexpr wchar_t kClass[] = L"Dialog";
// lineInitialize is repeated while the telephony service restarts, for at most this long.
constexpr std::uint32_t kReinitRetryMs = 5000;
constexpr std::uintptr_t kCallbackInstance = 1;
constexpr std::uint32_t kLineStates = LINEDEVSTATE_CONNECTED | LINEDEVSTATE_DISCONNECTED | LINEDEVSTATE_MSGWAITON;

}  // namespace

// The platform and the settings are held by reference and must outlive the watcher, whose
// destructor still uses the platform.
PhoneWatcher::PhoneWatcher(Platform& platform, DeviceSettings& settings, std::function<void()> armNextWakeUp,
                           std::function<void()> followClockChange)
    : platform_(platform), settings_(settings), armNextWakeUp_(std::move(armNextWakeUp)),
      followClockChange_(std::move(followClockChange)),
      folder_(installFolder(platform.processes.moduleFileName())) {}

// After WM_CLOSE all three steps find nothing left to do; they matter when the watcher goes away
// without that message.
PhoneWatcher::~PhoneWatcher() {
    closeLine();
    shutDownLine();
    destroyWindow();
}

void PhoneWatcher::run(const std::function<void()>& whenRunning) {
    if (platform_.windows.findWindow(std::nullopt, kTitle) != 0)
        return;
    // Of several processes starting a watcher at once, only one gets the window.
    window_ = platform_.windows.createWindowUnlessTitled(kClass, kTitle,
                                                         [this](Hwnd, std::uint32_t message, WParam, LParam) {
                                                             return windowProc(message);
                                                         });
    if (window_ == 0)
        return;
    setUp();
    if (whenRunning)
        whenRunning();
    platform_.loop.run();
}

LResult PhoneWatcher::windowProc(std::uint32_t message) {
    switch (message) {
    case WM_CLOSE:
        closeLine();
        shutDownLine();
        destroyWindow();
        platform_.loop.postQuitMessage(0);
        break;
    case WM_DBNOTIFICATION:
        // Stopping the calendar watch clears only this flag and does not withdraw the request made
        // in setUp, so notifications can still arrive and are dropped here.
        if (calendarWatchActive_ == 1 && armNextWakeUp_)
            armNextWakeUp_();
        break;
    case WM_TIMECHANGE:
        if (followClockChange_)
            followClockChange_();
        else if (armNextWakeUp_)
            armNextWakeUp_();
        break;
    case WM_CWX_WATCH_PHONE:
        // A repeated request must not initialize a second line application over the first. The
        // flag is set even when the line cannot be opened, so a new attempt needs a stop message
        // first.
        if (phoneWatchActive_ == 0) {
            phoneWatchActive_ = 1;
            setUpPhoneLine();
        }
        break;
    case WM_CWX_WATCH_CALENDAR: calendarWatchActive_ = 1; break;
    case WM_CWX_STOP_WATCHING_PHONE:
        phoneWatchActive_ = 0;
        closeLine();
        shutDownLine();
        break;
    case WM_CWX_STOP_WATCHING_CALENDAR: calendarWatchActive_ = 0; break;
    default: break;
    }
    return 0;
}

void PhoneWatcher::setUp() {
    // The armed wake-up is a moment of the clock: a clock set or a zone changed moves it.
    platform_.clock.requestChangeNotifications(window_);
    TagFile global(platform_.files);
    global.load(globalSettingsPath(folder_));
    // Appointment changes are asked for only here: a watcher started without "WatchCalendar"
    // gets none until it is started again, whatever 1578 says later.
    if (global.get(L"WatchCalendar") == L"1") {
        calendarWatchActive_ = 1;
        platform_.calendar.requestChangeNotifications(window_);
    }
    if (global.get(L"WatchPhone") == L"1") {
        phoneWatchActive_ = 1;
        setUpPhoneLine();
    }
    global.close();
}

void PhoneWatcher::setUpPhoneLine() {
    LineApp app = 0;
    std::uint32_t deviceCount = 0;
    auto callback = [this](const LineMessage& message) { onLineMessage(message); };
    // The elapsed time is an unsigned difference, which stays right when the tick counter wraps:
    // from 0xFFFFFF00 to 0x00000100 it gives 512 ms.
    const std::uint32_t start = platform_.clock.tickCount();
    TapiResult result = platform_.telephony.lineInitialize(app, callback, L"", deviceCount);
    while (result == LINEERR_REINIT && platform_.clock.tickCount() - start < kReinitRetryMs)
        result = platform_.telephony.lineInitialize(app, callback, L"", deviceCount);
    if (result != 0)
        return;
    // The handle is kept before the device search, because findVoiceDevice reads lineApp_ and
    // shutDownLine does nothing without it.
    lineApp_ = app;
    if (deviceCount == 0) {
        shutDownLine();
        return;
    }
    std::int64_t device = findVoiceDevice(deviceCount);
    if (device < 0) {
        shutDownLine();
        return;
    }
    LineHandle line = 0;
    // Monitor privilege lets the watcher see calls without owning or answering them.
    if (platform_.telephony.lineOpen(app, static_cast<std::uint32_t>(device), line, TAPI_VERSION_2_0,
                                     kCallbackInstance, LINECALLPRIVILEGE_MONITOR,
                                     LINEMEDIAMODE_INTERACTIVEVOICE) != 0) {
        shutDownLine();
        return;
    }
    line_ = line;
    // Without status messages the line is closed; the application stays until the watch ends.
    if (platform_.telephony.lineSetStatusMessages(line, kLineStates, 0) != 0)
        closeLine();
}

std::int64_t PhoneWatcher::findVoiceDevice(std::uint32_t deviceCount) {
    std::int64_t found = -1;
    for (std::uint32_t device = 0; device < deviceCount; ++device) {
        std::uint32_t version = 0;
        if (platform_.telephony.lineNegotiateAPIVersion(*lineApp_, device, TAPI_VERSION_2_0, TAPI_VERSION_2_0,
                                                        version) != 0)
            return 0;
        LineDevCaps caps;
        // A device that does not report its capabilities is passed over, and the search goes on.
        if (platform_.telephony.lineGetDevCaps(*lineApp_, device, version, caps) != 0)
            continue;
        // A later match replaces an earlier one, so with voice on devices 0 and 2 the result is 2.
        if ((caps.mediaModes & LINEMEDIAMODE_INTERACTIVEVOICE) != 0)
            found = device;
    }
    return found;
}

// A call begins either with a new call handle or with the dialing state. If one call brings both,
// the second only sets the same Bluetooth state again.
void PhoneWatcher::onLineMessage(const LineMessage& message) {
    if (message.message == LINE_APPNEWCALL) {
        onCallChange(CallChange::Begins);
        return;
    }
    if (message.message != LINE_CALLSTATE)
        return;
    if (message.param1 == LINECALLSTATE_DIALING) {
        onCallChange(CallChange::Begins);
    } else if (message.param1 == LINECALLSTATE_DISCONNECTED) {
        // Bluetooth is dealt with before the line is renewed, since setUpPhoneLine may spend
        // seconds retrying.
        onCallChange(CallChange::Ends);
        // Every call ends with a fresh line.
        closeLine();
        shutDownLine();
        setUpPhoneLine();
    }
}

// Both files are read again at each change, so an edited default mode or "BT State" counts from
// the next call event without a restart. With "BT State" 6 the setting becomes 4 when a call
// begins and 0 when it ends; with values other than 5 and 6 Bluetooth is left alone.
void PhoneWatcher::onCallChange(CallChange change) {
    std::wstring defaultMode;
    {
        TagFile global(platform_.files);
        global.load(globalSettingsPath(folder_));
        defaultMode = global.get(L"DefaultMode");
        global.close();
    }
    std::wstring btState;
    {
        TagFile mode(platform_.files);
        mode.load(modeFilePath(folder_, std::wstring_view(defaultMode)));
        btState = mode.get(L"BT State");
        mode.close();
    }
    if (change == CallChange::Begins) {
        if (btState == L"5")
            settings_.setBluetoothState(1);
        else if (btState == L"6")
            settings_.setBluetoothState(4);
    } else if (btState == L"5" || btState == L"6") {
        settings_.setBluetoothState(0);
    }
}

// Only the line goes here; the line application stays open until shutDownLine.
void PhoneWatcher::closeLine() {
    if (!line_)
        return;
    platform_.telephony.lineClose(*line_);
    line_.reset();
}

void PhoneWatcher::shutDownLine() {
    if (!lineApp_)
        return;
    platform_.telephony.lineShutdown(*lineApp_);
    lineApp_.reset();
    line_.reset();  // shutting the application down closes its lines
}

void PhoneWatcher::destroyWindow() {
    if (window_ == 0)
        return;
    // The member is cleared before the call, so a destroyWindow reached again while the window is
    // going away returns at the check above.
    Hwnd window = std::exchange(window_, 0);
    platform_.windows.destroyWindow(window);
}

}  // namespace cwx
