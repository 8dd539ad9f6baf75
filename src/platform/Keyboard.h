/*
 * Names the keys and flags that go into one call for synthesised key events, behind an interface
 * the caller reaches by reference. A complete keystroke takes two calls with the same virtual key:
 * one without KEYEVENTF_KEYUP, then one with it.
 */
#pragma once
#include <cstdint>

namespace cwx::platform {

// Virtual key codes.
inline constexpr std::uint8_t VK_BACK = 0x08;
inline constexpr std::uint8_t VK_TAB = 0x09;
inline constexpr std::uint8_t VK_RETURN = 0x0D;
inline constexpr std::uint8_t VK_ESCAPE = 0x1B;
inline constexpr std::uint8_t VK_SPACE = 0x20;
inline constexpr std::uint8_t VK_PRIOR = 0x21;  // page up
inline constexpr std::uint8_t VK_NEXT = 0x22;   // page down
inline constexpr std::uint8_t VK_END = 0x23;
inline constexpr std::uint8_t VK_HOME = 0x24;
inline constexpr std::uint8_t VK_LEFT = 0x25;
inline constexpr std::uint8_t VK_UP = 0x26;
inline constexpr std::uint8_t VK_RIGHT = 0x27;
inline constexpr std::uint8_t VK_DOWN = 0x28;
inline constexpr std::uint8_t VK_DELETE = 0x2E;
inline constexpr std::uint8_t VK_F4 = 0x73;
inline constexpr std::uint8_t VK_F24 = 0x87;
// The flags are separate bits of the flags argument and can be joined: a silent release is 0x0002
// | 0x0004 = 0x0006.
inline constexpr std::uint32_t KEYEVENTF_KEYUP = 0x0002;
inline constexpr std::uint32_t KEYEVENTF_SILENT = 0x0004;

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Synthesises a key event as if the key were pressed or released.
    virtual void keybdEvent(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extra) = 0;
};

}  // namespace cwx::platform
