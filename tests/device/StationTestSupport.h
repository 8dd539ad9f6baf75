#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "device/station/DeviceMessageLoop.h"
#include "device/station/DeviceWindowStation.h"

namespace cwx::test {

// A fresh state folder, removed afterwards.
struct TempState {
    std::filesystem::path root;
    TempState() {
        char pattern[] = "/tmp/cwx-station-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~TempState() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Writes numbers the parent waits for.
struct Reporter {
    int fd;
    void report(std::uint64_t value) const { [[maybe_unused]] auto w = ::write(fd, &value, sizeof value); }
};

// Reads one reported number, waiting at most `limit`.
inline std::optional<std::uint64_t> readReport(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1)
        return std::nullopt;
    std::uint64_t value = 0;
    if (::read(fd, &value, sizeof value) != sizeof value)
        return std::nullopt;
    return value;
}

// A forked process with its own station and loop. `setUp` creates its windows and reports
// what the parent needs; the child then runs its loop until it quits or is killed.
class ChildProcess {
public:
    using SetUp = std::function<void(device::DeviceWindowStation&, device::DeviceMessageLoop&, const Reporter&)>;

    ChildProcess(const std::filesystem::path& state, SetUp setUp) {
        int fds[2];
        if (::pipe(fds) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            auto station = device::DeviceWindowStation::open(state);
            if (!station)
                ::_exit(3);
            device::DeviceMessageLoop loop(*station);
            Reporter reporter{fds[1]};
            setUp(*station, loop, reporter);
            int code = loop.run();
            station.reset();
            ::_exit(code);
        }
        ::close(fds[1]);
        reports_ = fds[0];
    }
    ~ChildProcess() {
        kill();
        ::close(reports_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] std::optional<std::uint64_t> next(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return readReport(reports_, limit);
    }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit code, waiting for it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int reports_ = -1;
};

// Every test gets a state folder, this process's station and loop, and a deadline after
// which the test process is killed rather than left hanging.
class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::alarm(30);
        station = device::DeviceWindowStation::open(state.root);
        ASSERT_NE(station, nullptr);
        loop = std::make_unique<device::DeviceMessageLoop>(*station);
    }
    void TearDown() override { ::alarm(0); }

    // Runs the loop until `done` holds or the limit passes; true when it holds.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto give = loop->setTimer(0, 0, static_cast<std::uint32_t>(limit.count()),
                                   [this](platform::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
                                       loop->postQuitMessage(-1);
                                   });
        auto check = loop->setTimer(0, 0, 10, [&](platform::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
            if (done())
                loop->postQuitMessage(0);
        });
        bool held = done() || loop->run() == 0;
        loop->killTimer(0, give);
        loop->killTimer(0, check);
        return held;
    }

    TempState state;
    std::unique_ptr<device::DeviceWindowStation> station;
    std::unique_ptr<device::DeviceMessageLoop> loop;
};

}  // namespace cwx::test
