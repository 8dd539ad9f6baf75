// Applying a default mode on the default device: the real registry (SQLite), files, device
// state and log, in one process, as `CWXTools SetMode` does after its start.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "apply/ModeApplier.h"
#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"

namespace {

// Owns a temporary folder and the device opened in it. A null device means the open failed, so
// users test it before calling platform().
struct DeviceFixture {
    std::filesystem::path folder;
    std::unique_ptr<cwx::device::Device> device;

    DeviceFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cwx-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern must be a writable string.
        folder = ::mkdtemp(pattern.data());
        device = cwx::device::Device::open(folder / "device", "CWXTools.exe", cwx::device::SelfInstall::Skip);
        if (device)
            cwx::prepareFirstRun(device->platform());
    }
    ~DeviceFixture() {
        // Members are destroyed only after this body, so without the reset the folder would be
        // removed under a device still open.
        device.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Setup stays outside the timed loop. One applier serves every iteration, so later passes apply a
// mode that is already applied.
void applyOnDevice(benchmark::State& state, int mode) {
    DeviceFixture fixture;
    if (!fixture.device) {
        state.SkipWithError("the device cannot be opened");
        return;
    }
    auto& platform = fixture.device->platform();
    std::wstring path = cwx::modeFilePath(cwx::installFolder(platform.processes.moduleFileName()), mode);
    cwx::PlatformDeviceSettings settings(platform);
    cwx::ModeApplier applier(platform, settings);
    for (auto _ : state) {
        applier.apply(path);
        applier.applyNotifications(path);
    }
}

// The range value is the mode number: Arg(1) and Arg(2) time modes 1 and 2 separately.
void BM_ApplyDefaultModeOnDevice(benchmark::State& state) { applyOnDevice(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_ApplyDefaultModeOnDevice)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The fixture keeps its own device open on the same folder, so each iteration times a further open
// of an existing device, plus its closing at the end of the loop body.
void BM_OpenDevice(benchmark::State& state) {
    DeviceFixture fixture;
    for (auto _ : state) {
        auto device = cwx::device::Device::open(fixture.folder / "device", "CWXTools.exe", cwx::device::SelfInstall::Skip);
        benchmark::DoNotOptimize(device.get());
    }
}
BENCHMARK(BM_OpenDevice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
