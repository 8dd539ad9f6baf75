#pragma once
#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "device/core/DeviceState.h"
#include "platform/Display.h"

namespace cwx::device {

// The display driver: the power escapes exist only when the profile says so; power state and
// orientation live in DeviceState (a missing state reads as on and upright). The display
// turns to 0, 90 and 270 degrees; it refuses 180.
class DeviceDisplay final : public platform::Display {
public:
    DeviceDisplay(const DeviceProfile& profile, DeviceState& state, DeviceLog& log);

    // True only for the power escapes, and only when the driver has them.
    [[nodiscard]] bool queryEscapeSupport(std::uint32_t escape) override;
    [[nodiscard]] std::optional<platform::VideoPowerManagement> getPowerManagement() override;
    // Accepts VideoPowerOn and VideoPowerOff in a record of length 12.
    bool setPowerManagement(const platform::VideoPowerManagement& request) override;
    // Changes the orientation when the request names it; a request without known fields
    // changes nothing and succeeds.
    std::int32_t changeDisplaySettingsEx(const platform::DevMode& request) override;

private:
    bool powerEscape_;
    DeviceState& state_;
    DeviceLog& log_;
};

}  // namespace cwx::device
