/*
 * Keeps the SIM's lock, PIN hash and remaining tries in DeviceState and checks offered PINs
 * against them. The constructor fills that state from the profile only when it is missing, so
 * spent tries outlive the object. An unlock passes the handle, radio and lock checks, then the
 * check of the PIN's form, then the hash comparison; only a failed comparison costs a try. Handles
 * belong to one object and carry no SIM state, so an unlock through one handle holds for all.
 */
#include "device/phone/DeviceSim.h"

#include <sodium.h>

#include <string>

#include "device/core/DeviceText.h"
#include "device/core/SimPinHash.h"
#include "device/core/StandInState.h"

namespace cwx::device {

DeviceSim::DeviceSim(const DeviceProfile& profile, DeviceState& state, DeviceLog& log) : state_(state), log_(log) {
    if (!state_.get(stateKey::simPinHash))
        initializeState(profile, state_);
}

void DeviceSim::initializeState(const DeviceProfile& profile, DeviceState& state) {
    state.set(stateKey::simLock, profile.simPinHash.empty() ? simUnlocked : simLocked);
    state.set(stateKey::simTriesLeft, std::to_string(simTries));
    // Written last: its presence says the SIM state is complete.
    state.set(stateKey::simPinHash, profile.simPinHash);
}

void DeviceSim::lockOnRadioOff(DeviceState& state) {
    auto stored = state.get(stateKey::simPinHash);
    // A blocked SIM fails the last test and stays blocked, so a radio power cycle wins no new
    // tries.
    if (stored && !stored->empty() && state.get(stateKey::simLock) == simUnlocked)
        state.set(stateKey::simLock, simLocked);
}

std::optional<platform::SimHandle> DeviceSim::simInitialize(std::uint32_t /*flags*/) {
    platform::SimHandle handle = nextHandle_++;
    handles_.insert(handle);
    return handle;
}

platform::RadioResult DeviceSim::simUnlockPhone(platform::SimHandle sim, std::wstring_view pin,
                                                std::wstring_view /*newPin*/) {
    if (!handles_.contains(sim))
        return simErrorBadHandle;
    // Read afresh for every report, so the log entry of a wrong PIN shows the count already
    // lowered. A missing count reads as 0.
    auto triesLeft = [&] { return stateNumber(state_, stateKey::simTriesLeft).value_or(0); };
    auto report = [&](const char* result, platform::RadioResult code) {
        log_.append("sim.unlock", {{"result", result}, {"tries_left", triesLeft()}});
        return code;
    };
    if (!radioIsOn(state_))
        return report("no_radio", simErrorNoRadio);
    auto lock = state_.get(stateKey::simLock);
    if (lock == simBlocked)
        return report("blocked", simErrorBlocked);
    if (lock != simLocked)
        return report("not_locked", simErrorNotLocked);

    std::string offered = toUtf8(pin);
    if (!isWellFormedSimPin(offered)) {
        // The compiler may drop an ordinary clear of a string that is about to go away;
        // sodium_memzero is kept.
        sodium_memzero(offered.data(), offered.size());
        return report("bad_pin", simErrorBadPin);
    }
    bool right = simPinMatches(state_.get(stateKey::simPinHash).value_or(""), offered);
    sodium_memzero(offered.data(), offered.size());
    if (right) {
        state_.set(stateKey::simTriesLeft, std::to_string(simTries));
        state_.set(stateKey::simLock, simUnlocked);
        return report("unlocked", 0);
    }
    auto left = triesLeft() - 1;
    // Three tries go 2, 1, 0, and 0 blocks. A missing count would give -1; it is held at 0 and
    // blocks too.
    if (left < 0)
        left = 0;
    state_.set(stateKey::simTriesLeft, std::to_string(left));
    if (left == 0)
        state_.set(stateKey::simLock, simBlocked);
    return report("wrong", simErrorWrongPin);
}

std::optional<std::uint32_t> DeviceSim::simRemainingTries(platform::SimHandle sim) {
    if (!handles_.contains(sim))
        return std::nullopt;
    auto left = stateNumber(state_, stateKey::simTriesLeft);
    // A negative count would turn into a huge unsigned number of tries.
    if (!left || *left < 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(*left);
}

platform::RadioResult DeviceSim::simDeinitialize(platform::SimHandle sim) {
    return handles_.erase(sim) == 1 ? 0 : simErrorBadHandle;
}

}  // namespace cwx::device
