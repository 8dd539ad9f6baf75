/*
 * Carries out a mode's settings on the phone through the platform's registry, audio, telephony,
 * Bluetooth, display and process interfaces. Most settings are registry values sent through write,
 * which adds a line to failures_ when a value is refused; the direct device calls add their own
 * lines through refused. The list grows until takeFailures empties it, so a caller that wants the
 * failures of one switch alone must empty it first, as ModeApplier::apply does. Settings do not
 * wait for the outcome of others, but within the system and ringer volumes a refused first write
 * stops the second step.
 */
#include "apply/PlatformDeviceSettings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <utility>

#include "apply/RegistryKeyScope.h"
#include "store/WideText.h"

namespace cwx {

using platform::dwordValue;
using platform::RegistryRoot;
using platform::textValue;

namespace {

constexpr std::wstring_view kVolumeKey = L"\\ControlPanel\\Volume";
constexpr std::wstring_view kRingCategoryKey = L"\\ControlPanel\\SoundCategories\\Ring";
constexpr std::wstring_view kPhoneKey = L"\\ControlPanel\\Phone";
constexpr std::wstring_view kRingToneKey = L"\\ControlPanel\\Sounds\\RingTone0";
constexpr std::wstring_view kAutoPickUpKey = L"\\ControlPanel\\AutoPickUp";
constexpr std::wstring_view kBacklightKey = L"\\ControlPanel\\BackLight";
constexpr std::wstring_view kPowerTimeoutsKey = L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr std::wstring_view kWidcommKey = L"SOFTWARE\\Widcomm\\BtConfig\\General";
constexpr std::wstring_view kHeadsetKey = L"\\Software\\HTC\\BTProfile";
// Given to both the phone and the line side of TAPI as the name of the calling application.
constexpr std::wstring_view kAppName = L"CWXTools";
constexpr std::wstring_view kCellularPhoneName = L"Cellular Phone";
constexpr std::wstring_view kTrayClass = L"WCE_BTTRAY";
constexpr std::wstring_view kTrayTitle = L"Bluetooth Console";

constexpr platform::WParam kWidcommOn = 4098;
constexpr platform::WParam kWidcommOff = 4097;
constexpr int kWidcommPolls = 50;
// A stack that comes on only after more than this many pauses, about 3.5 seconds of them, still
// counts as failed in setWidcommStack.
constexpr int kWidcommPatientPolls = 35;
constexpr std::chrono::milliseconds kWidcommPollPause{100};
// The whole wait for the stack to come on, the command to its tray included: a tray that
// stops answering must not hold the switch (or the watcher's call) any longer than its polls.
constexpr std::chrono::milliseconds kWidcommWait = kWidcommPolls * kWidcommPollPause;

// Mode volume numbers 0..5 to the platform's levels; any other number gives the first entry.
constexpr std::array<std::uint32_t, 6> kLevel16{0, 0x3333, 0x6666, 0x9999, 0xCCCC, 0xFFFF};
// Differs from kLevel16 only in its first entry. inCallLevel indexes it without a range check, so
// a caller has to test isVolumeNumber first, as setInCallVolume does.
constexpr std::array<std::uint32_t, 6> kInCallLevel{0x1111, 0x3333, 0x6666, 0x9999, 0xCCCC, 0xFFFF};

bool isVolumeNumber(int level) { return level >= 0 && level <= 5; }

// Number 3 gives 0x9999, which volumeLevel32 multiplies by 0x10001 to get 0x99999999, the same 16
// bits in both halves. A number such as 6 or -1 gives 0, which is silence.
std::uint32_t volumeLevel16(int level) { return isVolumeNumber(level) ? kLevel16[static_cast<std::size_t>(level)] : 0; }

// Both channels at the same level.
std::uint32_t volumeLevel32(int level) { return volumeLevel16(level) * 0x10001u; }

// The in-call volume is never silenced: number 0 is the quietest audible level. Only numbers of
// the table have an in-call level.
std::uint32_t inCallLevel(int level) { return kInCallLevel[static_cast<std::size_t>(level)]; }

// The volume number 0..5 of a 32-bit level; 0 for a level not in the table.
std::uint32_t volumeNumberOf(std::uint32_t level32) {
    // Reverses volumeLevel32 by trying each number: 0xCCCCCCCC matches at 4. The six levels all
    // differ, so at most one number matches.
    for (int number = 0; number <= 5; ++number)
        if (volumeLevel32(number) == level32)
            return static_cast<std::uint32_t>(number);
    // An unknown level thus reads the same as silence.
    return 0;
}

// TAPI errors are negative. A positive result is the request number of an asynchronous call such
// as phoneSetVolume, so it counts as accepted.
bool failed(platform::TapiResult result) { return result < 0; }

// The last phone device named exactly "Cellular Phone"; devices that do not answer are passed over.
std::optional<std::uint32_t> findCellularPhone(platform::Telephony& tapi, platform::PhoneAppHandle app,
                                               std::uint32_t deviceCount) {
    std::optional<std::uint32_t> found;
    for (std::uint32_t device = 0; device < deviceCount; ++device) {
        // Each device negotiates its own version, and phoneGetDevCaps has to be asked with the
        // version agreed for that device.
        std::uint32_t version = 0;
        if (failed(tapi.phoneNegotiateAPIVersion(app, device, platform::TAPI_VERSION_2_0, platform::TAPI_VERSION_2_0,
                                                 version)))
            continue;
        // Fresh for each device, so a name read from an earlier one cannot match again.
        platform::PhoneDevCaps caps;
        if (failed(tapi.phoneGetDevCaps(app, device, version, caps)))
            continue;
        if (caps.phoneName == kCellularPhoneName)
            found = device;
    }
    return found;
}

// Sets the handset volume of the cellular phone device; whatever was opened is closed again.
// true when the phone device refused the volume itself.
bool setHandsetVolume(platform::Telephony& tapi, std::uint32_t level) {
    // Set only by phoneSetVolume itself. A phone without TAPI, without the named device or with
    // one that cannot be opened returns false and so is not reported as a failure.
    bool refused = false;
    platform::PhoneAppHandle app = 0;
    std::uint32_t deviceCount = 0;
    std::uint32_t version = platform::TAPI_VERSION_2_0;
    if (failed(tapi.phoneInitializeEx(app, kAppName, deviceCount, version, platform::PHONEINITIALIZEEXOPTION_USEEVENT)))
        return false;
    if (auto device = findCellularPhone(tapi, app, deviceCount)) {
        platform::PhoneHandle phone = 0;
        // TAPI lets only an owner of the phone device change its volume, hence the owner
        // privilege.
        if (!failed(tapi.phoneOpen(app, *device, phone, version, 0, platform::PHONEPRIVILEGE_OWNER))) {
            std::uint32_t extVersion = 0;
            if (!failed(tapi.phoneNegotiateExtVersion(app, *device, version, platform::PHONE_EXT_VERSION,
                                                      platform::PHONE_EXT_VERSION, extVersion)))
                refused = failed(tapi.phoneSetVolume(phone, platform::PHONEHOOKSWITCHDEV_HANDSET, level));
            tapi.phoneClose(phone);
        }
    }
    // Reached on every path after a successful phoneInitializeEx, and after phoneClose where a
    // phone was opened.
    tapi.phoneShutdown(app);
    return refused;
}

// Whether a lower-cased program path names CWXTools or CWXToolsShortCut (or a shortcut of that
// name), in whatever folder.
bool isOwnProgram(std::wstring_view program) {
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // the name. "\tools\cwxtools.exe" becomes "cwxtools.exe" here and "cwxtools" after the next
    // line; a name without a dot stays whole there.
    std::wstring_view name = program.substr(program.find_last_of(L'\\') + 1);
    std::wstring_view stem = name.substr(0, name.rfind(L'.'));
    return stem == L"cwxtools" || stem == L"cwxtoolsshortcut";
}

// Picks the registry value name for the power source, since both sides keep their values under the
// same key.
std::wstring_view sideName(PowerSource source, std::wstring_view battery, std::wstring_view external) {
    return source == PowerSource::Battery ? battery : external;
}

}  // namespace

PlatformDeviceSettings::PlatformDeviceSettings(platform::Platform& platform) : platform_(platform) {}

std::vector<std::wstring> PlatformDeviceSettings::takeFailures() { return std::exchange(failures_, {}); }

void PlatformDeviceSettings::refused(std::wstring what) { failures_.push_back(std::move(what)); }

WriteOutcome PlatformDeviceSettings::write(RegistryRoot root, std::wstring_view key, std::wstring_view name,
                                           const platform::RegistryValue& value) {
    // Only Refused adds a line, for example "\ControlPanel\Volume\Mute not written". Other
    // outcomes stay silent, and the outcome is returned so that a caller can skip steps that
    // depend on the write.
    auto outcome = writeRegistryValue(platform_.registry, root, key, name, value);
    if (outcome == WriteOutcome::Refused)
        refused(std::wstring(key) + L"\\" + std::wstring(name) + L" not written");
    return outcome;
}

// Sound.

void PlatformDeviceSettings::setSystemVolume(int level) {
    auto outcome = write(RegistryRoot::CurrentUser, kVolumeKey, L"Volume",
                                      dwordValue(volumeLevel32(level)));
    // With the registry value refused, the wave output is left alone too, so the level heard does
    // not part from the stored one.
    if (outcome == WriteOutcome::Refused)
        return;
    // The wave output takes the level for both channels: left in the low half, right in the high half.
    if (!platform_.audio.waveOutSetVolume(volumeLevel32(level)))
        refused(L"wave output volume not set");
}

void PlatformDeviceSettings::setRingerVolume(int level) {
    std::uint32_t level32 = volumeLevel32(level);
    auto outcome =
        write(RegistryRoot::CurrentUser, kVolumeKey, L"Ringer", dwordValue(level32));
    if (outcome == WriteOutcome::Refused)
        return;
    // InitVol takes the number 0 to 5, not the level. Converting back from the level also settles
    // numbers outside the table: 4 stores 0xCCCCCCCC and 4, while 9 stores 0 and 0.
    write(RegistryRoot::CurrentUser, kRingCategoryKey, L"InitVol",
                       dwordValue(volumeNumberOf(level32)));
}

void PlatformDeviceSettings::setInCallVolume(int level) {
    // A number the table does not list leaves the in-call volumes as they are.
    if (!isVolumeNumber(level))
        return;
    // A 16-bit level, not the doubled form used for the wave output. The three steps below are
    // independent: one that is refused adds its line and the next still runs.
    std::uint32_t phoneLevel = inCallLevel(level);
    write(RegistryRoot::CurrentUser, kPhoneKey, L"Vol", dwordValue(phoneLevel));
    write(RegistryRoot::CurrentUser, kPhoneKey, L"Ringer", dwordValue(phoneLevel));
    if (setHandsetVolume(platform_.telephony, phoneLevel))
        refused(L"handset volume not set");
}

void PlatformDeviceSettings::setRingScript(std::wstring_view script) {
    // An empty script is written as well, unlike an empty tone in setRingTone, which keeps the
    // current sound.
    write(RegistryRoot::CurrentUser, kRingToneKey, L"Script", textValue(script));
}

void PlatformDeviceSettings::setRingTone(std::wstring_view tone) {
    if (tone.empty())
        return;
    write(RegistryRoot::CurrentUser, kRingToneKey, L"Sound", textValue(tone));
}

void PlatformDeviceSettings::setAutoPickUp(int answer, int rings) {
    RegistryKeyScope key(platform_.registry, RegistryRoot::CurrentUser, kAutoPickUpKey);
    // A key that does not open is taken as a setting the phone lacks, so nothing is reported. Once
    // it is open, each of the two values is tried and reported by itself.
    if (!key.isOpen())
        return;
    if (!key.write(L"Ring", dwordValue(static_cast<std::uint32_t>(rings))))
        refused(std::wstring(kAutoPickUpKey) + L"\\Ring not written");
    if (!key.write(L"AutoPickUp", dwordValue(static_cast<std::uint32_t>(answer))))
        refused(std::wstring(kAutoPickUpKey) + L"\\AutoPickUp not written");
}

void PlatformDeviceSettings::setSoundClasses(int mask) {
    write(RegistryRoot::CurrentUser, kVolumeKey, L"Mute",
                       dwordValue(static_cast<std::uint32_t>(mask)));
    // Makes the audio system read the new mask at once, even after a refused write. ModeApplier
    // asks for another refresh after the later categories.
    refreshAudio();
}

void PlatformDeviceSettings::refreshAudio() { platform_.audio.audioUpdateFromRegistry(); }

void PlatformDeviceSettings::playModeSound(std::wstring_view path) {
    // SND_ASYNC lets the switch go on while the sound plays. The result is dropped, so a sound
    // that cannot be played does not make the switch incomplete.
    static_cast<void>(platform_.audio.playSound(path, platform::SND_ASYNC));
}

// Bluetooth, headset, radio.

void PlatformDeviceSettings::setPlatformStack(platform::BthMode mode) {
    if (platform_.bluetooth.bthSetMode(mode) != 0)
        refused(L"Bluetooth mode not set");
}

void PlatformDeviceSettings::setBluetoothState(int state) {
    // The platform's stack and the Widcomm stack are alternatives: states 1 and 2 switch Widcomm
    // off before the platform's goes on, and state 4 does the reverse. Keep that order, or both
    // could be on together. Numbers not listed, 3 among them, change nothing.
    switch (state) {
    case 0:
    case 5:  // off now; the watcher switches it on during calls
    case 6:
        setPlatformStack(platform::BthMode::PowerOff);
        setWidcommStack(false);
        break;
    case 1:
        setWidcommStack(false);
        setPlatformStack(platform::BthMode::Connectable);
        break;
    case 2:
        setWidcommStack(false);
        setPlatformStack(platform::BthMode::Discoverable);
        break;
    case 4:
        setPlatformStack(platform::BthMode::PowerOff);
        setWidcommStack(true);
        break;
    default:
        break;
    }
}

void PlatformDeviceSettings::setHeadsetState(int state) {
    // Other numbers leave the headset value as it is. ModeApplier passes 0 when the mode has no
    // such entry, so a missing entry writes 0.
    if (state != 0 && state != 1)
        return;
    write(RegistryRoot::CurrentUser, kHeadsetKey, L"ON",
                       dwordValue(static_cast<std::uint32_t>(state)));
}

std::uint32_t PlatformDeviceSettings::getRadioEquipmentState() {
    auto& tapi = platform_.telephony;
    platform::LineApp app = 0;
    std::uint32_t deviceCount = 0;
    // The callback ignores line messages, because the state is fetched by a direct call below. Any
    // step that fails leaves the result at 0, which ModeApplier takes as a radio that is not fully
    // on.
    if (failed(tapi.lineInitialize(app, [](const platform::LineMessage&) {}, kAppName, deviceCount)))
        return 0;
    std::uint32_t state = 0;
    std::uint32_t version = 0;
    // Only line device 0 is asked, with any version from 1.4 to 2.0 accepted.
    if (!failed(tapi.lineNegotiateAPIVersion(app, 0, platform::TAPI_VERSION_1_4, platform::TAPI_VERSION_2_0, version))) {
        platform::LineHandle line = 0;
        if (!failed(tapi.lineOpen(app, 0, line, version, 0, platform::LINECALLPRIVILEGE_OWNER,
                                  platform::LINEMEDIAMODE_INTERACTIVEVOICE))) {
            std::uint32_t equipmentState = 0;
            std::uint32_t radioSupport = 0;
            if (!failed(tapi.lineGetEquipmentState(line, equipmentState, radioSupport)))
                state = equipmentState;
            tapi.lineClose(line);
        }
    }
    tapi.lineShutdown(app);
    return state;
}

// Gives -1 when the Widcomm key does not open, 1 when StackMode is a nonzero number, and 0
// otherwise, including a missing value or one that is not a number.
int PlatformDeviceSettings::widcommStackState() {
    RegistryKeyScope key(platform_.registry, RegistryRoot::LocalMachine, kWidcommKey);
    if (!key.isOpen())
        return -1;
    auto stackMode = key.read(L"StackMode");
    auto number = stackMode ? platform::asDword(*stackMode) : std::nullopt;
    return number.value_or(0) != 0 ? 1 : 0;
}

// Returns 0 when the request was carried out or nothing had to be done, -1 without the Widcomm
// key, -2 without its tray window, and -3 when the stack came on too late or not at all. Switching
// off returns 0 in every case and does not wait for the stack to stop.
int PlatformDeviceSettings::setWidcommStack(bool on) {
    auto& windows = platform_.windows;
    if (!on) {
        if (widcommStackState() != 1)
            return 0;
        if (platform::Hwnd tray = windows.findWindow(kTrayClass, kTrayTitle))
            static_cast<void>(windows.sendMessageTimeout(tray, platform::WM_COMMAND, kWidcommOff, 0, kWidcommWait));
        return 0;
    }
    int state = widcommStackState();
    if (state == -1)
        return -1;
    // Looked up before the test for a stack that is already on, so a running stack without its
    // tray window gives -2, not 0.
    platform::Hwnd tray = windows.findWindow(kTrayClass, kTrayTitle);
    if (!tray)
        return -2;
    if (state == 1)
        return 0;
    // Taken before the command is sent, so the tray's answering time counts against kWidcommWait.
    // If the tray takes 2 seconds to answer, about 3 seconds are left for polling, or some 30
    // pauses.
    const std::uint32_t start = platform_.clock.tickCount();
    auto spent = [&] { return std::chrono::milliseconds(platform_.clock.tickCount() - start); };
    static_cast<void>(windows.sendMessageTimeout(tray, platform::WM_COMMAND, kWidcommOn, 0, kWidcommWait));
    // The stack takes a while to come on; meanwhile this thread keeps its system messages moving.
    int pauses = 0;
    bool cameOn = widcommStackState() == 1;
    // Ends at whichever limit comes first, the number of pauses or the time. The state was read
    // once before, so a stack that is already up costs no pause.
    while (!cameOn && pauses < kWidcommPolls && spent() < kWidcommWait) {
        // Only messages below WM_USER are dispatched; the program's own messages stay queued and
        // do not run in the middle of this wait.
        platform_.loop.dispatchPending(0, platform::WM_USER - 1);
        // The last pause is cut to the time left: with 4960 ms spent it sleeps 40 ms, not 100.
        platform_.clock.sleep(std::min(kWidcommPollPause, kWidcommWait - spent()));
        ++pauses;
        cameOn = widcommStackState() == 1;
    }
    // The limit counts pauses, not time: a stack seen on after 35 pauses gives 0, after 36 gives
    // -3 although it is on.
    return !cameOn || pauses > kWidcommPatientPolls ? -3 : 0;
}

// Backlight, power, screen.

void PlatformDeviceSettings::setBacklightOnTap(PowerSource source, int flag) {
    write(RegistryRoot::CurrentUser, kBacklightKey,
                       sideName(source, L"BacklightOnTap", L"ACBacklightOnTap"),
                       dwordValue(static_cast<std::uint32_t>(flag)));
}

void PlatformDeviceSettings::setBacklightTimeoutUnchecked(PowerSource source, int seconds) {
    write(RegistryRoot::CurrentUser, kBacklightKey,
                       sideName(source, L"BatteryTimeoutUnchecked", L"ACTimeoutUnchecked"),
                       dwordValue(static_cast<std::uint32_t>(seconds)));
}

void PlatformDeviceSettings::setBacklightTimeout(PowerSource source, int seconds) {
    // The mode file and the registry use different names for external power: the mode's
    // BatteryTimeoutAC ends up in ACTimeout.
    write(RegistryRoot::CurrentUser, kBacklightKey,
                       sideName(source, L"BatteryTimeout", L"ACTimeout"),
                       dwordValue(static_cast<std::uint32_t>(seconds)));
}

void PlatformDeviceSettings::setBacklightLevel(PowerSource source, int level) {
    write(RegistryRoot::CurrentUser, kBacklightKey,
                       sideName(source, L"BrightNess", L"ACBrightNess"), dwordValue(static_cast<std::uint32_t>(level)));
    // The on/off value follows from the level: level 0 stores 0, any other level stores 1. It is
    // written even when the level itself was refused.
    write(RegistryRoot::CurrentUser, kBacklightKey,
                       sideName(source, L"OnOffBatt", L"OnOffAC"), dwordValue(level != 0 ? 1 : 0));
}

void PlatformDeviceSettings::setSuspendTimeout(PowerSource source, int seconds) {
    // Stored for the whole machine, unlike the backlight values of the current user. ModeApplier
    // signals PowerManager/ReloadActivityTimeouts once both sides are written.
    write(RegistryRoot::LocalMachine, kPowerTimeoutsKey,
                       sideName(source, L"BattSuspendTimeout", L"ACSuspendTimeout"),
                       dwordValue(static_cast<std::uint32_t>(seconds)));
}

void PlatformDeviceSettings::setDisplayPower(int state) {
    auto& display = platform_.display;
    // A display driver without this escape has no such setting, so nothing is reported.
    if (!display.queryEscapeSupport(platform::SETPOWERMANAGEMENT))
        return;
    platform::VideoPowerManagement request;
    if (state == 0)
        request.powerState = platform::VideoPowerOff;
    else if (state == 1)
        request.powerState = platform::VideoPowerOn;
    else
        return;
    if (!display.setPowerManagement(request))
        refused(L"display power not set");
}

void PlatformDeviceSettings::setOrientation(int state) {
    platform::DevMode request;
    // Marks the orientation as the only member of the request that counts, so the other display
    // settings stay as they are.
    request.fields = platform::DM_DISPLAYORIENTATION;
    // ModeApplier feeds this from the same ScreenState entry as setDisplayPower: 0 and 1 go there,
    // 2 to 4 come here. Another number returns before the display is touched.
    switch (state) {
    case 2:
        request.displayOrientation = platform::DMDO_0;
        break;
    case 3:
        request.displayOrientation = platform::DMDO_270;
        break;
    case 4:
        request.displayOrientation = platform::DMDO_90;
        break;
    default:
        return;
    }
    if (platform_.display.changeDisplaySettingsEx(request) != platform::DISP_CHANGE_SUCCESSFUL)
        refused(L"display orientation not set");
}

// Program, call, events.

void PlatformDeviceSettings::signalNamedEvent(std::wstring_view name) {
    auto& events = platform_.events;
    // On Windows, creating an event under a name already in use opens the existing one, so the
    // signal reaches whoever waits on it. The handle is needed only for the signal and is closed
    // right after.
    if (auto event = events.createEvent(name)) {
        events.setEvent(*event);
        events.closeEvent(*event);
    }
}

int PlatformDeviceSettings::placeCall(std::wstring_view number) {
    // ModeApplier passes the mode's number without testing it, so this check is what keeps a mode
    // without a number from placing a call.
    if (number.empty())
        return 0;
    platform::PhoneMakeCallInfo request;
    request.destAddress = number;
    // phoneMakeCall gives 0 on success, which is turned round here: 1 means the call was accepted,
    // 0 that it was refused or there was no number.
    return platform_.phoneApp.phoneMakeCall(request) == 0 ? 1 : 0;
}

void PlatformDeviceSettings::startProgram(std::wstring_view path) {
    // The extension tests look anywhere in the lower-cased path, so a path may start both ways.
    std::wstring program = lowerCase(path);
    // The system's own programs would apply a mode again, and with it this very program: a
    // mode that names one of them would switch without end.
    if (isOwnProgram(program)) {
        // Goes to the log and not to failures_, so the switch still counts as applied whole.
        platform_.log.report("program.refused", std::wstring(path) + L": a mode does not start the mode manager itself");
        return;
    }
    if (program.find(L".exe") != std::wstring::npos)
        static_cast<void>(platform_.processes.createProcess(program, L""));
    // Not an else: "\tools.exe.lnk" contains both texts and goes through createProcess and then
    // shellExecute.
    if (program.find(L".lnk") != std::wstring::npos)
        static_cast<void>(platform_.processes.shellExecute(program));
}

}  // namespace cwx
