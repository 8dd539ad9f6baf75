/*
 * Gives each of these platform ports a class with no data members of its own, so an object is made
 * without arguments and its answers do not depend on earlier calls. Some ports hand out a handle
 * or window first and take it back in later calls; there the opening call yields nothing, and the
 * later ones refuse whatever value they get. The other ports have calls that stand alone. Every
 * method is marked override, so a changed signature in a port stops the build here.
 */
#pragma once
// Placeholders for the device services that are being built elsewhere (window station and
// message loop; telephony, radio, SIM, Bluetooth, audio, display, power, keyboard and the
// phone application). Each reports failure or nothing and logs nothing; the real services
// replace them one by one in Device.
#include "platform/Platform.h"

namespace cwx::device {

// Covers two separate families, line calls and phone calls, each with its own application handle
// and device handle. Apart from the two device counts, the reference parameters are left
// unwritten, so a caller must test the result before it reads them.
class PendingTelephony final : public platform::Telephony {
public:
    platform::TapiResult lineInitialize(platform::LineApp&, platform::LineCallback, std::wstring_view, std::uint32_t&) override;
    platform::TapiResult lineNegotiateAPIVersion(platform::LineApp, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&) override;
    platform::TapiResult lineGetDevCaps(platform::LineApp, std::uint32_t, std::uint32_t, platform::LineDevCaps&) override;
    // The LineHandle reference is not assigned on this failure: a handle variable left
    // uninitialised by the caller stays so.
    platform::TapiResult lineOpen(platform::LineApp, std::uint32_t, platform::LineHandle&, std::uint32_t, std::uintptr_t,
                                  std::uint32_t, std::uint32_t) override;
    platform::TapiResult lineSetStatusMessages(platform::LineHandle, std::uint32_t, std::uint32_t) override;
    platform::TapiResult lineGetEquipmentState(platform::LineHandle, std::uint32_t&, std::uint32_t&) override;
    platform::TapiResult lineClose(platform::LineHandle) override;
    platform::TapiResult lineShutdown(platform::LineApp) override;
    // Of the two plain number references only the first, the device count, is set; the second
    // keeps the caller's value.
    platform::TapiResult phoneInitializeEx(platform::PhoneAppHandle&, std::wstring_view, std::uint32_t&, std::uint32_t&, std::uint32_t) override;
    platform::TapiResult phoneNegotiateAPIVersion(platform::PhoneAppHandle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&) override;
    platform::TapiResult phoneGetDevCaps(platform::PhoneAppHandle, std::uint32_t, std::uint32_t, platform::PhoneDevCaps&) override;
    platform::TapiResult phoneOpen(platform::PhoneAppHandle, std::uint32_t, platform::PhoneHandle&, std::uint32_t, std::uint32_t,
                                   std::uint32_t) override;
    platform::TapiResult phoneNegotiateExtVersion(platform::PhoneAppHandle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                  std::uint32_t&) override;
    platform::TapiResult phoneSetVolume(platform::PhoneHandle, std::uint32_t, std::uint32_t) override;
    platform::TapiResult phoneClose(platform::PhoneHandle) override;
    platform::TapiResult phoneShutdown(platform::PhoneAppHandle) override;
};

// Initialising reports failure by an empty optional and the other calls by a negative result, so a
// caller has two different tests to make.
class PendingRadio final : public platform::RadioInterface {
public:
    std::optional<platform::RilHandle> rilInitialize(std::uint32_t, std::uint32_t, std::uint32_t) override;
    platform::RadioResult rilSetEquipmentState(platform::RilHandle, std::uint32_t) override;
    platform::RadioResult rilRegisterOnNetwork(platform::RilHandle, std::uint32_t) override;
    platform::RadioResult rilDeinitialize(platform::RilHandle) override;
};

// Follows the same pattern as the radio: no handle comes out of simInitialize, and the unlock and
// deinitialise calls fail for any handle.
class PendingSim final : public platform::SimManager {
public:
    std::optional<platform::SimHandle> simInitialize(std::uint32_t) override;
    platform::RadioResult simUnlockPhone(platform::SimHandle, std::wstring_view, std::wstring_view) override;
    platform::RadioResult simDeinitialize(platform::SimHandle) override;
};

// The requested mode is not remembered, so setting it twice fails twice in the same way.
class PendingBluetooth final : public platform::Bluetooth {
public:
    int bthSetMode(platform::BthMode) override;
};

// Only playSound can tell the caller that nothing happened; the other two return void and are
// silent.
class PendingAudio final : public platform::Audio {
public:
    void waveOutSetVolume(std::uint32_t) override;
    void audioUpdateFromRegistry() override;
    bool playSound(std::wstring_view, std::uint32_t) override;
};

// Failure takes three forms here: false, an empty optional and a display result code. The code is
// not a truth value: DISP_CHANGE_FAILED is nonzero and would pass a plain test for true.
class PendingDisplay final : public platform::Display {
public:
    bool queryEscapeSupport(std::uint32_t) override;
    std::optional<platform::VideoPowerManagement> getPowerManagement() override;
    bool setPowerManagement(const platform::VideoPowerManagement&) override;
    std::int32_t changeDisplaySettingsEx(const platform::DevMode&) override;
};

// The result is an unsigned code in which nonzero is the failure, the reverse of the bool calls in
// the other ports.
class PendingPower final : public platform::Power {
public:
    std::uint32_t setSystemPowerState(std::wstring_view, std::uint32_t, std::uint32_t) override;
};

// Key events vanish without a result, so a caller that waits for the effect of a key press waits
// in vain.
class PendingKeyboard final : public platform::Keyboard {
public:
    void keybdEvent(std::uint8_t, std::uint8_t, std::uint32_t, std::uintptr_t) override;
};

// The call details are not read; the negative result comes back before any dialling could begin.
class PendingPhoneApp final : public platform::PhoneApp {
public:
    std::int32_t phoneMakeCall(const platform::PhoneMakeCallInfo&) override;
};

// Handles are 0 and lists and texts are empty, so code that looks for a window takes its not-found
// path. No window procedure is held, hence no message reaches one.
class PendingWindowStation final : public platform::WindowStation {
public:
    platform::Hwnd desktopWindow() override;
    std::vector<platform::Hwnd> enumWindows() override;
    platform::Hwnd getWindow(platform::Hwnd, platform::GetWindowCommand) override;
    std::wstring getWindowText(platform::Hwnd) override;
    std::wstring getClassName(platform::Hwnd) override;
    // Both names are optional search terms, yet even a search with neither of them finds nothing.
    platform::Hwnd findWindow(std::optional<std::wstring_view>, std::optional<std::wstring_view>) override;
    platform::Hwnd createWindow(std::wstring_view, std::wstring_view, platform::Hwnd, platform::WindowProc) override;
    void destroyWindow(platform::Hwnd) override;
    bool setWindowText(platform::Hwnd, std::wstring_view) override;
    bool setForegroundWindow(platform::Hwnd) override;
    platform::LResult sendMessage(platform::Hwnd, std::uint32_t, platform::WParam, platform::LParam) override;
    bool postMessage(platform::Hwnd, std::uint32_t, platform::WParam, platform::LParam) override;
};

// Timers, quit requests and pending messages are not recorded, so nothing posted before run can
// influence it. Code placed after run is reached immediately.
class PendingMessageLoop final : public platform::MessageLoop {
public:
    int run() override;
    void postQuitMessage(int) override;
    // Returns without dispatching, so a caller that repeats it until something arrives needs an
    // end condition of its own.
    void dispatchPending(std::uint32_t, std::uint32_t) override;
    std::uintptr_t setTimer(platform::Hwnd, std::uintptr_t, std::uint32_t, platform::TimerCallback) override;
    bool killTimer(platform::Hwnd, std::uintptr_t) override;
};

}  // namespace cwx::device
