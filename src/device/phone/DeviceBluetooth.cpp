/*
 * Maps a Bluetooth mode to its state text, stores it, and logs it once stored.
 */
#include "device/phone/DeviceBluetooth.h"

#include "device/core/StandInState.h"

namespace cwx::device {

DeviceBluetooth::DeviceBluetooth(DeviceState& state, DeviceLog& log) : state_(state), log_(log) {}

int DeviceBluetooth::bthSetMode(platform::BthMode mode) {
    const char* name = nullptr;
    switch (mode) {
    case platform::BthMode::PowerOff: name = "off"; break;
    case platform::BthMode::Connectable: name = "connectable"; break;
    case platform::BthMode::Discoverable: name = "discoverable"; break;
    }
    // A value outside the three cases leaves name null, and is refused before state or log is
    // touched.
    if (name == nullptr)
        return bthErrorInvalidParameter;
    if (!state_.set(stateKey::bluetoothMode, name))
        return bthErrorNotStored;
    log_.append("bluetooth.mode", {{"mode", name}});
    return 0;
}

}  // namespace cwx::device
