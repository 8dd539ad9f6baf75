/*
 * Turns window commands into a registry value that says whether the stack is on. Switching off
 * writes at once, while switching on may first wait on a timer; both end in writeStackMode, which
 * logs the outcome. The window and timer callbacks hold a pointer to the tray, so it must outlive
 * them, and the destructor removes both.
 */
#include "device/phone/WidcommTray.h"

namespace cwx::device {

using namespace platform;

namespace {

constexpr std::wstring_view trayClass = L"WCE_BTTRAY";
constexpr std::wstring_view trayTitle = L"Bluetooth Console";
constexpr std::wstring_view stackKey = L"SOFTWARE\\Widcomm\\BtConfig\\General";

}  // namespace

// A negative delay counts as none; cast to unsigned for the timer, -1 would become over four
// billion milliseconds.
WidcommTray::WidcommTray(const DeviceProfile& profile, WindowStation& windows, MessageLoop& loop, Registry& registry,
                         DeviceLog& log)
    : onDelayMs_(profile.widcommOnDelayMs < 0 ? 0 : profile.widcommOnDelayMs),
      windows_(windows),
      loop_(loop),
      registry_(registry),
      log_(log) {}

WidcommTray::~WidcommTray() {
    // 0 means create made no window or WM_CLOSE already destroyed it.
    if (window_ == 0)
        return;
    loop_.killTimer(window_, stackOnTimer);
    windows_.destroyWindow(window_);
}

bool WidcommTray::create() {
    window_ = windows_.createWindow(trayClass, trayTitle, 0,
                                    [this](Hwnd window, std::uint32_t message, WParam wParam, LParam lParam) {
                                        return windowProc(window, message, wParam, lParam);
                                    });
    return window_ != 0;
}

LResult WidcommTray::windowProc(Hwnd window, std::uint32_t message, WParam wParam, LParam /*lParam*/) {
    if (message == WM_CLOSE) {
        loop_.killTimer(window, stackOnTimer);
        windows_.destroyWindow(window);
        // Keeps the destructor from destroying the same window again.
        window_ = 0;
        loop_.postQuitMessage(0);
        return 0;
    }
    if (message != WM_COMMAND)
        return 0;
    // The command is in the low 16 bits: 0x00011002 still reads as 4098.
    auto command = static_cast<std::uint32_t>(wParam & 0xFFFF);
    if (command == commandStackOff) {
        // Without this, a switch-on still waiting would fire later and undo the switch-off.
        loop_.killTimer(window, stackOnTimer);
        writeStackMode(false);
    } else if (command == commandStackOn) {
        if (onDelayMs_ == 0) {
            writeStackMode(true);
            return 0;
        }
        // The stack takes its time to come on; a second command restarts the wait.
        loop_.setTimer(window, stackOnTimer, static_cast<std::uint32_t>(onDelayMs_),
                       [this](Hwnd timerWindow, std::uint32_t, std::uintptr_t id, std::uint32_t) {
                           // A timer repeats until killed, so it is stopped at its first firing.
                           loop_.killTimer(timerWindow, id);
                           writeStackMode(true);
                       });
    }
    return 0;
}

void WidcommTray::writeStackMode(bool on) {
    const char* state = on ? "on" : "off";
    // Opened anew for each write, so a key added or removed meanwhile counts from the next
    // command.
    auto key = registry_.openKey(RegistryRoot::LocalMachine, stackKey);
    if (!key) {
        log_.append("widcomm.stack", {{"state", state}, {"result", "no_stack"}});
        return;
    }
    bool written = registry_.setValue(*key, L"StackMode", dwordValue(on ? 1 : 0));
    registry_.closeKey(*key);
    log_.append("widcomm.stack", {{"state", state}, {"result", written ? "done" : "failed"}});
}

int runWidcommTray(const DeviceProfile& profile, WindowStation& windows, MessageLoop& loop, Registry& registry,
                   DeviceLog& log) {
    WidcommTray tray(profile, windows, loop, registry, log);
    if (!tray.create())
        return 1;
    return loop.run();
}

}  // namespace cwx::device
