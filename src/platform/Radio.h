#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace cwx::platform {

using RilHandle = std::uint32_t;
using SimHandle = std::uint32_t;
using RadioResult = std::int32_t;  // 0 or positive: accepted; negative: failed

inline constexpr std::uint32_t RIL_EQSTATE_MINIMUM = 1;
inline constexpr std::uint32_t RIL_EQSTATE_FULL = 2;
inline constexpr std::uint32_t RIL_REGISTRATION_AUTOMATIC = 1;

// simUnlockPhone's answer when the SIM refused the PIN, which cost one of its tries.
inline constexpr RadioResult SIM_RESULT_WRONG_PIN = -3;

// The radio interface layer. Commands are accepted at once and carried out by the radio.
class RadioInterface {
public:
    virtual ~RadioInterface() = default;
    [[nodiscard]] virtual std::optional<RilHandle> rilInitialize(std::uint32_t index, std::uint32_t notificationClasses,
                                                                 std::uint32_t userParam) = 0;
    virtual RadioResult rilSetEquipmentState(RilHandle radio, std::uint32_t state) = 0;
    virtual RadioResult rilRegisterOnNetwork(RilHandle radio, std::uint32_t mode) = 0;
    virtual RadioResult rilDeinitialize(RilHandle radio) = 0;
};

// The SIM manager. A wrong PIN costs one of the SIM's tries.
class SimManager {
public:
    virtual ~SimManager() = default;
    [[nodiscard]] virtual std::optional<SimHandle> simInitialize(std::uint32_t flags) = 0;
    virtual RadioResult simUnlockPhone(SimHandle sim, std::wstring_view pin, std::wstring_view newPin) = 0;
    // How many wrong PINs the SIM still takes before it blocks; nullopt when it cannot tell.
    [[nodiscard]] virtual std::optional<std::uint32_t> simRemainingTries(SimHandle sim) = 0;
    virtual RadioResult simDeinitialize(SimHandle sim) = 0;
};

}  // namespace cwx::platform
