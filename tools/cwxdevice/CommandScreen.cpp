// cwxdevice screen and cwxdevice shell: the whole screen of the phone, its shell, and the
// desktop window that shows it live.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "RunUntilStopped.h"
#include "ScreenSession.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceText.h"
#include "device/screen/Image.h"
#include "device/shell/DeviceShell.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::tool {

namespace {

// Gives the words that the text and the JSON list share. Every layer other than Desktop and
// ShellBar reads "normal", so a new layer would be listed as such until it gets a case.
const char* layerName(device::WindowLayer layer) {
    switch (layer) {
    case device::WindowLayer::Desktop: return "desktop";
    case device::WindowLayer::ShellBar: return "bar";
    default: return "normal";
    }
}

// Prints one row per top-level window, in the order the station returns them. JSON rows are
// gathered and written as one array, text rows are written directly.
int listWindows(CommandContext& context, device::Device& device, bool json) {
    device::DeviceWindowStation& station = device.station();
    // Must come before foregroundWindow is read, so that the window marked "front" is the current
    // one.
    station.refreshFront();
    platform::Hwnd front = station.foregroundWindow();
    auto listed = nlohmann::json::array();
    for (const auto& row : station.topLevelWindows()) {
        if (json) {
            listed.push_back({{"handle", row.window},
                              {"x", row.place.x},
                              {"y", row.place.y},
                              {"width", row.place.width},
                              {"height", row.place.height},
                              {"shown", row.visible},
                              {"layer", layerName(row.layer)},
                              {"fullScreenFlags", row.fullScreenFlags},
                              {"title", row.title},
                              {"front", row.window == front}});
            continue;
        }
        char line[160];
        // Holds only the columns of limited width, at most about 93 characters, so 160 is enough.
        // The title has no fixed limit and is streamed after it, where it cannot be cut. Only the
        // window in front gets one more column, "front".
        std::snprintf(line, sizeof line, "0x%08" PRIx64 "\t%d,%d %dx%d\t%s\t%s\t0x%02x\t", row.window, row.place.x,
                      row.place.y, row.place.width, row.place.height, row.visible ? "shown" : "hidden",
                      layerName(row.layer), row.fullScreenFlags);
        context.out() << line << row.title << (row.window == front ? "\tfront" : "") << "\n";
    }
    if (json)
        context.out() << listed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return exitOk;
}

// Reads a whole decimal number from -100000 to 100000, or gives nothing. The range keeps the cast
// to int exact and also catches overflow, since strtol then returns the largest or smallest long.
std::optional<int> number(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // strtol leaves end at the terminator for an empty text too, so that case needs its own test
    // or it would count as 0. "12x" is refused because end stops at the x.
    if (text.empty() || *end != '\0' || value < -100000 || value > 100000)
        return std::nullopt;
    return int(value);
}

// Replaces this process with the viewer, so on success it does not return and nothing after the
// call runs. Any return is a failure, reported with its reason.
int startViewer(CommandContext& context, const std::vector<std::string>& args) {
    // The viewer is not ours to read: its options are handed on as they were given.
    std::error_code error;
    // The link names the running program's own file, so the viewer is looked for in that
    // directory, whatever the working directory or PATH is. When the link cannot be read the error
    // code is set, and it is tested before the path is used.
    auto viewer = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "cwxscreen";
    if (error || !std::filesystem::exists(viewer))
        return context.failure("the screen viewer (cwxscreen) is not installed beside cwxdevice");
    std::vector<std::string> argv = {viewer.string(), "--device", context.root().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // execv wants plain pointers ending in a null one. They point into the strings of argv, so
    // argv must not grow or change once this list is built.
    std::vector<char*> raw;
    for (auto& arg : argv)
        raw.push_back(arg.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    return context.failure("cannot start " + viewer.string());
}

// Checks the options first, then runs the one form asked for. The window form leaves early,
// without opening the device in this process; the other three open it and return when their single
// action is done.
int screenRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    const std::string* png = arguments.value("--png");
    // Each form counts one, and the sum must be exactly 1: no form gives 0, and --list with --tap
    // gives 2, and both are refused.
    int forms = (png ? 1 : 0) + (arguments.has("--list") ? 1 : 0) + (arguments.has("--tap") ? 1 : 0) +
                (arguments.has("--window") ? 1 : 0);
    if (forms != 1)
        return context.usageError("expected one of --png FILE, --list, --tap X Y or --window [--zoom N]");
    if (arguments.has("--zoom") && !arguments.has("--window"))
        return context.usageError("--zoom goes with --window only");
    if (arguments.has("--json") && !arguments.has("--list"))
        return context.usageError("--json goes with --list only");
    if (arguments.has("--window")) {
        std::vector<std::string> viewerOptions;
        if (const auto* zoom = arguments.value("--zoom")) {
            // The number is parsed only to check it: 0, 9 and "2x" are refused. The text itself is
            // passed on, and without --zoom nothing is, so the viewer uses its own default.
            if (!number(*zoom) || *number(*zoom) < 1 || *number(*zoom) > 8)
                return context.usageError("--zoom takes 1 to 8");
            viewerOptions = {"--zoom", *zoom};
        }
        if (!args.empty())
            return context.usageError("--window takes only --zoom N (1 to 8)");
        return startViewer(context, viewerOptions);
    }
    // Only --tap takes words, and exactly two. For the other forms the condition is true only when
    // there is a word, so args[0] exists for the message.
    if (arguments.has("--tap") ? args.size() != 2 : !args.empty())
        return context.usageError(arguments.has("--tap") ? "--tap expects X Y" : "unexpected argument \"" + args[0] + "\"");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    if (arguments.has("--list"))
        return listWindows(context, *device, arguments.has("--json"));
    if (png) {
        ScreenSession session(*device);
        if (!device::savePng(session.compose(), *png))
            return context.failure("cannot write " + *png);
        return exitOk;
    }
    // Both words are there, since the count was checked above. "10.5" or "left" leaves its
    // optional empty.
    auto x = number(args[0]);
    auto y = number(args[1]);
    if (!x || !y)
        return context.usageError("X and Y are whole numbers");
    ScreenSession session(*device);
    // A false result means no window took the tap, and the command then fails, so a script can
    // tell a miss from a hit.
    if (!session.tap({*x, *y}))
        return context.failure("nothing takes a tap there");
    return exitOk;
}

// Opens the shell and keeps it running in this process until a signal ends the loop.
int shellRun(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    if (!args.empty())
        return context.usageError("no arguments expected");
    device::Device* device = context.device();
    if (!device)
        return exitFailure;
    // An existing taskbar window is the sign of a running shell. The test has to come before open,
    // which creates this shell's own taskbar and would make the search succeed.
    if (device->station().findWindow(device::kTaskbarClass, std::nullopt) != 0)
        return context.failure("a shell already runs on this device");
    auto shell = device::DeviceShell::open(shellServices(*device));
    if (!shell)
        return context.failure("cannot create the shell's windows");
    // endl flushes the handle before the loop blocks; through a pipe a waiting reader would
    // otherwise not see it until the shell ends. As the windows exist by now, the line also tells
    // that the shell is up. dec resets the stream for later numbers.
    context.out() << "0x" << std::hex << shell->taskbar() << std::dec << std::endl;
    // The shell object is a local, so it lives through the loop and is destroyed on return.
    return runUntilStopped(device->loop()) == 0 ? exitOk : exitFailure;
}

}  // namespace

// The entries with true are the two options whose value screenRun reads, --png and --zoom. --tap
// is a plain flag: its X and Y arrive as ordinary words.
Command screenCommand() {
    return {"screen", "the whole screen: as a PNG, as a list, tapped, or live in a desktop window",
            "usage: cwxdevice screen --png FILE\n"
            "       cwxdevice screen --list [--json]\n"
            "       cwxdevice screen --tap X Y\n"
            "       cwxdevice screen --window [--zoom N]\n\n"
            "--png: writes the whole screen as a person sees it (the Today screen, the taskbar, the\n"
            "shown windows, the input panel) to FILE (8-bit RGB PNG). Without a running shell\n"
            "(cwxdevice shell) the shell is drawn by this command for the moment.\n"
            "--list: the top-level windows, the top first: HANDLE, X,Y WIDTHxHEIGHT, shown or\n"
            "hidden, layer (desktop, normal, bar), full-screen flags, title, and \"front\" for the\n"
            "window in front; tab-separated. With --json, one JSON array of {handle, x, y, width,\n"
            "height, shown, layer, fullScreenFlags, title, front}.\n"
            "--tap: taps the screen at (X, Y) as a finger would: the topmost shown window there\n"
            "takes the tap; the command does not wait for what the tap does.\n"
            "--window: opens a desktop window showing the screen live (zoomed N times, default\n"
            "2); a click taps the screen there and keys type into the window in front.\n",
            screenRun,
            {{"--png", true}, {"--list"}, {"--json"}, {"--tap"}, {"--window"}, {"--zoom", true}}};
}

Command shellCommand() {
    return {"shell", "run the phone's shell: Today screen, taskbar, input panel, phone window",
            "usage: cwxdevice shell\n\n"
            "Runs the shell of the phone until SIGTERM or SIGINT: the Today screen with the current\n"
            "mode (its item \"CWXToday\" takes the companions' refresh message), the taskbar with\n"
            "the clock, the input-panel button and the input panel, and the phone application's\n"
            "window, which comes forward when a call comes in or is dialled and goes back when it\n"
            "ends. Prints the taskbar's handle. One shell per device.\n",
            shellRun};
}

}  // namespace cwx::tool
