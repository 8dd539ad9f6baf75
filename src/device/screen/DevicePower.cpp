/*
 * Records a requested system power state and lets the display follow it. The request is reduced to
 * one lower-case name, which is stored and logged; the display's own state is then updated under
 * the key that the display driver also reads.
 */
#include "device/screen/DevicePower.h"

#include <cctype>
#include <string>

#include "device/core/StandInState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

struct PowerStateName {
    std::uint32_t flag;
    const char* name;
};

// The phone's system power state flags, most significant first.
constexpr PowerStateName powerStates[] = {
    {0x00800000, "reset"}, {0x00200000, "suspend"}, {0x00100000, "idle"}, {0x00080000, "boot"},
    {0x00040000, "critical"}, {0x00020000, "off"}, {platform::POWER_STATE_ON, "on"},
};

std::string lowerAscii(std::string text) {
    // The cast matters for UTF-8 bytes above 127: std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

DevicePower::DevicePower(DeviceState& state, DeviceLog& log) : state_(state), log_(log) {}

std::uint32_t DevicePower::setSystemPowerState(std::wstring_view stateName, std::uint32_t state,
                                               std::uint32_t options) {
    // A name wins over the flags.
    std::string name = lowerAscii(toUtf8(stateName));
    if (name.empty()) {
        // The first match wins, so flags 0x00220000 hold both suspend and off and give "suspend".
        for (const auto& known : powerStates) {
            if ((state & known.flag) != 0) {
                name = known.name;
                break;
            }
        }
    }
    if (name.empty())
        return powerErrorInvalidParameter;
    state_.set(stateKey::powerState, name);
    log_.append("power.state", {{"state", name}, {"flags", state}, {"options", options}});
    // Names such as "idle" or "reset" give null and leave the display as it is.
    const char* display = name == "on" ? "on" : (name == "suspend" || name == "off") ? "off" : nullptr;
    // A display already in that state gets no second log entry.
    if (display && state_.get(stateKey::displayPower) != display) {
        state_.set(stateKey::displayPower, display);
        log_.append("display.power", {{"state", display}});
    }
    return 0;
}

}  // namespace cwx::device
