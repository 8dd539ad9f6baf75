#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cwx {

enum class PowerSource { Battery, External };

// The device operations through which a mode changes the phone. An operation that cannot do
// its work leaves that setting as it was and goes on; what the phone refused to store (a write
// refused, a service that could not keep a setting) is kept for takeFailures. A setting the
// phone does not have (a key that does not exist, a missing service) is no failure.
class DeviceSettings {
public:
    virtual ~DeviceSettings() = default;

    // What was refused since the last call, one line per setting, and forgets it.
    [[nodiscard]] virtual std::vector<std::wstring> takeFailures() = 0;

    // Sound.
    virtual void setSystemVolume(int level) = 0;
    virtual void setRingerVolume(int level) = 0;
    virtual void setInCallVolume(int level) = 0;
    virtual void setRingScript(std::wstring_view script) = 0;
    virtual void setRingTone(std::wstring_view tone) = 0;
    virtual void setAutoPickUp(int answer, int rings) = 0;
    virtual void setSoundClasses(int mask) = 0;
    virtual void refreshAudio() = 0;
    virtual void playModeSound(std::wstring_view path) = 0;

    // Bluetooth, headset, radio.
    virtual void setBluetoothState(int state) = 0;
    virtual void setHeadsetState(int state) = 0;
    [[nodiscard]] virtual std::uint32_t getRadioEquipmentState() = 0;

    // Backlight, power, screen.
    virtual void setBacklightOnTap(PowerSource source, int flag) = 0;
    virtual void setBacklightTimeoutUnchecked(PowerSource source, int seconds) = 0;
    virtual void setBacklightTimeout(PowerSource source, int seconds) = 0;
    virtual void setBacklightLevel(PowerSource source, int level) = 0;
    virtual void setSuspendTimeout(PowerSource source, int seconds) = 0;
    virtual void setDisplayPower(int state) = 0;
    virtual void setOrientation(int state) = 0;

    // Program, call, events.
    virtual void signalNamedEvent(std::wstring_view name) = 0;
    virtual int placeCall(std::wstring_view number) = 0;
    virtual void startProgram(std::wstring_view path) = 0;
};

}  // namespace cwx
