#pragma once
#include "device/core/DeviceLog.h"
#include "platform/Log.h"

namespace cwx::device {

// The system's reports as entries of the device log: the event with one "detail" field.
class DeviceSystemLog final : public platform::Log {
public:
    explicit DeviceSystemLog(DeviceLog& log) : log_(log) {}
    void report(std::string_view event, std::wstring_view detail) override;

private:
    DeviceLog& log_;
};

}  // namespace cwx::device
