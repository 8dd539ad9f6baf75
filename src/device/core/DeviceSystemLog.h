#pragma once
#include "device/core/DeviceLog.h"
#include "platform/Log.h"

namespace cwx::device {

// The system's reports and notes as entries of the device log: a report is the event with one
// "detail" field, a note the event with its fields in order, all as UTF-8 text.
class DeviceSystemLog final : public platform::Log {
public:
    explicit DeviceSystemLog(DeviceLog& log) : log_(log) {}
    void report(std::string_view event, std::wstring_view detail) override;
    void note(std::string_view event, const std::vector<Field>& fields) override;

private:
    DeviceLog& log_;
};

}  // namespace cwx::device
