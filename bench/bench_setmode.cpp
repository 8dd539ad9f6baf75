// Speed of one whole `CWXTools SetMode 2` as a user meets it: the process started, the device
// opened, the mode recorded and applied, the process ended. The device is prepared beforehand
// (set up, first run done), alone or with both companions running to be told of the change.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

class PreparedDevice {
public:
    PreparedDevice() {
        char pattern[] = "/tmp/cwx-bench-setmode-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::string variable = "CWX_DEVICE=" + (folder_ / "device").string();
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "CWX_DEVICE=", 11) != 0)
                environment_.emplace_back(*entry);
        environment_.push_back(variable);
        ok_ = run("cwxdevice", {"init"}) == 0 && run("CWXTools", {"SetMode", "2"}) == 0;
    }
    ~PreparedDevice() {
        for (pid_t pid : background_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PreparedDevice(const PreparedDevice&) = delete;
    PreparedDevice& operator=(const PreparedDevice&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }

    // Runs a program of the build to its end; its exit status, -1 when it could not start.
    int run(const std::string& program, const std::vector<std::string>& args) {
        pid_t pid = spawn(program, args, -1);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts a resident program and waits until it has printed its first line (its window
    // exists by then).
    bool startResident(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid_t pid = spawn(program, args, out[1]);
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
    pid_t spawn(const std::string& program, const std::vector<std::string>& args, int outFd) {
        std::string path = std::string(CWX_BIN_DIR) + "/" + program;
        std::vector<std::string> words(args);
        std::vector<char*> argv{path.data()};
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment_)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(outFd >= 0 ? outFd : devNull, 1);
            ::dup2(devNull, 2);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(devNull);
        return pid;
    }

    std::filesystem::path folder_;
    std::vector<std::string> environment_;
    std::vector<pid_t> background_;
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

}  // namespace

// Wall time: the work happens in the child process, not on this thread.
BENCHMARK(BM_SetModeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetModeProcessWithCompanions)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
