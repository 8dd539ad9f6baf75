#pragma once
#include "device/core/DeviceLog.h"
#include "device/core/DeviceState.h"
#include "platform/PhoneApp.h"

namespace cwx::device {

inline constexpr std::int32_t phoneAppErrorInvalidParameter = 87;

// The phone application: a call handed to it is logged and kept as the last call.
class DevicePhoneApp final : public platform::PhoneApp {
public:
    DevicePhoneApp(DeviceState& state, DeviceLog& log);
    // 0 when the call was taken; phoneAppErrorInvalidParameter for an empty number or a
    // request whose size is not the record's.
    std::int32_t phoneMakeCall(const platform::PhoneMakeCallInfo& info) override;

private:
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
