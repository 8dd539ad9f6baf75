#include "apply/ModeApplier.h"

#include "store/NotificationEntries.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "store/WideText.h"

namespace cwx {

namespace {

// A SIM PIN has at most 9 digits. A longer text is not offered cut short: a wrong PIN costs
// one of the SIM's tries, so it is treated like a code that cannot be read.
constexpr std::size_t kMaxPinLength = 9;

constexpr std::uint32_t kRadioIndex = 1;
constexpr std::uint32_t kRadioNotificationClasses = 0x00FF0000;
constexpr std::uint32_t kRadioUserParam = 0x55AA55AA;

int number(const TagFile& mode, std::wstring_view key) { return wtoi(mode.get(key)); }

// A category runs when its flag reads as the number 1; a missing flag reads as 0.
bool isEnabled(const TagFile& mode, std::wstring_view flag) { return number(mode, flag) == 1; }

// Overwrites a secret before its memory is given back.
void wipe(std::wstring& secret) {
    volatile wchar_t* chars = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        chars[i] = L'\0';
    secret.clear();
}

}  // namespace

ModeApplier::ModeApplier(platform::Platform& platform, DeviceSettings& settings)
    : platform_(platform), settings_(settings) {}

void ModeApplier::apply(std::wstring_view modePath) {
    TagFile mode(platform_.files);
    // A file that does not load reads as empty: every gate stays closed.
    mode.load(modePath);

    if (isEnabled(mode, L"EnableVolume")) {
        settings_.setSystemVolume(number(mode, L"System Volume"));
        settings_.setRingerVolume(number(mode, L"Phone Volume"));
        settings_.setInCallVolume(number(mode, L"Speaker Volume"));
    }
    if (isEnabled(mode, L"EnableRing")) {
        settings_.setRingScript(mode.get(L"Ring Mode"));
        settings_.setRingTone(mode.get(L"Ring Tone"));
        settings_.setAutoPickUp(number(mode, L"AutoPickUp"), number(mode, L"NbRingPickUp"));
    }
    const bool soundClasses = isEnabled(mode, L"Enablesound");
    if (soundClasses)
        settings_.setSoundClasses(number(mode, L"Sound"));
    const bool radioAndBluetooth = isEnabled(mode, L"EnableRadioBT");
    if (radioAndBluetooth) {
        settings_.setBluetoothState(number(mode, L"BT State"));
        settings_.setHeadsetState(number(mode, L"Headset State"));
    }
    const bool batteryBacklight = isEnabled(mode, L"EnableBckLightBatt");
    if (batteryBacklight)
        applyBacklight(mode, PowerSource::Battery, {L"BacklightOnTap", L"BatteryTimeoutUncheckedBatt", L"BatteryTimeout", L"Brightness"});
    const bool externalBacklight = isEnabled(mode, L"EnableBckLightAC");
    if (externalBacklight)
        applyBacklight(mode, PowerSource::External,
                       {L"BacklightOnTapAC", L"BatteryTimeoutUncheckedAC", L"BatteryTimeoutAC", L"ACBrightness"});
    const bool suspend = isEnabled(mode, L"EnablePower");
    if (suspend) {
        settings_.setSuspendTimeout(PowerSource::Battery, number(mode, L"PowerBatt"));
        settings_.setSuspendTimeout(PowerSource::External, number(mode, L"PowerAC"));
    }
    if (soundClasses)
        settings_.refreshAudio();
    // The backlight driver and the power manager reload their settings when told.
    if (batteryBacklight || externalBacklight)
        settings_.signalNamedEvent(L"BackLightChangeEvent");
    if (suspend)
        settings_.signalNamedEvent(L"PowerManager/ReloadActivityTimeouts");

    if (isEnabled(mode, L"EnableProgramRun")) {
        if (std::wstring sound = mode.get(L"ModeSound"); !sound.empty())
            settings_.playModeSound(sound);
        if (std::wstring screen = mode.get(L"ScreenState"); !screen.empty()) {
            int state = wtoi(screen);
            if (state == 0 || state == 1)
                settings_.setDisplayPower(state);
            if (state >= 2 && state <= 4)
                settings_.setOrientation(state);
        }
        settings_.placeCall(mode.get(L"PhoneNumber"));
        if (std::wstring program = mode.get(L"ProgramToRun"); !program.empty())
            settings_.startProgram(program);
    }

    if (radioAndBluetooth)
        setRadioState(mode);
    mode.close();
}

void ModeApplier::applyBacklight(const TagFile& mode, PowerSource source, const BacklightKeys& keys) {
    settings_.setBacklightOnTap(source, number(mode, keys.onTap));
    settings_.setBacklightTimeoutUnchecked(source, number(mode, keys.timeoutUnchecked));
    settings_.setBacklightTimeout(source, number(mode, keys.timeout));
    settings_.setBacklightLevel(source, number(mode, keys.level));
}

void ModeApplier::setRadioState(const TagFile& mode) {
    auto& radio = platform_.radio;
    // An empty or missing value leaves the radio as it is; other text that is no number reads
    // as 0 and switches the radio off.
    const std::wstring radioState = mode.get(L"Radio State");
    if (radioState.empty())
        return;
    const int state = wtoi(radioState);
    if (state == 0) {
        if (auto handle = radio.rilInitialize(kRadioIndex, kRadioNotificationClasses, kRadioUserParam)) {
            radio.rilSetEquipmentState(*handle, platform::RIL_EQSTATE_MINIMUM);
            radio.rilRegisterOnNetwork(*handle, platform::RIL_REGISTRATION_AUTOMATIC);
            radio.rilDeinitialize(*handle);
        }
        return;
    }
    if (state != 1 || settings_.getRadioEquipmentState() == platform::LINEEQUIPSTATE_FULL)
        return;

    // The PIN is unprotected only now, and lives only until it has been offered to the SIM.
    std::wstring stored = mode.get(L"Sim Code");
    std::wstring pin = unprotectSimCode(platform_.protection, stored);
    wipe(stored);
    if (pin.size() > kMaxPinLength)
        wipe(pin);

    auto& sim = platform_.sim;
    auto radioHandle = radio.rilInitialize(kRadioIndex, kRadioNotificationClasses, kRadioUserParam);
    auto simHandle = sim.simInitialize(0);
    if (radioHandle)
        radio.rilSetEquipmentState(*radioHandle, platform::RIL_EQSTATE_FULL);
    if (simHandle)
        sim.simUnlockPhone(*simHandle, pin, L"");
    wipe(pin);
    if (radioHandle) {
        radio.rilRegisterOnNetwork(*radioHandle, platform::RIL_REGISTRATION_AUTOMATIC);
        radio.rilDeinitialize(*radioHandle);
    }
    if (simHandle)
        sim.simDeinitialize(*simHandle);
}

void ModeApplier::applyNotifications(std::wstring_view modePath) {
    TagFile mode(platform_.files);
    mode.load(modePath);
    if (wtoi(mode.get(L"EnableNotifs")) != 0)
        writeNotificationsToRegistry(mode, platform_.registry);
    mode.close();
}

}  // namespace cwx
