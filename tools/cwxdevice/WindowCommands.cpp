#include "WindowCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <optional>

#include "device/DeviceWindowStation.h"
#include "device/Utf8.h"

namespace cwx::tool {

namespace {

std::string escaped(std::wstring_view text) {
    std::string out;
    for (char c : device::toUtf8(text)) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
        long long value = std::strtoll(text.c_str(), &end, 0);
        if (errno != 0 || *end != '\0')
            return std::nullopt;
        return static_cast<T>(value);
    } else {
        if (text.front() == '-')
            return std::nullopt;
        unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || value > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(value);
    }
}

}  // namespace

std::unique_ptr<device::DeviceWindowStation> openStation(const std::filesystem::path& root) {
    auto state = root / "state";
    std::error_code error;
    std::filesystem::create_directories(state, error);
    ::chmod(state.c_str(), 0700);
    auto station = device::DeviceWindowStation::open(state);
    if (!station)
        std::fprintf(stderr, "cwxdevice: cannot open the window station in %s\n", state.c_str());
    return station;
}

int runWindowsCommand(const std::filesystem::path& root, std::span<const std::string> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cwxdevice windows\n");
        return 2;
    }
    auto station = openStation(root);
    if (!station)
        return 1;
    for (platform::Hwnd window : station->enumWindows()) {
        auto owner = station->windowOwner(window);
        if (!owner)
            continue;
        std::printf("0x%08" PRIx64 "\t%s\t%s\t%d\n", window, escaped(station->getWindowText(window)).c_str(),
                    escaped(station->getClassName(window)).c_str(), static_cast<int>(owner->pid));
    }
    return 0;
}

int runSendCommand(const std::filesystem::path& root, std::span<const std::string> args) {
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: cwxdevice send TITLE MSG [WPARAM LPARAM]\n");
        return 2;
    }
    auto message = parseNumber<std::uint32_t>(args[1]);
    auto wParam = args.size() == 4 ? parseNumber<platform::WParam>(args[2]) : platform::WParam{0};
    auto lParam = args.size() == 4 ? parseNumber<platform::LParam>(args[3]) : platform::LParam{0};
    if (!message || !wParam || !lParam) {
        std::fprintf(stderr, "cwxdevice send: MSG, WPARAM and LPARAM must be numbers\n");
        return 2;
    }
    auto station = openStation(root);
    if (!station)
        return 1;
    platform::Hwnd window = station->findWindow(std::nullopt, device::fromUtf8(args[0]));
    if (window == 0) {
        std::fprintf(stderr, "cwxdevice send: no window titled \"%s\"\n", args[0].c_str());
        return 1;
    }
    std::printf("%" PRId64 "\n", station->sendMessage(window, *message, *wParam, *lParam));
    return 0;
}

}  // namespace cwx::tool
