// Applying a mode over the in-memory platform: the registry, files and recording ports of the
// tests, so the figures are the system's own work without device storage.
#include <benchmark/benchmark.h>

#include "apply/ModeApplier.h"
#include "apply/PlatformDeviceSettings.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "support/RecordingPlatform.h"

namespace {

using cwx::test::TestPlatform;
using cwx::platform::RegistryRoot;

constexpr std::wstring_view kModePath = L"\\Program Files\\CWXTools\\CWXModes\\CWXMode3.txt";

// A phone with the usual keys, eight notification classes and one cellular phone device.
void preparePhone(TestPlatform& tp) {
    for (auto key : {L"\\ControlPanel\\Volume", L"\\ControlPanel\\SoundCategories\\Ring", L"\\ControlPanel\\Phone",
                     L"\\ControlPanel\\Sounds\\RingTone0", L"\\ControlPanel\\AutoPickUp", L"\\ControlPanel\\BackLight",
                     L"\\Software\\HTC\\BTProfile"})
        tp.registry.createKey(RegistryRoot::CurrentUser, key);
    tp.registry.createKey(RegistryRoot::LocalMachine, L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts");
    for (const wchar_t* name : {L"Reminders", L"Alarms 1", L"Messages", L"E-mail", L"Calendar", L"Text Msgs",
                                L"Instant Messages", L"Beaming"}) {
        std::wstring key = std::wstring(L"\\ControlPanel\\Notifications\\") + name;
        tp.registry.put(RegistryRoot::CurrentUser, key, L"", cwx::platform::textValue(name));
        tp.registry.put(RegistryRoot::CurrentUser, key, L"Wave", cwx::platform::textValue(L"\\Windows\\Alarm1.wav"));
    }
    tp.telephony.phoneNames = {L"Modem", L"Cellular Phone"};
}

// The default "Normal" mode as first run writes it: every category enabled.
void writeDefaultMode(TestPlatform& tp, void (*change)(TestPlatform&, cwx::TagFile&) = nullptr) {
    cwx::TagFile mode(tp.files);
    tp.files.put(kModePath, "x");
    mode.load(kModePath);
    cwx::writeDefaultText(mode, tp.registry);
    if (change)
        change(tp, mode);
    mode.save();
}

void runApply(benchmark::State& state, TestPlatform& tp) {
    cwx::PlatformDeviceSettings device(tp.platform);
    cwx::ModeApplier applier(tp.platform, device);
    // One pass up front shows how much work a pass is.
    applier.apply(kModePath);
    applier.applyNotifications(kModePath);
    state.counters["portCalls"] = static_cast<double>(tp.log.calls.size());
    state.counters["registryWrites"] = static_cast<double>(tp.registry.writes.size());
    tp.log.clear();
    tp.registry.writes.clear();
    for (auto _ : state) {
        applier.apply(kModePath);
        applier.applyNotifications(kModePath);
        // The fakes keep what they record; drop it so memory stays flat.
        tp.log.clear();
        tp.registry.writes.clear();
    }
}

void BM_ApplyDefaultMode(benchmark::State& state) {
    TestPlatform tp;
    preparePhone(tp);
    writeDefaultMode(tp);
    runApply(state, tp);
}
BENCHMARK(BM_ApplyDefaultMode);

// Every step does its whole work: sound, screen, call, program, Bluetooth through the second
// stack, the radio switched on with a protected PIN.
void BM_ApplyEveryStep(benchmark::State& state) {
    TestPlatform tp;
    preparePhone(tp);
    tp.telephony.equipmentState = cwx::platform::LINEEQUIPSTATE_MINIMUM;
    tp.registry.put(RegistryRoot::LocalMachine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode",
                    cwx::platform::dwordValue(0));
    static_cast<void>(tp.windows.createWindow(
        L"WCE_BTTRAY", L"Bluetooth Console", 0,
        [&tp](cwx::platform::Hwnd, std::uint32_t, cwx::platform::WParam wParam, cwx::platform::LParam) {
            tp.registry.put(RegistryRoot::LocalMachine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode",
                            cwx::platform::dwordValue(wParam == 4098 ? 1 : 0));
            return cwx::platform::LResult{0};
        }));
    writeDefaultMode(tp, [](TestPlatform& platform, cwx::TagFile& mode) {
        mode.set(L"ModeSound", L"\\Windows\\Chime.wav");
        mode.set(L"ScreenState", L"3");
        mode.set(L"PhoneNumber", L"5550100");
        mode.set(L"ProgramToRun", L"\\Windows\\Tasks.exe");
        mode.set(L"BT State", L"1");
        mode.set(L"Sim Code", cwx::protectSimCode(platform.protection, L"1234"));
    });
    runApply(state, tp);
}
BENCHMARK(BM_ApplyEveryStep);

}  // namespace

BENCHMARK_MAIN();
