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
    // The SIM: locked at power-on with this PIN; empty PIN: no PIN asked.
    std::string simPin = "1234";
    bool radioOn = true;

    [[nodiscard]] static DeviceProfile pocketPcPhone();  // the default profile
};

// Parses "name = value" lines; unknown names are ignored, a bad value gives nullopt.
[[nodiscard]] std::optional<DeviceProfile> parseProfile(std::string_view text);
[[nodiscard]] std::string formatProfile(const DeviceProfile& profile);

}  // namespace cwx::device
