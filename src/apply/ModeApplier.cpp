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

std::wstring tooLarge(std::wstring_view path) {
    return std::wstring(path) + L" is larger than " + decimalText(static_cast<long long>(maxSettingsFileBytes)) +
           L" bytes and was not read";
}

// The refused code is kept in the global settings file beside the mode files, in protected
// form: it may be a plain PIN of an older file.
constexpr std::wstring_view kRefusedKey = L"SimRefused";

std::wstring globalFileBeside(std::wstring_view modePath) {
    auto cut = modePath.rfind(L'\\');
    return std::wstring(cut == std::wstring_view::npos ? std::wstring_view() : modePath.substr(0, cut)) +
           L"\\CWXPhone.txt";
}

}  // namespace

bool ModeApplier::wasRefused(std::wstring_view modePath, const std::wstring& stored) {
    TagFile global(platform_.files);
    global.load(globalFileBeside(modePath));
    std::wstring record = global.get(kRefusedKey);
    if (record.empty())
        return false;
    std::wstring refused = unprotectSimCode(platform_.protection, record);
    bool same = refused == stored;
    wipe(refused);
    return same;
}

void ModeApplier::rememberRefused(std::wstring_view modePath, const std::wstring& stored) {
    TagFile global(platform_.files);
    if (!global.load(globalFileBeside(modePath)))
        return;
    global.set(kRefusedKey, protectSimCode(platform_.protection, stored));
    if (!global.save())
        platform_.log.report("settings.unwritten", global.path() + L" could not be written");
}

ModeApplier::ModeApplier(platform::Platform& platform, DeviceSettings& settings)
    : platform_(platform), settings_(settings) {}

ApplyFailures ModeApplier::apply(std::wstring_view modePath) {
    // Refusals of earlier operations (the watcher's, another switch's) are not this switch's,
    // nor are their registry writes that could not be stored.
    (void)settings_.takeFailures();
    (void)platform_.registry.flush();
    TagFile mode(platform_.files);
    // A file that does not load reads as empty: every gate stays closed.
    mode.load(modePath);
    ApplyFailures failures;
    if (mode.loadResult() == LoadResult::TooLarge)
        failures.push_back(tooLarge(modePath));

    if (isEnabled(mode, L"EnableVolume")) {
        settings_.setSystemVolume(number(mode, L"System Volume"));
        settings_.setRingerVolume(number(mode, L"Phone Volume"));
        // Only the numbers of the level table change the in-call volume; any other value, letters
        // included, leaves it as it is.
        if (auto speaker = numberIn(mode.get(L"Speaker Volume")); speaker && *speaker >= 0 && *speaker <= 5)
            settings_.setInCallVolume(*speaker);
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
        setRadioState(mode, failures);
    mode.close();
    ApplyFailures refused = settings_.takeFailures();
    failures.insert(failures.begin(), refused.begin(), refused.end());
    return failures;
}

void ModeApplier::applyBacklight(const TagFile& mode, PowerSource source, const BacklightKeys& keys) {
    settings_.setBacklightOnTap(source, number(mode, keys.onTap));
    settings_.setBacklightTimeoutUnchecked(source, number(mode, keys.timeoutUnchecked));
    settings_.setBacklightTimeout(source, number(mode, keys.timeout));
    settings_.setBacklightLevel(source, number(mode, keys.level));
}

void ModeApplier::setRadioState(const TagFile& mode, ApplyFailures& failures) {
    auto& radio = platform_.radio;
    // An empty or missing value leaves the radio as it is; other text that is no number reads
    // as 0 and switches the radio off.
    const std::wstring radioState = mode.get(L"Radio State");
    if (radioState.empty())
        return;
    const int state = wtoi(radioState);
    if (state == 0) {
        if (auto handle = radio.rilInitialize(kRadioIndex, kRadioNotificationClasses, kRadioUserParam)) {
            if (radio.rilSetEquipmentState(*handle, platform::RIL_EQSTATE_MINIMUM) < 0)
                failures.push_back(L"radio not switched off");
            radio.rilRegisterOnNetwork(*handle, platform::RIL_REGISTRATION_AUTOMATIC);
            radio.rilDeinitialize(*handle);
        }
        return;
    }
    if (state != 1 || settings_.getRadioEquipmentState() == platform::LINEEQUIPSTATE_FULL)
        return;

    std::wstring stored = mode.get(L"Sim Code");
    auto& sim = platform_.sim;
    auto radioHandle = radio.rilInitialize(kRadioIndex, kRadioNotificationClasses, kRadioUserParam);
    auto simHandle = sim.simInitialize(0);
    if (radioHandle && radio.rilSetEquipmentState(*radioHandle, platform::RIL_EQSTATE_FULL) < 0)
        failures.push_back(L"radio not switched on");
    if (simHandle)
        offerPin(*simHandle, mode.path(), stored);
    wipe(stored);
    if (radioHandle) {
        radio.rilRegisterOnNetwork(*radioHandle, platform::RIL_REGISTRATION_AUTOMATIC);
        radio.rilDeinitialize(*radioHandle);
    }
    if (simHandle)
        sim.simDeinitialize(*simHandle);
}

void ModeApplier::offerPin(platform::SimHandle simHandle, std::wstring_view modePath, const std::wstring& stored) {
    auto& sim = platform_.sim;
    auto& log = platform_.log;
    // A SIM blocks after its last wrong PIN: a code it refused is not offered again until the
    // mode's code is changed, and the last try is left to the person who holds the phone.
    if (!stored.empty() && wasRefused(modePath, stored)) {
        log.report("sim.pin_withheld", std::wstring(modePath) +
                                           L": the SIM refused this mode's PIN before; it is offered again once the "
                                           L"mode's PIN is changed");
        return;
    }
    if (auto tries = sim.simRemainingTries(simHandle); tries && *tries <= 1 && !stored.empty()) {
        log.report("sim.pin_withheld", std::wstring(modePath) + L": the SIM has its last try left, kept for a person");
        return;
    }
    // The PIN is unprotected only now, and lives only until it has been offered to the SIM.
    std::wstring pin = unprotectSimCode(platform_.protection, stored);
    if (pin.size() > kMaxPinLength)
        wipe(pin);
    platform::RadioResult result = sim.simUnlockPhone(simHandle, pin, L"");
    wipe(pin);
    if (result == platform::SIM_RESULT_WRONG_PIN) {
        rememberRefused(modePath, stored);
        log.report("sim.pin_refused", std::wstring(modePath) + L": the SIM refused the mode's PIN; it is not offered again");
    }
}

ApplyFailures ModeApplier::applyNotifications(std::wstring_view modePath) {
    TagFile mode(platform_.files);
    mode.load(modePath);
    ApplyFailures failures;
    if (wtoi(mode.get(L"EnableNotifs")) != 0)
        failures = writeNotificationsToRegistry(mode, platform_.registry);
    mode.close();
    // The end of the switch: what it wrote to the registry is stored now, and a write that said
    // yes but could not be stored after all makes the switch incomplete.
    if (!platform_.registry.flush())
        failures.push_back(L"registry values not stored");
    return failures;
}

}  // namespace cwx
