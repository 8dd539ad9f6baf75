#pragma once
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cwx::e2e {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A fresh device root in a temporary folder, removed afterwards, and the real programs
// of the build run against it.
// A program left running in the background (a companion, a tray); killed when destroyed.
class BackgroundProcess {
public:
    BackgroundProcess(pid_t pid, int outFd) : pid_(pid), outFd_(outFd) {}
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    [[nodiscard]] pid_t pid() const { return pid_; }
    // The first line the program printed (waits at most timeoutSeconds); "" when none came.
    std::string firstLine(int timeoutSeconds = 10);
    // SIGKILL and reap.
    void kill();
    // SIGKILL to the program's whole process group (started with startInGroup), and reap.
    void killGroup();
    // The exit code (128 + signal when killed by one) once the program has ended, waiting at
    // most `limit`; nullopt while it still runs. A zero limit only looks.
    std::optional<int> waitExit(std::chrono::milliseconds limit);
    // Waits at most timeoutSeconds for the program to end by itself; true when it did (it is
    // reaped then).
    bool waitForExit(int timeoutSeconds = 10);

private:
    pid_t pid_;
    int outFd_;
};

// Every CWXTools start on a device whose global settings ask for the watcher stays as the
// watcher until the watcher is closed. So that the runs of tests about other things end, the
// device holds the watcher's place with a stand-in window titled "CWXWnd" (cwxdevice window),
// made before the first program runs on a set-up device (cwxdevice init aside, which may
// clear it: it is made again afterwards). Tests of the watcher itself leave the place free.
enum class WatcherPlace { HeldByStandIn, Free };

class E2eDevice {
public:
    explicit E2eDevice(WatcherPlace watcherPlace = WatcherPlace::HeldByStandIn);
    ~E2eDevice();
    E2eDevice(const E2eDevice&) = delete;
    E2eDevice& operator=(const E2eDevice&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    // Runs build/bin/<program> with the arguments, CWX_DEVICE set to this root; waits at most
    // timeoutSeconds, then kills it and reports exit code -1.
    // Standard input is empty.
    RunResult run(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds = 30) const;
    // The same with the text on standard input (up to a pipe's buffer, 64 KiB).
    RunResult runWithInput(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, int timeoutSeconds = 30) const;
    // Starts build/bin/<program> in the background against this root.
    [[nodiscard]] std::unique_ptr<BackgroundProcess> start(const std::string& program,
                                                           const std::vector<std::string>& args) const;
    // The same in a process group of its own, so that killGroup ends the program with every
    // process it made (the starter's wait and the program proper).
    [[nodiscard]] std::unique_ptr<BackgroundProcess> startInGroup(const std::string& program,
                                                                  const std::vector<std::string>& args) const;
    // Waits at most timeoutSeconds until the device log holds a line containing every text.
    bool waitForLog(const std::vector<std::string>& texts, int timeoutSeconds = 10) const;
    // Waits at most timeoutSeconds until a top-level window has exactly this title (cwxdevice windows).
    bool waitForWindow(const std::string& title, int timeoutSeconds = 10) const;
    // The device log's lines.
    [[nodiscard]] std::vector<std::string> logLines() const;
    // The log lines that contain every text.
    [[nodiscard]] std::vector<std::string> logLinesWith(const std::vector<std::string>& texts) const;
    // Shorthand for cwxdevice; fails the current test when it does not exit with 0.
    std::string tool(const std::vector<std::string>& args) const;
    // Host path of a device path (through cwxdevice path).
    std::filesystem::path hostPath(const std::string& devicePath) const;
    // Content of a device file; "" when missing.
    std::string readDeviceFile(const std::string& devicePath) const;
    // Sets keys of a tagged settings file on the device (8-bit text, CR LF lines
    // "\t<Key : value>"); fails the current test when a key is missing.
    void setFileKeys(const std::string& devicePath, const std::vector<std::pair<std::string, std::string>>& keys) const;

private:
    void holdWatcherPlace(const std::string& program, const std::vector<std::string>& args) const;
    [[nodiscard]] std::unique_ptr<BackgroundProcess> spawn(const std::string& program,
                                                           const std::vector<std::string>& args,
                                                           bool ownGroup = false) const;

    std::filesystem::path root_;
    WatcherPlace watcherPlace_;
    mutable std::unique_ptr<BackgroundProcess> watcherStandIn_;
};

[[nodiscard]] std::string binDir();
// Runs build/bin/<program> in the folder with this test's environment changed by `environment`:
// "NAME=value" sets a variable, "NAME" removes it (CWX_DEVICE is not set for it). Standard input
// is empty; waits at most timeoutSeconds, then kills it and reports exit code -1.
RunResult runInFolder(const std::filesystem::path& folder, const std::vector<std::string>& environment,
                      const std::string& program, const std::vector<std::string>& args, int timeoutSeconds = 30);
// A number field of a device log line ("pid", "message", ...); nullopt when missing.
[[nodiscard]] std::optional<long long> logNumber(const std::string& line, const std::string& field);
// Waits at most `limit` until no process has the pid (for programs started detached by the
// device, which are not this process's children).
bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit);
[[nodiscard]] std::vector<std::string> lines(const std::string& text);

}  // namespace cwx::e2e
