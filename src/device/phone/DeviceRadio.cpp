/*
 * Keeps the radio's power and network registration in DeviceState and hands out handles that the
 * later calls must present. Handles live in this object only, while the state is read and written
 * through the store. Commands check the handle first, then the argument, and return a command
 * number once accepted.
 */
#include "device/phone/DeviceRadio.h"

#include "device/phone/DeviceSim.h"
#include "device/core/StandInState.h"

namespace cwx::device {

DeviceRadio::DeviceRadio(const DeviceProfile& profile, DeviceState& state, DeviceLog& log) : state_(state), log_(log) {
    // Existing state is kept; the profile counts only when none is stored.
    if (!state_.get(stateKey::radioEquipmentState))
        initializeState(profile, state_);
}

void DeviceRadio::initializeState(const DeviceProfile& profile, DeviceState& state) {
    state.set(stateKey::radioRegistered, "0");
    // Written last, because its presence is what the constructor takes as a sign that the state is
    // set up.
    state.set(stateKey::radioEquipmentState, profile.radioOn ? radioFull : radioMinimum);
}

std::optional<platform::RilHandle> DeviceRadio::rilInitialize(std::uint32_t index, std::uint32_t /*notificationClasses*/,
                                                              std::uint32_t /*userParam*/) {
    if (index != 1)
        return std::nullopt;
    platform::RilHandle handle = nextHandle_++;
    handles_.insert(handle);
    return handle;
}

platform::RadioResult DeviceRadio::rilSetEquipmentState(platform::RilHandle radio, std::uint32_t state) {
    if (!handles_.contains(radio))
        return radioErrorBadHandle;
    if (state != platform::RIL_EQSTATE_FULL && state != platform::RIL_EQSTATE_MINIMUM)
        return radioErrorBadArgument;
    bool on = state == platform::RIL_EQSTATE_FULL;
    // Nothing else changes or is logged unless the new state was stored.
    if (!state_.set(stateKey::radioEquipmentState, on ? radioFull : radioMinimum))
        return radioErrorNotStored;
    // Without the radio there is no registration, and the SIM's lock state is revisited too.
    if (!on) {
        state_.set(stateKey::radioRegistered, "0");
        DeviceSim::lockOnRadioOff(state_);
    }
    log_.append("radio.equipment_state", {{"state", on ? "full" : "minimum"}});
    return nextCommand();
}

platform::RadioResult DeviceRadio::rilRegisterOnNetwork(platform::RilHandle radio, std::uint32_t mode) {
    if (!handles_.contains(radio))
        return radioErrorBadHandle;
    if (mode != platform::RIL_REGISTRATION_AUTOMATIC)
        return radioErrorBadArgument;
    const char* result = "registered";
    // The radio is checked before the SIM, so with both against it the log says no_radio. A
    // refusal still returns a command number; the outcome shows only in the log and in
    // radioRegistered.
    if (!radioIsOn(state_))
        result = "no_radio";
    else if (state_.get(stateKey::simLock) != simUnlocked)
        result = "sim_locked";
    else
        state_.set(stateKey::radioRegistered, "1");
    log_.append("radio.register", {{"mode", "automatic"}, {"result", result}});
    return nextCommand();
}

platform::RadioResult DeviceRadio::rilDeinitialize(platform::RilHandle radio) {
    // Erasing a handle a second time finds nothing and gives radioErrorBadHandle.
    return handles_.erase(radio) == 1 ? 0 : radioErrorBadHandle;
}

}  // namespace cwx::device
