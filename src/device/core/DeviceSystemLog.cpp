#include "device/core/DeviceSystemLog.h"

#include "device/core/DeviceText.h"

namespace cwx::device {

void DeviceSystemLog::report(std::string_view event, std::wstring_view detail) {
    log_.append(event, {{"detail", toUtf8(detail)}});
}

}  // namespace cwx::device
