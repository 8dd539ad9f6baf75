#pragma once
#include <cstdint>
#include <set>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "device/core/DeviceState.h"
#include "platform/Radio.h"

namespace cwx::device {

// Results of simUnlockPhone besides 0 (unlocked).
inline constexpr platform::RadioResult simErrorBadHandle = -1;
inline constexpr platform::RadioResult simErrorNoRadio = -2;     // the radio is not in its full state
inline constexpr platform::RadioResult simErrorWrongPin = platform::SIM_RESULT_WRONG_PIN;  // cost one try
inline constexpr platform::RadioResult simErrorBlocked = -4;     // no tries left: even the right PIN is refused
inline constexpr platform::RadioResult simErrorNotLocked = -5;   // unlocked already, or no PIN on this SIM
inline constexpr platform::RadioResult simErrorBadPin = -6;      // not 4 to 8 digits (e.g. empty): no try lost

// The SIM manager of the device. The SIM's PIN hash (SimPinHash.h) comes from the profile when
// the device state is first made; the PIN itself is known nowhere on the device, and a PIN
// offered is never written anywhere. A locked SIM is unlocked with the right PIN while the radio is on; every
// wrong PIN costs one of three tries, and a SIM without tries stays blocked. The tries survive
// a radio power cycle, which locks an unlocked SIM again (see DeviceRadio). A new PIN passed
// to simUnlockPhone is ignored: the SIM's PIN is changed only through the profile.
class DeviceSim final : public platform::SimManager {
public:
    // Makes the SIM state from the profile when the device state has none yet.
    DeviceSim(const DeviceProfile& profile, DeviceState& state, DeviceLog& log);

    // Writes a fresh SIM state from the profile: its PIN hash, locked (unlocked when the
    // profile has no PIN), three tries.
    static void initializeState(const DeviceProfile& profile, DeviceState& state);
    // What a radio power-down does to the SIM: an unlocked SIM with a PIN is locked again.
    static void lockOnRadioOff(DeviceState& state);

    [[nodiscard]] std::optional<platform::SimHandle> simInitialize(std::uint32_t flags) override;
    platform::RadioResult simUnlockPhone(platform::SimHandle sim, std::wstring_view pin,
                                         std::wstring_view newPin) override;
    platform::RadioResult simDeinitialize(platform::SimHandle sim) override;
    [[nodiscard]] std::optional<std::uint32_t> simRemainingTries(platform::SimHandle sim) override;

private:
    DeviceState& state_;
    DeviceLog& log_;
    std::set<platform::SimHandle> handles_;
    platform::SimHandle nextHandle_ = 1;
};

}  // namespace cwx::device
