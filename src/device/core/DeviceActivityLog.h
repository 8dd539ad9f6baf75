#pragma once
#include "platform/ActivityLog.h"

namespace cwx::device {

class DeviceLog;

// The system's notes in the device log: each is one log line with the event name and its
// fields as UTF-8 text.
class DeviceActivityLog final : public platform::ActivityLog {
public:
    // Borrows the log for its lifetime.
    explicit DeviceActivityLog(DeviceLog& log);
    void note(std::string_view event, const std::vector<Field>& fields) override;

private:
    DeviceLog& log_;
};

}  // namespace cwx::device
