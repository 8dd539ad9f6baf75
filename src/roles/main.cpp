// CWXTools: wires the device into the system and runs one start of the program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "device/process/ProgramInfo.h"
#include "device/process/StartMapping.h"
#include "device/process/StarterHandoff.h"
#include "device/station/DeviceWindowStation.h"
#include "device/station/TopLevelWindows.h"
#include "roles/CommandLine.h"
#include "roles/Program.h"

extern char** environ;

namespace {

constexpr std::string_view kHelp =
    "usage: CWXTools [Menu | Tools | AppRunAtTime | ReSchedule | SetMode N]\n"
    "       CWXTools --help | --version\n"
    "\n"
    "The mode manager of the phone. Without a word it shows the mode picker; each further start\n"
    "steps it to the next mode.\n"
    "\n"
    "  Menu          shows a button per mode, \"Settings\" and \"Quit\"\n"
    "  Tools         shows the tools window; once it closes, applies the current mode again\n"
    "                and arms the next automatic switch\n"
    "  SetMode N     records mode N (1 to 7) as the current mode and applies it\n"
    "  ReSchedule    arms the next automatic switch\n"
    "  AppRunAtTime  what the run-at-time service starts: switches by the rules due now and\n"
    "                arms the next wake-up\n"
    "\n"
    "Afterwards the program goes on as the background watcher when the settings ask for it and\n"
    "none runs. The device is at $CWX_DEVICE, else $XDG_DATA_HOME/calmwise/device, else\n"
    "~/.local/share/calmwise/device. See CWXTools(1) and calmwise-modes(5).\n";

// Writes a line to standard error whole (no stream: a start that has nothing to say does not
// set up the C++ library's streams and their locale).
void sayOnStandardError(std::string_view line) {
    while (!line.empty()) {
        ssize_t put = ::write(2, line.data(), line.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        line.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Closes this process's own watcher window; its loop then ends.
void closeOwnWatcher(cwx::device::Device& device) {
    auto& station = device.station();
    for (cwx::platform::Hwnd window : station.enumWindows())
        if (station.isOwnWindow(window) && station.getWindowText(window) == L"CWXWnd")
            station.postMessage(window, cwx::platform::WM_CLOSE, 0, 0);
}

// Starts this program afresh with a word that selects no role, so that the new start becomes
// the watcher in the background, and waits (at most a minute) until it has handed off its starter.
void startWatcherAfresh() {
    char program[] = "/proc/self/exe";
    char name[] = "CWXTools";
    char word[] = "Watcher";
    char* argv[] = {name, word, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = cwx::device::answerInfoRequest(argc, argv, "CWXTools", kHelp))
        return *answered;
    cwx::device::mapStartHeap();
    auto root = cwx::device::defaultDeviceRoot();
    // The starter (a shell, a test, the device's process start) waits for the role only. A start
    // that finds the watcher running does not become it, so it needs no hand-off: it plays its
    // role in the starter's own process and ends.
    auto windows = root.empty() ? nullptr : cwx::device::openExistingWindowTable(cwx::device::DeviceLayout{root}.state());
    bool watcherRuns = windows && cwx::device::liveTopLevelWindowExists(*windows, "CWXWnd");
    // The look's connection serves the device when this process goes on as it is; it is closed
    // before a hand-off, which forks (a database connection never crosses a fork).
    if (!watcherRuns)
        windows.reset();
    auto handoff = watcherRuns ? cwx::device::StarterHandoff::skip() : cwx::device::StarterHandoff::begin();
    std::string why;
    auto device = cwx::device::Device::open(root, "CWXTools.exe", cwx::device::SelfInstall::Register, &why,
                                            std::move(windows));
    if (!device) {
        sayOnStandardError("CWXTools: the device cannot be opened: " + why + "\n");
        return 1;
    }
    device->leaveConnectionsToProcessEnd();
    // No exception leaves the program: one that comes this far (memory exhausted, a library's
    // own failure) ends the start with a message and a failure code.
    try {
        std::vector<std::wstring> words;
        for (int i = 1; i < argc; ++i)
            words.push_back(cwx::decodeWord(argv[i]));
        cwx::PlatformDeviceSettings settings(device->platform());
        bool watcherEndedMeanwhile = false;
        cwx::Program program(device->platform(), settings, sayOnStandardError, [&] {
            if (!handoff.skipped()) {
                handoff.goResident();
                return;
            }
            // The watcher that ran when this start began has ended since, so this process would
            // stay on as the watcher while its starter waits: a fresh start takes the place instead.
            watcherEndedMeanwhile = true;
            closeOwnWatcher(*device);
        });
        int code = program.run(words);
        if (watcherEndedMeanwhile)
            startWatcherAfresh();
        return code;
    } catch (const std::exception& error) {
        sayOnStandardError(std::string("CWXTools: stopped: ") + error.what() + "\n");
    } catch (...) {
        sayOnStandardError("CWXTools: stopped by an unexpected error\n");
    }
    return 1;
}
