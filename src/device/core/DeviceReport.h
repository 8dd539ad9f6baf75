#pragma once
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "device/core/DeviceState.h"
#include "platform/Registry.h"

namespace cwx::device {

// A value as scripts get it: absent (null), a switch, a number or a text.
using ReportValue = std::variant<std::monostate, bool, std::int64_t, std::string>;

struct ReportItem {
    std::string label;  // what a person reads, e.g. "System volume"
    std::string key;    // the JSON name, e.g. "systemVolume"
    std::string text;   // the value as a person reads it
    ReportValue value;  // the value as a script reads it
};

struct ReportSection {
    std::string heading;  // e.g. "Sound"
    std::string key;      // the JSON name of the group
    std::vector<ReportItem> items;
};

// What the device looks like to a person: volumes and ringing, Bluetooth, headset, radio and
// SIM, backlight and power, screen, and the last sound, program and call.
struct DeviceReport {
    std::vector<ReportSection> sections;
};

// Reads the report from the device state and the registry (the phone's own settings keys).
[[nodiscard]] DeviceReport collectDeviceReport(DeviceState& state, platform::Registry& registry);
// Headings, each followed by "  Label: value" lines with the values in one column.
[[nodiscard]] std::string formatReportText(const DeviceReport& report);
// One JSON object: a member per section, holding a member per item; absent values are null.
[[nodiscard]] std::string formatReportJson(const DeviceReport& report);

}  // namespace cwx::device
