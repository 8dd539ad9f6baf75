/*
 * Stands in for a companion program's window, either a tray window or an item on the Today window,
 * and answers one refresh message. On that message it reads the current mode from the settings
 * files under the device's file system root, logs it and then runs the owner's callback. The files
 * are read again each time and nothing is cached, so a refresh reports what they hold at that
 * moment.
 */
#include "device/station/CompanionStandIn.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "device/core/DeviceLog.h"

namespace cwx::device {

namespace {

constexpr std::uint32_t kRefreshMessage = platform::WM_USER + 552;
constexpr std::string_view kModesFolder = "\\Program Files\\CWXTools\\CWXModes\\";

// Only A to Z are folded; other bytes, accented letters among them, must match exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A file that cannot be opened gives an empty text, which tagValue then treats like a missing key.
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings files are 8-bit text; the log is UTF-8.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string settingOf(const std::filesystem::path& fsRoot, const std::string& devicePath, std::string_view key) {
    auto file = resolveDeviceFile(fsRoot, devicePath);
    return file ? tagValue(readWhole(*file), key) : std::string();
}

}  // namespace

// Walks the path one part at a time and looks each part up in the real folder, because device
// names ignore case and host names may not. The result is an existing entry, or nullopt as soon as
// one part fails.
std::optional<std::filesystem::path> resolveDeviceFile(const std::filesystem::path& fsRoot,
                                                       std::string_view devicePath) {
    std::filesystem::path host = fsRoot;
    std::size_t at = 0;
    while (at <= devicePath.size()) {
        auto end = devicePath.find('\\', at);
        auto part = devicePath.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        // After the last part, at moves past the end, which stops the loop.
        at = end == std::string_view::npos ? devicePath.size() + 1 : end + 1;
        // Leading, doubled and trailing backslashes give empty parts, so "\Temp\\a.txt" has the
        // parts Temp and a.txt. An empty path yields fsRoot itself.
        if (part.empty())
            continue;
        // These parts would let the host path leave fsRoot or skip a level of the lookup.
        if (part == "." || part == ".." || part.find('/') != std::string_view::npos)
            return std::nullopt;
        std::error_code error;
        std::optional<std::filesystem::path> match;
        for (const auto& entry : std::filesystem::directory_iterator(host, error)) {
            if (sameIgnoringCase(entry.path().filename().string(), part)) {
                match = entry.path();
                break;
            }
        }
        // A symbolic link is refused because it could lead outside fsRoot. The error is also set
        // when a part is looked up below something that is not a folder.
        if (error || !match || std::filesystem::is_symlink(*match))
            return std::nullopt;
        host = *match;
    }
    return host;
}

// Takes the first tag with this key, spelled exactly and followed by a space and a colon. The
// character after the colon is skipped as a separator: in "<Mode Name : Home>" the colon is at 11
// and the bracket at 17, so 4 characters from 13 give "Home". A missing key and an empty value
// both return an empty string.
std::string tagValue(std::string_view text, std::string_view key) {
    std::string pattern;
    pattern.reserve(key.size() + 3);
    pattern.append("<").append(key).append(" :");
    auto at = text.find(pattern);
    if (at == std::string_view::npos)
        return {};
    auto close = text.find('>', at);
    auto colon = text.find(':', at);
    if (close == std::string_view::npos || colon == std::string_view::npos || colon + 2 > close)
        return {};
    return std::string(text.substr(colon + 2, close - colon - 2));
}

CurrentMode readCurrentMode(const std::filesystem::path& fsRoot) {
    // The first file names the mode and that value picks the second file: "2" leads to
    // CWXMode2.txt. The raw bytes build the file name; conversion to UTF-8 comes only in the
    // result.
    std::string mode = settingOf(fsRoot, std::string(kModesFolder) + "CWXPhone.txt", "DefaultMode");
    std::string name = settingOf(fsRoot, std::string(kModesFolder) + "CWXMode" + mode + ".txt", "Mode Name");
    return {latin1ToUtf8(mode), latin1ToUtf8(name)};
}

CompanionStandIn::CompanionStandIn(platform::WindowStation& windows, DeviceLog& log, std::filesystem::path fsRoot,
                                   CompanionKind kind, platform::Hwnd todayWindow, std::function<void()> onRefresh)
    : windows_(windows), log_(log), fsRoot_(std::move(fsRoot)), kind_(kind), onRefresh_(std::move(onRefresh)) {
    auto proc = [this](platform::Hwnd, std::uint32_t message, platform::WParam, platform::LParam) {
        return onMessage(message);
    };
    if (kind_ == CompanionKind::Tray) {
        topLevel_ = windows_.createWindow(L"CWXTrayWindow", L"CWXTray", 0, proc);
        item_ = topLevel_;
        return;
    }
    // topLevel_ is set only for a window made here, which is how the destructor knows what it
    // owns. A Today window passed in stays the caller's, and only the item on it is destroyed.
    if (todayWindow == 0)
        todayWindow = topLevel_ = windows_.createWindow(L"DesktopExplorerWindow", L"Today", 0, {});
    if (todayWindow != 0)
        item_ = windows_.createWindow(L"CWXTodayItem", L"CWXToday", todayWindow, proc);
}

CompanionStandIn::~CompanionStandIn() {
    if (topLevel_ != 0)
        windows_.destroyWindow(topLevel_);
    else if (item_ != 0)
        windows_.destroyWindow(item_);
}

platform::LResult CompanionStandIn::onMessage(std::uint32_t message) {
    if (message != kRefreshMessage)
        return 0;
    CurrentMode current = readCurrentMode(fsRoot_);
    log_.append("companion.refresh", {{"companion", kind_ == CompanionKind::Today ? "today" : "tray"},
                                      {"mode", current.number},
                                      {"name", current.name}});
    // Runs after the mode is logged and before the sender gets 1, the answer that tells a handled
    // refresh from other messages.
    if (onRefresh_)
        onRefresh_();
    return 1;
}

}  // namespace cwx::device
