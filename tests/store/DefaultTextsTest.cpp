/*
 * Pins the default texts that writeDefaultText puts into a TagFile, and the paths built for those
 * files. The expected texts are held with LF line ends and compared twice: with the text in memory
 * and, after withCrLf, with the bytes saved to an in-memory file system. Further tests cover how
 * the path given to load() selects the text, how notification classes from the registry are added
 * to a mode text, and how set() treats an unknown key in the global file and in a mode file.
 */
#include "store/SettingsFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/TagFile.h"
#include "store/WideText.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"

namespace cwx {
namespace {

// The default texts as they stand in memory (LF line ends, no final line end).
const char* const kGlobalText =
    "<Calmwise>\n"
    "\t<DefaultMode : 3>\n"
    "\t<WatchCalendar : 1>\n"
    "\t<WatchPhone : 1>\n"
    "\t<SwitchCalendar : 1>\n"
    "\t<SwitchTime : 1>\n"
    "\t<SwitchOption : 1>\n"
    "\t<SwitchMode : -1>\n"
    "\t<CWXTodayDPad : 1>\n"
    "<\\Calmwise>";

// The space before the closing bracket of Ring Tone belongs to the value, and a test below reads
// it back as "mystic " with that space. Keys without a value keep the space after their colon. Of
// the five mode texts, only this one has Radio State and Sound at 0.
const char* const kMode1Text =
    "<Mode>\n"
    "\t<System Volume : 1>\n"
    "\t<Phone Volume : 1>\n"
    "\t<Speaker Volume : 1>\n"
    "\t<Ring Mode : av3w3r>\n"
    "\t<Ring Tone : mystic >\n"
    "\t<Radio State : 0>\n"
    "\t<BT State : 0>\n"
    "\t<Headset State : 0>\n"
    "\t<GPRS State : 2>\n"
    "\t<Wifi State : 2>\n"
    "\t<AutoPickUp : 0>\n"
    "\t<NbRingPickUp : 3>\n"
    "\t<Sim Code : >\n"
    "\t<Mode Name : Mute>\n"
    "\t<Sound : 0>\n"
    "\t<ProgramToRun : >\n"
    "\t<Brightness : 5>\n"
    "\t<BatteryTimeout : 240>\n"
    "\t<BacklightOnTap : 1>\n"
    "\t<PowerBatt : 120>\n"
    "\t<PowerAC : 300>\n"
    "\t<BacklightOnTapAC : 1>\n"
    "\t<BatteryTimeoutAC : 240>\n"
    "\t<BatteryTimeoutUncheckedAC : 0>\n"
    "\t<ACBrightness : 5>\n"
    "\t<ModeSound : >\n"
    "\t<ScreenState : 5>\n"
    "\t<PhoneNumber : >\n"
    "\t<BatteryTimeoutUncheckedBatt : 0>\n"
    "\t<Switch Time : >\n"
    "\t<Calendar Rule : >\n"
    "\t<EnableVolume : 1>\n"
    "\t<EnableRing : 1>\n"
    "\t<EnableNotifs : 1>\n"
    "\t<EnableRadioBT : 1>\n"
    "\t<EnableProgrammedSwitches : 1>\n"
    "\t<Enablesound : 1>\n"
    "\t<EnableOutlook : 1>\n"
    "\t<EnableProgramRun : 1>\n"
    "\t<EnableBckLightBatt : 1>\n"
    "\t<EnableBckLightAC : 1>\n"
    "\t<EnablePower : 1>\n"
    "<\\Mode>";

// The key order differs here: BatteryTimeoutUncheckedBatt, Switch Time and Calendar Rule come
// before ModeSound, while in the other four mode texts they follow PhoneNumber. The comparison is
// byte exact, so generating all five from one ordered template would break this case.
const char* const kMode2Text =
    "<Mode>\n"
    "\t<System Volume : 2>\n"
    "\t<Phone Volume : 2>\n"
    "\t<Speaker Volume : 2>\n"
    "\t<Ring Mode : v3w3apw3r>\n"
    "\t<Ring Tone : mystic >\n"
    "\t<Radio State : 1>\n"
    "\t<BT State : 0>\n"
    "\t<Headset State : 0>\n"
    "\t<GPRS State : 2>\n"
    "\t<Wifi State : 2>\n"
    "\t<AutoPickUp : 0>\n"
    "\t<NbRingPickUp : 3>\n"
    "\t<Sim Code : >\n"
    "\t<Mode Name : Quiet>\n"
    "\t<Sound : 7>\n"
    "\t<ProgramToRun : >\n"
    "\t<Brightness : 6>\n"
    "\t<BatteryTimeout : 240>\n"
    "\t<BacklightOnTap : 1>\n"
    "\t<PowerBatt : 120>\n"
    "\t<PowerAC : 300>\n"
    "\t<BacklightOnTapAC : 1>\n"
    "\t<BatteryTimeoutAC : 240>\n"
    "\t<BatteryTimeoutUncheckedAC : 0>\n"
    "\t<ACBrightness : 6>\n"
    "\t<BatteryTimeoutUncheckedBatt : 0>\n"
    "\t<Switch Time : >\n"
    "\t<Calendar Rule : >\n"
    "\t<ModeSound : >\n"
    "\t<ScreenState : 5>\n"
    "\t<PhoneNumber : >\n"
    "\t<EnableVolume : 1>\n"
    "\t<EnableRing : 1>\n"
    "\t<EnableNotifs : 1>\n"
    "\t<EnableRadioBT : 1>\n"
    "\t<EnableProgrammedSwitches : 1>\n"
    "\t<Enablesound : 1>\n"
    "\t<EnableOutlook : 1>\n"
    "\t<EnableProgramRun : 1>\n"
    "\t<EnableBckLightBatt : 1>\n"
    "\t<EnableBckLightAC : 1>\n"
    "\t<EnablePower : 1>\n"
    "<\\Mode>";

// Keys stand in the same order as in mode 1. The differences are the three volumes, the ring mode,
// the radio state, the name, the sound and the two brightness values.
const char* const kMode3Text =
    "<Mode>\n"
    "\t<System Volume : 4>\n"
    "\t<Phone Volume : 4>\n"
    "\t<Speaker Volume : 4>\n"
    "\t<Ring Mode : av0pw3r>\n"
    "\t<Ring Tone : mystic >\n"
    "\t<Radio State : 1>\n"
    "\t<BT State : 0>\n"
    "\t<Headset State : 0>\n"
    "\t<GPRS State : 2>\n"
    "\t<Wifi State : 2>\n"
    "\t<AutoPickUp : 0>\n"
    "\t<NbRingPickUp : 3>\n"
    "\t<Sim Code : >\n"
    "\t<Mode Name : Normal>\n"
    "\t<Sound : 7>\n"
    "\t<ProgramToRun : >\n"
    "\t<Brightness : 7>\n"
    "\t<BatteryTimeout : 240>\n"
    "\t<BacklightOnTap : 1>\n"
    "\t<PowerBatt : 120>\n"
    "\t<PowerAC : 300>\n"
    "\t<BacklightOnTapAC : 1>\n"
    "\t<BatteryTimeoutAC : 240>\n"
    "\t<BatteryTimeoutUncheckedAC : 0>\n"
    "\t<ACBrightness : 7>\n"
    "\t<ModeSound : >\n"
    "\t<ScreenState : 5>\n"
    "\t<PhoneNumber : >\n"
    "\t<BatteryTimeoutUncheckedBatt : 0>\n"
    "\t<Switch Time : >\n"
    "\t<Calendar Rule : >\n"
    "\t<EnableVolume : 1>\n"
    "\t<EnableRing : 1>\n"
    "\t<EnableNotifs : 1>\n"
    "\t<EnableRadioBT : 1>\n"
    "\t<EnableProgrammedSwitches : 1>\n"
    "\t<Enablesound : 1>\n"
    "\t<EnableOutlook : 1>\n"
    "\t<EnableProgramRun : 1>\n"
    "\t<EnableBckLightBatt : 1>\n"
    "\t<EnableBckLightAC : 1>\n"
    "\t<EnablePower : 1>\n"
    "<\\Mode>";

// Matches mode 3 except for the name, the three volumes (5 instead of 4) and the two brightness
// values (8 instead of 7).
const char* const kMode4Text =
    "<Mode>\n"
    "\t<System Volume : 5>\n"
    "\t<Phone Volume : 5>\n"
    "\t<Speaker Volume : 5>\n"
    "\t<Ring Mode : av0pw3r>\n"
    "\t<Ring Tone : mystic >\n"
    "\t<Radio State : 1>\n"
    "\t<BT State : 0>\n"
    "\t<Headset State : 0>\n"
    "\t<GPRS State : 2>\n"
    "\t<Wifi State : 2>\n"
    "\t<AutoPickUp : 0>\n"
    "\t<NbRingPickUp : 3>\n"
    "\t<Sim Code : >\n"
    "\t<Mode Name : Loud>\n"
    "\t<Sound : 7>\n"
    "\t<ProgramToRun : >\n"
    "\t<Brightness : 8>\n"
    "\t<BatteryTimeout : 240>\n"
    "\t<BacklightOnTap : 1>\n"
    "\t<PowerBatt : 120>\n"
    "\t<PowerAC : 300>\n"
    "\t<BacklightOnTapAC : 1>\n"
    "\t<BatteryTimeoutAC : 240>\n"
    "\t<BatteryTimeoutUncheckedAC : 0>\n"
    "\t<ACBrightness : 8>\n"
    "\t<ModeSound : >\n"
    "\t<ScreenState : 5>\n"
    "\t<PhoneNumber : >\n"
    "\t<BatteryTimeoutUncheckedBatt : 0>\n"
    "\t<Switch Time : >\n"
    "\t<Calendar Rule : >\n"
    "\t<EnableVolume : 1>\n"
    "\t<EnableRing : 1>\n"
    "\t<EnableNotifs : 1>\n"
    "\t<EnableRadioBT : 1>\n"
    "\t<EnableProgrammedSwitches : 1>\n"
    "\t<Enablesound : 1>\n"
    "\t<EnableOutlook : 1>\n"
    "\t<EnableProgramRun : 1>\n"
    "\t<EnableBckLightBatt : 1>\n"
    "\t<EnableBckLightAC : 1>\n"
    "\t<EnablePower : 1>\n"
    "<\\Mode>";

// The only mode text whose volumes are not all equal: the speaker has 3, the system and phone have
// 2.
const char* const kMode5Text =
    "<Mode>\n"
    "\t<System Volume : 2>\n"
    "\t<Phone Volume : 2>\n"
    "\t<Speaker Volume : 3>\n"
    "\t<Ring Mode : c50apv3w3c150r>\n"
    "\t<Ring Tone : mystic >\n"
    "\t<Radio State : 1>\n"
    "\t<BT State : 0>\n"
    "\t<Headset State : 0>\n"
    "\t<GPRS State : 2>\n"
    "\t<Wifi State : 2>\n"
    "\t<AutoPickUp : 0>\n"
    "\t<NbRingPickUp : 3>\n"
    "\t<Sim Code : >\n"
    "\t<Mode Name : Soft>\n"
    "\t<Sound : 7>\n"
    "\t<ProgramToRun : >\n"
    "\t<Brightness : 8>\n"
    "\t<BatteryTimeout : 240>\n"
    "\t<BacklightOnTap : 1>\n"
    "\t<PowerBatt : 120>\n"
    "\t<PowerAC : 300>\n"
    "\t<BacklightOnTapAC : 1>\n"
    "\t<BatteryTimeoutAC : 240>\n"
    "\t<BatteryTimeoutUncheckedAC : 0>\n"
    "\t<ACBrightness : 8>\n"
    "\t<ModeSound : >\n"
    "\t<ScreenState : 5>\n"
    "\t<PhoneNumber : >\n"
    "\t<BatteryTimeoutUncheckedBatt : 0>\n"
    "\t<Switch Time : >\n"
    "\t<Calendar Rule : >\n"
    "\t<EnableVolume : 1>\n"
    "\t<EnableRing : 1>\n"
    "\t<EnableNotifs : 1>\n"
    "\t<EnableRadioBT : 1>\n"
    "\t<EnableProgrammedSwitches : 1>\n"
    "\t<Enablesound : 1>\n"
    "\t<EnableOutlook : 1>\n"
    "\t<EnableProgramRun : 1>\n"
    "\t<EnableBckLightBatt : 1>\n"
    "\t<EnableBckLightAC : 1>\n"
    "\t<EnablePower : 1>\n"
    "<\\Mode>";

// Puts a CR before each LF. After the insertion the LF sits at at + 1, so the search resumes at at
// + 2; starting any earlier would find the same LF again and loop forever. For "a\nb", at is 1,
// the text becomes "a\r\nb" and the search goes on from 3, the b. The input must use bare LF,
// since an existing CRLF would gain a second CR.
std::string withCrLf(std::string text) {
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, 1, '\r');
    return text;
}

class DefaultTextsTest : public ::testing::Test {
protected:
    // The default text chosen for a path, as written in memory and as saved.
    std::pair<std::wstring, std::string> defaultFor(std::wstring_view path) {
        // The path reaches the TagFile only through load(), so the load is needed even though
        // nothing has been saved there yet: writeDefaultText chooses by that path and save()
        // writes to it.
        TagFile file(files);
        EXPECT_EQ(file.load(path), 0);
        writeDefaultText(file, registry);
        // Taken before save(), so the in-memory form is checked independently of what saving does.
        std::wstring text = file.text();
        file.save();
        // If nothing was saved, the placeholder makes the test fail with a readable mismatch
        // instead of reading an empty optional.
        return {text, files.content(path).value_or("<not written>")};
    }

    test::MemoryFileSystem files;
    test::MemoryRegistry registry;  // no notification classes
};

TEST_F(DefaultTextsTest, AreByteExactInMemoryAndOnDisk) {
    // Created parent first and asserted, because the saves below put the log file into the first
    // folder and the global and mode files into the second.
    ASSERT_TRUE(files.createDirectory(L"\\CWX"));
    ASSERT_TRUE(files.createDirectory(L"\\CWX\\CWXModes"));
    // The log text is the one case that ends with a line end, so its saved form ends in CRLF; the
    // global and mode texts stop right after their closing tag.
    const std::vector<std::pair<std::wstring, const char*>> cases{
        {globalSettingsPath(L"\\CWX"), kGlobalText}, {logSettingsPath(L"\\CWX"), "<LogMessages : 0>\n"},
        {modeFilePath(L"\\CWX", 1), kMode1Text},     {modeFilePath(L"\\CWX", 2), kMode2Text},
        {modeFilePath(L"\\CWX", 3), kMode3Text},     {modeFilePath(L"\\CWX", 4), kMode4Text},
        {modeFilePath(L"\\CWX", 5), kMode5Text},
    };
    for (const auto& [path, expected] : cases) {
        auto [text, disk] = defaultFor(path);
        EXPECT_EQ(text, widenBytes(expected)) << std::string(path.begin(), path.end());
        EXPECT_EQ(disk, withCrLf(expected)) << std::string(path.begin(), path.end());
    }
}

TEST_F(DefaultTextsTest, AreChosenByPathSubstring) {
    const std::wstring unchanged = L"\t<Kept : 1>\n";
    // The whole path is searched, folders included. CWXMode10 contains CWXMode1 and so gets the
    // text of mode 1, whereas 6 and 7 match none of the modes 1 to 5. The folder name CWXModes
    // matches no mode by itself, because no digit follows CWXMode there.
    const std::vector<std::pair<std::wstring, std::wstring>> cases{
        {L"\\x\\CWXModes\\CWXMode7.txt", unchanged},
        {L"\\x\\CWXModes\\CWXMode6.txt", unchanged},
        {L"\\x\\cwxphone.txt", unchanged},  // letter case matters
        {L"\\x\\Other.txt", unchanged},
        {L"\\x\\CWXModes\\CWXMode10.txt", widenBytes(kMode1Text)},
        {L"\\CWXMode2\\CWXMode4.txt", widenBytes(kMode2Text)},  // modes are tested from 1 up
        {L"\\CWXMode3\\CWXPhone.txt", widenBytes(kGlobalText)},  // the global file is tested first
        {L"\\CWXPhone\\CWXLog.txt", L"<LogMessages : 0>\n"},     // the log file is tested independently, last
        {L"\\CWXMode5\\CWXLog.txt", L"<LogMessages : 0>\n"},
    };
    for (const auto& [path, expected] : cases) {
        TagFile file(files);
        (void)file.load(path);
        // Set after the load as a marker: it survives when the path has no default, and a match
        // must replace it entirely, not append to it.
        file.setText(unchanged);
        writeDefaultText(file, registry);
        EXPECT_EQ(file.text(), expected) << std::string(path.begin(), path.end());
    }
}

TEST_F(DefaultTextsTest, DefaultModesCaptureTheNotificationClasses) {
    // The tag written for this class carries the text Alarms, not the key name {A1}, and the Wave
    // value stored next gets a line of its own inside that entry.
    registry.put(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\{A1}", L"",
                 platform::textValue(L"Alarms"));
    registry.put(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\{A1}", L"Wave",
                 platform::textValue(L"\\Windows\\Alarm1.wav"));
    TagFile file(files);
    (void)file.load(L"\\CWXModes\\CWXMode2.txt");
    writeDefaultText(file, registry);
    std::string expected = kMode2Text;
    // The captured block belongs after the last key and before the closing tag, which rfind
    // locates at the end of the text. Its detail lines are indented one tab deeper than the
    // Notification line. The registry was given no options or duration for this class, so those
    // two expected numbers do not come from it.
    expected.insert(expected.rfind("<\\Mode>"),
                    "\t<Notification : Alarms>\n\t\t<Options : 1073741832>\n\t\t<Duration : 10>\n"
                    "\t\t<Wave : \\Windows\\Alarm1.wav>\n");
    EXPECT_EQ(file.text(), widenBytes(expected));

    // The global file captures nothing, even where classes exist.
    (void)file.load(L"\\CWXModes\\CWXPhone.txt");
    // The TagFile is the one that just held the mode 2 text, so this also shows that loading
    // another path changes the choice and that nothing of the earlier text remains.
    writeDefaultText(file, registry);
    EXPECT_EQ(file.text(), widenBytes(kGlobalText));
}

TEST_F(DefaultTextsTest, NewKeysLandBeforeSwitchModeInTheGlobalFileOnly) {
    TagFile global(files);
    (void)global.load(L"\\CWXModes\\CWXPhone.txt");
    writeDefaultText(global, registry);
    // No default text contains this key, so set() has to decide where a new line goes, or whether
    // to add one.
    global.set(L"Added", L"x");
    // Searching for both lines as one string proves that the new tag sits directly above
    // SwitchMode, with the same single tab.
    EXPECT_NE(global.text().find(L"\t<Added : x>\n\t<SwitchMode : -1>\n"), std::wstring::npos);

    TagFile mode(files);
    (void)mode.load(L"\\CWXModes\\CWXMode1.txt");
    writeDefaultText(mode, registry);
    // A mode text has no SwitchMode line, and here the unknown key is dropped: the text stays
    // identical to the default, with no error checked or expected.
    mode.set(L"Added", L"x");
    EXPECT_EQ(mode.text(), widenBytes(kMode1Text));
    EXPECT_EQ(mode.get(L"Radio State"), L"0");
    // get() does not trim, so the trailing space is returned as part of the value.
    EXPECT_EQ(mode.get(L"Ring Tone"), L"mystic ");
}

// These are plain string joins on the given folder, which is passed without a trailing backslash.
TEST(SettingsPathsTest, AreBuiltBelowTheGivenFolder) {
    EXPECT_EQ(globalSettingsPath(L"\\Program Files\\CWXTools"), L"\\Program Files\\CWXTools\\CWXModes\\CWXPhone.txt");
    EXPECT_EQ(modeFilePath(L"\\Program Files\\CWXTools", 7), L"\\Program Files\\CWXTools\\CWXModes\\CWXMode7.txt");
    // The number is not range checked; a negative one simply appears in the file name with its
    // sign.
    EXPECT_EQ(modeFilePath(L"\\P", -1), L"\\P\\CWXModes\\CWXMode-1.txt");
    // The text overload puts its suffix where the number would go.
    EXPECT_EQ(modeFilePath(L"\\P", L"Backup"), L"\\P\\CWXModes\\CWXModeBackup.txt");
    // Unlike the global and mode files, the log settings sit directly in the given folder, not
    // under CWXModes.
    EXPECT_EQ(logSettingsPath(L"\\Program Files\\CWXTools"), L"\\Program Files\\CWXTools\\CWXLog.txt");
    // An empty folder still yields the leading backslash, so the path starts at the root.
    EXPECT_EQ(globalSettingsPath(L""), L"\\CWXModes\\CWXPhone.txt");
}

}  // namespace
}  // namespace cwx
