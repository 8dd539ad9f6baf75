/*
 * Puts mode files into an in-memory platform, runs ModeApplier over them and compares the ordered
 * log of calls with an exact expected list. Most tests start from closedMode(), whose flags are
 * all 0, and change just the keys they are about. Device operations go to a recording fake and
 * radio and SIM calls to the fake platform, but both append to the one log in tp, so their order
 * can be checked across the two. Registry writes are kept apart from that log. apply covers the
 * gated categories and applyNotifications the notification blocks, and a full switch calls them in
 * that order.
 */
#include "apply/ModeApplier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/RecordingDeviceSettings.h"
#include "apply/ModeText.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "support/RecordingPlatform.h"

namespace cwx::test {
namespace {

using platform::RegistryRoot;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The applier gets this path on each call and reads the file anew, so a test changes the mode by
// putting other bytes under the same path.
constexpr std::wstring_view kModePath = L"\\Program Files\\CWXTools\\CWXModes\\CWXMode2.txt";

// Every key of a mode with a value of its own, so that a value read from the wrong key shows;
// every gate closed.
ModeText closedMode() {
    ModeText mode;
    // Radio State 7 is neither 0 nor 1, so opening the radio gate alone gives Bluetooth and
    // headset calls but no radio call. The blank at the end of the ring tone has to survive
    // reading: the expected call is setRingTone 'mystic '.
    mode.with(L"System Volume", L"1")
        .with(L"Phone Volume", L"2")
        .with(L"Speaker Volume", L"3")
        .with(L"Ring Mode", L"av0pw3r")
        .with(L"Ring Tone", L"mystic ")
        .with(L"Radio State", L"7")
        .with(L"BT State", L"4")
        .with(L"Headset State", L"1")
        .with(L"GPRS State", L"2")
        .with(L"Wifi State", L"2")
        .with(L"AutoPickUp", L"1")
        .with(L"NbRingPickUp", L"3")
        .with(L"Sim Code", L"1234")
        .with(L"Mode Name", L"Quiet")
        .with(L"Sound", L"6")
        .with(L"ProgramToRun", L"\\Windows\\Tasks.exe")
        .with(L"Brightness", L"8")
        .with(L"BatteryTimeout", L"240")
        .with(L"BacklightOnTap", L"1")
        .with(L"PowerBatt", L"120")
        .with(L"PowerAC", L"300")
        .with(L"BacklightOnTapAC", L"0")
        .with(L"BatteryTimeoutAC", L"60")
        .with(L"BatteryTimeoutUncheckedAC", L"30")
        .with(L"ACBrightness", L"9")
        .with(L"ModeSound", L"\\Windows\\Chime.wav")
        .with(L"ScreenState", L"3")
        .with(L"PhoneNumber", L"5550100")
        .with(L"BatteryTimeoutUncheckedBatt", L"15")
        .with(L"Switch Time", L"")
        .with(L"Calendar Rule", L"");
    for (const wchar_t* flag : {L"EnableVolume", L"EnableRing", L"EnableNotifs", L"EnableRadioBT",
                                L"EnableProgrammedSwitches", L"Enablesound", L"EnableOutlook", L"EnableProgramRun",
                                L"EnableBckLightBatt", L"EnableBckLightAC", L"EnablePower"})
        mode.with(flag, L"0");
    // The block's name equals the unnamed value that the fixture stores in the Reminder key, and
    // the notification tests expect the block's values under that key. Renaming one without the
    // other breaks them.
    mode.withBlock(L"Reminders", 1073741833, 5, L"\\Windows\\Alarm1.wav");
    return mode;
}

// Holds one fake platform per test. The log, the files and the registry live as long as the test,
// so a test that applies several modes either clears the log between them or expects the calls of
// all of them in a row.
class ModeApplierTest : public ::testing::Test {
protected:
    // Prepares the one notification key that a block can be matched with. Values set up through
    // put do not count as writes, which is why tests can still expect registry().writes to be
    // empty.
    ModeApplierTest() {
        registry().put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Reminder", L"",
                       platform::textValue(L"Reminders"));
    }

    MemoryRegistry& registry() { return tp.registry; }

    // Replaces the whole file. Taking the mode by const reference also lets a test pass
    // closedMode().with(...) directly: the temporary lives until the call has turned it into
    // bytes.
    void write(const ModeText& mode) { tp.files.put(kModePath, mode.bytes()); }

    // Applies the mode as every caller does: apply, then applyNotifications.
    void applyMode(const ModeText& mode) {
        write(mode);
        applier.apply(kModePath);
        applier.applyNotifications(kModePath);
    }

    // The order of these members matters: settings takes the log of tp, and applier takes the
    // platform and settings, so each must be constructed before the one that refers to it and
    // destroyed after it.
    TestPlatform tp;
    RecordingDeviceSettings settings{tp.log};
    ModeApplier applier{tp.platform, settings};
};

// The file is complete and loads, so the empty log comes from the gates alone. Both halves of the
// switch run, which covers the notification gate as well.
TEST_F(ModeApplierTest, ClosedGatesChangeNothing) {
    applyMode(closedMode());

    EXPECT_THAT(tp.log.calls, IsEmpty());
    EXPECT_THAT(registry().writes, IsEmpty());
}

// Removes the flag lines altogether, which is a different case from a flag with an empty or other
// value. The remaining settings keep their values, so a gate that opened by default would show in
// the log.
TEST_F(ModeApplierTest, MissingFlagsReadAsClosed) {
    ModeText mode = closedMode();
    for (const wchar_t* flag : {L"EnableVolume", L"EnableRing", L"EnableNotifs", L"EnableRadioBT", L"Enablesound",
                                L"EnableProgramRun", L"EnableBckLightBatt", L"EnableBckLightAC", L"EnablePower"})
        mode.without(flag);

    applyMode(mode);

    EXPECT_THAT(tp.log.calls, IsEmpty());
    EXPECT_THAT(registry().writes, IsEmpty());
}

// Two ways of not loading: first no file exists under the path, then one exists but is empty. Both
// halves of the switch must cope with each.
TEST_F(ModeApplierTest, FileThatDoesNotLoadChangesNothing) {
    applier.apply(kModePath);
    applier.applyNotifications(kModePath);

    tp.files.put(kModePath, "");
    applier.apply(kModePath);
    applier.applyNotifications(kModePath);

    EXPECT_THAT(tp.log.calls, IsEmpty());
    EXPECT_THAT(registry().writes, IsEmpty());
}

TEST_F(ModeApplierTest, EveryCategoryRunsInItsFixedOrder) {
    // Eight gates are opened in one mode, so the expected list fixes the order between categories,
    // which the tests that open a single gate cannot show. EnableNotifs stays closed here.
    ModeText mode = closedMode();
    for (const wchar_t* flag : {L"EnableVolume", L"EnableRing", L"EnableRadioBT", L"Enablesound", L"EnableProgramRun",
                                L"EnableBckLightBatt", L"EnableBckLightAC", L"EnablePower"})
        mode.with(flag, L"1");
    // With 0 the radio is switched off, a path that asks for no equipment state and offers no PIN,
    // so the radio part is just the four ril calls at the end.
    mode.with(L"Radio State", L"0");

    write(mode);
    applier.apply(kModePath);

    // The settings of the categories come first, then refreshAudio and the two events once those
    // values are in place, then sound, screen, call and program, and the radio last. Although both
    // backlight gates are open, BackLightChangeEvent is signalled once. The 7 in the later ril
    // calls is the handle that the fake's rilInitialize hands out.
    EXPECT_THAT(tp.log.calls,
                ElementsAre("setSystemVolume 1", "setRingerVolume 2", "setInCallVolume 3", "setRingScript 'av0pw3r'",
                            "setRingTone 'mystic '", "setAutoPickUp 1 3", "setSoundClasses 6", "setBluetoothState 4",
                            "setHeadsetState 1", "setBacklightOnTap battery 1",
                            "setBacklightTimeoutUnchecked battery 15", "setBacklightTimeout battery 240",
                            "setBacklightLevel battery 8", "setBacklightOnTap external 0",
                            "setBacklightTimeoutUnchecked external 30", "setBacklightTimeout external 60",
                            "setBacklightLevel external 9", "setSuspendTimeout battery 120",
                            "setSuspendTimeout external 300", "refreshAudio", "signalNamedEvent 'BackLightChangeEvent'",
                            "signalNamedEvent 'PowerManager/ReloadActivityTimeouts'",
                            "playModeSound '\\Windows\\Chime.wav'", "setOrientation 3", "placeCall '5550100'",
                            "startProgram '\\Windows\\Tasks.exe'", "rilInitialize 1 16711680 1437226410",
                            "rilSetEquipmentState 7 1", "rilRegisterOnNetwork 7 1", "rilDeinitialize 7"));
}

// A flag and the complete log expected when that flag alone is set to 1. Signals and refreshes
// that belong to the category must be listed too.
struct GateCase {
    const wchar_t* flag;
    std::vector<std::string> calls;
};

// GoogleTest finds this overload through the namespace of GateCase. Without it a failing case
// would be shown as the raw bytes of the struct instead of the flag's name.
void PrintTo(const GateCase& c, std::ostream* out) { *out << argText(c.flag); }

class SingleGate : public ModeApplierTest, public ::testing::WithParamInterface<GateCase> {};

// Only the opened category runs; the signals follow the backlight and power categories.
TEST_P(SingleGate, OpensOnlyItsCategory) {
    // The list is compared with the whole log, so a category that runs without its flag fails the
    // test just as a missing call does.
    write(closedMode().with(GetParam().flag, L"1"));
    applier.apply(kModePath);
    EXPECT_THAT(tp.log.calls, ElementsAreArray(GetParam().calls));
}

// A flag opens only when it reads as the number 1.
TEST_P(SingleGate, StaysClosedForOtherNumbers) {
    // The values cover a number above 1, a negative one, an empty value and letters. The log is
    // not cleared between them; a single call for one of the four is enough to fail the check
    // after the loop.
    for (const wchar_t* value : {L"2", L"-1", L"", L"yes"}) {
        write(closedMode().with(GetParam().flag, value));
        applier.apply(kModePath);
    }
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

// Either backlight gate signals BackLightChangeEvent by itself, and refreshAudio follows the sound
// classes but not the volumes. EnableNotifs has no row because it opens by another rule, any
// nonzero number, and takes effect through applyNotifications.
INSTANTIATE_TEST_SUITE_P(
    Categories, SingleGate,
    ::testing::Values(
        GateCase{L"EnableVolume", {"setSystemVolume 1", "setRingerVolume 2", "setInCallVolume 3"}},
        GateCase{L"EnableRing", {"setRingScript 'av0pw3r'", "setRingTone 'mystic '", "setAutoPickUp 1 3"}},
        GateCase{L"Enablesound", {"setSoundClasses 6", "refreshAudio"}},
        GateCase{L"EnableRadioBT", {"setBluetoothState 4", "setHeadsetState 1"}},
        GateCase{L"EnableBckLightBatt",
                 {"setBacklightOnTap battery 1", "setBacklightTimeoutUnchecked battery 15",
                  "setBacklightTimeout battery 240", "setBacklightLevel battery 8",
                  "signalNamedEvent 'BackLightChangeEvent'"}},
        GateCase{L"EnableBckLightAC",
                 {"setBacklightOnTap external 0", "setBacklightTimeoutUnchecked external 30",
                  "setBacklightTimeout external 60", "setBacklightLevel external 9",
                  "signalNamedEvent 'BackLightChangeEvent'"}},
        GateCase{L"EnablePower",
                 {"setSuspendTimeout battery 120", "setSuspendTimeout external 300",
                  "signalNamedEvent 'PowerManager/ReloadActivityTimeouts'"}},
        GateCase{L"EnableProgramRun",
                 {"playModeSound '\\Windows\\Chime.wav'", "setOrientation 3", "placeCall '5550100'",
                  "startProgram '\\Windows\\Tasks.exe'"}}));

TEST_F(ModeApplierTest, OnlySpeakerVolumesOfTheTableChangeTheInCallVolume) {
    // Numbers 0 to 5 are passed on, and L"03" counts as 3. Outside the table are 6, -1, a number
    // too large for 32 bits, letters and an empty value; each of these must give no in-call call
    // at all, rather than a call with 0.
    const std::vector<std::pair<std::wstring, std::vector<std::string>>> cases{
        {L"0", {"setInCallVolume 0"}}, {L"5", {"setInCallVolume 5"}}, {L"03", {"setInCallVolume 3"}},
        {L"6", {}},  {L"-1", {}}, {L"99999999999", {}}, {L"loud", {}}, {L"", {}},
    };
    for (const auto& [value, calls] : cases) {
        tp.log.clear();
        write(closedMode().with(L"EnableVolume", L"1").with(L"Speaker Volume", value));
        applier.apply(kModePath);
        EXPECT_THAT(tp.log.starting("setInCallVolume"), ElementsAreArray(calls)) << std::string(value.begin(), value.end());
        // The ringer volume belongs to the same category. It is set in every round, so an unusable
        // speaker volume drops only its own step.
        EXPECT_THAT(tp.log.starting("setRingerVolume"), ElementsAre("setRingerVolume 2"));
    }
}

TEST_F(ModeApplierTest, ProgramRunSkipsEmptySoundScreenAndProgramButAlwaysOffersTheNumber) {
    // An empty ScreenState has to be told apart from 0: read as a number it would switch the
    // display off, as letters do in the ScreenState cases.
    write(closedMode()
              .with(L"EnableProgramRun", L"1")
              .with(L"ModeSound", L"")
              .with(L"ScreenState", L"")
              .with(L"PhoneNumber", L"")
              .with(L"ProgramToRun", L""));
    applier.apply(kModePath);
    // The empty number is handed on; placing no call for it is the operation's own rule.
    EXPECT_THAT(tp.log.calls, ElementsAre("placeCall ''"));
}

// One value of the key and the screen calls it leads to; an empty list means that the screen is
// left as it is.
struct ScreenCase {
    const wchar_t* screenState;
    std::vector<std::string> calls;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << "ScreenState " << argText(c.screenState); }

class ScreenState : public ModeApplierTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenState, ChangesDisplayPowerOrOrientation) {
    // Sound, number and program are emptied so that the screen step stands nearly alone in the
    // log.
    write(closedMode()
              .with(L"EnableProgramRun", L"1")
              .with(L"ModeSound", L"")
              .with(L"PhoneNumber", L"")
              .with(L"ProgramToRun", L"")
              .with(L"ScreenState", GetParam().screenState));
    applier.apply(kModePath);
    std::vector<std::string> expected = GetParam().calls;
    // The number is handed on even when empty, so this call ends the log in each case. Adding it
    // here keeps the table down to the screen calls themselves.
    expected.push_back("placeCall ''");
    EXPECT_THAT(tp.log.calls, ElementsAreArray(expected));
}

// One key serves two operations: 0 and 1 go to the display power, 2 to 4 to the orientation, with
// the number passed on unchanged. 5, -1 and an empty value reach neither.
INSTANTIATE_TEST_SUITE_P(Values, ScreenState,
                         ::testing::Values(ScreenCase{L"", {}}, ScreenCase{L"5", {}}, ScreenCase{L"-1", {}},
                                           ScreenCase{L"0", {"setDisplayPower 0"}},
                                           ScreenCase{L"1", {"setDisplayPower 1"}},
                                           ScreenCase{L"2", {"setOrientation 2"}},
                                           ScreenCase{L"3", {"setOrientation 3"}},
                                           ScreenCase{L"4", {"setOrientation 4"}},
                                           // Letters read as 0: the display goes off.
                                           ScreenCase{L"abc", {"setDisplayPower 0"}}));

// The radio step alone: Bluetooth and headset are left alone by their values.
class RadioStep : public ModeApplierTest {
protected:
    // BT State 3 and Headset State 2 are still handed to the settings and logged, so each expected
    // sequence begins with those two calls. It is the device side that does nothing for these
    // numbers.
    void applyRadio(const std::wstring& radioState, const std::wstring& simCode) {
        write(closedMode()
                  .with(L"EnableRadioBT", L"1")
                  .with(L"BT State", L"3")
                  .with(L"Headset State", L"2")
                  .with(L"Radio State", radioState)
                  .with(L"Sim Code", simCode));
        applier.apply(kModePath);
    }
    // The calls of a successful switch-on. The pin argument must already carry its quotes, as in
    // "'4321'", because it is compared with the logged text. 7 is the radio handle and 9 the SIM
    // handle of the fakes; the unlock comes after the equipment state is set and before
    // registration, and both handles are released at the end.
    std::vector<std::string> onSequence(const std::string& pin) {
        return {"setBluetoothState 3",   "setHeadsetState 2",     "getRadioEquipmentState",
                "rilInitialize 1 16711680 1437226410", "simInitialize 0", "rilSetEquipmentState 7 2",
                "simUnlockPhone 9 " + pin + " ''",     "rilRegisterOnNetwork 7 1", "rilDeinitialize 7",
                "simDeinitialize 9"};
    }
    // Unlike switching on, this neither asks for the present state nor opens the SIM. The
    // equipment state is set to 1 here, against 2 for on.
    const std::vector<std::string> offSequence{"setBluetoothState 3",       "setHeadsetState 2",
                                               "rilInitialize 1 16711680 1437226410", "rilSetEquipmentState 7 1",
                                               "rilRegisterOnNetwork 7 1",  "rilDeinitialize 7"};
};

// When the line already reports full equipment, the applier stops after the query. The SIM code is
// not even unprotected then, which the count of 0 shows.
TEST_F(RadioStep, AlreadyFullRadioIsLeftAloneAndNoPinIsOffered) {
    settings.radioEquipmentState = platform::LINEEQUIPSTATE_FULL;
    applyRadio(L"1", protectSimCode(tp.protection, L"4321"));
    EXPECT_THAT(tp.log.calls, ElementsAre("setBluetoothState 3", "setHeadsetState 2", "getRadioEquipmentState"));
    EXPECT_EQ(tp.protection.unprotectCalls, 0);
}

TEST_F(RadioStep, SwitchesOnAndOffersTheUnprotectedPin) {
    // The file holds the protected form, while the expected unlock call holds the digits:
    // unprotecting happens between reading the mode and calling the SIM.
    applyRadio(L"1", protectSimCode(tp.protection, L"4321"));
    EXPECT_THAT(tp.log.calls, ElementsAreArray(onSequence("'4321'")));
}

TEST_F(RadioStep, PinValuesOfferedToTheSim) {
    struct Case {
        std::wstring simCode;
        std::string offered;
    };
    // What cannot be used as a PIN is replaced by an empty one, and the unlock call is still made.
    // Nine digits pass whole, ten become ''. Offering the first nine of ten would present the SIM
    // with a wrong code.
    const Case cases[] = {
        {L"", "''"},                                            // no code: an empty PIN
        {L"0000", "'0000'"},                                    // a plain PIN of an older file
        {protectSimCode(tp.protection, L"123456789"), "'123456789'"},  // nine digits fit
        {protectSimCode(tp.protection, L"1234567890"), "''"},   // too long: never offered cut short
        {L"0123456789ABCDEF", "''"},                            // not from this device
    };
    for (const auto& c : cases) {
        tp.log.clear();
        applyRadio(L"1", c.simCode);
        EXPECT_THAT(tp.log.starting("simUnlockPhone"), ElementsAre("simUnlockPhone 9 " + c.offered + " ''"))
            << c.offered;
    }
}

TEST_F(RadioStep, PinGoesOnlyToTheSim) {
    // Several categories are open so that the code has many log entries in which it could turn up.
    // The digits 86420 occur in no other value of this mode, so a match can only come from the
    // PIN.
    write(closedMode()
              .with(L"EnableVolume", L"1")
              .with(L"EnableRadioBT", L"1")
              .with(L"EnableProgramRun", L"1")
              .with(L"Radio State", L"1")
              .with(L"Sim Code", protectSimCode(tp.protection, L"86420")));
    applier.apply(kModePath);
    int mentions = 0;
    for (const auto& entry : tp.log.calls)
        mentions += entry.find("86420") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mentions, 1);
    EXPECT_THAT(tp.log.starting("simUnlockPhone"), ElementsAre("simUnlockPhone 9 '86420' ''"));
}

TEST_F(RadioStep, SwitchesOff) {
    applyRadio(L"0", L"1234");
    EXPECT_THAT(tp.log.calls, ElementsAreArray(offSequence));
}

// Letters read as 0: the radio goes off.
TEST_F(RadioStep, LettersSwitchOff) {
    applyRadio(L"on", L"1234");
    EXPECT_THAT(tp.log.calls, ElementsAreArray(offSequence));
}

// Three modes are applied without clearing the log, hence the same pair of calls three times. An
// empty or missing Radio State must not be taken for 0, which would switch the radio off.
TEST_F(RadioStep, OtherNumbersEmptyAndMissingValueLeaveTheRadioAlone) {
    applyRadio(L"7", L"1234");
    applyRadio(L"", L"1234");
    write(closedMode().with(L"EnableRadioBT", L"1").with(L"BT State", L"3").with(L"Headset State", L"2").without(
        L"Radio State"));
    applier.apply(kModePath);
    EXPECT_THAT(tp.log.calls, ElementsAre("setBluetoothState 3", "setHeadsetState 2", "setBluetoothState 3",
                                          "setHeadsetState 2", "setBluetoothState 3", "setHeadsetState 2"));
}

// Without a radio handle the equipment state, the registration and the release are skipped, but
// the SIM has a handle of its own and is still opened, unlocked and closed.
TEST_F(RadioStep, FailedRadioInitialisationStillOffersThePin) {
    tp.radio.failing = {"rilInitialize"};
    applyRadio(L"1", L"1234");
    EXPECT_THAT(tp.log.calls,
                ElementsAre("setBluetoothState 3", "setHeadsetState 2", "getRadioEquipmentState",
                            "rilInitialize 1 16711680 1437226410", "simInitialize 0", "simUnlockPhone 9 '1234' ''",
                            "simDeinitialize 9"));
}

// The mirror case: with no SIM handle there is neither an unlock nor a release of the SIM, while
// the radio calls run to their end.
TEST_F(RadioStep, FailedSimInitialisationStillSwitchesTheRadioOn) {
    tp.sim.failing = {"simInitialize"};
    applyRadio(L"1", L"1234");
    EXPECT_THAT(tp.log.calls,
                ElementsAre("setBluetoothState 3", "setHeadsetState 2", "getRadioEquipmentState",
                            "rilInitialize 1 16711680 1437226410", "simInitialize 0", "rilSetEquipmentState 7 2",
                            "rilRegisterOnNetwork 7 1", "rilDeinitialize 7"));
}

TEST_F(RadioStep, FailedRadioInitialisationWhenSwitchingOffDoesNothingElse) {
    tp.radio.failing = {"rilInitialize"};
    applyRadio(L"0", L"1234");
    EXPECT_THAT(tp.log.calls,
                ElementsAre("setBluetoothState 3", "setHeadsetState 2", "rilInitialize 1 16711680 1437226410"));
}

// Tests for the second half of the switch, whose results are values in the registry rather than
// entries in the log.
class Notifications : public ModeApplierTest {
protected:
    // Gives nullopt while the value has not been written, so a missing write cannot be mistaken
    // for a stored 0.
    std::optional<std::uint32_t> reminderOptions() {
        return registry().dword(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Reminder", L"Options");
    }
};

TEST_F(Notifications, AnyNonzeroFlagAppliesTheBlocks) {
    // The same number 2 is given to both flags to show the two rules side by side: nonzero opens
    // the notifications, while the other gates want exactly 1.
    write(closedMode().with(L"EnableNotifs", L"2").with(L"EnableVolume", L"2"));
    applier.apply(kModePath);
    applier.applyNotifications(kModePath);

    EXPECT_THAT(tp.log.calls, IsEmpty());  // the volume gate stays closed
    EXPECT_EQ(reminderOptions(), 1073741833u);
    EXPECT_EQ(registry().dword(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Reminder", L"Duration"), 5u);
    EXPECT_EQ(registry().text(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Reminder", L"Wave"),
              L"\\Windows\\Alarm1.wav");
}

TEST_F(Notifications, ZeroOrMissingFlagWritesNothing) {
    write(closedMode().with(L"EnableNotifs", L"0"));
    applier.applyNotifications(kModePath);
    write(closedMode().without(L"EnableNotifs"));
    applier.applyNotifications(kModePath);
    // Letters read as 0 here too, so this flag counts as closed. The check of openKeys below also
    // requires that no registry key is left open on these early ways out.
    write(closedMode().with(L"EnableNotifs", L"none"));
    applier.applyNotifications(kModePath);

    EXPECT_THAT(registry().writes, IsEmpty());
    EXPECT_EQ(registry().openKeys(), 0);
}

// The applier does not compare a mode with what it applied before. A second switch to the same
// mode sends everything again, which restores settings changed in between.
TEST_F(ModeApplierTest, ApplyingTwiceAppliesTheSameSettingsTwice) {
    write(closedMode().with(L"EnableVolume", L"1"));
    applier.apply(kModePath);
    applier.apply(kModePath);
    EXPECT_THAT(tp.log.calls, ElementsAre("setSystemVolume 1", "setRingerVolume 2", "setInCallVolume 3",
                                          "setSystemVolume 1", "setRingerVolume 2", "setInCallVolume 3"));
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

TEST_F(ModeApplierTest, WhatThePhoneRefusedIsHandedBack) {
    ModeText mode = closedMode().with(L"EnableVolume", L"1").with(L"EnableNotifs", L"1");
    write(mode);
    // Stands for a refusal recorded before the switch began. apply has to drop it at its start, or
    // its result would blame this mode for it.
    settings.failures = {L"left over from the watcher"};
    EXPECT_THAT(applier.apply(kModePath), IsEmpty()) << "refusals before the switch are not the switch's";

    tp.log.clear();
    write(mode.with(L"EnableRadioBT", L"1").with(L"Radio State", L"1").with(L"BT State", L"3"));
    // Three refusals in different places: a ril call on the platform, a registry write, and an
    // operation of the settings. The first and the last come back from apply, the registry one
    // from applyNotifications, which does not repeat those of apply.
    tp.radio.failing.insert("rilSetEquipmentState");
    registry().failWritesTo(L"Duration");
    settings.refusing = {"setRingerVolume"};
    // Failures are listed in the order in which the steps ran, so the ringer comes before the
    // radio.
    EXPECT_THAT(applier.apply(kModePath), ElementsAre(L"setRingerVolume refused", L"radio not switched on"));
    EXPECT_THAT(applier.applyNotifications(kModePath),
                ElementsAre(L"\\ControlPanel\\Notifications\\Reminder\\Duration not written"));
    // Nothing stopped at the refusals.
    EXPECT_THAT(tp.log.starting("setInCallVolume"), ElementsAre("setInCallVolume 3"));
    EXPECT_THAT(tp.log.starting("simUnlockPhone"), ElementsAre("simUnlockPhone 9 '1234' ''"));
}

TEST_F(ModeApplierTest, RegistryWritesThatCannotBeStoredMakeTheSwitchIncomplete) {
    ModeText mode = closedMode().with(L"EnableVolume", L"1").with(L"EnableNotifs", L"1");
    write(mode);
    // What an earlier operation lost is not this switch's.
    registry().failNextFlush();
    EXPECT_THAT(applier.apply(kModePath), IsEmpty());
    EXPECT_THAT(applier.applyNotifications(kModePath), IsEmpty());

    // Every write said yes; the flush at the end of the switch says they were not stored.
    const int before = registry().flushes;
    EXPECT_THAT(applier.apply(kModePath), IsEmpty());
    // Set between the two halves, so it strikes the flush that closes the switch. For this reason
    // the loss is reported by applyNotifications, although values written during apply may be
    // among those lost.
    registry().failNextFlush();
    EXPECT_THAT(applier.applyNotifications(kModePath), ElementsAre(L"registry values not stored"));
    EXPECT_EQ(registry().flushes - before, 2) << "one flush before the switch, one at its end";
}

TEST_F(ModeApplierTest, AModeFileTooLargeToReadIsAFailureAndChangesNothing) {
    // The bytes begin with a valid mode whose volume gate is open, and the padding alone is as
    // long as the limit, so the total exceeds it by the length of the mode. If the size were not
    // checked, volume calls would appear in the log.
    tp.files.put(kModePath, closedMode().with(L"EnableVolume", L"1").bytes() + std::string(maxSettingsFileBytes, ' '));
    ApplyFailures failures = applier.apply(kModePath);
    // An assertion that ends the test, because the next line reads failures[0].
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(L"larger than 1048576 bytes"), std::wstring::npos);
    EXPECT_THAT(tp.log.calls, IsEmpty());
}

// The SIM's tries: a refused code is not offered again, and the last try is never used.
class SimTries : public ModeApplierTest {
protected:
    // The file shared by all modes. The applier keeps its record of a refused code here, not in
    // the mode file, so the record outlasts a rewritten mode.
    static constexpr std::wstring_view kGlobalPath = L"\\Program Files\\CWXTools\\CWXModes\\CWXPhone.txt";
    SimTries() { tp.files.put(kGlobalPath, "<Calmwise>\r\n\t<DefaultMode : 2>\r\n\t<SwitchMode : -1>\r\n<\\Calmwise>"); }
    // Applies one mode that switches the radio on with the given code and returns just the unlock
    // calls. The log starts empty each time, but the global file, the reports and the fake SIM
    // carry over between calls, and the tests build on that.
    std::vector<std::string> offers(const std::wstring& simCode) {
        tp.log.clear();
        write(closedMode().with(L"EnableRadioBT", L"1").with(L"BT State", L"3").with(L"Radio State", L"1").with(L"Sim Code", simCode));
        applier.apply(kModePath);
        return tp.log.starting("simUnlockPhone");
    }
};

TEST_F(SimTries, ACodeTheSimRefusedIsNotOfferedAgainUntilItChanges) {
    // Protected once and reused, so that each later switch presents exactly the same text as the
    // refused one.
    const std::wstring wrong = protectSimCode(tp.protection, L"1111");
    tp.sim.unlockResult = platform::SIM_RESULT_WRONG_PIN;
    EXPECT_THAT(offers(wrong), ElementsAre("simUnlockPhone 9 '1111' ''"));
    EXPECT_THAT(tp.reports.reports, ElementsAre(::testing::StartsWith("sim.pin_refused: ")));
    // The record does not hold the code in clear.
    const std::string global = tp.files.content(kGlobalPath).value_or("");
    // The refusal is stored as an entry of its own in the global file; the next check makes sure
    // that the digits are not readable there.
    EXPECT_NE(global.find("\t<SimRefused : "), std::string::npos) << global;
    EXPECT_EQ(global.find("1111"), std::string::npos);

    // Nightly switches: the radio comes on again and again; the refused code stays back.
    for (int night = 0; night < 3; ++night)
        EXPECT_THAT(offers(wrong), IsEmpty()) << night;
    EXPECT_THAT(tp.reports.reports.back(), ::testing::StartsWith("sim.pin_withheld: "));

    // A new code, even of the same digits, is offered; the SIM takes it.
    tp.sim.unlockResult = 0;
    EXPECT_THAT(offers(protectSimCode(tp.protection, L"2222")), ElementsAre("simUnlockPhone 9 '2222' ''"));
    EXPECT_THAT(offers(L"1111"), ElementsAre("simUnlockPhone 9 '1111' ''")) << "a plain code of an older file is another code";
}

// A code that stands in clear in the mode file must be recognised on the next switch as well,
// although the record holds it only in protected form.
TEST_F(SimTries, ThePlainCodeOfAnOlderFileIsRememberedOnlyInProtectedForm) {
    tp.sim.unlockResult = platform::SIM_RESULT_WRONG_PIN;
    EXPECT_THAT(offers(L"9876"), ElementsAre("simUnlockPhone 9 '9876' ''"));
    EXPECT_EQ(tp.files.content(kGlobalPath).value_or("").find("9876"), std::string::npos);
    EXPECT_THAT(offers(L"9876"), IsEmpty());
}

TEST_F(SimTries, TheLastTryIsLeftToAPerson) {
    const std::wstring code = protectSimCode(tp.protection, L"4321");
    // With 3 or 2 tries left a wrong code still leaves one for the user, so the code is offered.
    // With 1 it would use up the last, and with 0 there is nothing to use, so it stays back.
    for (auto [tries, offered] : {std::pair{3u, true}, std::pair{2u, true}, std::pair{1u, false}, std::pair{0u, false}}) {
        tp.sim.remainingTries = tries;
        EXPECT_EQ(offers(code).size(), offered ? 1u : 0u) << tries;
    }
    // An empty code costs no try: it is offered as before.
    tp.sim.remainingTries = 1;
    EXPECT_THAT(offers(L""), ElementsAre("simUnlockPhone 9 '' ''"));
}

}  // namespace
}  // namespace cwx::test
