#pragma once
#include <map>
#include <string>

#include "device/core/DeviceState.h"

namespace cwx::test {

// DeviceState held in memory, for tests of one process.
class MemoryDeviceState final : public device::DeviceState {
public:
    [[nodiscard]] std::optional<std::string> get(std::string_view name) override;
    bool set(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> all() override;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace cwx::test
