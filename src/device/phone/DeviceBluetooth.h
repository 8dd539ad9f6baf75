#pragma once
#include "device/core/DeviceLog.h"
#include "device/core/DeviceState.h"
#include "platform/Bluetooth.h"

namespace cwx::device {

inline constexpr int bthErrorInvalidParameter = 87;
inline constexpr int bthErrorNotStored = 29;  // the mode could not be kept (device state not written)

// The platform's own Bluetooth stack: its power mode lives in DeviceState.
class DeviceBluetooth final : public platform::Bluetooth {
public:
    DeviceBluetooth(DeviceState& state, DeviceLog& log);
    // 0 on success; bthErrorInvalidParameter for a mode the stack does not know,
    // bthErrorNotStored when the mode could not be kept.
    int bthSetMode(platform::BthMode mode) override;

private:
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
