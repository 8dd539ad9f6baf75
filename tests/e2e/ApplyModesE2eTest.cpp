// The real CWXTools applying modes on a fresh device, read back through cwxdevice: registry,
// device state, device log and files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "device/assembly/Device.h"
#include "device/core/DeviceProtection.h"
#include "e2e/E2eDevice.h"
#include "store/SettingsFiles.h"

namespace {

using cwx::e2e::E2eDevice;
using cwx::e2e::lines;

// A path as the device sees it; E2eDevice turns it into a host path where a test writes a file
// directly.
const std::string kModes = "\\Program Files\\CWXTools\\CWXModes";

// The parameter is unsigned char because tolower is undefined for negative values, which a plain
// char may have.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Writes the value as the registry dump does, with eight upper-case digits: 240 becomes
// dword:0x000000F0.
std::string dword(std::uint32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "dword:0x%08X", value);
    return buffer;
}

// A text as it stands inside a JSON string of the device log.
std::string jsonText(const std::string& text) {
    // Escapes backslash and quote only, so \Windows\Rings becomes \\Windows\\Rings. Texts with
    // control characters would need more.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Every registry value of the device: "hkcu\controlpanel\volume\volume" (lower case) -> "dword:0x99999999".
using RegistryValues = std::map<std::string, std::string>;

// Reads the dump line by line: a line in brackets sets the current key, and the indented lines
// after it are that key's values.
RegistryValues registryValues(const E2eDevice& device) {
    RegistryValues values;
    std::string key;
    for (const auto& line : lines(device.tool({"reg", "dump"}))) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            key = lower(line.substr(1, line.size() - 2));
        } else if (line.rfind("  ", 0) == 0) {
            // The first " = " ends the name, so this relies on no value name containing that text.
            auto equals = line.find(" = ");
            std::string name = line.substr(2, equals - 2);
            // Takes the quotes off a named value. The default value is printed as a bare @ and
            // keeps that as its name.
            if (name.size() >= 2 && name.front() == '"')
                name = name.substr(1, name.size() - 2);
            // Key and name are lowered so that tests can look them up in one spelling; the data
            // keeps its letter case, because that is compared exactly.
            values[key + "\\" + lower(name)] = line.substr(equals + 3);
        }
    }
    return values;
}

// A member of one section of `cwxdevice state --json`, as JSON text ("" when missing).
std::string stateMember(const std::string& json, const std::string& section, const std::string& name) {
    // The brace is part of the search text, so the section "radio" is not confused with the member
    // "radio" inside it.
    const std::string opening = "\"" + section + "\":{";
    auto start = json.find(opening);
    if (start == std::string::npos)
        return "";
    // Steps back onto the brace, where the search for the section's end and for its members
    // begins.
    start += opening.size() - 1;
    // The section is taken to end at the first closing brace, so it must hold neither nested
    // objects nor a text with a brace in it.
    auto end = json.find('}', start);
    // The search may run on into a later section with a member of the same name; the comparison
    // with end rejects that.
    auto at = json.find("\"" + name + "\":", start);
    if (at == std::string::npos || at > end)
        return "";
    // Skips the name with its two quotes and the colon: 5 + 3 = 8 characters for "radio":.
    at += name.size() + 3;
    // For a text the search starts at its closing quote, so a comma inside it doesn't cut it
    // short. The quotes stay in the result, which is why callers compare with "\"off\"".
    auto stop = json.find_first_of(",}", json[at] == '"' ? json.find('"', at + 1) : at);
    return json.substr(at, stop - at);
}

// Prepares the settings files without applying a mode: a word that is no command line selects no role.
void firstRun(const E2eDevice& device) {
    // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on.
    // The same is true of the other helpers that use it.
    ASSERT_EQ(device.run("CWXTools", {"FirstRun"}).exitCode, 0);
}

// Writes mode file `number`: the text of mode `base` with the given keys set. Mode files are
// 8-bit text with CR LF lines "\t<Key : value>".
void writeMode(const E2eDevice& device, int number, int base, const std::vector<std::pair<std::string, std::string>>& keys) {
    // The base file must exist already, so tests call firstRun before this.
    std::string text = device.readDeviceFile(kModes + "\\CWXMode" + std::to_string(base) + ".txt");
    ASSERT_FALSE(text.empty()) << "mode " << base;
    for (const auto& [key, value] : keys) {
        // The tab, the brackets and the spaces around the colon are all matched, so a key is found
        // only in the exact form of a mode file. A key the base lacks fails the test instead of
        // being added.
        std::string opening = "\t<" + key + " : ";
        auto at = text.find(opening);
        ASSERT_NE(at, std::string::npos) << key;
        at += opening.size();
        text.replace(at, text.find(">\r\n", at) - at, value);
    }
    // Replaces a file of that number if there is one; the base file stays as it is unless both
    // numbers are the same.
    std::ofstream(device.hostPath(kModes + "\\CWXMode" + std::to_string(number) + ".txt"), std::ios::binary) << text;
}

// Returns once CWXTools has ended, so registry, state and log can be read right after. A program
// started by the mode may still be running then.
void setMode(const E2eDevice& device, int mode) {
    auto result = device.run("CWXTools", {"SetMode", std::to_string(mode)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// Log lines from `from` on that contain every text.
std::vector<std::string> logLinesWith(const E2eDevice& device, const std::vector<std::string>& texts, std::size_t from = 0) {
    std::vector<std::string> found;
    auto all = device.logLines();
    // All texts have to stand in the same line. A start at or past the end of the log gives an
    // empty result.
    for (std::size_t i = from; i < all.size(); ++i)
        if (std::all_of(texts.begin(), texts.end(), [&](const auto& t) { return all[i].find(t) != std::string::npos; }))
            found.push_back(all[i]);
    return found;
}

// A started program works on its own: waits at most five seconds for the file it makes.
bool waitForFile(const std::filesystem::path& file) {
    // Returns as soon as the file is there, but a file that never comes costs the full 500 rounds
    // of 10 ms; tests therefore wait only for files they expect.
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(file))
            return true;
        ::usleep(10000);
    }
    return false;
}

void initWithProfile(const E2eDevice& device, const std::string& profileText) {
    // The profile lies beside the device folder and not in it, so a PIN written there is not met
    // when the device's files are searched.
    auto file = device.root().parent_path() / "profile.txt";
    std::ofstream(file) << profileText;
    // Forced, so that the profile takes effect even on a device that is set up already.
    device.tool({"init", "--force", "--profile", file.string()});
}

// ---------------------------------------------------------------------------------------------
// The five modes a new device gets.

struct DefaultMode {
    int number;
    // Steps from 0 to 5; level16 and inCallLevel turn them into the levels the device stores.
    int systemVolume, phoneVolume, speakerVolume;
    std::string ringMode;
    bool radioOn;
    // Expected as it stands in the registry value volume\mute: 0 for mode 1 and 7 for the others.
    int sound;
    int brightness;
};

// Kept in the order of the mode numbers, because a test below takes mode n from index n - 1.
const std::vector<DefaultMode> kDefaultModes = {
    {1, 1, 1, 1, "av3w3r", false, 0, 5},
    {2, 2, 2, 2, "v3w3apw3r", true, 7, 6},
    {3, 4, 4, 4, "av0pw3r", true, 7, 7},
    {4, 5, 5, 5, "av0pw3r", true, 7, 8},
    {5, 2, 2, 3, "c50apv3w3c150r", true, 7, 8},
};

// Spreads the steps over 16 bits: 1 gives 0x3333 and 5 gives 0xFFFF. A step above 5 would no
// longer fit into 16 bits.
std::uint32_t level16(int n) { return static_cast<std::uint32_t>(n) * 0x3333u; }
// Step 0 in a call is not silence but the low level 0x1111. None of the default modes has it.
std::uint32_t inCallLevel(int n) { return n == 0 ? 0x1111u : level16(n); }

// Registry values the mode must leave, by lower-case path.
RegistryValues predictedRegistry(const DefaultMode& m) {
    // Multiplying a 16-bit level by 0x10001 repeats it in the upper half: step 4 is 0xCCCC and is
    // stored as 0xCCCCCCCC. The ringer step is expected twice, as a level in volume\ringer and as
    // the plain step in initvol. The values written as plain numbers are the same for all five
    // modes.
    const std::string hkcu = "hkcu\\controlpanel\\";
    const std::string backlight = hkcu + "backlight\\";
    return {
        {hkcu + "volume\\volume", dword(level16(m.systemVolume) * 0x10001u)},
        {hkcu + "volume\\ringer", dword(level16(m.phoneVolume) * 0x10001u)},
        {hkcu + "soundcategories\\ring\\initvol", dword(static_cast<std::uint32_t>(m.phoneVolume))},
        {hkcu + "phone\\vol", dword(inCallLevel(m.speakerVolume))},
        {hkcu + "phone\\ringer", dword(inCallLevel(m.speakerVolume))},
        {hkcu + "sounds\\ringtone0\\script", "sz:\"" + m.ringMode + "\""},
        {hkcu + "sounds\\ringtone0\\sound", "sz:\"mystic \""},
        {hkcu + "autopickup\\ring", dword(3)},
        {hkcu + "autopickup\\autopickup", dword(0)},
        {hkcu + "volume\\mute", dword(static_cast<std::uint32_t>(m.sound))},
        {backlight + "brightness", dword(static_cast<std::uint32_t>(m.brightness))},
        {backlight + "acbrightness", dword(static_cast<std::uint32_t>(m.brightness))},
        {backlight + "onoffbatt", dword(1)},
        {backlight + "onoffac", dword(1)},
        {backlight + "batterytimeout", dword(240)},
        {backlight + "actimeout", dword(240)},
        {backlight + "batterytimeoutunchecked", dword(0)},
        {backlight + "actimeoutunchecked", dword(0)},
        {backlight + "backlightontap", dword(1)},
        {backlight + "acbacklightontap", dword(1)},
        {"hklm\\system\\currentcontrolset\\control\\power\\timeouts\\battsuspendtimeout", dword(120)},
        {"hklm\\system\\currentcontrolset\\control\\power\\timeouts\\acsuspendtimeout", dword(300)},
        {"hkcu\\software\\htc\\btprofile\\on", dword(0)},
    };
}

void expectDefaultModeApplied(const E2eDevice& device, const DefaultMode& m) {
    auto registry = registryValues(device);
    // Indexing the map adds an empty text for a path the device lacks, so an absent value is
    // reported as a mismatch together with its path.
    for (const auto& [path, data] : predictedRegistry(m))
        EXPECT_EQ(registry[path], data) << "mode " << m.number << ": " << path;

    // The registry only shows what was written down; the device state shows whether sound, radio
    // and display were really switched.
    std::string state = device.tool({"state", "--json"});
    // The wave output takes the level on both channels.
    EXPECT_EQ(stateMember(state, "sound", "waveVolume"), std::to_string(level16(m.systemVolume) * 0x10001u)) << m.number;
    // The speaker volume goes through inCallLevel here as in the registry, not through level16
    // like the wave volume.
    EXPECT_EQ(stateMember(state, "sound", "handsetVolume"), std::to_string(inCallLevel(m.speakerVolume))) << m.number;
    EXPECT_EQ(stateMember(state, "radio", "bluetoothMode"), "\"off\"") << m.number;
    EXPECT_EQ(stateMember(state, "radio", "radio"), m.radioOn ? "true" : "false") << m.number;
    EXPECT_EQ(stateMember(state, "power", "displayPower"), "\"on\"") << m.number;
    EXPECT_EQ(stateMember(state, "power", "orientation"), "0") << m.number;
}

TEST(ApplyModesE2e, EachDefaultModeOnAFreshDeviceWritesExactlyItsValues) {
    for (const auto& m : kDefaultModes) {
        SCOPED_TRACE("mode " + std::to_string(m.number));
        // A new device for each mode, so that no value left by another mode can hide one that was
        // not written.
        E2eDevice device;
        device.tool({"init"});
        // Taken after init and before the switch, so that the difference is the work of the mode
        // alone.
        auto before = registryValues(device);
        setMode(device, m.number);
        expectDefaultModeApplied(device, m);

        // Nothing else changed but the notification classes.
        auto predicted = predictedRegistry(m);
        auto after = registryValues(device);
        // The loop below walks only the values present afterwards and can't notice a deleted one;
        // the count does. It has to come first, because before[path] may add entries to the map.
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [path, data] : after) {
            // A value passes if it is unchanged, predicted, or below the notifications key; the
            // predicted ones have been compared already.
            if (before[path] == data || predicted.contains(path) || path.rfind("hkcu\\controlpanel\\notifications\\", 0) == 0)
                continue;
            ADD_FAILURE() << "unexpected change of " << path << " to " << data;
        }
        // Each event must be set exactly once per switch, which the whole log can show because the
        // device is new.
        for (const char* event : {"BackLightChangeEvent", "PowerManager/ReloadActivityTimeouts"})
            EXPECT_EQ(logLinesWith(device, {"\"event\":\"event.set\"", "\"name\":\"" + std::string(event) + "\""}).size(), 1u)
                << event;
    }
}

TEST(ApplyModesE2e, ModesAppliedOneAfterAnotherLeaveTheLastOne) {
    E2eDevice device;
    for (int mode : {1, 3, 5}) {
        setMode(device, mode);
        expectDefaultModeApplied(device, kDefaultModes[static_cast<std::size_t>(mode - 1)]);
    }
    // A device that went straight to mode 5 is the measure: any value modes 1 and 3 left behind
    // would make the two dumps differ.
    E2eDevice fresh;
    setMode(fresh, 5);
    EXPECT_EQ(device.tool({"reg", "dump"}), fresh.tool({"reg", "dump"}));
}

// ---------------------------------------------------------------------------------------------
// Bluetooth.

TEST(ApplyModesE2e, BtState4WithoutTheSecondStackOnlySwitchesThePlatformStackOff) {
    E2eDevice device;
    firstRun(device);
    writeMode(device, 6, 3, {{"BT State", "4"}});
    // Remembers the length of the log, so that only lines of the following switch are counted and
    // not those of the first run.
    const auto from = device.logLines().size();
    setMode(device, 6);
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"bluetooth.mode\"", "\"mode\":\"off\""}, from).size(), 1u);
    EXPECT_TRUE(logLinesWith(device, {"widcomm"}, from).empty());
    EXPECT_TRUE(logLinesWith(device, {"\"event\":\"bluetooth.mode\"", "\"mode\":\"connectable\""}, from).empty());
    EXPECT_EQ(stateMember(device.tool({"state", "--json"}), "radio", "widcommStack"), "\"absent\"");
}

TEST(ApplyModesE2e, TheSecondStackComesOnWithBtState4AndGoesOffBeforeThePlatformStackIsConnectable) {
    E2eDevice device;
    initWithProfile(device, "widcommStack = 1\nwidcommTray = 1\nwidcommOnDelayMs = 200\n");
    // The tray runs beside the test in a process of its own; waiting for its window makes sure it
    // is up before a mode is set.
    auto tray = device.start("cwxdevice", {"bttray"});
    ASSERT_TRUE(tray);
    ASSERT_TRUE(device.waitForWindow("Bluetooth Console"));
    firstRun(device);
    // Two copies of mode 3 that differ only in the Bluetooth setting: mode 6 brings the second
    // stack on, mode 7 needs it off again.
    writeMode(device, 6, 3, {{"BT State", "4"}});
    writeMode(device, 7, 3, {{"BT State", "1"}});
    const std::vector<std::string> stackMode = {"reg", "get", "HKLM", "SOFTWARE\\Widcomm\\BtConfig\\General", "StackMode"};

    setMode(device, 6);
    EXPECT_EQ(device.tool(stackMode), "\"StackMode\" = dword:0x00000001\n");
    // The registry value alone would not show that the stack came up; the log line has to report
    // the switch as done.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"widcomm.stack\"", "\"state\":\"on\"", "\"result\":\"done\""}).size(), 1u);
    auto state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "radio", "bluetoothMode"), "\"off\"");
    EXPECT_EQ(stateMember(state, "radio", "widcommStack"), "\"on\"");

    const auto from = device.logLines().size();
    setMode(device, 7);
    EXPECT_EQ(device.tool(stackMode), "\"StackMode\" = dword:0x00000000\n");
    auto after = device.logLines();
    // Cuts off everything logged before mode 7, so that positions are counted within this one
    // switch.
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(from));
    // Gives the index of the first line that holds both texts, or the number of lines if there is
    // none.
    auto position = [&](const std::string& a, const std::string& b) {
        return std::find_if(after.begin(), after.end(),
                            [&](const auto& line) { return line.find(a) != std::string::npos && line.find(b) != std::string::npos; }) -
               after.begin();
    };
    auto stackOff = position("\"event\":\"widcomm.stack\"", "\"state\":\"off\"");
    auto connectable = position("\"event\":\"bluetooth.mode\"", "\"mode\":\"connectable\"");
    // Both lines must exist before their order means anything: an absent one would have the size
    // as its index and could pass the comparison as the later one.
    ASSERT_LT(stackOff, static_cast<std::ptrdiff_t>(after.size()));
    ASSERT_LT(connectable, static_cast<std::ptrdiff_t>(after.size()));
    EXPECT_LT(stackOff, connectable) << "the second stack goes off first";
    EXPECT_EQ(stateMember(device.tool({"state", "--json"}), "radio", "bluetoothMode"), "\"connectable\"");
}

// ---------------------------------------------------------------------------------------------
// Radio and SIM.

const std::string kPin = "73915062";
// Eight digits, like the right PIN, make it unlikely that a search through the device's files
// meets them by chance.
const std::string kWrongPin = "11112222";

std::string protect(const E2eDevice& device, const std::string& text) {
    // The code goes in through standard input, as the tool takes it. The check is an EXPECT
    // because an ASSERT can't be used in a function that returns a value.
    auto result = device.runWithInput("cwxdevice", {"protect"}, text + "\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    auto out = lines(result.out);
    // Anything but exactly one line of output gives an empty text.
    return out.size() == 1 ? out[0] : "";
}

// Whether any file below the folder holds the text, as 8-bit or as UTF-16LE bytes.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& text) {
    // Following each 8-bit character with a zero byte gives its UTF-16LE form; this holds for
    // ASCII texts such as the digits of a PIN.
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    // Collects the paths instead of answering yes or no, so that a failed comparison with the
    // empty list names the files.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(ApplyModesE2e, ProtectGivesTheStoredFormOfASimCode) {
    E2eDevice device;
    device.tool({"init"});
    std::string stored = protect(device, kPin);
    ASSERT_GT(stored.size(), 8u);
    // The stored form is made of upper-case hex digits only, so it can stand in a mode file line
    // without clashing with its brackets.
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
    EXPECT_NE(protect(device, kPin), stored) << "a fresh nonce every time";

    // Opens the same device folder inside the test process, to undo the protection with the
    // library and not with the tool that made it.
    auto opened = cwx::device::Device::open(device.root(), "e2e", cwx::device::SelfInstall::Skip);
    ASSERT_TRUE(opened);
    EXPECT_EQ(cwx::unprotectSimCode(opened->protection(), std::wstring(stored.begin(), stored.end())),
              std::wstring(kPin.begin(), kPin.end()));

    // A second device can't open the text and gets an empty one back, not an error or wrong
    // digits.
    E2eDevice other;
    other.tool({"init"});
    auto otherDevice = cwx::device::Device::open(other.root(), "e2e", cwx::device::SelfInstall::Skip);
    ASSERT_TRUE(otherDevice);
    EXPECT_EQ(cwx::unprotectSimCode(otherDevice->protection(), std::wstring(stored.begin(), stored.end())), L"")
        << "only the device that protected it";

    // No input at all is a failure with 1; a code on the command line is a usage error with 2.
    auto empty = device.runWithInput("cwxdevice", {"protect"}, "");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(device.runWithInput("cwxdevice", {"protect", kPin}, "").exitCode, 2) << "never as an argument";
}

TEST(ApplyModesE2e, TheRadioComesOnAndTheStoredPinUnlocksTheSimWithoutThePinEverBeingStored) {
    E2eDevice device;
    initWithProfile(device, "simPin = " + kPin + "\n");
    firstRun(device);
    writeMode(device, 6, 3, {{"Radio State", "1"}, {"Sim Code", protect(device, kPin)}});

    // Mode 1 switches the radio off, so mode 6 has to bring it on and unlock the SIM itself.
    setMode(device, 1);
    auto state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "radio", "radio"), "false");
    EXPECT_EQ(stateMember(state, "radio", "sim"), "\"locked\"");

    // Only "SetMode 6" is on the command line; the PIN comes from the mode file.
    setMode(device, 6);
    state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "radio", "radio"), "true");
    EXPECT_EQ(stateMember(state, "radio", "sim"), "\"unlocked\"");
    EXPECT_EQ(stateMember(state, "radio", "simTriesLeft"), "3");
    EXPECT_EQ(stateMember(state, "radio", "registered"), "true");
    // One unlock in the whole log: neither the first run nor mode 1 offered a PIN that worked.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sim.unlock\"", "\"result\":\"unlocked\""}).size(), 1u);

    EXPECT_TRUE(std::filesystem::is_regular_file(device.root() / "state" / "profile.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(device.root() / "state" / "log.jsonl"));
    // This text is the ring script of a default mode and must be found; otherwise the empty result
    // for the PIN would prove nothing.
    ASSERT_FALSE(filesHolding(device.root(), "av0pw3r").empty()) << "the scan reads the device's files";
    // The search covers state/profile.txt too, so the PIN from the profile must not be kept there
    // in readable form either.
    EXPECT_EQ(filesHolding(device.root(), kPin), std::vector<std::string>{});
}

TEST(ApplyModesE2e, TheEmptySimCodeOfTheDefaultModesCostsNoTry) {
    E2eDevice device;
    initWithProfile(device, "simPin = " + kPin + "\n");
    // Mode 1 takes the radio off and mode 3 brings it on with an empty code. Three rounds would
    // use up all three tries if an empty code cost one.
    for (int round = 0; round < 3; ++round) {
        setMode(device, 1);
        setMode(device, 3);
    }
    auto state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "radio", "radio"), "true");
    EXPECT_EQ(stateMember(state, "radio", "sim"), "\"locked\"");
    EXPECT_EQ(stateMember(state, "radio", "simTriesLeft"), "3");
    // One bad_pin line per round: the empty code is answered each time, but the count of tries
    // stays at 3.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sim.unlock\"", "\"result\":\"bad_pin\""}).size(), 3u);
}

TEST(ApplyModesE2e, AWrongPinCostsOneTryAndIsNotOfferedAgainUntilTheModesPinChanges) {
    E2eDevice device;
    initWithProfile(device, "simPin = " + kPin + "\n");
    firstRun(device);
    writeMode(device, 6, 3, {{"Radio State", "1"}, {"Sim Code", protect(device, kPin)}});
    writeMode(device, 7, 3, {{"Radio State", "1"}, {"Sim Code", protect(device, kWrongPin)}});

    struct Step {
        int mode;  // applied after mode 1 switched the radio off
        const char* sim;
        const char* triesLeft;
    };
    // From three tries the first wrong PIN leaves 2. The next two rounds hold it back and leave
    // the count alone, which gives the two pin_withheld lines below. The right PIN of mode 6 then
    // unlocks the SIM and puts the count back to 3.
    const Step steps[] = {
        {7, "\"locked\"", "2"},  // refused once
        {7, "\"locked\"", "2"},  // then held back, night after night
        {7, "\"locked\"", "2"},
        {6, "\"unlocked\"", "3"},  // another mode's right PIN still goes in
    };
    for (const auto& step : steps) {
        // The radio has to go off first, so that the next mode switches it on again and comes to
        // the question of the PIN.
        setMode(device, 1);
        setMode(device, step.mode);
        auto state = device.tool({"state", "--json"});
        EXPECT_EQ(stateMember(state, "radio", "radio"), "true") << step.mode;
        EXPECT_EQ(stateMember(state, "radio", "sim"), step.sim) << step.mode << " " << step.triesLeft;
        EXPECT_EQ(stateMember(state, "radio", "simTriesLeft"), step.triesLeft) << step.mode;
    }
    // Only one of the three rounds with mode 7 reached the SIM.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sim.unlock\"", "\"result\":\"wrong\""}).size(), 1u);
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sim.pin_withheld\""}).size(), 2u);

    // The mode's PIN changed (the same wrong digits typed again): offered once more.
    writeMode(device, 7, 3, {{"Radio State", "1"}, {"Sim Code", protect(device, kWrongPin)}});
    // protect() gives a new text for the same digits each time, so the rewritten mode counts as
    // changed. The count had gone back to 3, and the one new attempt leaves 2.
    setMode(device, 1);
    setMode(device, 7);
    EXPECT_EQ(stateMember(device.tool({"state", "--json"}), "radio", "simTriesLeft"), "2");
    EXPECT_EQ(filesHolding(device.root(), kWrongPin), std::vector<std::string>{});
}

TEST(ApplyModesE2e, NoSwitchUsesTheSimsLastTry) {
    E2eDevice device;
    initWithProfile(device, "simPin = " + kPin + "\n");
    firstRun(device);
    // Two wrong codes of two modes take two tries; a third code, right or wrong, is held back.
    for (int mode : {5, 6, 7})
        writeMode(device, mode, 3, {{"Radio State", "1"}, {"Sim Code", protect(device, mode == 7 ? kPin : kWrongPin)}});
    // Modes 5 and 6 bring the count from 3 to 2 and then to 1. Mode 7 has the right PIN but comes
    // when one try is left, so it is not offered and the SIM stays locked.
    for (int mode : {5, 6, 7}) {
        setMode(device, 1);
        setMode(device, mode);
    }
    auto state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "radio", "sim"), "\"locked\"");
    EXPECT_EQ(stateMember(state, "radio", "simTriesLeft"), "1");
    // The log line gives the last try as the reason, which tells this case from a PIN held back
    // because it was refused before.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sim.pin_withheld\"", "last try"}).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Sound, screen, call and program.

TEST(ApplyModesE2e, AModeSoundScreenCallAndProgramAreCarriedOut) {
    E2eDevice device;
    firstRun(device);
    // A program of the device: writes a marker beside itself.
    auto probe = device.hostPath("\\My Documents\\Probe.exe");
    // The device's program is really a shell script, which leaves an empty file as proof that it
    // ran. It finds the device folder through CWX_DEVICE, so that variable has to reach the
    // started program.
    std::ofstream(probe) << "#!/bin/sh\n: > \"$CWX_DEVICE/fs/My Documents/ran.txt\"\n";
    // A file written by a stream is not executable, and the script could not be started without
    // this.
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    std::ofstream(device.hostPath("\\My Documents\\Probe.lnk")) << "22#\\My Documents\\Probe.exe";
    const auto marker = device.hostPath("\\My Documents") / "ran.txt";

    writeMode(device, 6, 3,
              {{"ModeSound", "\\Windows\\Rings\\Chime.wav"},
               {"ScreenState", "3"},
               {"PhoneNumber", "5551234"},
               {"ProgramToRun", "\\My Documents\\Probe.EXE"}});
    setMode(device, 6);
    // The path is searched in its escaped form, because the log line is JSON and doubles each
    // backslash.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"sound.play\"", jsonText("\\Windows\\Rings\\Chime.wav")}).size(), 1u);
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"display.orientation\"", "\"degrees\":270"}).size(), 1u);
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"call.placed\"", "\"number\":\"5551234\""}).size(), 1u);
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"process.start\"", "\"path\":\"" + jsonText("\\my documents\\probe.exe") + "\"",
                                    "\"result\":\"started\""})
                  .size(),
              1u);
    // An .exe is started directly, so the shell must not be asked.
    EXPECT_TRUE(logLinesWith(device, {"\"event\":\"shell.execute\""}).empty());
    // The log says only that the process was started; the marker shows that the script got as far
    // as doing its work.
    EXPECT_TRUE(waitForFile(marker)) << "the program ran";
    auto state = device.tool({"state", "--json"});
    EXPECT_EQ(stateMember(state, "power", "orientation"), "270");
    EXPECT_EQ(stateMember(state, "last", "call"), "\"5551234\"");
}

TEST(ApplyModesE2e, ProgramsStartByTheirExtensionAnywhereInThePath) {
    struct Case {
        std::string program;
        std::string processPath;  // "" when no process is started directly
        std::string shellFile;    // "" when the shell is not asked
        // Whether the script is expected to run; it also selects "started" or "not run" in the log
        // line when a process start is expected.
        bool runs;
    };
    // An .exe is started directly in any letter case. A .lnk goes to the shell first and ends in a
    // start of its target. A .txt leads to neither. An .exe that doesn't exist is still tried and
    // logged as not run.
    const std::vector<Case> cases = {
        {"\\My Documents\\Probe.EXE", "\\my documents\\probe.exe", "", true},
        {"\\My Documents\\PROBE.LNK", "\\my documents\\probe.exe", "\\my documents\\probe.lnk", true},
        {"\\My Documents\\Probe.txt", "", "", false},
        {"\\My Documents\\Missing.exe", "\\my documents\\missing.exe", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // A new device for each case, so that the log lines and the marker belong to this program
        // alone.
        E2eDevice device;
        firstRun(device);
        auto probe = device.hostPath("\\My Documents\\Probe.exe");
        std::ofstream(probe) << "#!/bin/sh\n: > \"$CWX_DEVICE/fs/My Documents/ran.txt\"\n";
        std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
        // The shortcut names its target in other letter case than the file.
        std::ofstream(device.hostPath("\\My Documents\\Probe.lnk")) << "22#\\MY DOCUMENTS\\probe.EXE";
        writeMode(device, 6, 3, {{"ProgramToRun", c.program}});
        setMode(device, 6);

        auto started = logLinesWith(device, {"\"event\":\"process.start\""});
        if (c.processPath.empty()) {
            EXPECT_TRUE(started.empty());
        } else {
            // Asserted because the first entry is read next.
            ASSERT_EQ(started.size(), 1u);
            EXPECT_NE(started[0].find("\"result\":\"" + std::string(c.runs ? "started" : "not run") + "\""), std::string::npos)
                << started[0];
        }
        auto shell = logLinesWith(device, {"\"event\":\"shell.execute\""});
        if (c.shellFile.empty()) {
            EXPECT_TRUE(shell.empty());
        } else {
            ASSERT_EQ(shell.size(), 1u);
            EXPECT_NE(shell[0].find("\"file\":\"" + jsonText(c.shellFile) + "\""), std::string::npos) << shell[0];
        }
        const auto marker = device.hostPath("\\My Documents") / "ran.txt";
        // The cases that don't run are settled by the log, so no time is spent waiting for a
        // marker that must not come.
        if (c.runs) {
            EXPECT_TRUE(waitForFile(marker));
        }
    }
}

TEST(ApplyModesE2e, ScreenStatesTurnTheDisplayOrLeaveIt) {
    struct Case {
        std::string screenState;
        std::string displayPower;
        std::string orientation;
    };
    // The rows run in order on one device and each starts from the screen the last one left. 5 and
    // the empty value follow 4 because its 90 degrees differ from the starting 0, so a reset would
    // show.
    const std::vector<Case> cases = {
        {"0", "\"off\"", "0"}, {"1", "\"on\"", "0"},   {"3", "\"on\"", "270"}, {"2", "\"on\"", "0"},
        {"4", "\"on\"", "90"}, {"5", "\"on\"", "90"}, {"", "\"on\"", "90"},  // 5 and empty leave the screen
    };
    E2eDevice device;
    firstRun(device);
    for (const auto& c : cases) {
        // Written from mode 3 again each round, so nothing of the previous ScreenState is carried
        // over in the file.
        writeMode(device, 6, 3, {{"ScreenState", c.screenState}});
        setMode(device, 6);
        auto state = device.tool({"state", "--json"});
        EXPECT_EQ(stateMember(state, "power", "displayPower"), c.displayPower) << "ScreenState " << c.screenState;
        EXPECT_EQ(stateMember(state, "power", "orientation"), c.orientation) << "ScreenState " << c.screenState;
    }
}

TEST(ApplyModesE2e, WithoutTheProgramGateNoSoundScreenCallOrProgram) {
    E2eDevice device;
    firstRun(device);
    std::ofstream(device.hostPath("\\My Documents\\Probe.exe")) << "#!/bin/sh\n";
    // The program exists and may be executed, so if it isn't started, that is due to the mode's
    // setting and not to the file.
    std::filesystem::permissions(device.hostPath("\\My Documents\\Probe.exe"), std::filesystem::perms::owner_all);
    // All four actions are filled in and only EnableProgramRun is 0, so that one setting has to
    // hold back every one of them.
    writeMode(device, 6, 3,
              {{"EnableProgramRun", "0"},
               {"ModeSound", "\\Windows\\Rings\\Chime.wav"},
               {"ScreenState", "0"},
               {"PhoneNumber", "5551234"},
               {"ProgramToRun", "\\My Documents\\Probe.exe"}});
    setMode(device, 6);
    // The closing quote is left out of the search text, so "display." matches every event that
    // begins that way.
    for (const char* event : {"sound.play", "display.", "call.placed", "process.start", "shell.execute"})
        EXPECT_TRUE(logLinesWith(device, {"\"event\":\"" + std::string(event)}).empty()) << event;
    // The two events are the backlight and power timeout ones that a default mode sets as well, so
    // the switch did go through.
    EXPECT_EQ(logLinesWith(device, {"\"event\":\"event.set\""}).size(), 2u) << "the rest of the mode was applied";
}

}  // namespace
