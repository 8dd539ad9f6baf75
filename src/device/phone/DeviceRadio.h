#pragma once
#include <cstdint>
#include <set>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "device/core/DeviceState.h"
#include "platform/Radio.h"

namespace cwx::device {

inline constexpr platform::RadioResult radioErrorBadHandle = -1;
inline constexpr platform::RadioResult radioErrorBadArgument = -2;
inline constexpr platform::RadioResult radioErrorNotStored = -3;  // the state could not be kept

// The radio interface layer of the device. The radio's equipment state and its network
// registration live in DeviceState, so every process sees the same radio. Commands are
// accepted at once (a positive command id) and carried out before the call returns; what the
// radio then does (registered or not) shows in the state and the log, not in the result.
// Only radio index 1 exists. Going to the minimum state drops the registration and locks the
// SIM again, as a power cycle of the radio does; registration needs the full state and a SIM
// that is not locked.
class DeviceRadio final : public platform::RadioInterface {
public:
    // Makes the radio state from the profile when the device state has none yet.
    DeviceRadio(const DeviceProfile& profile, DeviceState& state, DeviceLog& log);

    // Writes a fresh radio state from the profile: on or off, not registered.
    static void initializeState(const DeviceProfile& profile, DeviceState& state);

    [[nodiscard]] std::optional<platform::RilHandle> rilInitialize(std::uint32_t index,
                                                                   std::uint32_t notificationClasses,
                                                                   std::uint32_t userParam) override;
    platform::RadioResult rilSetEquipmentState(platform::RilHandle radio, std::uint32_t state) override;
    platform::RadioResult rilRegisterOnNetwork(platform::RilHandle radio, std::uint32_t mode) override;
    platform::RadioResult rilDeinitialize(platform::RilHandle radio) override;

private:
    platform::RadioResult nextCommand() { return nextCommand_++; }

    DeviceState& state_;
    DeviceLog& log_;
    std::set<platform::RilHandle> handles_;
    platform::RilHandle nextHandle_ = 1;
    platform::RadioResult nextCommand_ = 1;
};

}  // namespace cwx::device
