/*
 * Implements the windows and send commands on top of the device's window station. Each factory at
 * the end returns a table entry holding the name, the help text and a run function; the run
 * function checks its words first, then asks the context for the device, and writes results to
 * context.out(). Both convert between the station's wide strings and UTF-8 at this edge, and both
 * return an exit code.
 */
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

#include <nlohmann/json.hpp>

#include "device/assembly/Device.h"
#include "device/station/DeviceWindowStation.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

// Goes through the UTF-8 bytes one at a time, which cannot split a character: bytes of a
// multi-byte character are 0x80 or higher and never equal tab, line feed or backslash. Backslash
// is doubled so that a real tab and the two typed characters \t stay distinct in the listing.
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
    // The strto functions set errno on overflow but never clear it, so an old error would
    // otherwise be taken for a failure of this number.
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
        long long value = std::strtoll(text.c_str(), &end, 0);
        if (errno != 0 || *end != '\0')
            return std::nullopt;
        return static_cast<T>(value);
    } else {
        // strtoull accepts a minus sign and wraps the value, which would turn -1 into the largest
        // number, so the sign is refused first.
        if (text.front() == '-')
            return std::nullopt;
        unsigned long long value = std::strtoull(text.c_str(), &end, 0);
        // The range check keeps the cast below from dropping high bits: for a 32-bit T,
        // 0x100000000 is refused instead of becoming 0.
        if (errno != 0 || *end != '\0' || value > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(value);
    }
}


int windowsRun(CommandContext& context, const Arguments& arguments) {
    if (!arguments.words.empty())
        return context.usageError("takes only --json");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    device::DeviceWindowStation& station = device->station();
    const bool json = arguments.has("--json");
    auto listed = nlohmann::json::array();
    for (platform::Hwnd window : station.enumWindows()) {
        auto owner = station.windowOwner(window);
        // A window whose owner cannot be found is left out of both output forms, since each entry
        // needs a pid.
        if (!owner)
            continue;
        if (json) {
            listed.push_back({{"handle", window},
                              {"title", device::toUtf8(station.getWindowText(window))},
                              {"class", device::toUtf8(station.getClassName(window))},
                              {"pid", static_cast<int>(owner->pid)}});
            continue;
        }
        // Room for 0x, sixteen hex digits and the terminator. %08 is only a minimum width: handle
        // 10 prints as 0x0000000a, and a larger one prints in full.
        char handle[24];
        std::snprintf(handle, sizeof handle, "0x%08" PRIx64, window);
        context.out() << handle << '\t' << escaped(station.getWindowText(window)) << '\t'
                      << escaped(station.getClassName(window)) << '\t' << static_cast<int>(owner->pid) << '\n';
    }
    // The array is written once after the loop, so no windows gives []. The replace handler puts
    // U+FFFD for invalid UTF-8, where the default handler would throw.
    if (json)
        context.out() << listed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return exitOk;
}

int sendRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (args.size() != 2 && args.size() != 4)
        return context.usageError("expects TITLE MSG [WPARAM LPARAM]");
    auto message = parseNumber<std::uint32_t>(args[1]);
    // Left-out parameters become a filled optional holding 0, so the check below fails only for
    // text that did not parse.
    auto wParam = args.size() == 4 ? parseNumber<platform::WParam>(args[2]) : platform::WParam{0};
    auto lParam = args.size() == 4 ? parseNumber<platform::LParam>(args[3]) : platform::LParam{0};
    if (!message || !wParam || !lParam)
        return context.usageError("MSG, WPARAM and LPARAM must be numbers");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    device::DeviceWindowStation& station = device->station();
    // No class is given, so the title alone selects the window.
    platform::Hwnd window = station.findWindow(std::nullopt, device::fromUtf8(args[0]));
    if (window == 0)
        return context.failure("no window titled \"" + args[0] + "\"");
    context.out() << station.sendMessage(window, *message, *wParam, *lParam) << '\n';
    return exitOk;
}

}  // namespace

Command windowsCommand() {
    return {"windows", "list the top-level windows of every process",
            "usage: cwxdevice windows [--json]\n\n"
            "Lists the top-level windows, the top of the stacking order first, one per line:\n"
            "HANDLE<TAB>TITLE<TAB>CLASS<TAB>PID, the handle as 0x%08x; tab, line feed and\n"
            "backslash in texts are written \\t, \\n and \\\\.\n"
            "--json prints one JSON array of {handle, title, class, pid}.\n",
            windowsRun,
            {{"--json"}}};
}

Command sendCommand() {
    return {"send", "send a window message to the first window with a title",
            "usage: cwxdevice send TITLE MSG [WPARAM LPARAM]\n\n"
            "Sends MSG synchronously to the first top-level window titled exactly TITLE and prints\n"
            "the result in decimal. Numbers are decimal or 0x hexadecimal. Exit 1 when no window\n"
            "has that title. A window that gives no answer within 5 seconds, or whose owner ends, gives 0.\n"
            "A negative number follows \"--\" (cwxdevice send -- TITLE 16 0 -1).\n",
            sendRun};
}

}  // namespace cwx::tool
