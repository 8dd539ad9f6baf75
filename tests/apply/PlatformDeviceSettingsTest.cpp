/*
 * Drives PlatformDeviceSettings against the in-memory platform and checks what each operation does
 * to it: values and the order of registry writes, and the exact calls to audio, telephony,
 * Bluetooth, display and process functions. Registry writes are recorded in tp.registry.writes and
 * the other calls in tp.log, so a test looks at one or both. Failures are injected by naming a
 * call or a registry value; the tests then check which steps are skipped and that opened handles
 * are closed. The Bluetooth tests also use a simulated clock and tray window to follow the
 * waiting.
 */
#include "apply/PlatformDeviceSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/RecordingPlatform.h"

namespace cwx::test {
namespace {

using platform::RegistryRoot;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr auto HKCU = RegistryRoot::CurrentUser;
constexpr auto HKLM = RegistryRoot::LocalMachine;
constexpr std::wstring_view kVolume = L"\\ControlPanel\\Volume";
constexpr std::wstring_view kRingCategory = L"\\ControlPanel\\SoundCategories\\Ring";
constexpr std::wstring_view kPhone = L"\\ControlPanel\\Phone";
constexpr std::wstring_view kRingTone = L"\\ControlPanel\\Sounds\\RingTone0";
constexpr std::wstring_view kAutoPickUp = L"\\ControlPanel\\AutoPickUp";
constexpr std::wstring_view kBacklight = L"\\ControlPanel\\BackLight";
// This path and the Widcomm one are looked up under LocalMachine, the others under CurrentUser.
constexpr std::wstring_view kTimeouts = L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr std::wstring_view kWidcomm = L"SOFTWARE\\Widcomm\\BtConfig\\General";
constexpr std::wstring_view kHeadset = L"\\Software\\HTC\\BTProfile";

// The phone's keys exist; the optional ones (Widcomm stack, headset profile) only where a test adds them.
class DeviceSettingsTest : public ::testing::Test {
protected:
    DeviceSettingsTest() {
        // Keys must exist beforehand because the operations open keys and do not create them;
        // MissingHeadsetProfileIsNotCreated pins this for the headset profile.
        for (auto key : {kVolume, kRingCategory, kPhone, kRingTone, kAutoPickUp, kBacklight})
            tp.registry.createKey(HKCU, key);
        tp.registry.createKey(HKLM, kTimeouts);
    }
    // Every step closes the keys it opened.
    void TearDown() override { EXPECT_EQ(tp.registry.openKeys(), 0); }

    // Empty when the key or the value is absent, which lets a test tell a value that was not
    // written from a written 0.
    std::optional<std::uint32_t> dword(RegistryRoot root, std::wstring_view key, std::wstring_view name) const {
        return tp.registry.dword(root, key, name);
    }
    // Value names in the order of writing, without their keys. Names such as Ringer occur in more
    // than one key, so tests combine this with dword to pin the place.
    std::vector<std::wstring> writtenNames() const {
        std::vector<std::wstring> names;
        for (const auto& write : tp.registry.writes)
            names.push_back(write.name);
        return names;
    }

    // Declared before device, which is built on tp.platform and must not outlive it.
    TestPlatform tp;
    PlatformDeviceSettings device{tp.platform};
};

// Volumes.

struct LevelCase {
    // The expected results for one volume number. A step is 0x3333, a fifth of 0xFFFF, so number 3
    // gives 0x9999 for one channel. level32 repeats that in both halves, 0x99999999, for left and
    // right. initVol is the plain number.
    int number;
    std::uint32_t level16;
    std::uint32_t level32;
    std::uint32_t initVol;
    std::optional<std::uint32_t> inCall;  // nullopt: not in the table
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << "volume number " << c.number; }

class VolumeLevels : public DeviceSettingsTest, public ::testing::WithParamInterface<LevelCase> {};

// The registry and the wave output must receive the same 32-bit value; otherwise the volume heard
// now would differ from the stored one.
TEST_P(VolumeLevels, SystemVolumeGoesToRegistryAndBothChannelsOfTheWaveOutput) {
    device.setSystemVolume(GetParam().number);
    EXPECT_EQ(dword(HKCU, kVolume, L"Volume"), GetParam().level32);
    EXPECT_THAT(tp.log.calls, ElementsAre(call("waveOutSetVolume", GetParam().level32)));
}

// The ringer has two scales: the Ringer value holds the 32-bit level, InitVol the number 0 to 5.
// The order of the two writes is fixed because a refused first write suppresses the second.
TEST_P(VolumeLevels, RingerVolumeAlsoSetsTheRingCategory) {
    device.setRingerVolume(GetParam().number);
    EXPECT_EQ(dword(HKCU, kVolume, L"Ringer"), GetParam().level32);
    EXPECT_EQ(dword(HKCU, kRingCategory, L"InitVol"), GetParam().initVol);
    EXPECT_THAT(writtenNames(), ElementsAre(L"Ringer", L"InitVol"));
}

TEST_P(VolumeLevels, InCallVolumeGoesToRegistryAndHandset) {
    // The handset call needs a telephony device of this name. Without one only the registry values
    // would be written.
    tp.telephony.phoneNames = {L"Cellular Phone"};
    device.setInCallVolume(GetParam().number);
    if (!GetParam().inCall) {
        // A number the table does not list leaves the in-call volumes as they are.
        EXPECT_THAT(tp.registry.writes, IsEmpty());
        EXPECT_THAT(tp.log.calls, IsEmpty());
        return;
    }
    EXPECT_EQ(dword(HKCU, kPhone, L"Vol"), GetParam().inCall);
    EXPECT_EQ(dword(HKCU, kPhone, L"Ringer"), GetParam().inCall);
    EXPECT_THAT(writtenNames(), ElementsAre(L"Vol", L"Ringer"));
    // The fake gives handle 100 to device 0, the only one here. Its volume is the 16-bit level,
    // not the doubled one.
    EXPECT_THAT(tp.log.starting("phoneSetVolume"),
                ElementsAre(call("phoneSetVolume", 100, platform::PHONEHOOKSWITCHDEV_HANDSET, *GetParam().inCall)));
}

// Numbers outside 0 to 5 behave in two ways: system and ringer volume fall back to 0, which is
// silence, while the in-call volume is not touched. For the in-call volume 0 itself gives 0x1111,
// a low but audible level.
INSTANTIATE_TEST_SUITE_P(Numbers, VolumeLevels,
                         ::testing::Values(LevelCase{0, 0, 0, 0, 0x1111},  // in-call volume is never silent
                                           LevelCase{1, 0x3333, 0x33333333, 1, 0x3333},
                                           LevelCase{2, 0x6666, 0x66666666, 2, 0x6666},
                                           LevelCase{3, 0x9999, 0x99999999, 3, 0x9999},
                                           LevelCase{4, 0xCCCC, 0xCCCCCCCC, 4, 0xCCCC},
                                           LevelCase{5, 0xFFFF, 0xFFFFFFFF, 5, 0xFFFF},
                                           LevelCase{6, 0, 0, 0, std::nullopt}, LevelCase{9, 0, 0, 0, std::nullopt},
                                           LevelCase{-1, 0, 0, 0, std::nullopt}));

// The wave output follows the registry write and depends on it, so a refusal leaves both at their
// old level.
TEST_F(DeviceSettingsTest, RefusedVolumeWriteSkipsTheWaveOutput) {
    tp.registry.failWritesTo(L"Volume");
    device.setSystemVolume(3);
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

// Differs from a refused write: if the Volume key cannot be opened at all, the write is passed
// over and the rest of the operation goes on. So number 2 still reaches the wave output as
// 0x66666666, and 4 still reaches InitVol.
TEST(DeviceSettingsWithoutKeys, MissingVolumeKeyStillSetsTheWaveOutputAndInitVol) {
    TestPlatform tp;
    tp.registry.createKey(HKCU, kRingCategory);
    PlatformDeviceSettings device(tp.platform);
    device.setSystemVolume(2);
    device.setRingerVolume(4);
    EXPECT_THAT(tp.log.calls, ElementsAre(call("waveOutSetVolume", 0x66666666)));
    EXPECT_EQ(tp.registry.dword(HKCU, kRingCategory, L"InitVol"), 4u);
}

TEST_F(DeviceSettingsTest, RefusedRingerWriteSkipsInitVol) {
    tp.registry.failWritesTo(L"Ringer");
    device.setRingerVolume(3);
    EXPECT_THAT(tp.registry.writes, IsEmpty());
}

// In-call volume on the phone device.

class HandsetVolume : public DeviceSettingsTest {
protected:
    // Builds the calls expected while the devices are searched: one initialisation, then a version
    // negotiation and a capability query per device. The number of devices is the whole input,
    // since the search does not stop at a match. 31 is the handle the fake returns for the
    // initialisation.
    std::vector<std::string> searchOf(std::uint32_t devices) {
        std::vector<std::string> calls{call("phoneInitializeEx", L"CWXTools", platform::TAPI_VERSION_2_0,
                                            platform::PHONEINITIALIZEEXOPTION_USEEVENT)};
        for (std::uint32_t device = 0; device < devices; ++device) {
            calls.push_back(call("phoneNegotiateAPIVersion", 31, device, platform::TAPI_VERSION_2_0,
                                 platform::TAPI_VERSION_2_0));
            calls.push_back(call("phoneGetDevCaps", 31, device, platform::TAPI_VERSION_2_0));
        }
        return calls;
    }
    // Takes the first list by value, so the result can be extended without altering the caller's
    // list.
    static std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }
};

TEST_F(HandsetVolume, LastCellularPhoneGetsTheVolume) {
    // Devices 0 and 2 bear the exact name. The later one wins, so the open call names device 2 and
    // its handle is 102, that is 100 plus the device number.
    tp.telephony.phoneNames = {L"Cellular Phone", L"Cellular Phone 2", L"Cellular Phone", L"Modem"};
    device.setInCallVolume(2);
    EXPECT_THAT(tp.log.calls,
                ElementsAreArray(concat(
                    searchOf(4),
                    {call("phoneOpen", 31, 2, platform::TAPI_VERSION_2_0, 0, platform::PHONEPRIVILEGE_OWNER),
                     call("phoneNegotiateExtVersion", 31, 2, platform::TAPI_VERSION_2_0, 0x00010000, 0x00010000),
                     call("phoneSetVolume", 102, platform::PHONEHOOKSWITCHDEV_HANDSET, 0x6666), "phoneClose 102",
                     "phoneShutdown 31"})));
}

TEST_F(HandsetVolume, OnlyTheExactNameMatches) {
    // An additional suffix, other case and a mere beginning of the name all fail to match. The
    // search still ends with a shutdown, though no phone was opened.
    tp.telephony.phoneNames = {L"Cellular Phone 2", L"cellular phone", L"Cellular"};
    device.setInCallVolume(2);
    EXPECT_THAT(tp.log.calls, ElementsAreArray(concat(searchOf(3), {"phoneShutdown 31"})));
    EXPECT_EQ(dword(HKCU, kPhone, L"Vol"), 0x6666u);  // the registry values are written all the same
}

TEST_F(HandsetVolume, DeviceThatDoesNotAnswerIsPassedOver) {
    tp.telephony.phoneNames = {L"Cellular Phone"};
    // A device whose version cannot be negotiated is no candidate, even though its name would
    // match. The initialisation is undone all the same.
    tp.telephony.failing = {"phoneNegotiateAPIVersion"};
    device.setInCallVolume(1);
    EXPECT_THAT(tp.log.starting("phoneOpen"), IsEmpty());
    EXPECT_THAT(tp.log.starting("phoneShutdown"), ElementsAre("phoneShutdown 31"));
}

TEST_F(HandsetVolume, FailuresCloseWhatWasOpened) {
    struct Case {
        std::string failing;
        std::vector<std::string> tail;  // calls after the device search
    };
    const std::string open = call("phoneOpen", 31, 0, platform::TAPI_VERSION_2_0, 0, platform::PHONEPRIVILEGE_OWNER);
    const std::string ext = call("phoneNegotiateExtVersion", 31, 0, platform::TAPI_VERSION_2_0, 0x00010000, 0x00010000);
    const std::string volume = call("phoneSetVolume", 100, platform::PHONEHOOKSWITCHDEV_HANDSET, 0x1111);
    // Each row fails one step later than the row before. A failed phoneOpen leaves no handle, so
    // there is only the shutdown; from then on the phone is closed first and the library shut down
    // after it.
    const Case cases[] = {
        {"phoneOpen", {open, "phoneShutdown 31"}},
        {"phoneNegotiateExtVersion", {open, ext, "phoneClose 100", "phoneShutdown 31"}},
        {"phoneSetVolume", {open, ext, volume, "phoneClose 100", "phoneShutdown 31"}},
    };
    tp.telephony.phoneNames = {L"Cellular Phone"};
    for (const auto& c : cases) {
        tp.log.clear();
        tp.telephony.failing = {c.failing};
        device.setInCallVolume(0);
        EXPECT_THAT(tp.log.calls, ElementsAreArray(concat(searchOf(1), c.tail))) << c.failing;
    }
}

TEST_F(HandsetVolume, FailedInitialisationStopsAtOnce) {
    tp.telephony.phoneNames = {L"Cellular Phone"};
    tp.telephony.failing = {"phoneInitializeEx"};
    device.setInCallVolume(0);
    // searchOf(0) is the initialisation alone. As it returned no handle, no shutdown may follow.
    EXPECT_THAT(tp.log.calls, ElementsAreArray(searchOf(0)));
}

// Ringing and sound classes.

TEST_F(DeviceSettingsTest, EmptyRingScriptIsWrittenButEmptyRingToneIsNot) {
    // A tone already in place, so that the check can tell a skipped write from one that stores an
    // empty text.
    tp.registry.put(HKCU, kRingTone, L"Sound", platform::textValue(L"\\Windows\\Ring1.wav"));
    device.setRingScript(L"");
    device.setRingTone(L"");
    // Compares the whole value, type and bytes included, and not just the text read back.
    EXPECT_EQ(tp.registry.value(HKCU, kRingTone, L"Script"), platform::textValue(L""));
    EXPECT_EQ(tp.registry.text(HKCU, kRingTone, L"Sound"), L"\\Windows\\Ring1.wav");

    device.setRingScript(L"av0pw3r");
    device.setRingTone(L"mystic ");
    EXPECT_EQ(tp.registry.value(HKCU, kRingTone, L"Script"), platform::textValue(L"av0pw3r"));
    EXPECT_EQ(tp.registry.value(HKCU, kRingTone, L"Sound"), platform::textValue(L"mystic "));
}

// The number of rings goes in before the flag, so the flag is not switched on while the old number
// still stands.
TEST_F(DeviceSettingsTest, AutoPickUpWritesRingsThenFlag) {
    device.setAutoPickUp(1, 3);
    EXPECT_THAT(writtenNames(), ElementsAre(L"Ring", L"AutoPickUp"));
    EXPECT_EQ(dword(HKCU, kAutoPickUp, L"Ring"), 3u);
    EXPECT_EQ(dword(HKCU, kAutoPickUp, L"AutoPickUp"), 1u);
}

// The number is stored as it is, 0 as well as 7, and each call ends in one refresh of the audio
// settings.
TEST_F(DeviceSettingsTest, SoundClassesWriteMuteThenRefreshAudio) {
    device.setSoundClasses(0);
    EXPECT_EQ(dword(HKCU, kVolume, L"Mute"), 0u);
    device.setSoundClasses(7);
    EXPECT_EQ(dword(HKCU, kVolume, L"Mute"), 7u);
    EXPECT_THAT(tp.log.calls, ElementsAre("audioUpdateFromRegistry", "audioUpdateFromRegistry"));
}

// The refresh does not depend on the write: without the Volume key nothing is stored, yet the
// audio system is told to read its settings again.
TEST(DeviceSettingsWithoutKeys, SoundClassesRefreshAudioWithoutTheKey) {
    TestPlatform tp;
    PlatformDeviceSettings device(tp.platform);
    device.setSoundClasses(7);
    EXPECT_THAT(tp.registry.writes, IsEmpty());
    EXPECT_THAT(tp.log.calls, ElementsAre("audioUpdateFromRegistry"));
}

// SND_ASYNC makes the call return while the sound is still playing, so a long sound does not hold
// up the rest of the switch.
TEST_F(DeviceSettingsTest, ModeSoundPlaysAsynchronously) {
    device.playModeSound(L"\\Windows\\Chime.wav");
    EXPECT_THAT(tp.log.calls, ElementsAre(call("playSound", L"\\Windows\\Chime.wav", platform::SND_ASYNC)));
}

// Bluetooth.

constexpr std::uint32_t kOff = 4097;
// The command numbers that the tray window understands as on and off, sent as the wParam of
// WM_COMMAND.
constexpr std::uint32_t kOn = 4098;

// Simulates the Widcomm stack with two parts: a StackMode value in the registry, from which the
// state is read, and a tray window that changes this value when commanded. Either can be present
// without the other, which some tests use.
class BluetoothTest : public DeviceSettingsTest {
protected:
    // The Widcomm stack in the given state, with its tray window, which switches the stack
    // when told to (on after a number of polls).
    void installWidcomm(bool on, int sleepsUntilOn = 0) {
        setStackMode(on ? 1 : 0);
        // The operation looks for the tray by its window, so class and title must be kept as they
        // are here.
        tray = tp.windows.createWindow(L"WCE_BTTRAY", L"Bluetooth Console", 0,
                                       [this, sleepsUntilOn](platform::Hwnd, std::uint32_t message,
                                                             platform::WParam wParam, platform::LParam) {
                                           if (message == platform::WM_COMMAND && wParam == kOff)
                                               setStackMode(0);
                                           // With a delay the command to switch on changes nothing
                                           // at once; the sleep hook below brings the stack up
                                           // later. Switching off takes effect immediately.
                                           if (message == platform::WM_COMMAND && wParam == kOn && sleepsUntilOn == 0)
                                               setStackMode(1);
                                           return platform::LResult{0};
                                       });
        if (sleepsUntilOn > 0)
            tp.clock.onSleep = [this, sleepsUntilOn](std::chrono::milliseconds) {
                // Counts the sleeps of the waiting loop and switches the stack on at exactly the
                // given one. sleeps belongs to the fixture, so a test that installs several trays
                // must set it back to 0 to start a new count.
                if (++sleeps == sleepsUntilOn)
                    setStackMode(1);
            };
    }
    // Also creates the key if needed, which makes the stack count as installed even without a
    // tray.
    void setStackMode(std::uint32_t mode) { tp.registry.put(HKLM, kWidcomm, L"StackMode", platform::dwordValue(mode)); }
    // Uses the handle in tray, so it gives a usable expectation only after installWidcomm has run.
    std::string command(std::uint32_t id) const { return call("sendMessage", tray, platform::WM_COMMAND, id, 0); }

    platform::Hwnd tray = 0;
    int sleeps = 0;
};

TEST_F(BluetoothTest, RowsWithTheWidcommStackOn) {
    struct Case {
        int state;
        std::vector<std::string> calls;
    };
    installWidcomm(true);
    // The order depends on the direction. States 1 and 2 switch the Widcomm stack off before the
    // platform stack is set to that mode, while 0, 5 and 6 set the platform stack to 0 first. 3, 7
    // and -1 cause no call.
    const Case cases[] = {
        {0, {"bthSetMode 0", command(kOff)}}, {1, {command(kOff), "bthSetMode 1"}},
        {2, {command(kOff), "bthSetMode 2"}}, {3, {}},
        {4, {"bthSetMode 0"}},  // already on: nothing to send
        {5, {"bthSetMode 0", command(kOff)}}, {6, {"bthSetMode 0", command(kOff)}},
        {7, {}},                              {-1, {}},
    };
    for (const auto& c : cases) {
        // The tray really changes the value, so a row that switched the stack off would otherwise
        // leave the next row with the wrong starting state.
        setStackMode(1);
        tp.log.clear();
        device.setBluetoothState(c.state);
        EXPECT_THAT(tp.log.calls, ElementsAreArray(c.calls)) << c.state;
    }
}

TEST_F(BluetoothTest, RowsWithTheWidcommStackOff) {
    struct Case {
        int state;
        std::vector<std::string> calls;
    };
    installWidcomm(false);
    // With the stack already off, no off command is sent, and only the platform calls of the
    // previous table remain. State 4 is the one row that needs the tray.
    const Case cases[] = {
        {0, {"bthSetMode 0"}}, {1, {"bthSetMode 1"}}, {2, {"bthSetMode 2"}},
        {4, {"bthSetMode 0", command(kOn)}},  // comes on at the first poll
        {5, {"bthSetMode 0"}}, {6, {"bthSetMode 0"}},
    };
    for (const auto& c : cases) {
        setStackMode(0);
        tp.log.clear();
        device.setBluetoothState(c.state);
        EXPECT_THAT(tp.log.calls, ElementsAreArray(c.calls)) << c.state;
    }
}

TEST_F(BluetoothTest, WithoutWidcommOnlyThePlatformStackIsSwitched) {
    for (int state : {0, 1, 2, 4, 5, 6}) {
        tp.log.clear();
        device.setBluetoothState(state);
        // State 4 also gives bthSetMode 0 here: the platform stack is switched first, and the
        // missing Widcomm stack then adds no call.
        std::string mode = state == 1 ? "bthSetMode 1" : state == 2 ? "bthSetMode 2" : "bthSetMode 0";
        EXPECT_THAT(tp.log.calls, ElementsAre(mode)) << state;
    }
}

// Three results: -1 when the key is missing, 0 when it is there but StackMode is absent, zero or
// not a DWORD, and 1 for any other number, so that a mode of 3 also reads as 1.
TEST_F(BluetoothTest, StackStateFromTheRegistry) {
    EXPECT_EQ(device.widcommStackState(), -1);
    tp.registry.createKey(HKLM, kWidcomm);
    EXPECT_EQ(device.widcommStackState(), 0);  // no StackMode
    tp.registry.put(HKLM, kWidcomm, L"StackMode", platform::textValue(L"1"));
    EXPECT_EQ(device.widcommStackState(), 0);  // not a DWORD
    setStackMode(3);
    EXPECT_EQ(device.widcommStackState(), 1);
    setStackMode(0);
    EXPECT_EQ(device.widcommStackState(), 0);
}

// The negative results tell the causes apart: -1 means no stack is installed, -2 that its tray
// window was not found. No message goes out in any of these cases.
TEST_F(BluetoothTest, SwitchingOnWithoutStackOrTray) {
    EXPECT_EQ(device.setWidcommStack(true), -1);
    setStackMode(0);
    EXPECT_EQ(device.setWidcommStack(true), -2);
    setStackMode(1);  // the tray is looked for before the stack counts as already on
    EXPECT_EQ(device.setWidcommStack(true), -2);
    EXPECT_EQ(device.setWidcommStack(false), 0);
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

TEST_F(BluetoothTest, SwitchingOnWhenAlreadyOnSendsNothing) {
    installWidcomm(true);
    EXPECT_EQ(device.setWidcommStack(true), 0);
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

TEST_F(BluetoothTest, SwitchingOffWhenAlreadyOffSendsNothing) {
    installWidcomm(false);
    EXPECT_EQ(device.setWidcommStack(false), 0);
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

TEST_F(BluetoothTest, SwitchingOnPumpsSystemMessagesWhileWaiting) {
    // The stack comes on during the third sleep, so exactly three rounds of waiting are expected
    // after the command.
    installWidcomm(false, 3);
    EXPECT_EQ(device.setWidcommStack(true), 0);
    std::vector<std::string> expected{command(kOn)};
    for (int poll = 0; poll < 3; ++poll) {
        // Each round dispatches waiting messages up to WM_USER - 1 before it sleeps. Windows stay
        // responsive that way, while messages from WM_USER upwards remain queued and cannot start
        // other work of the program in the middle of the switch.
        expected.push_back(call("dispatchPending", 0, platform::WM_USER - 1));
        expected.push_back("sleep 100");
    }
    EXPECT_THAT(tp.log.calls, ElementsAreArray(expected));
}

TEST_F(BluetoothTest, SlowStackCountsAsFailure) {
    struct Case {
        int sleepsUntilOn;
        int result;
    };
    // The limit lies between 35 and 36 sleeps of 100 ms. A stack that takes 3500 ms is a success;
    // one that takes 3600 ms gives -3, although it does come on.
    for (const Case c : {Case{1, 0}, Case{35, 0}, Case{36, -3}, Case{50, -3}}) {
        sleeps = 0;
        installWidcomm(false, c.sleepsUntilOn);
        EXPECT_EQ(device.setWidcommStack(true), c.result) << c.sleepsUntilOn;
        // Holds for the failing rows as well: -3 reports that the stack was slow, not that it is
        // off.
        EXPECT_EQ(device.widcommStackState(), 1);
        // Removes this round's tray, so that the next search can only find the newly created
        // window.
        tp.windows.destroyWindow(tray);
    }
}

// 1000 sleeps are never reached. The loop gives up after 50 rounds of 100 ms, which make up the
// 5000 ms.
TEST_F(BluetoothTest, StackThatNeverComesOnIsPolledFiftyTimes) {
    installWidcomm(false, 1000);
    EXPECT_EQ(device.setWidcommStack(true), -3);
    EXPECT_EQ(tp.log.starting("dispatchPending").size(), 50u);
    EXPECT_EQ(tp.clock.slept, std::chrono::milliseconds(5000));
}

// A tray that takes long to answer the command leaves only the rest of the five seconds for
// the stack to come on; the command itself is bounded by them.
TEST_F(BluetoothTest, ASlowTrayCountsAgainstTheFiveSeconds) {
    struct Case {
        std::uint32_t answerMs;
        int result;
        std::chrono::milliseconds slept;
    };
    // The time to answer and the time slept add up to 5000 ms: 0 + 5000, 4250 + 750, 5000 + 0. The
    // 750 is no multiple of 100, so the sleeping is cut to what is left.
    for (const Case c : {Case{0, -3, std::chrono::milliseconds(5000)}, Case{4250, -3, std::chrono::milliseconds(750)},
                         Case{5000, -3, std::chrono::milliseconds(0)}}) {
        installWidcomm(false, 1000);
        tp.windows.destroyWindow(tray);
        // Replaces the tray of installWidcomm by one that moves the clock forward while it handles
        // the message, as a blocked sender would experience it, and never switches the stack on.
        tray = tp.windows.createWindow(L"WCE_BTTRAY", L"Bluetooth Console", 0,
                                       [this, c](platform::Hwnd, std::uint32_t, platform::WParam, platform::LParam) {
                                           tp.clock.ticks += c.answerMs;
                                           return platform::LResult{0};
                                       });
        tp.clock.slept = {};
        tp.windows.sendBounds.clear();
        std::uint32_t start = tp.clock.ticks;
        EXPECT_EQ(device.setWidcommStack(true), c.result) << c.answerMs;
        EXPECT_EQ(tp.clock.slept, c.slept) << c.answerMs;
        EXPECT_EQ(tp.clock.ticks - start, 5000u) << c.answerMs;
        // The command is sent once, with the full five seconds as its limit, so a tray that hangs
        // cannot block the caller for longer.
        EXPECT_THAT(tp.windows.sendBounds, ElementsAre(std::chrono::milliseconds(5000))) << c.answerMs;
    }
}

// Switching off does not wait for the stack afterwards, but the message itself could hang just as
// well, so it carries the same limit.
TEST_F(BluetoothTest, SwitchingOffBoundsTheCommandToo) {
    installWidcomm(true);
    EXPECT_EQ(device.setWidcommStack(false), 0);
    EXPECT_THAT(tp.windows.sendBounds, ElementsAre(std::chrono::milliseconds(5000)));
}

// Headset.

TEST_F(DeviceSettingsTest, HeadsetSwitchIsWrittenOnlyForZeroAndOne) {
    tp.registry.createKey(HKCU, kHeadset);
    device.setHeadsetState(1);
    EXPECT_EQ(dword(HKCU, kHeadset, L"ON"), 1u);
    device.setHeadsetState(0);
    EXPECT_EQ(dword(HKCU, kHeadset, L"ON"), 0u);
    // Numbers other than 0 and 1 mean that the headset is left alone. The two writes counted below
    // are those of the valid calls before.
    device.setHeadsetState(2);
    device.setHeadsetState(-1);
    EXPECT_EQ(tp.registry.writes.size(), 2u);
}

// A phone without this profile must not acquire the key through a switch, so the test also asks
// whether the key has come into being.
TEST_F(DeviceSettingsTest, MissingHeadsetProfileIsNotCreated) {
    device.setHeadsetState(1);
    EXPECT_THAT(tp.registry.writes, IsEmpty());
    EXPECT_FALSE(tp.registry.openKey(HKCU, kHeadset).has_value());
}

// Radio equipment state.

class RadioQuery : public DeviceSettingsTest {
protected:
    const std::string initialize = call("lineInitialize", L"CWXTools");
    const std::string negotiate = call("lineNegotiateAPIVersion", 11, 0, platform::TAPI_VERSION_1_4,
                                       platform::TAPI_VERSION_2_0);
    const std::string open = call("lineOpen", 11, 0, platform::TAPI_VERSION_2_0, 0, platform::LINECALLPRIVILEGE_OWNER,
                                  platform::LINEMEDIAMODE_INTERACTIVEVOICE);
    const std::string query = "lineGetEquipmentState 21";
};

TEST_F(RadioQuery, ReadsTheLineEquipmentStateAndClosesTheLine) {
    tp.telephony.equipmentState = platform::LINEEQUIPSTATE_FULL;
    EXPECT_EQ(device.getRadioEquipmentState(), platform::LINEEQUIPSTATE_FULL);
    // The handles are released in reverse order, the line before the library.
    EXPECT_THAT(tp.log.calls, ElementsAre(initialize, negotiate, open, query, "lineClose 21", "lineShutdown 11"));
    tp.telephony.equipmentState = platform::LINEEQUIPSTATE_MINIMUM;
    // The second query returns the changed state, so the answer is not kept from the first.
    EXPECT_EQ(device.getRadioEquipmentState(), platform::LINEEQUIPSTATE_MINIMUM);
}

TEST_F(RadioQuery, FailuresGiveAStateOtherThanFull) {
    struct Case {
        std::string failing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"lineInitialize", {initialize}},
        {"lineNegotiateAPIVersion", {initialize, negotiate, "lineShutdown 11"}},
        {"lineOpen", {initialize, negotiate, open, "lineShutdown 11"}},
        {"lineGetEquipmentState", {initialize, negotiate, open, query, "lineClose 21", "lineShutdown 11"}},
    };
    // The fake holds the full state throughout, so the result must not be taken from it when a
    // step fails.
    tp.telephony.equipmentState = platform::LINEEQUIPSTATE_FULL;
    for (const auto& c : cases) {
        tp.log.clear();
        tp.telephony.failing = {c.failing};
        // Matters to ModeApplier, which leaves the radio alone when the state is full. A failed
        // query must not look like that, or a radio that is off would not be switched on.
        EXPECT_NE(device.getRadioEquipmentState(), platform::LINEEQUIPSTATE_FULL) << c.failing;
        EXPECT_THAT(tp.log.calls, ElementsAreArray(c.calls)) << c.failing;
    }
}

// Backlight and suspend timeouts.

struct RegistryCase {
    // An operation together with the single registry value it must write. std::function lets
    // setters of the same shape share one loop.
    std::function<void(PlatformDeviceSettings&, PowerSource, int)> operation;
    PowerSource source;
    RegistryRoot root;
    std::wstring_view key;
    std::wstring_view name;
};

TEST_F(DeviceSettingsTest, BacklightAndSuspendValueNames) {
    auto onTap = [](PlatformDeviceSettings& d, PowerSource s, int v) { d.setBacklightOnTap(s, v); };
    auto unchecked = [](PlatformDeviceSettings& d, PowerSource s, int v) { d.setBacklightTimeoutUnchecked(s, v); };
    auto timeout = [](PlatformDeviceSettings& d, PowerSource s, int v) { d.setBacklightTimeout(s, v); };
    auto suspend = [](PlatformDeviceSettings& d, PowerSource s, int v) { d.setSuspendTimeout(s, v); };
    const RegistryCase cases[] = {
        {onTap, PowerSource::Battery, HKCU, kBacklight, L"BacklightOnTap"},
        {onTap, PowerSource::External, HKCU, kBacklight, L"ACBacklightOnTap"},
        {unchecked, PowerSource::Battery, HKCU, kBacklight, L"BatteryTimeoutUnchecked"},
        {unchecked, PowerSource::External, HKCU, kBacklight, L"ACTimeoutUnchecked"},
        {timeout, PowerSource::Battery, HKCU, kBacklight, L"BatteryTimeout"},
        {timeout, PowerSource::External, HKCU, kBacklight, L"ACTimeout"},
        {suspend, PowerSource::Battery, HKLM, kTimeouts, L"BattSuspendTimeout"},
        {suspend, PowerSource::External, HKLM, kTimeouts, L"ACSuspendTimeout"},
    };
    // Counted up before each row, so the rows write 101 to 108. Since no number repeats, a value
    // left by another row cannot satisfy the check.
    int value = 100;
    for (const auto& c : cases) {
        tp.registry.writes.clear();
        c.operation(device, c.source, ++value);
        // Ends the test on failure, since front() on an empty list would be undefined.
        ASSERT_EQ(tp.registry.writes.size(), 1u) << std::string(c.name.begin(), c.name.end());
        const auto& write = tp.registry.writes.front();
        EXPECT_EQ(write.root, c.root);
        EXPECT_EQ(write.name, c.name);
        EXPECT_EQ(dword(c.root, c.key, c.name), static_cast<std::uint32_t>(value));
    }
    // A timeout of 0 is stored as 0 and not treated as a missing value.
    device.setSuspendTimeout(PowerSource::Battery, 0);
    EXPECT_EQ(dword(HKLM, kTimeouts, L"BattSuspendTimeout"), 0u);
}

// The switch value is derived from the level: 3 gives 1, and 0 gives 0. Battery and external power
// have their own pair of names, and setting one pair must leave the other as it was.
TEST_F(DeviceSettingsTest, BacklightLevelWritesLevelThenSwitch) {
    device.setBacklightLevel(PowerSource::Battery, 3);
    EXPECT_THAT(writtenNames(), ElementsAre(L"BrightNess", L"OnOffBatt"));
    EXPECT_EQ(dword(HKCU, kBacklight, L"BrightNess"), 3u);
    EXPECT_EQ(dword(HKCU, kBacklight, L"OnOffBatt"), 1u);
    device.setBacklightLevel(PowerSource::Battery, 0);
    EXPECT_EQ(dword(HKCU, kBacklight, L"BrightNess"), 0u);
    EXPECT_EQ(dword(HKCU, kBacklight, L"OnOffBatt"), 0u);
    // The other side's values are untouched.
    EXPECT_FALSE(dword(HKCU, kBacklight, L"ACBrightNess").has_value());
    EXPECT_FALSE(dword(HKCU, kBacklight, L"OnOffAC").has_value());

    tp.registry.writes.clear();
    device.setBacklightLevel(PowerSource::External, 7);
    EXPECT_THAT(writtenNames(), ElementsAre(L"ACBrightNess", L"OnOffAC"));
    EXPECT_EQ(dword(HKCU, kBacklight, L"OnOffAC"), 1u);
    // Still the 0 written for battery above, although the external level is now 7.
    EXPECT_EQ(dword(HKCU, kBacklight, L"BrightNess"), 0u);
}

// Screen.

TEST_F(DeviceSettingsTest, DisplayPowerThroughTheEscape) {
    device.setDisplayPower(0);
    device.setDisplayPower(1);
    // Neither off nor on: the support query is still made, but no power request follows it.
    device.setDisplayPower(5);
    const std::string query = call("queryEscapeSupport", platform::SETPOWERMANAGEMENT);
    EXPECT_THAT(tp.log.calls, ElementsAre(query, call("setPowerManagement", 12, 1, platform::VideoPowerOff), query,
                                          call("setPowerManagement", 12, 1, platform::VideoPowerOn), query));
}

// The answer to the query decides. Without support for the escape the request is not sent at all.
TEST_F(DeviceSettingsTest, DisplayWithoutPowerEscapeIsLeftAlone) {
    tp.display.powerEscapeSupported = false;
    device.setDisplayPower(0);
    EXPECT_THAT(tp.log.calls, ElementsAre(call("queryEscapeSupport", platform::SETPOWERMANAGEMENT)));
}

TEST_F(DeviceSettingsTest, Orientations) {
    for (int state : {2, 3, 4, 1, 5})
        device.setOrientation(state);
    auto request = [](std::uint32_t orientation) {
        return call("changeDisplaySettingsEx", 192, platform::DM_DISPLAYORIENTATION, orientation);
    };
    // States 2, 3 and 4 map to 0, 270 and 90 degrees, in that order and not in ascending angles. 1
    // and 5 give no request, so the five calls leave three entries.
    EXPECT_THAT(tp.log.calls,
                ElementsAre(request(platform::DMDO_0), request(platform::DMDO_270), request(platform::DMDO_90)));
}

// Program, call, events.

TEST_F(DeviceSettingsTest, ProgramsStartByExtension) {
    struct Case {
        std::wstring path;
        std::vector<std::string> calls;
    };
    // The path is put into lower case before it is examined and started, so .EXE and .LNK are
    // recognised too. A program goes to createProcess and a shortcut to shellExecute; a text file
    // or an empty path starts nothing.
    const Case cases[] = {
        {L"\\Windows\\Tasks.EXE", {"createProcess '\\windows\\tasks.exe' ''"}},
        {L"\\Windows\\Start Menu\\Mail.lnk", {"shellExecute '\\windows\\start menu\\mail.lnk'"}},
        {L"\\My.Exe.Files\\Go.LNK", {"createProcess '\\my.exe.files\\go.lnk' ''", "shellExecute '\\my.exe.files\\go.lnk'"}},
        {L"\\Windows\\readme.txt", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        tp.log.clear();
        device.startProgram(c.path);
        EXPECT_THAT(tp.log.calls, ElementsAreArray(c.calls)) << c.calls.size();
    }
}

TEST_F(DeviceSettingsTest, TheSystemsOwnProgramsAreNotStarted) {
    // The comparison uses the file name without its folder and ignores case, and it covers the
    // program as well as its shortcuts. Starting one of them from a mode is refused and leaves
    // exactly one report.
    for (std::wstring_view path : {L"\\Program Files\\CWXTools\\CWXTools.exe", L"\\Windows\\cwxtoolsshortcut.EXE",
                                   L"CWXTools.exe", L"\\Windows\\Start Menu\\CWXTools.lnk"}) {
        tp.log.clear();
        tp.reports.reports.clear();
        device.startProgram(path);
        EXPECT_THAT(tp.log.calls, IsEmpty());
        ASSERT_EQ(tp.reports.reports.size(), 1u);
        EXPECT_EQ(tp.reports.reports[0].rfind("program.refused: ", 0), 0u) << tp.reports.reports[0];
    }
    // Names that only contain or extend the program's name are other programs.
    for (std::wstring_view path : {L"\\Windows\\CWXToolsHelper.exe", L"\\CWXTools\\Tasks.exe", L"\\My CWXTools.exe"}) {
        tp.log.clear();
        device.startProgram(path);
        EXPECT_EQ(tp.log.calls.size(), 1u);
    }
}

// The result is 1 for a call that was placed and 0 otherwise, so an empty number and a refused
// call look the same to the caller. The number is handed over unchanged, with its plus sign and
// blanks.
TEST_F(DeviceSettingsTest, CallsArePlacedForNonEmptyNumbers) {
    EXPECT_EQ(device.placeCall(L""), 0);
    EXPECT_THAT(tp.log.calls, IsEmpty());

    EXPECT_EQ(device.placeCall(L"+1 555 0100"), 1);
    EXPECT_THAT(tp.log.calls, ElementsAre(call("phoneMakeCall", 24, platform::PMCF_DEFAULT, L"+1 555 0100", L"", L"", L"")));

    tp.phoneApp.failing = {"phoneMakeCall"};
    EXPECT_EQ(device.placeCall(L"5550100"), 0);
}

TEST_F(DeviceSettingsTest, NamedEventIsSetAndClosed) {
    device.signalNamedEvent(L"BackLightChangeEvent");
    EXPECT_THAT(tp.log.calls, ElementsAre("createEvent 'BackLightChangeEvent'", "setEvent 1", "closeEvent 1"));

    tp.log.clear();
    // When the event cannot be created there is no handle, so neither setEvent nor closeEvent may
    // be called.
    tp.events.failing = {"createEvent"};
    device.signalNamedEvent(L"PowerManager/ReloadActivityTimeouts");
    EXPECT_THAT(tp.log.calls, ElementsAre("createEvent 'PowerManager/ReloadActivityTimeouts'"));
}

}  // namespace
}  // namespace cwx::test
