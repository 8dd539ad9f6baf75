/*
 * Answers each device call at once with a fixed result and keeps no state, so neither the
 * arguments nor the order of calls changes an answer. The failure value follows the return type: a
 * TAPI error code, -1, a nonzero code, false, an empty optional, a zero handle or empty text.
 * Calls that return void do nothing. The two initialise calls of telephony also set their device
 * count to 0, and these counts are the only outputs written here.
 */
#include "device/PendingServices.h"

namespace cwx::device {

using namespace platform;

// Telephony: no line or phone device answers.
TapiResult PendingTelephony::lineInitialize(LineApp&, LineCallback, std::wstring_view, std::uint32_t& count) { count = 0; return LINEERR_OPERATIONFAILED; }
// The version output keeps whatever the caller put there, so it means nothing after this result.
TapiResult PendingTelephony::lineNegotiateAPIVersion(LineApp, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&) { return LINEERR_NODEVICE; }
TapiResult PendingTelephony::lineGetDevCaps(LineApp, std::uint32_t, std::uint32_t, LineDevCaps&) { return LINEERR_NODEVICE; }
TapiResult PendingTelephony::lineOpen(LineApp, std::uint32_t, LineHandle&, std::uint32_t, std::uintptr_t, std::uint32_t, std::uint32_t) { return LINEERR_NODEVICE; }
// lineOpen hands out no handle, so a handle given here cannot be one of this class's; the error
// names the handle, not the device.
TapiResult PendingTelephony::lineSetStatusMessages(LineHandle, std::uint32_t, std::uint32_t) { return LINEERR_INVALLINEHANDLE; }
TapiResult PendingTelephony::lineGetEquipmentState(LineHandle, std::uint32_t&, std::uint32_t&) { return LINEERR_INVALLINEHANDLE; }
TapiResult PendingTelephony::lineClose(LineHandle) { return LINEERR_INVALLINEHANDLE; }
TapiResult PendingTelephony::lineShutdown(LineApp) { return LINEERR_INVALAPPHANDLE; }
// The zero count makes a loop over the phone devices run no times, even in a caller that ignores
// the result. The application handle and the second number stay as they were.
TapiResult PendingTelephony::phoneInitializeEx(PhoneAppHandle&, std::wstring_view, std::uint32_t& count, std::uint32_t&, std::uint32_t) { count = 0; return PHONEERR_OPERATIONFAILED; }
TapiResult PendingTelephony::phoneNegotiateAPIVersion(PhoneAppHandle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&) { return PHONEERR_NODEVICE; }
TapiResult PendingTelephony::phoneGetDevCaps(PhoneAppHandle, std::uint32_t, std::uint32_t, PhoneDevCaps&) { return PHONEERR_NODEVICE; }
TapiResult PendingTelephony::phoneOpen(PhoneAppHandle, std::uint32_t, PhoneHandle&, std::uint32_t, std::uint32_t, std::uint32_t) { return PHONEERR_NODEVICE; }
TapiResult PendingTelephony::phoneNegotiateExtVersion(PhoneAppHandle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t&) { return PHONEERR_NODEVICE; }
TapiResult PendingTelephony::phoneSetVolume(PhoneHandle, std::uint32_t, std::uint32_t) { return PHONEERR_INVALPHONEHANDLE; }
TapiResult PendingTelephony::phoneClose(PhoneHandle) { return PHONEERR_INVALPHONEHANDLE; }
TapiResult PendingTelephony::phoneShutdown(PhoneAppHandle) { return PHONEERR_INVALAPPHANDLE; }

// Radio and SIM: not available.
std::optional<RilHandle> PendingRadio::rilInitialize(std::uint32_t, std::uint32_t, std::uint32_t) { return std::nullopt; }
// An empty optional from rilInitialize means there is no handle to pass on, so the handle calls
// refuse any value with -1.
RadioResult PendingRadio::rilSetEquipmentState(RilHandle, std::uint32_t) { return -1; }
RadioResult PendingRadio::rilRegisterOnNetwork(RilHandle, std::uint32_t) { return -1; }
RadioResult PendingRadio::rilDeinitialize(RilHandle) { return -1; }
std::optional<SimHandle> PendingSim::simInitialize(std::uint32_t) { return std::nullopt; }
// Neither text is looked at: a right code and a wrong one get the same -1.
RadioResult PendingSim::simUnlockPhone(SimHandle, std::wstring_view, std::wstring_view) { return -1; }
RadioResult PendingSim::simDeinitialize(SimHandle) { return -1; }

int PendingBluetooth::bthSetMode(BthMode) { return -1; }

// The volume is dropped, and the void return gives the caller no sign of it.
void PendingAudio::waveOutSetVolume(std::uint32_t) {}
void PendingAudio::audioUpdateFromRegistry() {}
bool PendingAudio::playSound(std::wstring_view, std::uint32_t) { return false; }

bool PendingDisplay::queryEscapeSupport(std::uint32_t) { return false; }
std::optional<VideoPowerManagement> PendingDisplay::getPowerManagement() { return std::nullopt; }
bool PendingDisplay::setPowerManagement(const VideoPowerManagement&) { return false; }
// Uses the Win32 display result codes, in which failure is a negative number and not false.
std::int32_t PendingDisplay::changeDisplaySettingsEx(const DevMode&) { return DISP_CHANGE_FAILED; }

// By the Win32 convention 0 would mean success, so the failure has to be a nonzero code.
std::uint32_t PendingPower::setSystemPowerState(std::wstring_view, std::uint32_t, std::uint32_t) { return 1; }

void PendingKeyboard::keybdEvent(std::uint8_t, std::uint8_t, std::uint32_t, std::uintptr_t) {}

std::int32_t PendingPhoneApp::phoneMakeCall(const PhoneMakeCallInfo&) { return -1; }

// Windows: an empty station that makes no windows.
Hwnd PendingWindowStation::desktopWindow() { return 0; }
std::vector<Hwnd> PendingWindowStation::enumWindows() { return {}; }
// Zero stands for no window, so a walk along siblings or children ends at its first step.
Hwnd PendingWindowStation::getWindow(Hwnd, GetWindowCommand) { return 0; }
std::wstring PendingWindowStation::getWindowText(Hwnd) { return {}; }
std::wstring PendingWindowStation::getClassName(Hwnd) { return {}; }
Hwnd PendingWindowStation::findWindow(std::optional<std::wstring_view>, std::optional<std::wstring_view>) { return 0; }
// The window procedure is neither stored nor called, so a caller gets no creation message.
Hwnd PendingWindowStation::createWindow(std::wstring_view, std::wstring_view, Hwnd, WindowProc) { return 0; }
void PendingWindowStation::destroyWindow(Hwnd) {}
bool PendingWindowStation::setWindowText(Hwnd, std::wstring_view) { return false; }
bool PendingWindowStation::setForegroundWindow(Hwnd) { return false; }
// Zero is also an ordinary answer of a window procedure, so the caller cannot tell from it that
// nothing was delivered; postMessage does report false.
LResult PendingWindowStation::sendMessage(Hwnd, std::uint32_t, WParam, LParam) { return 0; }
bool PendingWindowStation::postMessage(Hwnd, std::uint32_t, WParam, LParam) { return false; }

// The loop has nothing to wait for: run returns at once with -1.
int PendingMessageLoop::run() { return -1; }
// The exit code is not kept: run gives -1 whether or not a quit was posted before.
void PendingMessageLoop::postQuitMessage(int) {}
void PendingMessageLoop::dispatchPending(std::uint32_t, std::uint32_t) {}
// Zero means no timer was made; the callback is dropped and never fires, which is why killTimer
// finds nothing to stop.
std::uintptr_t PendingMessageLoop::setTimer(Hwnd, std::uintptr_t, std::uint32_t, TimerCallback) { return 0; }
bool PendingMessageLoop::killTimer(Hwnd, std::uintptr_t) { return false; }

}  // namespace cwx::device
