/*
 * Powers the system on while returning a dark display to off, then sends idle key events
 * immediately and from a timer that the caller must stop.
 */
#include "roles/WakeForSwitch.h"

namespace cwx {

namespace {

void pressIdleKey(platform::Keyboard& keyboard) {
    // Sends only the key's release; no key-down precedes it.
    keyboard.keybdEvent(platform::VK_F24, 0, platform::KEYEVENTF_KEYUP | platform::KEYEVENTF_SILENT, 0);
}

}  // namespace

std::uintptr_t wakeForSwitch(platform::Platform& platform) {
    using namespace platform;
    if (platform.display.queryEscapeSupport(SETPOWERMANAGEMENT)) {
        // Must be read before the power request, which lights the display and would hide that it
        // was off.
        auto display = platform.display.getPowerManagement();
        platform.power.setSystemPowerState(L"", POWER_STATE_ON, POWER_FORCE);
        // Waking the system lights the display; a screen that was dark stays dark.
        if (display && display->powerState == VideoPowerOff)
            platform.display.setPowerManagement(VideoPowerManagement{12, 1, VideoPowerOff});
    }
    pressIdleKey(platform.keyboard);
    Keyboard& keyboard = platform.keyboard;
    // The callback keeps a reference to the keyboard, so the platform must outlive the timer.
    std::uintptr_t timer = platform.loop.setTimer(0, idleKeyTimerId, 1000,
                                                  [&keyboard](Hwnd, std::uint32_t message, std::uintptr_t, std::uint32_t) {
                                                      if (message == WM_TIMER)
                                                          pressIdleKey(keyboard);
                                                  });
    pressIdleKey(platform.keyboard);
    return timer;
}

}  // namespace cwx
