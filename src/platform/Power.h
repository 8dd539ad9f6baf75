#pragma once
#include <cstdint>
#include <string_view>

namespace cwx::platform {

inline constexpr std::uint32_t POWER_STATE_ON = 0x00010000;
inline constexpr std::uint32_t POWER_FORCE = 0x00001000;

class Power {
public:
    virtual ~Power() = default;
    // An empty state name asks for the state given by the flags.
    virtual std::uint32_t setSystemPowerState(std::wstring_view stateName, std::uint32_t state, std::uint32_t options) = 0;
};

}  // namespace cwx::platform
