/*
 * Declares the DeviceSettings implementation that acts on one platform::Platform, from volumes and
 * ring settings to backlight, radio stacks and starting programs. Most setters return nothing, so
 * a registry write that was refused is not reported at the call. It is kept as text in a list
 * shared by the whole object, and takeFailures is how a caller gets at it after a run of setters.
 */
#pragma once
#include "apply/DeviceSettings.h"
#include "apply/RegistryKeyScope.h"
#include "platform/Platform.h"

namespace cwx {

// DeviceSettings over the phone's registry and services.
class PlatformDeviceSettings final : public DeviceSettings {
public:
    // Explicit, so a Platform is not silently converted into a settings object.
    explicit PlatformDeviceSettings(platform::Platform& platform);

    [[nodiscard]] std::vector<std::wstring> takeFailures() override;

    void setSystemVolume(int level) override;
    void setRingerVolume(int level) override;
    void setInCallVolume(int level) override;
    void setRingScript(std::wstring_view script) override;
    void setRingTone(std::wstring_view tone) override;
    void setAutoPickUp(int answer, int rings) override;
    void setSoundClasses(int mask) override;
    void refreshAudio() override;
    void playModeSound(std::wstring_view path) override;

    void setBluetoothState(int state) override;
    void setHeadsetState(int state) override;
    [[nodiscard]] std::uint32_t getRadioEquipmentState() override;

    void setBacklightOnTap(PowerSource source, int flag) override;
    void setBacklightTimeoutUnchecked(PowerSource source, int seconds) override;
    void setBacklightTimeout(PowerSource source, int seconds) override;
    void setBacklightLevel(PowerSource source, int level) override;
    void setSuspendTimeout(PowerSource source, int seconds) override;
    void setDisplayPower(int state) override;
    void setOrientation(int state) override;

    void signalNamedEvent(std::wstring_view name) override;
    int placeCall(std::wstring_view number) override;
    void startProgram(std::wstring_view path) override;

    // Widcomm stack helpers: -1 no stack, 0 off, 1 on; and 0, -1, -2 or -3 as results.
    [[nodiscard]] int widcommStackState();
    int setWidcommStack(bool on);

private:
    // Opens the key, writes one value, closes the key; a refused write is kept as a failure.
    WriteOutcome write(platform::RegistryRoot root, std::wstring_view key, std::wstring_view name,
                       const platform::RegistryValue& value);
    // Takes its text by value, so a caller can hand over a freshly built string without a copy.
    void refused(std::wstring what);
    void setPlatformStack(platform::BthMode mode);

    // Held by reference and not owned: the Platform must outlive this object.
    platform::Platform& platform_;
    // One list for all setters, so its entries do not belong to any single call.
    std::vector<std::wstring> failures_;
};

}  // namespace cwx
