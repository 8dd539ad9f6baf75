#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::device {

// Named device state shared by every process of the device (radio, SIM, Bluetooth, display,
// volumes, ...): text values under dotted names such as "radio.equipmentState".
// A value is stored when set returns true; a write is never lost to another process's write.
class DeviceState {
public:
    virtual ~DeviceState() = default;
    [[nodiscard]] virtual std::optional<std::string> get(std::string_view name) = 0;
    // false when the value could not be stored (the disk is full, the database is damaged).
    virtual bool set(std::string_view name, std::string_view value) = 0;
    // Every name and value, in name order.
    [[nodiscard]] virtual std::vector<std::pair<std::string, std::string>> all() = 0;
};

}  // namespace cwx::device
