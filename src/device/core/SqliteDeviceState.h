#pragma once
#include "device/core/DeviceState.h"

namespace cwx::device {

class SqliteDatabase;

// Device state as a table of the device database.
class SqliteDeviceState final : public DeviceState {
public:
    // Borrows the connection for its lifetime.
    explicit SqliteDeviceState(SqliteDatabase& db);
    [[nodiscard]] std::optional<std::string> get(std::string_view name) override;
    bool set(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> all() override;

private:
    SqliteDatabase& db_;
};

}  // namespace cwx::device
