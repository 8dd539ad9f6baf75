/*
 * Stands in for the device settings in tests by turning each operation into a line of text. The
 * overrides build that text with call and pass it to add, which writes it to the shared log and,
 * for an operation named in refusing, also queues a failure message. takeFailures then hands out
 * the queue, so refusing has to be filled before the operation runs and the failures taken after
 * it.
 */
#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apply/DeviceSettings.h"
#include "support/RecordingPlatform.h"

namespace cwx::test {

// Records every device operation in the log, with its arguments; the power source as
// "battery" or "external".
class RecordingDeviceSettings final : public DeviceSettings {
public:
    // Only a reference is kept, so the log has to outlive this object.
    explicit RecordingDeviceSettings(CallLog& log) : log_(log) {}
    std::uint32_t radioEquipmentState = platform::LINEEQUIPSTATE_MINIMUM;
    // What takeFailures hands out next (a test's refusals); emptied by it.
    std::vector<std::wstring> failures;

    // Operations by name that the phone refuses: each call adds "<name> refused" to failures.
    std::set<std::string> refusing;

    // std::exchange returns the collected list and leaves an empty one behind, so each failure is
    // handed out once.
    std::vector<std::wstring> takeFailures() override { return std::exchange(failures, {}); }

    void setSystemVolume(int level) override { add(call("setSystemVolume", level)); }
    void setRingerVolume(int level) override { add(call("setRingerVolume", level)); }
    void setInCallVolume(int level) override { add(call("setInCallVolume", level)); }
    void setRingScript(std::wstring_view script) override { add(call("setRingScript", script)); }
    void setRingTone(std::wstring_view tone) override { add(call("setRingTone", tone)); }
    void setAutoPickUp(int answer, int rings) override { add(call("setAutoPickUp", answer, rings)); }
    void setSoundClasses(int mask) override { add(call("setSoundClasses", mask)); }
    void refreshAudio() override { add(call("refreshAudio")); }
    void playModeSound(std::wstring_view path) override { add(call("playModeSound", path)); }

    void setBluetoothState(int state) override { add(call("setBluetoothState", state)); }
    void setHeadsetState(int state) override { add(call("setHeadsetState", state)); }
    // A refusal adds a failure but does not change the result: the preset state is returned either
    // way.
    std::uint32_t getRadioEquipmentState() override {
        add(call("getRadioEquipmentState"));
        return radioEquipmentState;
    }

    void setBacklightOnTap(PowerSource source, int flag) override {
        add(call("setBacklightOnTap", side(source), flag));
    }
    void setBacklightTimeoutUnchecked(PowerSource source, int seconds) override {
        add(call("setBacklightTimeoutUnchecked", side(source), seconds));
    }
    void setBacklightTimeout(PowerSource source, int seconds) override {
        add(call("setBacklightTimeout", side(source), seconds));
    }
    void setBacklightLevel(PowerSource source, int level) override {
        add(call("setBacklightLevel", side(source), level));
    }
    void setSuspendTimeout(PowerSource source, int seconds) override {
        add(call("setSuspendTimeout", side(source), seconds));
    }
    void setDisplayPower(int state) override { add(call("setDisplayPower", state)); }
    void setOrientation(int state) override { add(call("setOrientation", state)); }

    void signalNamedEvent(std::wstring_view name) override { add(call("signalNamedEvent", name)); }
    // The result depends on the number alone: 0 for an empty one, otherwise 1, even when placeCall
    // is in refusing.
    int placeCall(std::wstring_view number) override {
        add(call("placeCall", number));
        return number.empty() ? 0 : 1;
    }
    void startProgram(std::wstring_view path) override { add(call("startProgram", path)); }

private:
    // A refused operation is still logged, so the log shows what was attempted. With "setRingTone"
    // in refusing, a setRingTone call writes its usual log text and appends "setRingTone refused"
    // to failures.
    void add(std::string text) {
        // The name ends at the first space; without one, find returns npos and substr keeps the
        // whole text.
        std::string name = text.substr(0, text.find(' '));
        if (refusing.count(name) > 0)
            failures.push_back(std::wstring(name.begin(), name.end()) + L" refused");
        log_.add(std::move(text));
    }

    // Every value other than Battery is written as external.
    static std::string_view side(PowerSource source) { return source == PowerSource::Battery ? "battery" : "external"; }
    CallLog& log_;
};

}  // namespace cwx::test
