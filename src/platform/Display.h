#pragma once
#include <cstdint>
#include <optional>

namespace cwx::platform {

inline constexpr std::uint32_t QUERYESCSUPPORT = 8;
inline constexpr std::uint32_t SETPOWERMANAGEMENT = 6147;
inline constexpr std::uint32_t GETPOWERMANAGEMENT = 6148;
inline constexpr std::uint32_t VideoPowerOn = 1;
inline constexpr std::uint32_t VideoPowerOff = 4;
inline constexpr std::uint32_t DM_DISPLAYORIENTATION = 0x00800000;
inline constexpr std::uint32_t DMDO_0 = 0;
inline constexpr std::uint32_t DMDO_90 = 1;
inline constexpr std::uint32_t DMDO_180 = 2;
inline constexpr std::uint32_t DMDO_270 = 4;
inline constexpr std::int32_t DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr std::int32_t DISP_CHANGE_FAILED = -1;

struct VideoPowerManagement {
    std::uint32_t length = 12;
    std::uint32_t dpmsVersion = 1;
    std::uint32_t powerState = VideoPowerOn;
};

// The display settings request: only the fields named by fields are used.
struct DevMode {
    std::uint16_t size = 192;
    std::uint32_t fields = 0;
    std::uint32_t displayOrientation = DMDO_0;
};

// The display driver's escapes and the display settings.
class Display {
public:
    virtual ~Display() = default;
    // QUERYESCSUPPORT: whether the driver handles the escape.
    [[nodiscard]] virtual bool queryEscapeSupport(std::uint32_t escape) = 0;
    // GETPOWERMANAGEMENT; nullopt when the driver does not answer it.
    [[nodiscard]] virtual std::optional<VideoPowerManagement> getPowerManagement() = 0;
    // SETPOWERMANAGEMENT; false when the driver refuses it.
    virtual bool setPowerManagement(const VideoPowerManagement& request) = 0;
    virtual std::int32_t changeDisplaySettingsEx(const DevMode& request) = 0;
};

}  // namespace cwx::platform
