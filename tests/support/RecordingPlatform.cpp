/*
 * Provides test doubles for the phone's platform services, from telephony, radio and SIM to
 * windows, timers, clock and locks. Many methods pass their name and arguments to record and treat
 * a true result as an order to fail; otherwise they answer with fixed handles or with fields a
 * test has set. The window station, message loop and clock also keep state, so later calls see the
 * effects of earlier ones. Callbacks and hooks run directly on the caller's stack, with no waiting
 * and no real message queue. Afterwards a test reads the logged calls, for instance by prefix
 * through starting.
 */
#include "support/RecordingPlatform.h"

#include <cstdio>

#include <algorithm>

namespace cwx::test {

using namespace platform;

// Returns copies in call order. substr clamps to the entry's length, so an entry shorter than the
// prefix just fails to match, and an empty prefix returns the whole log.
std::vector<std::string> CallLog::starting(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& entry : calls)
        if (std::string_view(entry).substr(0, prefix.size()) == prefix)
            found.push_back(entry);
    return found;
}

std::string argText(std::wstring_view text) {
    std::string out = "'";
    // The cast to an unsigned type comes before the comparison because wchar_t may be signed, and
    // a negative value would pass as ASCII. L"Zoë" comes out as 'Zo?' with the quotes included.
    for (wchar_t c : text)
        out.push_back(static_cast<std::uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
    return out + "'";
}

// Telephony.

namespace {
// The numbers differ from one another, so a logged call shows which kind of handle it was given.
constexpr LineApp kLineApp = 11;
constexpr LineHandle kLine = 21;
constexpr PhoneAppHandle kPhoneApp = 31;
constexpr PhoneHandle kPhoneBase = 100;
}  // namespace

// Calls the callback kept by lineInitialize before returning; with none set, the message is
// dropped.
void RecordingTelephony::deliver(const LineMessage& message) const {
    if (lineCallback)
        lineCallback(message);
}

TapiResult RecordingTelephony::lineInitialize(LineApp& app, LineCallback callback, std::wstring_view appName,
                                              std::uint32_t& deviceCount) {
    if (record("lineInitialize", appName))
        return LINEERR_OPERATIONFAILED;
    // A non-zero answer is returned as it is, before the callback, app or deviceCount is touched.
    // Zero falls through to normal success.
    if (lineInitializeAnswer)
        if (TapiResult answer = lineInitializeAnswer(); answer != 0)
            return answer;
    lineCallback = std::move(callback);
    app = kLineApp;
    deviceCount = lineDevices;
    return 0;
}

TapiResult RecordingTelephony::lineNegotiateAPIVersion(LineApp app, std::uint32_t device, std::uint32_t lowVersion,
                                                       std::uint32_t highVersion, std::uint32_t& version) {
    if (record("lineNegotiateAPIVersion", app, device, lowVersion, highVersion))
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // Device ids run from 0 to lineDevices minus 1.
    if (device >= lineDevices)
        return LINEERR_BADDEVICEID;
    // These devices exist but refuse every version range, which gives a different error from an id
    // that is out of range.
    if (unnegotiableDevices.count(device) > 0)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    // The result is capped at 2.0, so a caller that supports less gets its own upper bound back.
    // lowVersion is passed to record but not compared.
    version = std::min(highVersion, TAPI_VERSION_2_0);
    return 0;
}

TapiResult RecordingTelephony::lineGetDevCaps(LineApp app, std::uint32_t device, std::uint32_t version,
                                              LineDevCaps& caps) {
    // record stands first in the condition so that a call with a bad device id still reaches it.
    if (record("lineGetDevCaps", app, device, version) || device >= lineDevices)
        return LINEERR_OPERATIONFAILED;
    caps.lineName = L"Cellular Line";
    // A device without an entry in lineMediaModes offers both voice and data; an entry replaces
    // that default completely.
    auto modes = lineMediaModes.find(device);
    caps.mediaModes = modes != lineMediaModes.end() ? modes->second : LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
    return 0;
}

TapiResult RecordingTelephony::lineOpen(LineApp app, std::uint32_t device, LineHandle& line, std::uint32_t version,
                                        std::uintptr_t callbackInstance, std::uint32_t privileges,
                                        std::uint32_t mediaModes) {
    if (record("lineOpen", app, device, version, callbackInstance, privileges, mediaModes) || device >= lineDevices)
        return LINEERR_OPERATIONFAILED;
    // Every device gets the same line handle, unlike phoneOpen, so later line calls don't tell the
    // devices apart.
    line = kLine;
    return 0;
}

TapiResult RecordingTelephony::lineSetStatusMessages(LineHandle line, std::uint32_t lineStates,
                                                     std::uint32_t addressStates) {
    return record("lineSetStatusMessages", line, lineStates, addressStates) ? LINEERR_OPERATIONFAILED : 0;
}

TapiResult RecordingTelephony::lineGetEquipmentState(LineHandle line, std::uint32_t& state,
                                                     std::uint32_t& radioSupport) {
    if (record("lineGetEquipmentState", line))
        return LINEERR_OPERATIONFAILED;
    // The state is whatever the test has set, while radio support is always reported as 1.
    state = equipmentState;
    radioSupport = 1;
    return 0;
}

TapiResult RecordingTelephony::lineClose(LineHandle line) {
    return record("lineClose", line) ? LINEERR_INVALLINEHANDLE : 0;
}

TapiResult RecordingTelephony::lineShutdown(LineApp app) {
    return record("lineShutdown", app) ? LINEERR_INVALAPPHANDLE : 0;
}

TapiResult RecordingTelephony::phoneInitializeEx(PhoneAppHandle& app, std::wstring_view appName,
                                                 std::uint32_t& deviceCount, std::uint32_t& apiVersion,
                                                 std::uint32_t options) {
    // apiVersion is both input and output: record receives the caller's value before it is
    // overwritten below.
    if (record("phoneInitializeEx", appName, apiVersion, options))
        return PHONEERR_OPERATIONFAILED;
    app = kPhoneApp;
    // Each entry in phoneNames is one device and its index is the device id, so the later range
    // checks use the same size.
    deviceCount = static_cast<std::uint32_t>(phoneNames.size());
    apiVersion = TAPI_VERSION_2_0;
    return 0;
}

TapiResult RecordingTelephony::phoneNegotiateAPIVersion(PhoneAppHandle app, std::uint32_t device,
                                                        std::uint32_t lowVersion, std::uint32_t highVersion,
                                                        std::uint32_t& version) {
    if (record("phoneNegotiateAPIVersion", app, device, lowVersion, highVersion))
        return PHONEERR_INCOMPATIBLEAPIVERSION;
    if (device >= phoneNames.size())
        return PHONEERR_BADDEVICEID;
    // The caller's upper bound is accepted unchanged; there is no 2.0 cap as on the line side.
    version = highVersion;
    return 0;
}

TapiResult RecordingTelephony::phoneGetDevCaps(PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                               PhoneDevCaps& caps) {
    if (record("phoneGetDevCaps", app, device, version) || device >= phoneNames.size())
        return PHONEERR_OPERATIONFAILED;
    caps.phoneName = phoneNames[device];
    return 0;
}

TapiResult RecordingTelephony::phoneOpen(PhoneAppHandle app, std::uint32_t device, PhoneHandle& phone,
                                         std::uint32_t version, std::uint32_t extVersion, std::uint32_t privilege) {
    if (record("phoneOpen", app, device, version, extVersion, privilege) || device >= phoneNames.size())
        return PHONEERR_OPERATIONFAILED;
    // The handle carries the device id: device 2 gets 102, so a volume or close call shows which
    // phone it was meant for.
    phone = kPhoneBase + device;
    return 0;
}

TapiResult RecordingTelephony::phoneNegotiateExtVersion(PhoneAppHandle app, std::uint32_t device, std::uint32_t version,
                                                        std::uint32_t lowExtVersion, std::uint32_t highExtVersion,
                                                        std::uint32_t& extVersion) {
    if (record("phoneNegotiateExtVersion", app, device, version, lowExtVersion, highExtVersion))
        return PHONEERR_INCOMPATIBLEEXTVERSION;
    // Any extension version is accepted, with no check that the device exists.
    extVersion = highExtVersion;
    return 0;
}

TapiResult RecordingTelephony::phoneSetVolume(PhoneHandle phone, std::uint32_t hookSwitchDevice, std::uint32_t volume) {
    return record("phoneSetVolume", phone, hookSwitchDevice, volume) ? PHONEERR_OPERATIONFAILED : 0;
}

TapiResult RecordingTelephony::phoneClose(PhoneHandle phone) {
    return record("phoneClose", phone) ? PHONEERR_INVALPHONEHANDLE : 0;
}

TapiResult RecordingTelephony::phoneShutdown(PhoneAppHandle app) {
    return record("phoneShutdown", app) ? PHONEERR_INVALAPPHANDLE : 0;
}

// Radio and SIM.

std::optional<RilHandle> RecordingRadio::rilInitialize(std::uint32_t index, std::uint32_t notificationClasses,
                                                       std::uint32_t userParam) {
    // The handle calls signal failure with an empty optional, while the calls below that return a
    // RadioResult use -1 for failure and 0 for success.
    if (record("rilInitialize", index, notificationClasses, userParam))
        return std::nullopt;
    return RilHandle{7};
}

RadioResult RecordingRadio::rilSetEquipmentState(RilHandle radio, std::uint32_t state) {
    return record("rilSetEquipmentState", radio, state) ? -1 : 0;
}

RadioResult RecordingRadio::rilRegisterOnNetwork(RilHandle radio, std::uint32_t mode) {
    return record("rilRegisterOnNetwork", radio, mode) ? -1 : 0;
}

RadioResult RecordingRadio::rilDeinitialize(RilHandle radio) { return record("rilDeinitialize", radio) ? -1 : 0; }

std::optional<SimHandle> RecordingSim::simInitialize(std::uint32_t flags) {
    if (record("simInitialize", flags))
        return std::nullopt;
    return SimHandle{9};
}

RadioResult RecordingSim::simUnlockPhone(SimHandle sim, std::wstring_view pin, std::wstring_view newPin) {
    // A failure ordered through record wins over unlockResult, which lets a test choose the SIM's
    // own answer, such as a rejected PIN.
    return record("simUnlockPhone", sim, pin, newPin) ? -1 : unlockResult;
}

// A question, not an effect: not recorded.
std::optional<std::uint32_t> RecordingSim::simRemainingTries(SimHandle) { return remainingTries; }

RadioResult RecordingSim::simDeinitialize(SimHandle sim) { return record("simDeinitialize", sim) ? -1 : 0; }

// Bluetooth, audio, display, power, keyboard, phone application, events, processes.

int RecordingBluetooth::bthSetMode(BthMode mode) { return record("bthSetMode", mode) ? -1 : 0; }

// These methods return true for success, so the result of record is negated.
bool RecordingAudio::waveOutSetVolume(std::uint32_t volume) { return !record("waveOutSetVolume", volume); }

void RecordingAudio::audioUpdateFromRegistry() { record("audioUpdateFromRegistry"); }

bool RecordingAudio::playSound(std::wstring_view path, std::uint32_t flags) { return !record("playSound", path, flags); }

bool RecordingDisplay::queryEscapeSupport(std::uint32_t escape) {
    // The result of record is ignored here: support depends only on the escape code and
    // powerEscapeSupported.
    record("queryEscapeSupport", escape);
    // Only the two power management escapes can be supported; any other code gets false whatever
    // the test has set.
    return escape != SETPOWERMANAGEMENT && escape != GETPOWERMANAGEMENT ? false : powerEscapeSupported;
}

std::optional<VideoPowerManagement> RecordingDisplay::getPowerManagement() {
    // Without the escape there is no answer at all, rather than a default power state.
    if (record("getPowerManagement") || !powerEscapeSupported)
        return std::nullopt;
    VideoPowerManagement answer;
    answer.powerState = powerState;
    return answer;
}

bool RecordingDisplay::setPowerManagement(const VideoPowerManagement& request) {
    if (record("setPowerManagement", request.length, request.dpmsVersion, request.powerState) || !powerEscapeSupported)
        return false;
    // The state changes only when the request succeeds, so a following getPowerManagement reads
    // back the last accepted value.
    powerState = request.powerState;
    return true;
}

std::int32_t RecordingDisplay::changeDisplaySettingsEx(const DevMode& request) {
    return record("changeDisplaySettingsEx", request.size, request.fields, request.displayOrientation)
               ? DISP_CHANGE_FAILED
               : DISP_CHANGE_SUCCESSFUL;
}

std::uint32_t RecordingPower::setSystemPowerState(std::wstring_view stateName, std::uint32_t state,
                                                  std::uint32_t options) {
    // Zero means success here, as with Win32 error codes, so callers must not read the result as a
    // boolean.
    return record("setSystemPowerState", stateName, state, options) ? 1 : 0;
}

void RecordingKeyboard::keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                                   std::uintptr_t extra) {
    // The call has no result, so a failure ordered through record has no effect on the caller.
    record("keybdEvent", virtualKey, scanCode, flags, extra);
}

std::int32_t RecordingPhoneApp::phoneMakeCall(const PhoneMakeCallInfo& info) {
    return record("phoneMakeCall", info.size, info.flags, info.destAddress, info.appName, info.calledParty,
                  info.comment)
               ? -1
               : 0;
}

std::optional<EventHandle> RecordingEvents::createEvent(std::wstring_view name) {
    if (record("createEvent", name))
        return std::nullopt;
    // Two calls with the same name give two different handles; the name is not used to find an
    // existing event.
    return next_++;
}

bool RecordingEvents::setEvent(EventHandle event) { return !record("setEvent", event); }

void RecordingEvents::closeEvent(EventHandle event) { record("closeEvent", event); }

bool RecordingProcesses::createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) {
    return !record("createProcess", applicationPath, commandLine);
}

bool RecordingProcesses::shellExecute(std::wstring_view file) { return !record("shellExecute", file); }

// Clock.

platform::Instant FakeClock::currentInstant() { return *instantOf(time); }

// No time zone offset is applied, which makes this the inverse of instantOf for valid times.
platform::LocalTime FakeClock::localTimeAt(platform::Instant instant) {
    // floor rounds towards the past, so the time of day is never negative: one second before
    // 1970-01-01 gives 1969-12-31 23:59:59, where truncation would pick the wrong day.
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(instant - day);
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count()),
            static_cast<int>(std::chrono::weekday(day).c_encoding())};
}

// currentInstant dereferences this result without a check, so a test must keep time set to a valid
// date and time. The weekday in the input is ignored.
std::optional<platform::Instant> FakeClock::instantOf(const platform::LocalTime& local) {
    const std::chrono::year_month_day date{std::chrono::year(local.year), std::chrono::month(static_cast<unsigned>(local.month)),
                                           std::chrono::day(static_cast<unsigned>(local.day))};
    // ok() knows month lengths and leap years: 29 February passes for 2024 and is refused for
    // 2023. A leap second, 60, is refused as well.
    if (!date.ok() || local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 ||
        local.second > 59)
        return std::nullopt;
    return std::chrono::sys_days(date) + std::chrono::hours(local.hour) + std::chrono::minutes(local.minute) +
           std::chrono::seconds(local.second);
}

bool FakeClock::requestChangeNotifications(platform::Hwnd window) {
    if (record("requestClockChanges", window))
        return false;
    // Only windows whose request succeeded are kept, so changeWindows lists those that expect a
    // notification.
    changeWindows.push_back(window);
    return true;
}

// Returns without waiting. slept and ticks move forward, but time stays as it is unless onSleep
// changes it.
void FakeClock::sleep(std::chrono::milliseconds duration) {
    record("sleep", duration.count());
    slept += duration;
    ticks += static_cast<std::uint32_t>(duration.count());
    // The hook runs after the counters are updated, so it already sees the moment at which the
    // sleep ends.
    if (onSleep)
        onSleep(duration);
}

// Window station.

std::vector<Hwnd> FakeWindowStation::enumWindows() { return childrenOf(kDesktop); }

Hwnd FakeWindowStation::getWindow(Hwnd window, GetWindowCommand command) {
    // Sibling lists run from the topmost window down, so the first child is the top one. Any
    // command other than Child is answered as a request for the next sibling.
    if (command == GetWindowCommand::Child) {
        const auto& children = childrenOf(window);
        return children.empty() ? 0 : children.front();
    }
    auto found = windows_.find(window);
    if (found == windows_.end())
        return 0;
    const auto& siblings = childrenOf(found->second.parent);
    auto at = std::find(siblings.begin(), siblings.end(), window);
    // With siblings 5, 3, 2, asking for the one after 3 gives 2, and asking after 2 gives 0.
    return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

std::wstring FakeWindowStation::getWindowText(Hwnd window) {
    auto found = windows_.find(window);
    return found == windows_.end() ? std::wstring() : found->second.title;
}

std::wstring FakeWindowStation::getClassName(Hwnd window) {
    auto found = windows_.find(window);
    return found == windows_.end() ? std::wstring() : found->second.className;
}

// Looks at top-level windows only, topmost first, and compares exactly, including case. An absent
// class or title matches anything, so leaving out both returns the topmost window.
Hwnd FakeWindowStation::findWindow(std::optional<std::wstring_view> className, std::optional<std::wstring_view> title) {
    for (Hwnd window : childrenOf(kDesktop)) {
        // at throws if a listed window has no entry, so createWindow and destroyWindow must keep
        // the list and the map in step.
        const Window& found = windows_.at(window);
        if ((!className || found.className == *className) && (!title || found.title == *title))
            return window;
    }
    return 0;
}

Hwnd FakeWindowStation::createWindow(std::wstring_view className, std::wstring_view title, Hwnd parent,
                                     WindowProc proc) {
    // Parent 0 means a top-level window, stored as a child of the desktop so that one sibling
    // scheme serves both levels.
    Hwnd owner = parent == 0 ? kDesktop : parent;
    if (owner != kDesktop && !windows_.count(owner))
        return 0;
    Hwnd window = next_++;
    windows_[window] = Window{std::wstring(className), std::wstring(title), owner, std::move(proc)};
    auto& siblings = childrenOf(owner);
    // New windows go to the front of the list, which puts them on top of their siblings. The
    // window procedure gets no creation message.
    siblings.insert(siblings.begin(), window);
    return window;
}

Hwnd FakeWindowStation::createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                                 WindowProc proc) {
    // The class plays no part in the check: any top-level window with this title blocks creation
    // and gives 0.
    return findWindow(std::nullopt, title) != 0 ? 0 : createWindow(className, title, 0, std::move(proc));
}

void FakeWindowStation::destroyWindow(Hwnd window) {
    auto found = windows_.find(window);
    if (found == windows_.end())
        return;
    // Works on a copy, because each recursive call removes its window from the very list being
    // walked.
    for (Hwnd child : std::vector<Hwnd>(childrenOf(window)))
        destroyWindow(child);
    // The entry is erased last because its parent field is still needed here to find the sibling
    // list.
    auto& siblings = childrenOf(found->second.parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    children_.erase(window);
    windows_.erase(found);
}

bool FakeWindowStation::setWindowText(Hwnd window, std::wstring_view text) {
    auto found = windows_.find(window);
    if (found == windows_.end())
        return false;
    found->second.title = text;
    return true;
}

bool FakeWindowStation::setForegroundWindow(Hwnd window) {
    // Recorded before the lookup, so an attempt on a child or unknown window shows in the log
    // although it returns false.
    record("setForegroundWindow", window);
    auto& top = childrenOf(kDesktop);
    auto at = std::find(top.begin(), top.end(), window);
    if (at == top.end())
        return false;
    // Moves one window to the front and keeps the order of the rest: with 5, 3, 2, activating 2
    // gives 2, 5, 3.
    std::rotate(top.begin(), at, at + 1);
    return true;
}

LResult FakeWindowStation::sendMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    record("sendMessage", window, message, wParam, lParam);
    auto found = windows_.find(window);
    // An unknown window and one without a procedure both answer 0, which a caller can't tell from
    // a procedure that returned 0.
    if (found == windows_.end() || !found->second.proc)
        return 0;
    WindowProc proc = found->second.proc;  // the procedure may destroy its window
    return proc(window, message, wParam, lParam);
}

bool FakeWindowStation::postMessage(Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
    record("postMessage", window, message, wParam, lParam);
    if (!windows_.count(window))
        return false;
    // The message is only stored for the test to inspect; unlike sendMessage, this does not call
    // the window procedure.
    posted.push_back({window, message, wParam, lParam});
    return true;
}

// Message loop.

int RecordingMessageLoop::run() {
    record("run");
    // The hook stands in for the whole life of the loop: run calls it once and then returns.
    if (onRun) {
        std::function<void()> act = onRun;  // what it does may start a nested loop
        act();
    }
    // A code posted before or during the hook is used up here. If the hook posts 3, this run
    // returns 3 and the next returns 0 unless a new code is posted. A nested run likewise takes
    // the code away from the outer one.
    int code = quitCode_.value_or(0);
    quitCode_.reset();
    return code;
}

void RecordingMessageLoop::postQuitMessage(int code) {
    record("postQuitMessage", code);
    // If several codes are posted before run returns, the last one wins.
    quitCode_ = code;
}

void RecordingMessageLoop::dispatchPending(std::uint32_t first, std::uint32_t last) {
    record("dispatchPending", first, last);
    // Messages in posted are not delivered from here; a test that needs delivery supplies the
    // hook.
    if (onDispatchPending)
        onDispatchPending(first, last);
}

std::uintptr_t RecordingMessageLoop::setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs,
                                              TimerCallback callback) {
    if (record("setTimer", window, id, periodMs))
        return 0;
    // Window and id together identify a timer, so setting the same pair again replaces the
    // callback. The period is only passed to record, as timers run when fireTimer is called.
    timers_[{window, id}] = std::move(callback);
    return id;
}

bool RecordingMessageLoop::killTimer(Hwnd window, std::uintptr_t id) {
    record("killTimer", window, id);
    // False means that no such timer was set, or that it had already been killed.
    return timers_.erase({window, id}) > 0;
}

bool RecordingMessageLoop::fireTimer(Hwnd window, std::uintptr_t id, std::uint32_t tickMs) {
    auto found = timers_.find({window, id});
    if (found == timers_.end())
        return false;
    // A timer may be set without a callback; it still counts as fired. The timer stays set
    // afterwards, so it can fire repeatedly until killTimer.
    if (found->second)
        found->second(window, WM_TIMER, id, tickMs);
    return true;
}

// Data protection.

namespace {
// Leads every protected block, which is how unprotect recognises its own output.
constexpr std::uint8_t kProtectedMarker = 0xC5;
}

// Each byte is inverted behind the marker, so 00 0F becomes C5 FF F0. The output differs from the
// input yet can be predicted by a test. Empty input gives the marker alone.
std::optional<std::vector<std::uint8_t>> FakeProtection::protect(std::span<const std::uint8_t> clear) {
    std::vector<std::uint8_t> out{kProtectedMarker};
    for (std::uint8_t byte : clear)
        out.push_back(static_cast<std::uint8_t>(~byte));
    return out;
}

std::optional<std::vector<std::uint8_t>> FakeProtection::unprotect(std::span<const std::uint8_t> protectedBytes) {
    // Counts refused attempts too.
    ++unprotectCalls;
    if (protectedBytes.empty() || protectedBytes.front() != kProtectedMarker)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    // Inverting a second time restores the original. A block holding only the marker gives an
    // empty vector, which is distinct from the nullopt for foreign data.
    for (std::uint8_t byte : protectedBytes.subspan(1))
        out.push_back(static_cast<std::uint8_t>(~byte));
    return out;
}

bool FakeCalendar::findAppointments(std::wstring_view restriction, bool includeRecurrences,
                                    const AppointmentVisitor& visit) {
    // The restriction is recorded but not applied: the visitor receives the test's appointments
    // whether or not they match it.
    if (record("findAppointments", restriction, includeRecurrences ? 1 : 0) || !readable)
        return false;
    for (const auto& appointment : appointments)
        if (!visit(appointment))
            break;
    return true;
}

std::wstring FakeCalendar::shortDate(const platform::LocalTime& day) {
    // Month, day and year without padding: 5 March 2024 gives 3/5/2024.
    return std::to_wstring(day.month) + L"/" + std::to_wstring(day.day) + L"/" + std::to_wstring(day.year);
}

bool FakeCalendar::requestChangeNotifications(platform::Hwnd window) {
    // FakeClock records its own request as requestClockChanges, so the two kinds stay distinct in
    // a log.
    return !record("requestChangeNotifications", window);
}

// Builds one line with the fields in the order given: event "saved" with a field count of 3
// becomes "saved count=3".
void RecordingLog::note(std::string_view event, const std::vector<Field>& fields) {
    std::string text(event);
    for (const auto& field : fields)
    {
        text += " " + field.name + "=";
        for (wchar_t c : field.value)
            text += static_cast<char>(c);
    }
    notes.push_back(std::move(text));
}

bool RecordingRunAtTime::ceRunAppAtTime(std::wstring_view programPath, const platform::LocalTime& when) {
    char text[32];
    // A date with a four-digit year takes 19 characters, such as 2024-03-05 07:08:09, and snprintf
    // never writes past the buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                  when.minute, when.second);
    if (record("ceRunAppAtTime", programPath, std::string_view(text)))
        return false;
    // Set only on success, so after a refused call armed still holds the earlier time.
    armed = when;
    return true;
}

}  // namespace cwx::test

namespace cwx::test {

namespace {

// Ties a lock to an object's lifetime: destroying the hold frees the name and logs the release. It
// keeps a reference to the FakeLocks that made it, which must therefore outlive it.
class FakeLockHold final : public platform::LockHold {
public:
    FakeLockHold(FakeLocks& locks, std::wstring name) : locks_(locks), name_(std::move(name)) {}
    ~FakeLockHold() override {
        locks_.held.erase(name_);
        locks_.record.push_back("release " + argText(name_));
    }

private:
    FakeLocks& locks_;
    std::wstring name_;
};

}  // namespace

// A name that is already held gives null at once, whatever the timeout and even for the same
// caller. Such an attempt leaves no entry in record, which here is a list of strings and not a
// function.
std::unique_ptr<platform::LockHold> FakeLocks::acquire(std::wstring_view name, std::chrono::milliseconds) {
    if (!held.insert(std::wstring(name)).second)
        return nullptr;
    record.push_back("acquire " + argText(name));
    return std::make_unique<FakeLockHold>(*this, std::wstring(name));
}

// Gives "event: detail", replacing non-ASCII characters with a question mark as argText does but
// adding no quotes.
void RecordingLog::report(std::string_view event, std::wstring_view detail) {
    std::string text(event);
    text += ": ";
    for (wchar_t c : detail)
        text.push_back(static_cast<std::uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?');
    reports.push_back(std::move(text));
}

}  // namespace cwx::test
