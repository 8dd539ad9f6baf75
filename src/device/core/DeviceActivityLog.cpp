/*
 * Passes each activity note on to the device log as a single entry, its field values turned into
 * UTF-8 and their order kept.
 */
#include "device/core/DeviceActivityLog.h"

#include "device/core/DeviceLog.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

DeviceActivityLog::DeviceActivityLog(DeviceLog& log) : log_(log) {}

void DeviceActivityLog::note(std::string_view event, const std::vector<Field>& fields) {
    std::vector<LogField> out;
    out.reserve(fields.size());
    for (const auto& field : fields)
        out.emplace_back(field.name, toUtf8(field.value));
    log_.append(event, out);
}

}  // namespace cwx::device
