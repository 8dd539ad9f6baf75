/*
 * Hands out numbered handles for named events and logs each successful set by name; no waiter is
 * woken. A handle that was not handed out, or is already closed, makes setEvent return false
 * without a log line.
 */
#include "device/station/DeviceEvents.h"

#include "device/core/DeviceLog.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

DeviceEvents::DeviceEvents(DeviceLog& log) : log_(log) {}

std::optional<platform::EventHandle> DeviceEvents::createEvent(std::wstring_view name) {
    platform::EventHandle handle = nextHandle_++;
    events_[handle] = std::wstring(name);
    return handle;
}

bool DeviceEvents::setEvent(platform::EventHandle event) {
    auto found = events_.find(event);
    if (found == events_.end())
        return false;
    log_.append("event.set", {{"name", toUtf8(found->second)}});
    return true;
}

void DeviceEvents::closeEvent(platform::EventHandle event) { events_.erase(event); }

}  // namespace cwx::device
