#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"

namespace cwx {

// What a switch could not do, one line per setting; empty when it was applied whole.
using ApplyFailures = std::vector<std::wstring>;

// Turns one mode file into device state. Stateless: each operation loads the file, applies
// the categories whose enable flags are set and closes it. Callers run apply, then
// applyNotifications, on the same path. Each tells what the phone refused to store (a
// setting the phone does not have is no failure), and a mode file too large to be read;
// applyNotifications ends the switch by flushing the registry, and tells when what the switch
// wrote could not be stored.
class ModeApplier {
public:
    ModeApplier(platform::Platform& platform, DeviceSettings& settings);
    ApplyFailures apply(std::wstring_view modePath);
    ApplyFailures applyNotifications(std::wstring_view modePath);

private:
    // Mode keys of one power source's backlight: tap, kept timeout, timeout, level.
    struct BacklightKeys {
        std::wstring_view onTap;
        std::wstring_view timeoutUnchecked;
        std::wstring_view timeout;
        std::wstring_view level;
    };
    void applyBacklight(const class TagFile& mode, PowerSource source, const BacklightKeys& keys);
    void setRadioState(const class TagFile& mode, ApplyFailures& failures);
    // Offers the mode's stored PIN to the SIM unless the SIM refused that very code before, or
    // has only its last try left.
    void offerPin(platform::SimHandle sim, std::wstring_view modePath, const std::wstring& stored);
    [[nodiscard]] bool wasRefused(std::wstring_view modePath, const std::wstring& stored);
    void rememberRefused(std::wstring_view modePath, const std::wstring& stored);
    platform::Platform& platform_;
    DeviceSettings& settings_;
};

}  // namespace cwx
