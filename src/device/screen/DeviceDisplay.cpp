/*
 * Answers display driver calls from the stored device state and writes accepted changes back to
 * it. Each change is checked first, then stored, and logged only once storing has succeeded, so
 * the log holds no change that was refused. Nothing is cached here: a power state written
 * elsewhere under the same key is seen by the next query.
 */
#include "device/screen/DeviceDisplay.h"

#include "device/core/StandInState.h"

namespace cwx::device {

using namespace platform;

namespace {

// Degrees of an orientation the display can take; -1 for one it cannot.
int orientationDegrees(std::uint32_t orientation) {
    switch (orientation) {
    case DMDO_0: return 0;
    case DMDO_90: return 90;
    case DMDO_270: return 270;
    default: return -1;
    }
}

}  // namespace

DeviceDisplay::DeviceDisplay(const DeviceProfile& profile, DeviceState& state, DeviceLog& log)
    : powerEscape_(profile.displayPowerEscape), state_(state), log_(log) {}

bool DeviceDisplay::queryEscapeSupport(std::uint32_t escape) {
    return powerEscape_ && (escape == SETPOWERMANAGEMENT || escape == GETPOWERMANAGEMENT);
}

std::optional<VideoPowerManagement> DeviceDisplay::getPowerManagement() {
    if (!powerEscape_)
        return std::nullopt;
    VideoPowerManagement answer;
    // Any stored value other than "off" counts as on.
    answer.powerState = state_.get(stateKey::displayPower) == "off" ? VideoPowerOff : VideoPowerOn;
    return answer;
}

bool DeviceDisplay::setPowerManagement(const VideoPowerManagement& request) {
    if (!powerEscape_ || request.length != 12)
        return false;
    // Other power states are refused before anything is stored.
    if (request.powerState != VideoPowerOn && request.powerState != VideoPowerOff)
        return false;
    const char* power = request.powerState == VideoPowerOn ? "on" : "off";
    if (!state_.set(stateKey::displayPower, power))
        return false;
    log_.append("display.power", {{"state", power}});
    return true;
}

std::int32_t DeviceDisplay::changeDisplaySettingsEx(const DevMode& request) {
    // Other fields of the request are ignored, so a request without an orientation succeeds with
    // no state written and no log entry.
    if ((request.fields & DM_DISPLAYORIENTATION) == 0)
        return DISP_CHANGE_SUCCESSFUL;
    // DMDO_90, for example, is stored and logged as 90, while an orientation that gives -1 leaves
    // the stored one as it was.
    int degrees = orientationDegrees(request.displayOrientation);
    if (degrees < 0)
        return DISP_CHANGE_FAILED;
    if (!state_.set(stateKey::displayOrientation, std::to_string(degrees)))
        return DISP_CHANGE_FAILED;
    log_.append("display.orientation", {{"degrees", degrees}});
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace cwx::device
