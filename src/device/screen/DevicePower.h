#pragma once
#include "device/core/DeviceLog.h"
#include "device/core/DeviceState.h"
#include "platform/Power.h"

namespace cwx::device {

inline constexpr std::uint32_t powerErrorInvalidParameter = 87;

// The power manager. The system power state lives in DeviceState; going to the on state
// lights the display, as the phone does when it wakes, and the suspended and off states
// darken it.
class DevicePower final : public platform::Power {
public:
    DevicePower(DeviceState& state, DeviceLog& log);
    // 0 on success; powerErrorInvalidParameter when neither a name nor a known state is given.
    std::uint32_t setSystemPowerState(std::wstring_view stateName, std::uint32_t state, std::uint32_t options) override;

private:
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
