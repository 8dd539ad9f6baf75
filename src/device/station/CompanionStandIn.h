#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Windows.h"

namespace cwx::device {

class DeviceLog;

enum class CompanionKind { Today, Tray };

// A stand-in for one of the two companion components that show the current mode: the Today
// item (a child window "CWXToday" of a top-level "Today" window of class
// "DesktopExplorerWindow") or the tray program (a top-level window "CWXTray"). On message
// 1576 it reads DefaultMode from the global settings file and that mode's "Mode Name", and
// logs "companion.refresh" with fields companion, mode and name. Its windows live as long as
// the object.
class CompanionStandIn {
public:
    // fsRoot: the host folder of the device's file system (the device root's fs/). A Today item
    // is made inside todayWindow when one is given (the shell's Today screen), else inside a
    // window of its own. onRefresh, when given, is called after each refresh.
    CompanionStandIn(platform::WindowStation& windows, DeviceLog& log, std::filesystem::path fsRoot,
                     CompanionKind kind, platform::Hwnd todayWindow = 0, std::function<void()> onRefresh = {});
    ~CompanionStandIn();
    CompanionStandIn(const CompanionStandIn&) = delete;
    CompanionStandIn& operator=(const CompanionStandIn&) = delete;

    // The window that gets the refresh message; 0 when it could not be created.
    [[nodiscard]] platform::Hwnd window() const { return item_; }

private:
    platform::LResult onMessage(std::uint32_t message);

    platform::WindowStation& windows_;
    DeviceLog& log_;
    std::filesystem::path fsRoot_;
    CompanionKind kind_;
    std::function<void()> onRefresh_;
    platform::Hwnd topLevel_ = 0;  // 0 when the item lives in a window of another
    platform::Hwnd item_ = 0;
};

// The current mode as the companions show it: DefaultMode of the global settings file and that
// mode's "Mode Name", as UTF-8 (empty when missing).
struct CurrentMode {
    std::string number;
    std::string name;
};
[[nodiscard]] CurrentMode readCurrentMode(const std::filesystem::path& fsRoot);

// The host file of a device path ("\Program Files\x.txt") below fsRoot, each component
// matched without regard to ASCII letter case; nullopt when a component is missing or is
// "." or "..".
[[nodiscard]] std::optional<std::filesystem::path> resolveDeviceFile(const std::filesystem::path& fsRoot,
                                                                     std::string_view devicePath);
// The value of a tagged line "<key : value>" in text, as the settings files hold it; empty
// when missing.
[[nodiscard]] std::string tagValue(std::string_view text, std::string_view key);

}  // namespace cwx::device
