#pragma once
#include <map>
#include <string>

#include "platform/Events.h"

namespace cwx::device {

class DeviceLog;

// Named events: the device's components that wait on them are stand-ins, so setting an event
// is what counts, and it is logged as "event.set" with the event's name.
class DeviceEvents final : public platform::Events {
public:
    // Borrows the log for its lifetime.
    explicit DeviceEvents(DeviceLog& log);
    [[nodiscard]] std::optional<platform::EventHandle> createEvent(std::wstring_view name) override;
    bool setEvent(platform::EventHandle event) override;
    void closeEvent(platform::EventHandle event) override;

private:
    DeviceLog& log_;
    std::map<platform::EventHandle, std::wstring> events_;
    platform::EventHandle nextHandle_ = 1;
};

}  // namespace cwx::device
