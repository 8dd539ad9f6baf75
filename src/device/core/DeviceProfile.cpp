/*
 * Turns a device profile into "name = value" text and back, and makes the default profile.
 * parseProfile starts from the defaults and walks the text once; each known name sets its field or
 * adds to its list, and the first bad value ends the parse with a message. The small helpers give
 * nullopt for text they cannot take, which is how a bad number or flag is noticed. Screen limits
 * are checked after the last line, and the default SIM PIN is hashed only when the text gave none.
 * formatProfile writes the same names that parseProfile reads.
 */
#include "device/core/DeviceProfile.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "device/core/SimPinHash.h"
#include "platform/Telephony.h"

namespace cwx::device {

namespace {

// Gives a view into the caller's text, so the result is usable only as long as that text is. '\r'
// counts as blank, which lets lines ending in CR LF parse like those ending in LF.
std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Empty fields are kept so that callers can check the count: "Cellular Line, 0x14" gives two
// fields, "a,,b" gives three with an empty middle one, and an empty text gives one empty field.
std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        auto comma = text.find(',');
        fields.push_back(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        text.remove_prefix(comma + 1);
    }
}

// The whole text must be one number that fits 32 bits: from_chars reports overflow, and the end
// check refuses leftovers such as "12px". No sign is taken for an unsigned type, so "-1" fails. A
// bare "0x" is too short for the prefix test, is read as decimal, stops at the x and fails as
// well.
std::optional<std::uint32_t> parseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::optional<int> parseInt(std::string_view text) {
    auto number = parseNumber(text);
    // 0x7FFFFFFF (2147483647) is the largest value let through; above it an int could not hold the
    // number.
    if (!number || *number > 0x7FFFFFFF)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The match is exact, case included: "True" or "on" gives nullopt, which parseProfile turns into a
// refusal.
std::optional<bool> parseFlag(std::string_view text) {
    if (text == "1" || text == "true" || text == "yes")
        return true;
    if (text == "0" || text == "false" || text == "no")
        return false;
    return std::nullopt;
}

std::string hex(std::uint32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", number);
    return buffer;
}

}  // namespace

namespace {

// The default SIM PIN, kept only as its hash.
constexpr std::string_view kDefaultSimPin = "1234";

// The default profile but for the SIM PIN's hash, which costs a salted hash to make.
DeviceProfile pocketPcPhoneWithoutSimPin() {
    DeviceProfile profile;
    // The two media modes are 0x4 and 0x10, so formatProfile writes this entry as "Cellular Line,
    // 0x14".
    profile.lines = {{"Cellular Line", platform::LINEMEDIAMODE_INTERACTIVEVOICE | platform::LINEMEDIAMODE_DATAMODEM}};
    profile.phones = {"Cellular Phone"};
    // Display names of at most five characters are not captured by new modes; "Phone" is
    // skipped by its subkey name.
    profile.notificationClasses = {
        {"Phone", "Phone: Incoming call", 0x40000009, 0, "ring"},
        {"{1F8C2A40-6B3E-4D71-A5C2-0E9B7D3F4A11}", "Reminders", 0x40000009, 10, "reminder"},
        {"{2A7D5E13-8C4F-4B20-9E61-3D0C8F5B7A22}", "Missed Call", 0x40000008, 10, "notify"},
        {"{3B6E4F24-9D50-4C31-8F72-4E1D9A6C8B33}", "SMS", 0x40000009, 5, "sms"},
        {"{4C5F3A35-AE61-4D42-9083-5F2EAB7D9C44}", "Voice Mail", 0x40000009, 10, "notify"},
        {"{5D4A2B46-BF72-4E53-A194-6A3FBC8EAD55}", "New E-mail", 0x40000009, 5, "infbeg"},
        {"{6E3B1C57-C083-4F64-B2A5-7B4ACD9FBE66}", "Connection established", 0x40000000, 0, "infbeg"},
        {"{7F2C0D68-D194-4075-C3B6-8C5BDEA0CF77}", "Connection disconnected", 0x40000000, 0, "infend"},
        {"{8A1D9E79-E2A5-4186-D4C7-9D6CEFB1D088}", "Beam", 0x40000008, 0, "infbeg"},
        {"{9B0E8F8A-F3B6-4297-E5D8-AE7DF0C2E199}", "Low battery", 0x4000000D, 15, "critical"},
    };
    return profile;
}

}  // namespace

DeviceProfile DeviceProfile::pocketPcPhone() {
    DeviceProfile profile = pocketPcPhoneWithoutSimPin();
    profile.simPinHash = hashSimPin(kDefaultSimPin);
    return profile;
}

std::optional<DeviceProfile> parseProfile(std::string_view text, std::string* error) {
    DeviceProfile profile = pocketPcPhoneWithoutSimPin();
    bool sawLine = false, sawPhone = false, sawNotification = false, sawSimPin = false;
    int lineNumber = 0;
    auto refuse = [error](std::string message) {
        if (error != nullptr)
            *error = std::move(message);
        return std::nullopt;
    };
    while (!text.empty()) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the text.
        ++lineNumber;
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line may lack its newline; then all that is left is removed, which ends the
        // loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first '=' splits the line, so a value may contain more of them.
        auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return refuse("line " + std::to_string(lineNumber) + ": \"name = value\" expected");
        std::string_view name = trim(line.substr(0, equals));
        std::string_view value = trim(line.substr(equals + 1));

        auto setInt = [&](int& field) { auto n = parseInt(value); if (n) field = *n; return n.has_value(); };
        auto setFlag = [&](bool& field) { auto f = parseFlag(value); if (f) field = *f; return f.has_value(); };
        bool ok = true;
        if (name == "model") {
            profile.model = value;
        } else if (name == "screenWidth") {
            ok = setInt(profile.screenWidth);
        } else if (name == "screenHeight") {
            ok = setInt(profile.screenHeight);
        } else if (name == "screenDpi") {
            ok = setInt(profile.screenDpi);
        } else if (name == "timeZone") {
            profile.timeZone = value;
        } else if (name == "line") {
            // The first such entry drops the default list, and later ones add to it in text order;
            // that order decides which one is line device 0.
            if (!std::exchange(sawLine, true))
                profile.lines.clear();
            auto fields = splitFields(value);
            // The field count is tested before fields[1] is read, so an entry with too few or too
            // many commas ends as a bad value.
            auto modes = fields.size() == 2 ? parseNumber(fields[1]) : std::nullopt;
            ok = modes && !fields[0].empty();
            if (ok)
                profile.lines.push_back({std::string(fields[0]), *modes});
        } else if (name == "phone") {
            if (!std::exchange(sawPhone, true))
                profile.phones.clear();
            ok = !value.empty();
            profile.phones.emplace_back(value);
        } else if (name == "notification") {
            if (!std::exchange(sawNotification, true))
                profile.notificationClasses.clear();
            auto fields = splitFields(value);
            // Exactly five fields are needed, so a comma inside a display name makes six and the
            // entry is refused. The display name and the wave may be empty, the subkey may not.
            auto options = fields.size() == 5 ? parseNumber(fields[2]) : std::nullopt;
            auto duration = fields.size() == 5 ? parseNumber(fields[3]) : std::nullopt;
            ok = options && duration && !fields[0].empty();
            if (ok)
                profile.notificationClasses.push_back(
                    {std::string(fields[0]), std::string(fields[1]), *options, *duration, std::string(fields[4])});
        } else if (name == "widcommStack") {
            ok = setFlag(profile.widcommStack);
        } else if (name == "widcommTray") {
            ok = setFlag(profile.widcommTray);
        } else if (name == "widcommOnDelayMs") {
            ok = setInt(profile.widcommOnDelayMs);
        } else if (name == "displayPowerEscape") {
            ok = setFlag(profile.displayPowerEscape);
        } else if (name == "simPin") {
            // simPin and simPinHash set the same field; when a text holds both, the later line
            // wins.
            sawSimPin = true;
            ok = value.empty() || isWellFormedSimPin(value);
            if (ok)
                profile.simPinHash = hashSimPin(value);
        } else if (name == "simPinHash") {
            sawSimPin = true;
            ok = isSimPinHash(value);
            if (ok)
                profile.simPinHash = value;
        } else if (name == "radioOn") {
            ok = setFlag(profile.radioOn);
        }
        // A name that matches no branch leaves ok true and is passed over. The message gives the
        // line and the name but not the value, so a mistyped PIN does not end up in it.
        if (!ok)
            return refuse("line " + std::to_string(lineNumber) + ": bad value for " + std::string(name));
    }
    // Both limits are themselves allowed: for a screen side 64 and 4096 pass, while 63 and 4097 do
    // not.
    auto outside = [](int value, int low, int high) { return value < low || value > high; };
    if (outside(profile.screenWidth, kMinScreenSide, kMaxScreenSide) ||
        outside(profile.screenHeight, kMinScreenSide, kMaxScreenSide))
        return refuse("the screen of " + std::to_string(profile.screenWidth) + " x " +
                      std::to_string(profile.screenHeight) + " pixels cannot be shown: each side must be " +
                      std::to_string(kMinScreenSide) + " to " + std::to_string(kMaxScreenSide) + " pixels");
    if (outside(profile.screenDpi, kMinScreenDpi, kMaxScreenDpi))
        return refuse("screenDpi " + std::to_string(profile.screenDpi) + " cannot be shown: it must be " +
                      std::to_string(kMinScreenDpi) + " to " + std::to_string(kMaxScreenDpi));
    if (!sawSimPin)
        profile.simPinHash = hashSimPin(kDefaultSimPin);
    return profile;
}

std::string formatProfile(const DeviceProfile& profile) {
    std::string text = "# Calmwise device profile: name = value\n";
    auto put = [&](std::string_view name, const std::string& value) {
        text += std::string(name) + " = " + value + "\n";
    };
    auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    put("model", profile.model);
    put("screenWidth", std::to_string(profile.screenWidth));
    put("screenHeight", std::to_string(profile.screenHeight));
    put("screenDpi", std::to_string(profile.screenDpi));
    put("timeZone", profile.timeZone);
    for (const auto& line : profile.lines)
        put("line", line.name + ", " + hex(line.mediaModes));
    for (const auto& phone : profile.phones)
        put("phone", phone);
    put("widcommStack", flag(profile.widcommStack));
    put("widcommTray", flag(profile.widcommTray));
    put("widcommOnDelayMs", std::to_string(profile.widcommOnDelayMs));
    put("displayPowerEscape", flag(profile.displayPowerEscape));
    put("simPinHash", profile.simPinHash);
    put("radioOn", flag(profile.radioOn));
    // Options go out in hex and the duration in decimal; parseNumber takes either form.
    for (const auto& n : profile.notificationClasses)
        put("notification", n.subkey + ", " + n.displayName + ", " + hex(n.options) + ", " + std::to_string(n.duration) +
                                ", " + n.wave);
    return text;
}

}  // namespace cwx::device
