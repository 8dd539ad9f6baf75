#pragma once
#include "apply/DeviceSettings.h"
#include "support/RecordingPlatform.h"

namespace cwx::test {

// Records every device operation in the log, with its arguments; the power source as
// "battery" or "external".
class RecordingDeviceSettings final : public DeviceSettings {
public:
    explicit RecordingDeviceSettings(CallLog& log) : log_(log) {}
    std::uint32_t radioEquipmentState = platform::LINEEQUIPSTATE_MINIMUM;

    void setSystemVolume(int level) override { log_.add(call("setSystemVolume", level)); }
    void setRingerVolume(int level) override { log_.add(call("setRingerVolume", level)); }
    void setInCallVolume(int level) override { log_.add(call("setInCallVolume", level)); }
    void setRingScript(std::wstring_view script) override { log_.add(call("setRingScript", script)); }
    void setRingTone(std::wstring_view tone) override { log_.add(call("setRingTone", tone)); }
    void setAutoPickUp(int answer, int rings) override { log_.add(call("setAutoPickUp", answer, rings)); }
    void setSoundClasses(int mask) override { log_.add(call("setSoundClasses", mask)); }
    void refreshAudio() override { log_.add(call("refreshAudio")); }
    void playModeSound(std::wstring_view path) override { log_.add(call("playModeSound", path)); }

    void setBluetoothState(int state) override { log_.add(call("setBluetoothState", state)); }
    void setHeadsetState(int state) override { log_.add(call("setHeadsetState", state)); }
    std::uint32_t getRadioEquipmentState() override {
        log_.add(call("getRadioEquipmentState"));
        return radioEquipmentState;
    }

    void setBacklightOnTap(PowerSource source, int flag) override {
        log_.add(call("setBacklightOnTap", side(source), flag));
    }
    void setBacklightTimeoutUnchecked(PowerSource source, int seconds) override {
        log_.add(call("setBacklightTimeoutUnchecked", side(source), seconds));
    }
    void setBacklightTimeout(PowerSource source, int seconds) override {
        log_.add(call("setBacklightTimeout", side(source), seconds));
    }
    void setBacklightLevel(PowerSource source, int level) override {
        log_.add(call("setBacklightLevel", side(source), level));
    }
    void setSuspendTimeout(PowerSource source, int seconds) override {
        log_.add(call("setSuspendTimeout", side(source), seconds));
    }
    void setDisplayPower(int state) override { log_.add(call("setDisplayPower", state)); }
    void setOrientation(int state) override { log_.add(call("setOrientation", state)); }

    void signalNamedEvent(std::wstring_view name) override { log_.add(call("signalNamedEvent", name)); }
    int placeCall(std::wstring_view number) override {
        log_.add(call("placeCall", number));
        return number.empty() ? 0 : 1;
    }
    void startProgram(std::wstring_view path) override { log_.add(call("startProgram", path)); }

private:
    static std::string_view side(PowerSource source) { return source == PowerSource::Battery ? "battery" : "external"; }
    CallLog& log_;
};

}  // namespace cwx::test
