#include "WindowCommands.h"

#include "Command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <optional>

#include "device/assembly/Device.h"
#include "device/station/DeviceWindowStation.h"
#include "device/core/DeviceText.h"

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

int runWindowsCommand(device::Device& device, std::span<const std::string> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cwxdevice windows\n");
        return 2;
    }
    device::DeviceWindowStation* station = &device.station();
    for (platform::Hwnd window : station->enumWindows()) {
        auto owner = station->windowOwner(window);
        if (!owner)
            continue;
        std::printf("0x%08" PRIx64 "\t%s\t%s\t%d\n", window, escaped(station->getWindowText(window)).c_str(),
                    escaped(station->getClassName(window)).c_str(), static_cast<int>(owner->pid));
    }
    return 0;
}

int runSendCommand(device::Device& device, std::span<const std::string> args) {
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
    device::DeviceWindowStation* station = &device.station();
    platform::Hwnd window = station->findWindow(std::nullopt, device::fromUtf8(args[0]));
    if (window == 0) {
        std::fprintf(stderr, "cwxdevice send: no window titled \"%s\"\n", args[0].c_str());
        return 1;
    }
    std::printf("%" PRId64 "\n", station->sendMessage(window, *message, *wParam, *lParam));
    return 0;
}

namespace {

int windowsRun(CommandContext& context, const std::vector<std::string>& args) {
    device::Device* device = context.device();
    return device ? runWindowsCommand(*device, args) : exitFailure;
}

int sendRun(CommandContext& context, const std::vector<std::string>& args) {
    device::Device* device = context.device();
    return device ? runSendCommand(*device, args) : exitFailure;
}

}  // namespace

Command windowsCommand() {
    return {"windows", "list the top-level windows of every process",
            "usage: cwxdevice windows\n\n"
            "Lists the top-level windows, the top of the stacking order first, one per line:\n"
            "HANDLE<TAB>TITLE<TAB>CLASS<TAB>PID, the handle as 0x%08x; tab, line feed and\n"
            "backslash in texts are written \\t, \\n and \\\\.\n",
            windowsRun};
}

Command sendCommand() {
    return {"send", "send a window message to the first window with a title",
            "usage: cwxdevice send TITLE MSG [WPARAM LPARAM]\n\n"
            "Sends MSG synchronously to the first top-level window titled exactly TITLE and prints\n"
            "the result in decimal. Numbers are decimal or 0x hexadecimal. Exit 1 when no window\n"
            "has that title. A window that gives no answer within 5 seconds, or whose owner ends, gives 0.\n",
            sendRun};
}

}  // namespace cwx::tool
