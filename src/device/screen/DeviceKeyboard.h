#pragma once
#include "device/core/DeviceLog.h"
#include "platform/Keyboard.h"

namespace cwx::device {

// The keyboard driver: a synthesised key event is logged.
class DeviceKeyboard final : public platform::Keyboard {
public:
    explicit DeviceKeyboard(DeviceLog& log);
    void keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extra) override;

private:
    DeviceLog& log_;
};

}  // namespace cwx::device
