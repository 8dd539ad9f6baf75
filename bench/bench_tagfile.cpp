// Speed of the settings store on a full default mode file with ten notification blocks, and of
// first-run preparation, over the in-memory file system and registry.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/Processes.h"
#include "store/NotificationEntries.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"

namespace {

using cwx::platform::RegistryRoot;

// Stands in for the process layer that prepareFirstRun needs. Both ways of starting a program
// report failure, so no benchmark launches anything.
class FixedProcesses final : public cwx::platform::Processes {
public:
    // The folder here matches the directories that both first-run benchmarks create before they
    // call prepareFirstRun, so change them together.
    std::wstring moduleFileName() override { return L"\\Program Files\\CWXTools\\CWXTools.exe"; }
    bool createProcess(std::wstring_view, std::wstring_view) override { return false; }
    bool shellExecute(std::wstring_view) override { return false; }
};

// The number keeps the subkeys distinct, so no class overwrites another. With i = 3 the subkey is
// {class3}, its unnamed value "Notification class 3" and its Wave \Windows\Sound3.wav.
void addClasses(cwx::test::MemoryRegistry& registry, int count) {
    for (int i = 0; i < count; ++i) {
        std::wstring path = std::wstring(cwx::notificationsKeyPath) + L"\\{class" + std::to_wstring(i) + L"}";
        registry.put(RegistryRoot::CurrentUser, path, L"", cwx::platform::textValue(L"Notification class " + std::to_wstring(i)));
        registry.put(RegistryRoot::CurrentUser, path, L"Wave",
                     cwx::platform::textValue(L"\\Windows\\Sound" + std::to_wstring(i) + L".wav"));
    }
}

// A default mode 3 text with ten captured blocks.
struct FullMode {
    // Must stay declared before mode: members are constructed in declaration order, and mode's
    // initialiser uses files.
    cwx::test::MemoryFileSystem files;
    cwx::test::MemoryRegistry registry;
    cwx::TagFile mode{files};
    FullMode() {
        // The classes go in first, because the ten blocks are captured from this registry when the
        // default text is written.
        addClasses(registry, 10);
        (void)mode.load(L"\\CWXModes\\CWXMode3.txt");
        // The file system is still empty at this point, so the text comes from this call and not
        // from a stored file.
        cwx::writeDefaultText(mode, registry);
    }
};

// FullMode is built before the loop, and the timer runs only while the loop iterates, so the
// set-up is not counted.
void BM_GetFirstKey(benchmark::State& state) {
    FullMode full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.mode.get(L"System Volume"));
}
BENCHMARK(BM_GetFirstKey);

void BM_GetLastKey(benchmark::State& state) {
    FullMode full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.mode.get(L"EnablePower"));
}
BENCHMARK(BM_GetLastKey);

void BM_GetMissingKey(benchmark::State& state) {
    FullMode full;
    for (auto _ : state)
        benchmark::DoNotOptimize(full.mode.get(L"Quit", cwx::DefaultToKey::Yes));
}
BENCHMARK(BM_GetMissingKey);

void BM_SetSameLength(benchmark::State& state) {
    FullMode full;
    // The first pass turns flip to 1 and writes "0", the second turns it back and writes "1".
    // Successive calls never write the same value, yet its length stays one character.
    int flip = 0;
    for (auto _ : state)
        full.mode.set(L"EnablePower", (flip ^= 1) ? L"0" : L"1");
    benchmark::DoNotOptimize(full.mode.text().data());
}
BENCHMARK(BM_SetSameLength);

void BM_SetGrowAndShrink(benchmark::State& state) {
    FullMode full;
    // Alternates a value of 37 characters with one of a single character, so from the second pass
    // on its length changes by 36 each time.
    int flip = 0;
    for (auto _ : state)
        full.mode.set(L"System Volume", (flip ^= 1) ? L"\\My Documents\\a rather long value.wav" : L"1");
    benchmark::DoNotOptimize(full.mode.text().data());
}
BENCHMARK(BM_SetGrowAndShrink);

void BM_GetNotificationAtLast(benchmark::State& state) {
    FullMode full;
    std::wstring name;
    std::wstring wave;
    int options = 0;
    int duration = 0;
    for (auto _ : state) {
        // Blocks count from 0, so 9 is the last of the ten that FullMode sets up. The strings live
        // outside the loop and can reuse their storage.
        full.mode.getNotificationAt(9, name, options, duration, wave);
        benchmark::DoNotOptimize(options);
    }
}
BENCHMARK(BM_GetNotificationAtLast);

void BM_WriteNotificationsToRegistry(benchmark::State& state) {
    FullMode full;
    for (auto _ : state) {
        cwx::writeNotificationsToRegistry(full.mode, full.registry);
        // Emptied on each pass so that the list cannot grow with the iteration count. The clearing
        // itself is part of the measured time.
        full.registry.writes.clear();
    }
}
BENCHMARK(BM_WriteNotificationsToRegistry);

void BM_SaveAndLoad(benchmark::State& state) {
    FullMode full;
    (void)full.files.createDirectory(L"\\CWXModes");
    // A second TagFile over the same file system, so that load has to read back what save stored.
    cwx::TagFile reread(full.files);
    for (auto _ : state) {
        full.mode.save();
        benchmark::DoNotOptimize(reread.load(L"\\CWXModes\\CWXMode3.txt"));
    }
}
BENCHMARK(BM_SaveAndLoad);

void BM_WriteDefaultTextMode(benchmark::State& state) {
    cwx::test::MemoryFileSystem files;
    cwx::test::MemoryRegistry registry;
    addClasses(registry, 10);
    cwx::TagFile mode(files);
    (void)mode.load(L"\\CWXModes\\CWXMode2.txt");
    // Only the first pass starts from what load left; later ones work on a mode that already holds
    // the previous text.
    for (auto _ : state) {
        cwx::writeDefaultText(mode, registry);
        benchmark::DoNotOptimize(mode.text().data());
    }
}
BENCHMARK(BM_WriteDefaultTextMode);

void BM_PrepareFirstRunFresh(benchmark::State& state) {
    cwx::test::MemoryRegistry registry;
    addClasses(registry, 10);
    FixedProcesses processes;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs a new file system, since a second call on the same one would measure the
        // case of BM_PrepareFirstRunExisting. The registry is shared by all passes.
        auto files = std::make_unique<cwx::test::MemoryFileSystem>();
        (void)files->createDirectory(L"\\Program Files");
        (void)files->createDirectory(L"\\Program Files\\CWXTools");
        state.ResumeTiming();
        cwx::prepareFirstRun(*files, registry, processes);
        benchmark::DoNotOptimize(files->writeCount);
        state.PauseTiming();
        // Destroyed while the timer is paused, so that freeing the files is not counted.
        files.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareFirstRunFresh);

void BM_PrepareFirstRunExisting(benchmark::State& state) {
    cwx::test::MemoryFileSystem files;
    cwx::test::MemoryRegistry registry;
    addClasses(registry, 10);
    FixedProcesses processes;
    (void)files.createDirectory(L"\\Program Files");
    (void)files.createDirectory(L"\\Program Files\\CWXTools");
    // This untimed call does the real first run, so the timed calls meet what it left behind.
    cwx::prepareFirstRun(files, registry, processes);
    for (auto _ : state)
        cwx::prepareFirstRun(files, registry, processes);
}
BENCHMARK(BM_PrepareFirstRunExisting);

}  // namespace

BENCHMARK_MAIN();
