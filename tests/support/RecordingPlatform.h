#pragma once
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "device/screen/DeviceUi.h"
#include "platform/Platform.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"

namespace cwx::test {

// Every call made to the recording fakes, in order, one text per call.
class CallLog {
public:
    void add(std::string call) { calls.push_back(std::move(call)); }
    // The calls whose text starts with the prefix, in order.
    [[nodiscard]] std::vector<std::string> starting(std::string_view prefix) const;
    void clear() { calls.clear(); }
    std::vector<std::string> calls;
};

std::string argText(std::wstring_view text);  // the text in single quotes
inline std::string argText(std::string_view word) { return std::string(word); }  // a word as it is
inline std::string argText(const wchar_t* text) { return argText(std::wstring_view(text)); }
inline std::string argText(const std::wstring& text) { return argText(std::wstring_view(text)); }
template <std::integral T>
std::string argText(T number) {
    return std::to_string(number);
}
template <typename E>
    requires std::is_enum_v<E>
std::string argText(E value) {
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// The text of one call as the fakes record it: the name, then each argument after a blank,
// numbers in decimal and texts in single quotes: call("playSound", L"\\a.wav", 1) is "playSound '\a.wav' 1".
template <typename... Args>
std::string call(std::string_view name, const Args&... args) {
    std::string text(name);
    ((text += ' ', text += argText(args)), ...);
    return text;
}

// Shared by the fakes: the log they write to and the calls that should fail.
class Recorder {
public:
    explicit Recorder(CallLog& log) : log_(log) {}
    // Names of calls that answer with a failure (they are still recorded).
    std::set<std::string> failing;

protected:
    // Records the call and tells whether it is to fail.
    template <typename... Args>
    bool record(std::string_view name, const Args&... args) {
        log_.add(call(name, args...));
        return failing.count(std::string(name)) > 0;
    }

private:
    CallLog& log_;
};

// Line and phone services. Line device 0 reports equipmentState; phone devices are named by
// phoneNames. Handles: line application 11, line 21, phone application 31, phone 100 + device.
class RecordingTelephony final : public platform::Telephony, public Recorder {
public:
    using Recorder::Recorder;
    std::uint32_t lineDevices = 1;
    std::uint32_t equipmentState = platform::LINEEQUIPSTATE_FULL;
    std::vector<std::wstring> phoneNames;
    // The callback given to the last lineInitialize.
    platform::LineCallback lineCallback;
    // When set, lineInitialize answers what it returns while that is not 0 (after recording).
    std::function<platform::TapiResult()> lineInitializeAnswer;
    // Media modes of each line device by number; devices not listed carry voice and data.
    std::map<std::uint32_t, std::uint32_t> lineMediaModes;
    // Line devices whose API version cannot be negotiated.
    std::set<std::uint32_t> unnegotiableDevices;
    // Hands a message to the line callback, as the device does inside the message loop.
    void deliver(const platform::LineMessage& message) const;

    platform::TapiResult lineInitialize(platform::LineApp& app, platform::LineCallback callback,
                                        std::wstring_view appName, std::uint32_t& deviceCount) override;
    platform::TapiResult lineNegotiateAPIVersion(platform::LineApp app, std::uint32_t device, std::uint32_t lowVersion,
                                                 std::uint32_t highVersion, std::uint32_t& version) override;
    platform::TapiResult lineGetDevCaps(platform::LineApp app, std::uint32_t device, std::uint32_t version,
                                        platform::LineDevCaps& caps) override;
    platform::TapiResult lineOpen(platform::LineApp app, std::uint32_t device, platform::LineHandle& line,
                                  std::uint32_t version, std::uintptr_t callbackInstance, std::uint32_t privileges,
                                  std::uint32_t mediaModes) override;
    platform::TapiResult lineSetStatusMessages(platform::LineHandle line, std::uint32_t lineStates,
                                               std::uint32_t addressStates) override;
    platform::TapiResult lineGetEquipmentState(platform::LineHandle line, std::uint32_t& state,
                                               std::uint32_t& radioSupport) override;
    platform::TapiResult lineClose(platform::LineHandle line) override;
    platform::TapiResult lineShutdown(platform::LineApp app) override;

    platform::TapiResult phoneInitializeEx(platform::PhoneAppHandle& app, std::wstring_view appName,
                                           std::uint32_t& deviceCount, std::uint32_t& apiVersion,
                                           std::uint32_t options) override;
    platform::TapiResult phoneNegotiateAPIVersion(platform::PhoneAppHandle app, std::uint32_t device,
                                                  std::uint32_t lowVersion, std::uint32_t highVersion,
                                                  std::uint32_t& version) override;
    platform::TapiResult phoneGetDevCaps(platform::PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                         platform::PhoneDevCaps& caps) override;
    platform::TapiResult phoneOpen(platform::PhoneAppHandle app, std::uint32_t device, platform::PhoneHandle& phone,
                                   std::uint32_t version, std::uint32_t extVersion, std::uint32_t privilege) override;
    platform::TapiResult phoneNegotiateExtVersion(platform::PhoneAppHandle app, std::uint32_t device,
                                                  std::uint32_t version, std::uint32_t lowExtVersion,
                                                  std::uint32_t highExtVersion, std::uint32_t& extVersion) override;
    platform::TapiResult phoneSetVolume(platform::PhoneHandle phone, std::uint32_t hookSwitchDevice,
                                        std::uint32_t volume) override;
    platform::TapiResult phoneClose(platform::PhoneHandle phone) override;
    platform::TapiResult phoneShutdown(platform::PhoneAppHandle app) override;
};

// Radio handle 7.
class RecordingRadio final : public platform::RadioInterface, public Recorder {
public:
    using Recorder::Recorder;
    std::optional<platform::RilHandle> rilInitialize(std::uint32_t index, std::uint32_t notificationClasses,
                                                     std::uint32_t userParam) override;
    platform::RadioResult rilSetEquipmentState(platform::RilHandle radio, std::uint32_t state) override;
    platform::RadioResult rilRegisterOnNetwork(platform::RilHandle radio, std::uint32_t mode) override;
    platform::RadioResult rilDeinitialize(platform::RilHandle radio) override;
};

// SIM handle 9. Records the PIN offered: tests only.
class RecordingSim final : public platform::SimManager, public Recorder {
public:
    using Recorder::Recorder;
    std::optional<platform::SimHandle> simInitialize(std::uint32_t flags) override;
    platform::RadioResult simUnlockPhone(platform::SimHandle sim, std::wstring_view pin, std::wstring_view newPin) override;
    platform::RadioResult simDeinitialize(platform::SimHandle sim) override;
    std::optional<std::uint32_t> simRemainingTries(platform::SimHandle sim) override;
    // What simUnlockPhone answers when it does not fail, and the tries the SIM reports.
    platform::RadioResult unlockResult = 0;
    std::optional<std::uint32_t> remainingTries;
};

class RecordingBluetooth final : public platform::Bluetooth, public Recorder {
public:
    using Recorder::Recorder;
    int bthSetMode(platform::BthMode mode) override;
};

class RecordingAudio final : public platform::Audio, public Recorder {
public:
    using Recorder::Recorder;
    bool waveOutSetVolume(std::uint32_t volume) override;
    void audioUpdateFromRegistry() override;
    bool playSound(std::wstring_view path, std::uint32_t flags) override;
};

class RecordingDisplay final : public platform::Display, public Recorder {
public:
    using Recorder::Recorder;
    bool powerEscapeSupported = true;
    std::uint32_t powerState = platform::VideoPowerOn;
    bool queryEscapeSupport(std::uint32_t escape) override;
    std::optional<platform::VideoPowerManagement> getPowerManagement() override;
    bool setPowerManagement(const platform::VideoPowerManagement& request) override;
    std::int32_t changeDisplaySettingsEx(const platform::DevMode& request) override;
};

class RecordingPower final : public platform::Power, public Recorder {
public:
    using Recorder::Recorder;
    std::uint32_t setSystemPowerState(std::wstring_view stateName, std::uint32_t state, std::uint32_t options) override;
};

class RecordingKeyboard final : public platform::Keyboard, public Recorder {
public:
    using Recorder::Recorder;
    void keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extra) override;
};

class RecordingPhoneApp final : public platform::PhoneApp, public Recorder {
public:
    using Recorder::Recorder;
    // Records size, flags, number, application name, called party and comment.
    std::int32_t phoneMakeCall(const platform::PhoneMakeCallInfo& info) override;
};

// Handles count up from 1.
class RecordingEvents final : public platform::Events, public Recorder {
public:
    using Recorder::Recorder;
    std::optional<platform::EventHandle> createEvent(std::wstring_view name) override;
    bool setEvent(platform::EventHandle event) override;
    void closeEvent(platform::EventHandle event) override;

private:
    platform::EventHandle next_ = 1;
};

class RecordingProcesses final : public platform::Processes, public Recorder {
public:
    using Recorder::Recorder;
    std::wstring modulePath = L"\\Program Files\\CWXTools\\CWXTools.exe";
    std::wstring moduleFileName() override { return modulePath; }
    bool createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) override;
    bool shellExecute(std::wstring_view file) override;
};

// Does not sleep: sleep is recorded, added to slept and to ticks, and handed to onSleep.
// ticks moves only by sleep or by the test. Its zone is UTC: local times and instants are one.
class FakeClock final : public platform::Clock, public Recorder {
public:
    using Recorder::Recorder;
    platform::LocalTime time{2024, 1, 15, 9, 30, 0, 1};
    std::chrono::milliseconds slept{0};
    std::uint32_t ticks = 0;
    std::function<void(std::chrono::milliseconds)> onSleep;
    // The windows that asked for WM_TIMECHANGE.
    std::vector<platform::Hwnd> changeWindows;
    platform::LocalTime now() override { return time; }
    platform::Instant currentInstant() override;
    platform::LocalTime localTimeAt(platform::Instant instant) override;
    std::optional<platform::Instant> instantOf(const platform::LocalTime& local) override;
    bool requestChangeNotifications(platform::Hwnd window) override;
    std::uint32_t tickCount() override { return ticks; }
    void sleep(std::chrono::milliseconds duration) override;
};

// Top-level and child windows in one process. sendMessage calls the window's procedure at
// once; postMessage only queues the message in posted.
class FakeWindowStation final : public platform::WindowStation, public Recorder {
public:
    using Recorder::Recorder;
    struct Posted {
        platform::Hwnd window;
        std::uint32_t message;
        platform::WParam wParam;
        platform::LParam lParam;
    };
    std::vector<Posted> posted;
    // The bound of every sendMessageTimeout, in order (the send itself is recorded as sendMessage).
    std::vector<std::chrono::milliseconds> sendBounds;

    platform::Hwnd desktopWindow() override { return kDesktop; }
    std::vector<platform::Hwnd> enumWindows() override;
    platform::Hwnd getWindow(platform::Hwnd window, platform::GetWindowCommand command) override;
    std::wstring getWindowText(platform::Hwnd window) override;
    std::wstring getClassName(platform::Hwnd window) override;
    platform::Hwnd findWindow(std::optional<std::wstring_view> className, std::optional<std::wstring_view> title) override;
    platform::Hwnd createWindow(std::wstring_view className, std::wstring_view title, platform::Hwnd parent,
                                platform::WindowProc proc) override;
    platform::Hwnd createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                            platform::WindowProc proc) override;
    void destroyWindow(platform::Hwnd window) override;
    bool setWindowText(platform::Hwnd window, std::wstring_view text) override;
    bool setForegroundWindow(platform::Hwnd window) override;
    platform::LResult sendMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) override;
    std::optional<platform::LResult> sendMessageTimeout(platform::Hwnd window, std::uint32_t message,
                                                        platform::WParam wParam, platform::LParam lParam,
                                                        std::chrono::milliseconds timeout) override {
        sendBounds.push_back(timeout);
        return sendMessage(window, message, wParam, lParam);
    }
    bool postMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                     platform::LParam lParam) override;

private:
    static constexpr platform::Hwnd kDesktop = 1;
    struct Window {
        std::wstring className;
        std::wstring title;
        platform::Hwnd parent = 0;
        platform::WindowProc proc;
    };
    // Children of each window, top of the stacking order first.
    std::vector<platform::Hwnd>& childrenOf(platform::Hwnd parent) { return children_[parent]; }
    std::map<platform::Hwnd, Window> windows_;
    std::map<platform::Hwnd, std::vector<platform::Hwnd>> children_;
    platform::Hwnd next_ = 0x100;
};

// run returns at once with the code of the last postQuitMessage (0 when none). Timers are
// kept and fired by fireTimer.
class RecordingMessageLoop final : public platform::MessageLoop, public Recorder {
public:
    using Recorder::Recorder;
    std::function<void(std::uint32_t first, std::uint32_t last)> onDispatchPending;
    // Called by run before it returns: what happens while a modal loop waits (a person's taps,
    // timers coming due).
    std::function<void()> onRun;
    int run() override;
    void postQuitMessage(int code) override;
    void dispatchPending(std::uint32_t first, std::uint32_t last) override;
    std::uintptr_t setTimer(platform::Hwnd window, std::uintptr_t id, std::uint32_t periodMs,
                            platform::TimerCallback callback) override;
    bool killTimer(platform::Hwnd window, std::uintptr_t id) override;
    // Calls the timer's callback as its period had passed; false when no such timer runs.
    bool fireTimer(platform::Hwnd window, std::uintptr_t id, std::uint32_t tickMs = 0);

private:
    std::optional<int> quitCode_;
    std::map<std::pair<platform::Hwnd, std::uintptr_t>, platform::TimerCallback> timers_;
};

// Reversible without a key: protected bytes are a marker byte followed by the clear bytes
// with every bit flipped. Anything without the marker does not unprotect.
class FakeCalendar final : public platform::Calendar, public Recorder {
public:
    using Recorder::Recorder;
    // Visited as they are by findAppointments (tests list them by ascending start).
    std::vector<platform::Appointment> appointments;
    bool readable = true;
    using platform::Calendar::findAppointments;
    bool findAppointments(std::wstring_view restriction, bool includeRecurrences,
                          const AppointmentVisitor& visit) override;
    std::wstring shortDate(const platform::LocalTime& day) override;
    bool requestChangeNotifications(platform::Hwnd window) override;
};

class RecordingRunAtTime final : public platform::RunAtTime, public Recorder {
public:
    using Recorder::Recorder;
    std::optional<platform::LocalTime> armed;
    bool ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) override;
};

// Keeps every report as "event: detail" and every note as "event name=value name=value", apart
// from the call log.
class RecordingLog final : public platform::Log {
public:
    void report(std::string_view event, std::wstring_view detail) override;
    void note(std::string_view event, const std::vector<Field>& fields) override;
    std::vector<std::string> reports;
    std::vector<std::string> notes;
};

class FakeProtection final : public platform::DataProtection {
public:
    int unprotectCalls = 0;
    std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> clear) override;
    std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> protectedBytes) override;
};

// Named locks of one process: a lock held here cannot be taken again until released. Keeps its
// own record ("acquire NAME", "release NAME"), apart from the call log.
class FakeLocks final : public platform::Locks {
public:
    std::vector<std::string> record;
    std::set<std::wstring> held;
    std::unique_ptr<platform::LockHold> acquire(std::wstring_view name, std::chrono::milliseconds timeout) override;
};

// Every port of the phone as an in-memory or recording fake, bundled into one Platform.
struct TestPlatform {
    TestPlatform() = default;
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    CallLog log;
    FakeClock clock{log};
    MemoryFileSystem files;
    MemoryRegistry registry;
    RecordingProcesses processes{log};
    FakeProtection protection;
    RecordingTelephony telephony{log};
    RecordingRadio radio{log};
    RecordingSim sim{log};
    RecordingBluetooth bluetooth{log};
    RecordingAudio audio{log};
    RecordingDisplay display{log};
    RecordingPower power{log};
    RecordingKeyboard keyboard{log};
    RecordingPhoneApp phoneApp{log};
    RecordingEvents events{log};
    FakeWindowStation windows{log};
    RecordingMessageLoop loop{log};
    FakeCalendar calendar{log};
    RecordingRunAtTime runAtTime{log};
    FakeLocks locks;
    RecordingLog reports;
    // The headless screen's control model over the fake station and loop.
    device::DeviceUi ui{windows, loop, files, device::ScreenMetrics{}};

    platform::Platform platform{clock,     files,     registry, processes, protection, telephony,
                                radio,     sim,       bluetooth, audio,    display,    power,
                                keyboard,  phoneApp,  events,    windows,  loop,
                                calendar,  runAtTime, ui,        locks,     reports};
};

}  // namespace cwx::test
