/*
 * Turns a synthesised key press or release into one "key.event" log entry, with the raw flags
 * beside the up and silent bits read from them, and keeps no record of which keys are down.
 */
#include "device/screen/DeviceKeyboard.h"

namespace cwx::device {

DeviceKeyboard::DeviceKeyboard(DeviceLog& log) : log_(log) {}

void DeviceKeyboard::keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                                std::uintptr_t /*extra*/) {
    log_.append("key.event", {{"vk", static_cast<int>(virtualKey)},
                              {"scan", static_cast<int>(scanCode)},
                              {"flags", flags},
                              {"up", (flags & platform::KEYEVENTF_KEYUP) != 0 ? 1 : 0},
                              {"silent", (flags & platform::KEYEVENTF_SILENT) != 0 ? 1 : 0}});
}

}  // namespace cwx::device
