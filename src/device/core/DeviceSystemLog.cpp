/*
 * Turns the system's wide text into UTF-8 and appends it to the device log at once as one entry
 * per call, keeping no text of its own.
 */
#include "device/core/DeviceSystemLog.h"

#include "device/core/DeviceText.h"

namespace cwx::device {

void DeviceSystemLog::report(std::string_view event, std::wstring_view detail) {
    log_.append(event, {{"detail", toUtf8(detail)}});
}

void DeviceSystemLog::note(std::string_view event, const std::vector<Field>& fields) {
    std::vector<LogField> out;
    out.reserve(fields.size());
    for (const auto& field : fields)
        out.emplace_back(field.name, toUtf8(field.value));
    log_.append(event, out);
}

}  // namespace cwx::device
