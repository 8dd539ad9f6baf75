// Speed of one whole `CWXTools SetMode 2` as a user meets it: the process started, the device
// opened, the mode recorded and applied, the process ended. The device is prepared beforehand
// (set up, first run done, the watcher running), alone or with both companions running to be
// told of the change.
//
// BM_SetModeAgainstBaselines starts, side by side in one run, /bin/true, a minimal C program that
// writes 20 values to an SQLite WAL database in one transaction (minimal_sqlite_writer) and
// `CWXTools SetMode 2`, in turn, and reports the medians of the pair ratios: x_true (SetMode
// over /bin/true) and x_writer (SetMode over the writer), with the medians of each in
// microseconds and SetMode's peak resident set in KiB. With alternate:1 the switches alternate
// between modes 2 and 3, so that every switch changes the device; with alternate:0 each is
// `SetMode 2` again.
//
// Every process a benchmark starts under its device (the watcher, companions, any start) has
// ended when the benchmark ends.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Finished {
    int status = -1;        // exit status, -1 when the program could not start or did not exit
    double seconds = 0;     // wall time from the start to the end of the wait
    long maxRssKiB = 0;     // peak resident set
};

class PreparedDevice {
public:
    PreparedDevice() {
        char pattern[] = "/tmp/cwx-bench-setmode-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder_ = pattern;
        std::string variable = "CWX_DEVICE=" + (folder_ / "device").string();
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "CWX_DEVICE=", 11) != 0)
                environment_.emplace_back(*entry);
        environment_.push_back(variable);
        deviceVariable_ = variable;
        // The first start becomes the watcher, as on a phone in use; later ones find it.
        ok_ = run("cwxdevice", {"init"}) == 0 && run("CWXTools", {"SetMode", "2"}) == 0 && waitForWatcher();
    }
    ~PreparedDevice() {
        closeWatcher();
        for (pid_t pid : background_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        endLeftOverProcesses();
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    PreparedDevice(const PreparedDevice&) = delete;
    PreparedDevice& operator=(const PreparedDevice&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::filesystem::path folder() const { return folder_; }

    // Runs a program of the build to its end; its exit status, -1 when it could not start.
    int run(const std::string& program, const std::vector<std::string>& args) {
        return runPath(std::string(CWX_BIN_DIR) + "/" + program, args).status;
    }

    // Runs any program to its end, timed.
    Finished runPath(const std::string& path, const std::vector<std::string>& args, int outFd = -1) {
        Finished finished;
        auto start = std::chrono::steady_clock::now();
        pid_t pid = spawn(path, args, outFd);
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
            return finished;
        finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        finished.maxRssKiB = usage.ru_maxrss;
        return finished;
    }

    // Starts a resident program and waits until it has printed its first line (its window
    // exists by then).
    bool startResident(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid_t pid = spawn(std::string(CWX_BIN_DIR) + "/" + program, args, out[1]);
        ::close(out[1]);
        if (pid > 0)
            background_.push_back(pid);
        pollfd ready{out[0], POLLIN, 0};
        char byte = 0;
        bool shown = pid > 0 && ::poll(&ready, 1, 10000) == 1 && ::read(out[0], &byte, 1) == 1;
        ::close(out[0]);
        return shown;
    }

private:
    // Output goes to `outFd`, or to /dev/null when it is -1; errors always to /dev/null.
    pid_t spawn(const std::string& path, const std::vector<std::string>& args, int outFd) {
        std::vector<std::string> words(args);
        std::string program = path;
        std::vector<char*> argv{program.data()};
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment_)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (outFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The output of a program of the build, "" when it fails.
    std::string capture(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return {};
        pid_t pid = spawn(std::string(CWX_BIN_DIR) + "/cwxdevice", args, out[1]);
        ::close(out[1]);
        std::string text;
        char buffer[4096];
        pollfd readable{out[0], POLLIN, 0};
        while (pid > 0 && ::poll(&readable, 1, 10000) == 1) {
            auto got = ::read(out[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        return text;
    }

    // The pid of the process that holds the window titled CWXWnd (cwxdevice windows: handle,
    // title, class, pid separated by tabs).
    std::optional<pid_t> watcherPid() {
        std::istringstream lines(capture({"windows"}));
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '\t');)
                fields.push_back(field);
            if (fields.size() >= 4 && fields[1] == "CWXWnd")
                return static_cast<pid_t>(std::atoi(fields.back().c_str()));
        }
        return std::nullopt;
    }

    // The processes that run with this device's CWX_DEVICE (the watcher a start made after the
    // first one ended, companions it started): ended so that nothing outlives the benchmark.
    [[nodiscard]] std::vector<pid_t> processesOfThisDevice() const {
        std::vector<pid_t> found;
        if (deviceVariable_.empty())
            return found;
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr)
            return found;
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            long pid = std::strtol(entry->d_name, &end, 10);
            if (*end != '\0' || pid <= 0 || pid == ::getpid())
                continue;
            std::ifstream environ("/proc/" + std::string(entry->d_name) + "/environ", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
            std::string_view rest(text);
            for (std::size_t at = 0; at < rest.size();) {
                std::size_t next = rest.find('\0', at);
                if (next == std::string_view::npos)
                    next = rest.size();
                if (rest.substr(at, next - at) == deviceVariable_) {
                    found.push_back(static_cast<pid_t>(pid));
                    break;
                }
                at = next + 1;
            }
        }
        ::closedir(proc);
        return found;
    }

    void endLeftOverProcesses() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto left = processesOfThisDevice();
            if (left.empty())
                return;
            for (pid_t pid : left)
                ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    bool waitForWatcher() {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if ((watcher_ = watcherPid()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The watcher left the starter's session: it is not a child of this process. It is asked
    // to close (WM_CLOSE), and killed when it has not ended after a generous wait.
    void closeWatcher() {
        if (!watcher_ || *watcher_ <= 0)
            return;
        run("cwxdevice", {"send", "CWXWnd", "16"});
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::kill(*watcher_, 0) != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(*watcher_, SIGKILL);
    }

    std::filesystem::path folder_;
    std::vector<std::string> environment_;
    std::string deviceVariable_;  // CWX_DEVICE=<this device>
    std::vector<pid_t> background_;
    std::optional<pid_t> watcher_;
    bool ok_ = false;
};

void runSetMode(benchmark::State& state, PreparedDevice& device) {
    for (auto _ : state) {
        if (device.run("CWXTools", {"SetMode", "2"}) != 0) {
            state.SkipWithError("CWXTools SetMode 2 failed");
            break;
        }
    }
}

void BM_SetModeProcess(benchmark::State& state) {
    PreparedDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    runSetMode(state, device);
}

void BM_SetModeProcessWithCompanions(benchmark::State& state) {
    PreparedDevice device;
    if (!device.ok() || !device.startResident("cwxdevice", {"companion", "tray"}) ||
        !device.startResident("cwxdevice", {"companion", "today"})) {
        state.SkipWithError("the device or its companions could not be prepared");
        return;
    }
    runSetMode(state, device);
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void BM_SetModeAgainstBaselines(benchmark::State& state) {
    PreparedDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    const std::string writerDatabase = (device.folder() / "writer.db").string();
    const std::string writer = std::string(CWX_BIN_DIR) + "/minimal_sqlite_writer";
    const std::string tools = std::string(CWX_BIN_DIR) + "/CWXTools";
    const bool alternate = state.range(0) != 0;
    std::vector<double> trueTimes, writerTimes, setModeTimes, overTrue, overWriter;
    long peakKiB = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        Finished empty, minimal, setMode;
        // The three in turn, the order rotated, so a change of load meets all of them alike.
        for (std::size_t step = 0; step < 3; ++step) {
            switch ((round + step) % 3) {
            case 0: empty = device.runPath("/bin/true", {}); break;
            case 1: minimal = device.runPath(writer, {writerDatabase}); break;
            default: setMode = device.runPath(tools, {"SetMode", alternate && round % 2 == 1 ? "3" : "2"}); break;
            }
        }
        ++round;
        if (empty.status != 0 || minimal.status != 0 || setMode.status != 0) {
            state.SkipWithError("a program of the comparison failed");
            return;
        }
        state.SetIterationTime(setMode.seconds);
        trueTimes.push_back(empty.seconds);
        writerTimes.push_back(minimal.seconds);
        setModeTimes.push_back(setMode.seconds);
        overTrue.push_back(setMode.seconds / empty.seconds);
        overWriter.push_back(setMode.seconds / minimal.seconds);
        peakKiB = std::max(peakKiB, setMode.maxRssKiB);
    }
    state.counters["x_true"] = median(overTrue);
    state.counters["x_writer"] = median(overWriter);
    state.counters["true_us"] = median(trueTimes) * 1e6;
    state.counters["writer_us"] = median(writerTimes) * 1e6;
    state.counters["setmode_us"] = median(setModeTimes) * 1e6;
    state.counters["setmode_peak_KiB"] = static_cast<double>(peakKiB);
}

}  // namespace

// Wall time: the work happens in the child process, not on this thread.
BENCHMARK(BM_SetModeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetModeProcessWithCompanions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetModeAgainstBaselines)
    ->ArgName("alternate")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(300);

BENCHMARK_MAIN();
