/*
 * Gathers the phone's settings and last actions into a DeviceReport and renders it as aligned text
 * or as JSON. collectDeviceReport runs the section builders in turn; they fetch values through
 * RegistryReader or DeviceState and hand them to the item helpers, which pair a text for people
 * with a typed value for scripts. An absent value travels as an empty optional until an item
 * helper turns it into a placeholder text with a null value. The two formatters work on the
 * finished report alone and touch neither registry nor state.
 */
#include "device/core/DeviceReport.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "device/core/StandInState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

using platform::RegistryRoot;

namespace {

// Stands in the text of an absent value; its ReportValue is std::monostate, which is what code
// should test, not this wording.
constexpr std::string_view notSet = "(not set)";
// These paths have to match the ones writeRegistry in DeviceSetup.cpp creates. Some start with a
// backslash and one does not; DeviceRegistry ignores leading backslashes, so both forms reach the
// same key.
constexpr std::wstring_view volumeKey = L"\\ControlPanel\\Volume";
constexpr std::wstring_view phoneKey = L"\\ControlPanel\\Phone";
constexpr std::wstring_view ringToneKey = L"\\ControlPanel\\Sounds\\RingTone0";
constexpr std::wstring_view autoPickUpKey = L"\\ControlPanel\\AutoPickUp";
constexpr std::wstring_view ringCategoryKey = L"\\ControlPanel\\SoundCategories\\Ring";
constexpr std::wstring_view backlightKey = L"\\ControlPanel\\BackLight";
constexpr std::wstring_view timeoutsKey = L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts";
constexpr std::wstring_view widcommKey = L"SOFTWARE\\Widcomm\\BtConfig\\General";
constexpr std::wstring_view headsetKey = L"\\Software\\HTC\\BTProfile";

// Reads registry values, one open and close per read.
class RegistryReader {
public:
    // Borrows the registry, which must outlive the reader.
    explicit RegistryReader(platform::Registry& registry) : registry_(registry) {}

    // Opening is the test, because the port opens existing keys only. The handle is closed at
    // once, since DeviceRegistry keeps a unit of work open for as long as a handle is.
    bool keyExists(RegistryRoot root, std::wstring_view path) {
        auto key = registry_.openKey(root, path);
        if (key)
            registry_.closeKey(*key);
        return key.has_value();
    }

    // A missing key and a missing value both come back as nullopt; callers that must tell them
    // apart ask keyExists first, as radioSection does.
    std::optional<platform::RegistryValue> value(RegistryRoot root, std::wstring_view path, std::wstring_view name) {
        auto key = registry_.openKey(root, path);
        if (!key)
            return std::nullopt;
        auto result = registry_.queryValue(*key, name);
        // Closed before the result is looked at, so a failed query leaves no handle open either.
        registry_.closeKey(*key);
        return result;
    }

    // A value that platform::asDword does not accept counts as absent, just like a missing one.
    std::optional<std::uint32_t> dword(RegistryRoot root, std::wstring_view path, std::wstring_view name) {
        auto found = value(root, path, name);
        return found ? platform::asDword(*found) : std::nullopt;
    }

    // The registry holds wide text while the report is UTF-8, so the conversion happens here once
    // for the callers.
    std::optional<std::string> text(RegistryRoot root, std::wstring_view path, std::wstring_view name) {
        auto found = value(root, path, name);
        auto wide = found ? platform::asText(*found) : std::nullopt;
        if (!wide)
            return std::nullopt;
        return toUtf8(*wide);
    }

private:
    platform::Registry& registry_;
};

// Pads with zeros to at least the given digits, so hex(0x99, 4) gives "0x0099"; a longer number is
// not cut. Eight digits need 11 bytes with prefix and terminator, well within the buffer.
std::string hex(std::uint32_t number, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, number);
    return buffer;
}

// The mode level 0..5 of a 16-bit volume step (0, 0x3333, ... 0xFFFF); nullopt between steps.
std::optional<int> stepOf16(std::uint32_t level) {
    // 0xFFFF is 5 times 0x3333, so full steps are the multiples of 0x3333: 0x9999 gives 3, 0x9998
    // gives nullopt. The upper bound keeps out larger multiples such as 0x13332, which would give
    // 6.
    if (level > 0xFFFF || level % 0x3333 != 0)
        return std::nullopt;
    return static_cast<int>(level / 0x3333);
}

// "0x99999999 (3 of 5)" for a volume with both channels on the same step.
std::string volume32Text(std::uint32_t volume) {
    std::string text = hex(volume, 8);
    auto low = stepOf16(volume & 0xFFFF);
    // The step is added only if both halves are equal and on a step; 0xCCCC9999 is shown as the
    // bare number.
    if (low && (volume >> 16) == (volume & 0xFFFF))
        text += " (" + std::to_string(*low) + " of 5)";
    return text;
}

// The wave output's volume: left channel low, right channel high.
std::string waveVolumeText(std::uint32_t volume) {
    std::string text = hex(volume, 8);
    auto left = stepOf16(volume & 0xFFFF);
    auto right = stepOf16(volume >> 16);
    // 0xFFFF3333 reads "left 1 of 5, right 5 of 5". One channel between steps drops the whole
    // addition, leaving the hex number.
    if (left && right)
        text += " (left " + std::to_string(*left) + " of 5, right " + std::to_string(*right) + " of 5)";
    return text;
}

// In-call and handset levels: 0x1111 stands for the lowest step.
std::string inCallText(std::uint32_t level) {
    std::string text = hex(level, 4);
    // 0x1111 is no multiple of 0x3333, so stepOf16 would give nullopt for it; it has to be handled
    // first.
    if (level == 0x1111)
        return text + " (0 of 5)";
    // A plain 0 is step 0 to stepOf16 but is left without a step here, because "0 of 5" belongs to
    // 0x1111 on this scale.
    if (auto step = stepOf16(level); step && *step > 0)
        text += " (" + std::to_string(*step) + " of 5)";
    return text;
}

// Zero means no timeout: the 0 that setup stores for ACSuspendTimeout reads "never", while 180
// reads "180 s".
std::string secondsText(std::uint32_t seconds) { return seconds == 0 ? "never" : std::to_string(seconds) + " s"; }

// Names the set bits in a fixed order and appends the raw mask, so bits without a name still show:
// 7 gives "events, programs, notifications (7)" and 8 gives "none (8)".
std::string soundClassesText(std::uint32_t mask) {
    std::vector<std::string> names;
    if (mask & 4)
        names.emplace_back("events");
    if (mask & 2)
        names.emplace_back("programs");
    if (mask & 1)
        names.emplace_back("notifications");
    std::string text = names.empty() ? "none" : names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        text += ", " + names[i];
    return text + " (" + std::to_string(mask) + ")";
}

// The number is widened to 64 bits because ReportValue has no unsigned alternative; this way
// 0xCCCCCCCC stays positive in the JSON. describe shapes the readable text alone.
ReportItem numberItem(std::string label, std::string key, std::optional<std::uint32_t> number,
                      std::string (*describe)(std::uint32_t)) {
    if (!number)
        return {std::move(label), std::move(key), std::string(notSet), std::monostate{}};
    return {std::move(label), std::move(key), describe(*number), static_cast<std::int64_t>(*number)};
}

// Absent and empty stay distinct: an empty text shows "(empty)" and keeps "" as its value, while
// an absent one gets a null value.
ReportItem textItem(std::string label, std::string key, std::optional<std::string> text) {
    if (!text)
        return {std::move(label), std::move(key), std::string(notSet), std::monostate{}};
    // Copied before the original is moved into the item's value below.
    std::string shown = text->empty() ? "(empty)" : *text;
    return {std::move(label), std::move(key), std::move(shown), std::move(*text)};
}

// Any nonzero number counts as on, and scripts get a boolean instead of the stored number.
ReportItem switchItem(std::string label, std::string key, std::optional<std::uint32_t> flag) {
    if (!flag)
        return {std::move(label), std::move(key), std::string(notSet), std::monostate{}};
    return {std::move(label), std::move(key), *flag != 0 ? "on" : "off", *flag != 0};
}

// State numbers are wider than a registry DWORD. One outside 0 to 0xFFFFFFFF counts as absent,
// because the cast would otherwise wrap: 4294967296 would become 0.
std::optional<std::uint32_t> stateDword(DeviceState& state, std::string_view name) {
    auto number = stateNumber(state, name);
    if (!number || *number < 0 || *number > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<std::uint32_t>(*number);
}

// Has the signature that numberItem takes for its describe parameter.
std::string decimal(std::uint32_t number) { return std::to_string(number); }
// Goes through volume32Text, so a matching step is added to the hex number: 0xCCCCCCCC becomes
// "0xCCCCCCCC (4 of 5)".
std::string plainHex8(std::uint32_t number) { return volume32Text(number); }

// Most values come from the registry, but the wave and handset volumes live in the device state,
// which is why both sources are needed.
ReportSection soundSection(DeviceState& state, RegistryReader& reg) {
    const auto hkcu = RegistryRoot::CurrentUser;
    ReportSection section{"Sound", "sound", {}};
    auto& items = section.items;
    items.push_back(numberItem("System volume", "systemVolume", reg.dword(hkcu, volumeKey, L"Volume"), plainHex8));
    items.push_back(numberItem("Wave volume", "waveVolume", stateDword(state, stateKey::waveVolume), waveVolumeText));
    items.push_back(numberItem("Ringer volume", "ringerVolume", reg.dword(hkcu, volumeKey, L"Ringer"), plainHex8));
    items.push_back(numberItem("Ring InitVol", "initVol", reg.dword(hkcu, ringCategoryKey, L"InitVol"), decimal));
    items.push_back(numberItem("In-call volume", "inCallVolume", reg.dword(hkcu, phoneKey, L"Vol"), inCallText));
    // The value name Ringer also exists under volumeKey, where it is a 32-bit volume; this one
    // uses the 16-bit in-call scale, so the key and the describe function must be changed
    // together.
    items.push_back(numberItem("In-call ringer", "inCallRinger", reg.dword(hkcu, phoneKey, L"Ringer"), inCallText));
    items.push_back(
        numberItem("Handset volume", "handsetVolume", stateDword(state, stateKey::handsetVolume), inCallText));
    items.push_back(textItem("Ring script", "ringScript", reg.text(hkcu, ringToneKey, L"Script")));
    items.push_back(textItem("Ring tone", "ringTone", reg.text(hkcu, ringToneKey, L"Sound")));
    items.push_back(switchItem("Automatic answer", "autoAnswer", reg.dword(hkcu, autoPickUpKey, L"AutoPickUp")));
    items.push_back(numberItem("Rings before answer", "autoAnswerRings", reg.dword(hkcu, autoPickUpKey, L"Ring"),
                               decimal));
    // The value is named Mute, yet it is read as a mask whose set bits name sound classes.
    items.push_back(
        numberItem("Sound classes", "soundClasses", reg.dword(hkcu, volumeKey, L"Mute"), soundClassesText));
    return section;
}

// Here a missing key can carry meaning of its own, so the items for the Widcomm stack and the
// headset distinguish an absent key from one that is switched off.
ReportSection radioSection(DeviceState& state, RegistryReader& reg) {
    ReportSection section{"Bluetooth and radio", "radio", {}};
    auto& items = section.items;
    items.push_back(textItem("Bluetooth (platform)", "bluetoothMode", state.get(stateKey::bluetoothMode)));

    // Three outcomes: no key gives "absent", a key whose StackMode is zero or missing gives "off",
    // and a nonzero one gives "on". A boolean could not hold all three, so scripts get the word.
    std::string widcomm = "absent";
    if (reg.keyExists(RegistryRoot::LocalMachine, widcommKey))
        widcomm = reg.dword(RegistryRoot::LocalMachine, widcommKey, L"StackMode").value_or(0) != 0 ? "on" : "off";
    items.push_back({"Widcomm stack", "widcommStack", widcomm, widcomm});

    // A key without an ON value shows "(not set)" and a missing key shows "absent"; both are null
    // in the JSON, so the difference is visible in the text alone.
    if (reg.keyExists(RegistryRoot::CurrentUser, headsetKey))
        items.push_back(switchItem("Headset", "headset", reg.dword(RegistryRoot::CurrentUser, headsetKey, L"ON")));
    else
        items.push_back({"Headset", "headset", "absent (no headset profile)", std::monostate{}});

    auto equipment = state.get(stateKey::radioEquipmentState);
    // Anything but radioFull is reported as off.
    if (equipment)
        items.push_back({"Radio", "radio", *equipment == radioFull ? "on" : "off", *equipment == radioFull});
    else
        items.push_back({"Radio", "radio", std::string(notSet), std::monostate{}});
    // An empty optional compares unequal to "1", so a state that was never set reads as not
    // registered and this item is never null.
    bool registered = state.get(stateKey::radioRegistered) == "1";
    items.push_back({"Network", "registered", registered ? "registered" : "not registered", registered});

    auto lock = state.get(stateKey::simLock);
    auto tries = stateNumber(state, stateKey::simTriesLeft);
    std::string simText = lock ? *lock : std::string(notSet);
    // The tries are added to the text only when the lock state is known too; the item's value
    // holds the lock state alone, and the tries have an item of their own below.
    if (lock && tries)
        simText += " (" + std::to_string(*tries) + (*tries == 1 ? " try left)" : " tries left)");
    // Both branches are spelled out as ReportValue because a string and std::monostate have no
    // common type for the conditional.
    items.push_back({"SIM", "sim", simText, lock ? ReportValue(*lock) : ReportValue(std::monostate{})});
    items.push_back({"SIM tries left", "simTriesLeft", tries ? std::to_string(*tries) : std::string(notSet),
                     tries ? ReportValue(*tries) : ReportValue(std::monostate{})});
    return section;
}

// Battery and external power have separate values under one key, the latter with AC in their
// names. Everything here is in the registry, so no device state is passed in.
ReportSection backlightSection(RegistryReader& reg) {
    const auto hkcu = RegistryRoot::CurrentUser;
    ReportSection section{"Backlight", "backlight", {}};
    auto& items = section.items;
    items.push_back(numberItem("Level on battery", "batteryLevel", reg.dword(hkcu, backlightKey, L"BrightNess"), decimal));
    items.push_back(switchItem("Light on battery", "batteryOn", reg.dword(hkcu, backlightKey, L"OnOffBatt")));
    items.push_back(
        numberItem("Timeout on battery", "batteryTimeout", reg.dword(hkcu, backlightKey, L"BatteryTimeout"), secondsText));
    items.push_back(numberItem("Kept timeout on battery", "batteryTimeoutUnchecked",
                               reg.dword(hkcu, backlightKey, L"BatteryTimeoutUnchecked"), secondsText));
    items.push_back(switchItem("Tap lights on battery", "batteryOnTap", reg.dword(hkcu, backlightKey, L"BacklightOnTap")));
    items.push_back(numberItem("Level on external power", "externalLevel", reg.dword(hkcu, backlightKey, L"ACBrightNess"),
                               decimal));
    items.push_back(switchItem("Light on external power", "externalOn", reg.dword(hkcu, backlightKey, L"OnOffAC")));
    items.push_back(numberItem("Timeout on external power", "externalTimeout", reg.dword(hkcu, backlightKey, L"ACTimeout"),
                               secondsText));
    items.push_back(numberItem("Kept timeout on external power", "externalTimeoutUnchecked",
                               reg.dword(hkcu, backlightKey, L"ACTimeoutUnchecked"), secondsText));
    items.push_back(
        switchItem("Tap lights on external power", "externalOnTap", reg.dword(hkcu, backlightKey, L"ACBacklightOnTap")));
    return section;
}

// The suspend timeouts are under LocalMachine, unlike the user settings of the sound and backlight
// sections.
ReportSection powerSection(DeviceState& state, RegistryReader& reg) {
    const auto hklm = RegistryRoot::LocalMachine;
    ReportSection section{"Power and screen", "power", {}};
    auto& items = section.items;
    items.push_back(numberItem("Suspend on battery", "batterySuspendTimeout",
                               reg.dword(hklm, timeoutsKey, L"BattSuspendTimeout"), secondsText));
    items.push_back(numberItem("Suspend on external power", "externalSuspendTimeout",
                               reg.dword(hklm, timeoutsKey, L"ACSuspendTimeout"), secondsText));
    items.push_back(textItem("Power state", "powerState", state.get(stateKey::powerState)));
    // The display starts lit and upright until something changes it.
    std::string power = state.get(stateKey::displayPower).value_or("on");
    items.push_back({"Display power", "displayPower", power, power});
    // Defaults to 0, so an untouched device reports "0 degrees" and the number 0 rather than null.
    auto degrees = stateNumber(state, stateKey::displayOrientation).value_or(0);
    items.push_back({"Orientation", "orientation", std::to_string(degrees) + " degrees", degrees});
    return section;
}

ReportSection lastSection(DeviceState& state) {
    ReportSection section{"Last actions", "last", {}};
    section.items.push_back(textItem("Sound played", "sound", state.get(stateKey::lastSound)));
    section.items.push_back(textItem("Program started", "program", state.get(stateKey::lastProcess)));
    section.items.push_back(textItem("Call placed", "call", state.get(stateKey::lastCall)));
    // Replaces "(not set)" with "none" where nothing has happened yet. The test looks at the
    // value, so a stored empty text keeps "(empty)", and the JSON value stays null.
    for (auto& item : section.items)
        if (std::holds_alternative<std::monostate>(item.value))
            item.text = "none";
    return section;
}

// One line of text: control characters of registry and state texts are shown escaped.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, the bytes of UTF-8 sequences are negative and would pass the test
        // for less than 0x20; the cast lets them through unescaped.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Holds four characters such as "\x1F" and the terminator.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

// Tries the alternatives in turn; std::monostate matches none of them and falls through to null.
nlohmann::ordered_json jsonValue(const ReportValue& value) {
    if (const auto* on = std::get_if<bool>(&value))
        return *on;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    return nullptr;
}

}  // namespace

// The order of these calls is the order of the sections in both outputs, since the JSON object
// keeps insertion order.
DeviceReport collectDeviceReport(DeviceState& state, platform::Registry& registry) {
    RegistryReader reader(registry);
    DeviceReport report;
    report.sections.push_back(soundSection(state, reader));
    report.sections.push_back(radioSection(state, reader));
    report.sections.push_back(backlightSection(reader));
    report.sections.push_back(powerSection(state, reader));
    report.sections.push_back(lastSection(state));
    return report;
}

std::string formatReportText(const DeviceReport& report) {
    // The longest label with its colon, taken over all sections so that the values line up across
    // the whole report.
    std::size_t width = 0;
    for (const auto& section : report.sections)
        for (const auto& item : section.items)
            width = std::max(width, item.label.size() + 1);
    std::string out;
    for (const auto& section : report.sections) {
        // A blank line separates sections; the first one gets none.
        if (!out.empty())
            out += '\n';
        out += section.heading + "\n";
        for (const auto& item : section.items) {
            std::string label = item.label + ":";
            // The label now includes its colon, so it is at most width long and the subtraction
            // cannot wrap. With a width of 31, "SIM:" gets 28 spaces, and the longest label still
            // gets one.
            out += "  " + label + std::string(width - label.size() + 1, ' ') + printable(item.text) + "\n";
        }
    }
    return out;
}

std::string formatReportJson(const DeviceReport& report) {
    auto out = nlohmann::ordered_json::object();
    for (const auto& section : report.sections) {
        // Assigning the object first makes a section without items appear as {}. ordered_json
        // stores members in a vector, so this reference is good only until the next section is
        // added. Item keys must be unique within a section, or the later value replaces the
        // earlier.
        auto& members = out[section.key] = nlohmann::ordered_json::object();
        for (const auto& item : section.items)
            members[item.key] = jsonValue(item.value);
    }
    // Writes compact JSON on one line and leaves UTF-8 unescaped. Invalid UTF-8 from a state or
    // registry text becomes a replacement character; the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace cwx::device
