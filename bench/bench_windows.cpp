// Window station speed: a synchronous send to another process and back, the title search
// over 50 windows, and the companion refresh with both companions running, also among many
// other processes that each hold a window, as a fresh start (a new station) meets them.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "device/station/CompanionStandIn.h"
#include "device/core/DeviceLog.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/station/DeviceWindowStation.h"
#include "schedule/Companions.h"

namespace {

using cwx::platform::Hwnd;
using cwx::platform::LParam;
using cwx::platform::LResult;
using cwx::platform::WParam;

constexpr std::uint32_t kEcho = cwx::platform::WM_USER + 1;

struct Device {
    std::filesystem::path root;
    std::unique_ptr<cwx::device::DeviceWindowStation> station;
    std::vector<pid_t> children;

    Device() {
        char pattern[] = "/tmp/cwx-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        std::filesystem::create_directories(root / "state");
        station = cwx::device::DeviceWindowStation::open(root / "state");
        if (!station)
            std::abort();
    }
    ~Device() {
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        station.reset();
        std::filesystem::remove_all(root);
    }

    // A process that creates windows with `setUp`, says so, and serves them.
    void startChild(const std::function<void(cwx::device::DeviceWindowStation&)>& setUp) {
        int ready[2];
        if (::pipe(ready) != 0)
            std::abort();
        pid_t pid = ::fork();
        if (pid == 0) {
            auto own = cwx::device::DeviceWindowStation::open(root / "state");
            if (!own)
                ::_exit(3);
            cwx::device::DeviceMessageLoop loop(*own);
            setUp(*own);
            char byte = 1;
            [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
            loop.run();
            ::_exit(0);
        }
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            std::abort();
        ::close(ready[0]);
        ::close(ready[1]);
        children.push_back(pid);
    }
};

void BM_SendRoundTripToAnotherProcess(benchmark::State& state) {
    Device device;
    device.startChild([](cwx::device::DeviceWindowStation& s) {
        (void)s.createWindow(L"Echo", L"Echo", 0, [](Hwnd, std::uint32_t, WParam, LParam l) -> LResult { return l + 1; });
    });
    Hwnd window = device.station->findWindow(std::nullopt, L"Echo");
    LParam value = 0;
    for (auto _ : state) {
        value = device.station->sendMessage(window, kEcho, 0, value);
        benchmark::DoNotOptimize(value);
    }
    if (value != static_cast<LParam>(state.iterations()))
        state.SkipWithError("lost answers");
}
// Run with --benchmark_repetitions=N for the median.
BENCHMARK(BM_SendRoundTripToAnotherProcess);

void BM_FindTopLevelWindowAmong50(benchmark::State& state) {
    Device device;
    // The wanted window is the oldest, so the search reads all 50; half belong to another process.
    (void)device.station->createWindow(L"Dialog", L"CWXWnd", 0, {});
    device.startChild([](cwx::device::DeviceWindowStation& s) {
        for (int i = 0; i < 25; ++i)
            (void)s.createWindow(L"Other", L"Window " + std::to_wstring(i), 0, {});
    });
    for (int i = 0; i < 24; ++i)
        (void)device.station->createWindow(L"Mine", L"Mine " + std::to_wstring(i), 0, {});
    for (auto _ : state) {
        Hwnd found = cwx::findTopLevelWindow(*device.station, L"CWXWnd");
        if (found == 0)
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindTopLevelWindowAmong50);

// The settings the companions show (mode 1, "Normal") and both companions running, each in a
// child process of its own.
void startCompanions(Device& device) {
    auto modes = device.root / "fs" / "Program Files" / "CWXTools" / "CWXModes";
    std::filesystem::create_directories(modes);
    std::ofstream(modes / "CWXPhone.txt") << "<Calmwise>\r\n\t<DefaultMode : 1>\r\n<\\Calmwise>\r\n";
    std::ofstream(modes / "CWXMode1.txt") << "<Mode>\r\n\t<Mode Name : Normal>\r\n<\\Mode>\r\n";
    auto root = device.root;
    for (auto kind : {cwx::device::CompanionKind::Today, cwx::device::CompanionKind::Tray}) {
        device.startChild([root, kind](cwx::device::DeviceWindowStation& s) {
            // Lives for the rest of the child, which never returns from its loop.
            auto* log = new cwx::device::DeviceLog(root / "state" / "log.jsonl", "bench", [] { return std::string(); });
            new cwx::device::CompanionStandIn(s, *log, root / "fs", kind);
        });
    }
}

void BM_RefreshCompanionsWithBothRunning(benchmark::State& state) {
    Device device;
    startCompanions(device);
    // A few ordinary windows besides, as on a phone.
    for (int i = 0; i < 8; ++i)
        (void)device.station->createWindow(L"Mine", L"Window " + std::to_wstring(i), 0, {});
    for (auto _ : state)
        cwx::refreshCompanions(*device.station);
    cwx::device::DeviceLog log(device.root / "state" / "log.jsonl", "bench", [] { return std::string(); });
    auto refreshes = log.read().size();
    if (refreshes != 2 * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a companion missed a refresh");
}
BENCHMARK(BM_RefreshCompanionsWithBothRunning)->Unit(benchmark::kMicrosecond);

// What a start of CWXTools pays for the windows of other processes: a fresh station (one that
// has not met these processes yet) walks the tree for the companion refresh and finds the tray,
// with both companions running and state.range(0) more processes holding one window each.
void BM_FreshRefreshAmongProcessesHoldingWindows(benchmark::State& state) {
    Device device;
    startCompanions(device);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        device.startChild([i](cwx::device::DeviceWindowStation& s) {
            (void)s.createWindow(L"Other", L"Window " + std::to_wstring(i), 0, {});
        });
    }
    for (auto _ : state) {
        auto fresh = cwx::device::DeviceWindowStation::open(device.root / "state");
        if (!fresh) {
            state.SkipWithError("the station cannot be opened");
            break;
        }
        cwx::refreshCompanions(*fresh);
    }
    cwx::device::DeviceLog log(device.root / "state" / "log.jsonl", "bench", [] { return std::string(); });
    auto refreshes = log.read().size();
    if (refreshes != 2 * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a companion missed a refresh");
}
BENCHMARK(BM_FreshRefreshAmongProcessesHoldingWindows)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
