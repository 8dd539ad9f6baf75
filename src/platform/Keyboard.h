#pragma once
#include <cstdint>

namespace cwx::platform {

inline constexpr std::uint8_t VK_F24 = 0x87;
inline constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;
inline constexpr std::uint32_t KEYEVENTF_SILENT = 0x0004;

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Synthesises a key event as if the key were pressed or released.
    virtual void keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extra) = 0;
};

}  // namespace cwx::platform
