#pragma once
#include <string_view>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"

namespace cwx {

// Turns one mode file into device state. Stateless: each operation loads the file, applies
// the categories whose enable flags are set and closes it. Callers run apply, then
// applyNotifications, on the same path.
class ModeApplier {
public:
    ModeApplier(platform::Platform& platform, DeviceSettings& settings);
    void apply(std::wstring_view modePath);
    void applyNotifications(std::wstring_view modePath);

private:
    // Mode keys of one power source's backlight: tap, kept timeout, timeout, level.
    struct BacklightKeys {
        std::wstring_view onTap;
        std::wstring_view timeoutUnchecked;
        std::wstring_view timeout;
        std::wstring_view level;
    };
    void applyBacklight(const class TagFile& mode, PowerSource source, const BacklightKeys& keys);
    void setRadioState(const class TagFile& mode);
    platform::Platform& platform_;
    DeviceSettings& settings_;
};

}  // namespace cwx
