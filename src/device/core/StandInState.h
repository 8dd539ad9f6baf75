#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/core/DeviceState.h"

namespace cwx::device {

// Names under which the stand-ins for the phone's services keep their state in DeviceState,
// and the texts they store. Numbers are decimal text.
namespace stateKey {
inline constexpr std::string_view radioEquipmentState = "radio.equipmentState";  // "full" | "minimum"
inline constexpr std::string_view radioRegistered = "radio.registered";          // "1" | "0"
inline constexpr std::string_view simPinHash = "sim.pinHash";  // "" (no PIN) or "<salt hex>:<hash hex>"
inline constexpr std::string_view simLock = "sim.lock";        // "locked" | "unlocked" | "blocked"
inline constexpr std::string_view simTriesLeft = "sim.triesLeft";
inline constexpr std::string_view bluetoothMode = "bluetooth.mode";  // "off" | "connectable" | "discoverable"
inline constexpr std::string_view waveVolume = "audio.waveVolume";
inline constexpr std::string_view lastSound = "sound.last";             // device path of the last sound played
inline constexpr std::string_view handsetVolume = "phone.handsetVolume";
inline constexpr std::string_view displayPower = "display.power";       // "on" | "off"
inline constexpr std::string_view displayOrientation = "display.orientation";  // degrees: "0" | "90" | "270"
inline constexpr std::string_view powerState = "power.state";           // "on" | "idle" | "suspend" | "off" | ...
inline constexpr std::string_view lastCall = "call.last";               // number of the last call placed
inline constexpr std::string_view lineCall = "line.call";               // handle of the call in progress; "" none
inline constexpr std::string_view lineCallNumber = "line.callNumber";   // its number ("" when withheld)
inline constexpr std::string_view lineLastCall = "line.lastCall";       // the last call handle given out
inline constexpr std::string_view lastProcess = "process.last";         // kept by the process service
}  // namespace stateKey

inline constexpr std::string_view radioFull = "full";
inline constexpr std::string_view radioMinimum = "minimum";
inline constexpr std::string_view simLocked = "locked";
inline constexpr std::string_view simUnlocked = "unlocked";
inline constexpr std::string_view simBlocked = "blocked";
inline constexpr int simTries = 3;

// A state number; nullopt when absent or not a decimal number.
[[nodiscard]] std::optional<std::int64_t> stateNumber(DeviceState& state, std::string_view name);
// Whether the radio is in its full-function state.
[[nodiscard]] bool radioIsOn(DeviceState& state);

}  // namespace cwx::device
