#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx::device {

struct LineDeviceProfile {
    std::string name;               // e.g. "Cellular Line"
    std::uint32_t mediaModes = 0;   // LINEMEDIAMODE_ bits

    friend bool operator==(const LineDeviceProfile&, const LineDeviceProfile&) = default;
};

// One notification class of the phone: a subkey of HKCU \ControlPanel\Notifications.
struct NotificationClassProfile {
    std::string subkey;       // e.g. "Phone" or a GUID-like name
    std::string displayName;  // the key's default value
    std::uint32_t options = 0;
    std::uint32_t duration = 0;
    std::string wave;

    friend bool operator==(const NotificationClassProfile&, const NotificationClassProfile&) = default;
};

// What the simulated phone has. Kept as "name = value" lines in state/profile.txt;
// cwxdevice init writes the default, tests write their own.
struct DeviceProfile {
    std::string model = "Pocket PC Phone";
    int screenWidth = 240;
    int screenHeight = 320;
    int screenDpi = 96;
    std::string timeZone;  // empty: the host's
    // Telephony: line device 0 is the cellular line; phone devices by name.
    std::vector<LineDeviceProfile> lines;
    std::vector<std::string> phones;
    // Bluetooth: the second (Widcomm) stack, its tray window, and how long the stack takes
    // to come on after the tray is told to switch it on.
    bool widcommStack = false;
    bool widcommTray = false;
    int widcommOnDelayMs = 300;
    // Display driver power escape.
    bool displayPowerEscape = true;
    // The SIM: locked at power-on with the PIN of this hash (hashSimPin, SimPinHash.h); "": no
    // PIN asked. The clear PIN is never kept: the default profile's "1234" is hashed when made.
    std::string simPinHash;
    bool radioOn = true;
    // Notification classes in registry order.
    std::vector<NotificationClassProfile> notificationClasses;

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;

    [[nodiscard]] static DeviceProfile pocketPcPhone();  // the default profile
};

// Parses "name = value" lines ('#' starts a comment line). "simPin = 1234" (4 to 8 digits, or
// empty) is taken in clear and kept only as its hash (fresh salt); "simPinHash = <salt hex>:<hash hex>" is taken as it
// stands (a malformed hash is a bad value). Repeated names add devices:
// "line = Cellular Line, 0x14", "phone = Cellular Phone",
// "notification = SUBKEY, Display name, OPTIONS, DURATION, WAVE" (fields without commas).
// Flags are 1/0 or true/false; numbers decimal or 0x hex. When a text holds any line, phone or
// notification, it replaces the default list of that kind. Unknown names are ignored; a bad
// value gives nullopt. Names not given keep the default profile's values.
// The screen must be one a phone can have: each side kMinScreenSide to kMaxScreenSide pixels,
// the DPI kMinScreenDpi to kMaxScreenDpi; anything else is refused with a message.
// error (when given) receives what is wrong, with the line number of a bad line.
inline constexpr int kMinScreenSide = 64;
inline constexpr int kMaxScreenSide = 4096;
inline constexpr int kMinScreenDpi = 48;
inline constexpr int kMaxScreenDpi = 960;
[[nodiscard]] std::optional<DeviceProfile> parseProfile(std::string_view text, std::string* error = nullptr);
// Writes every field; the SIM's PIN only as "simPinHash".
[[nodiscard]] std::string formatProfile(const DeviceProfile& profile);

}  // namespace cwx::device
