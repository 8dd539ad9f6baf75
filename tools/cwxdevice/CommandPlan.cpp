/*
 * Predicts mode switches by running the scheduler on a throwaway copy of the device. runPlan
 * checks the options, makes a temporary folder and has copyForScheduling set up the copy there. It
 * then moves the copy's clock from one armed wake-up to the next and lets the scheduler handle
 * each; switches come back through the onSwitch callback. The loop ends when no wake-up is armed,
 * when the next lies past the last day, or at a fixed bound.
 */
#include <stdlib.h>

#include <charconv>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "device/calendar/DeviceRunAtTime.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceSetup.h"
#include "device/core/DeviceText.h"
#include "schedule/LocalTimeArithmetic.h"
#include "schedule/SwitchScheduler.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"

namespace cwx::tool {

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultDays = 7;
constexpr int kMostDays = 366;
// A wake-up comes at least once a day; a day has at most a wake-up a minute.
constexpr int kWakeUpsPerDay = 24 * 60 + 1;

// A temporary folder, removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "cwx-plan-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string itself, so pattern holds the real name
        // afterwards. On failure path_ stays empty, which runPlan checks.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TemporaryFolder() {
        // The error_code form keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What the scheduler reads, copied from the device: the settings files, the calendar, the
// clock and the program's armed wake-up. The copy has its own registry, log and windows, so
// working out the switches there changes nothing on the device.
std::unique_ptr<device::Device> copyForScheduling(device::Device& real, const fs::path& root, std::wstring& program,
                                                  std::string& problem) {
    if (device::initDevice(root, real.profile()) == device::SetupResult::Failed) {
        problem = "cannot set up a copy of the device in " + root.string();
        return nullptr;
    }
    // Opened under the scheduled program's name and not as cwxdevice, because the module path read
    // next becomes program, which locates the settings folder and the wake-ups.
    auto copy = device::Device::open(root, "CWXTools.exe", device::SelfInstall::Skip);
    if (!copy) {
        problem = "cannot open the copy of the device in " + root.string();
        return nullptr;
    }
    program = copy->platform().processes.moduleFileName();
    const std::wstring folder = installFolder(program) + L"\\CWXModes";
    auto from = real.files().hostPath(folder);
    auto to = copy->files().hostPath(folder);
    std::error_code error;
    // A device without a settings folder is accepted: the copy then just has none.
    if (from && to && fs::is_directory(*from, error)) {
        fs::create_directories(*to, error);
        fs::copy(*from, *to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error) {
            problem = "cannot copy the settings files: " + error.message();
            return nullptr;
        }
    }
    // exists resets error when the calendar is simply absent, so neither that nor a missing
    // settings folder above shows up as a failed copy below.
    if (fs::exists(real.layout().calendar(), error))
        fs::copy_file(real.layout().calendar(), copy->layout().calendar(), fs::copy_options::overwrite_existing, error);
    if (error) {
        problem = "cannot copy the calendar: " + error.message();
        return nullptr;
    }
    // Both clocks stand at the same moment, so the copied wake-ups are as far ahead in the copy as
    // on the device.
    copy->clock().moveTo(real.clock().nowPoint());
    for (const auto& registration : real.runAtTime().registrations()) {
        // Paths are compared without regard to case, as Windows CE treats them. Wake-ups of other
        // programs stay out, since the plan handles just this one's.
        if (device::asciiLower(registration.program) == device::asciiLower(program))
            (void)copy->runAtTime().ceRunAppAtTime(program, registration.when);
    }
    return copy;
}

// Builds the DETAIL column. A time rule R of mode 2 gives "rule R of mode 2"; an appointment gives
// its quoted summary, then categories in brackets, times and rule as far as they are there.
std::string detailOf(const SwitchCause& cause) {
    std::wstring text;
    if (cause.kind == SwitchCause::Kind::TimeRule) {
        text = L"rule " + cause.rule + L" of mode " + std::to_wstring(cause.ruleMode);
        if (cause.keptForLater)
            text += L", kept until the appointment ends";
    } else {
        const auto& appointment = cause.appointment;
        text = L"\"" + appointment.summary + L"\"";
        if (!appointment.categories.empty())
            text += L" [" + appointment.categories + L"]";
        // Year 0 marks an appointment whose times are not known, so none are printed.
        if (appointment.start.year != 0)
            text += L" " + minuteText(appointment.start) + L" to " + minuteText(appointment.end);
        if (!cause.rule.empty())
            text += L", rule " + cause.rule + L" of mode " + std::to_wstring(cause.ruleMode);
    }
    if (cause.late)
        text += L", caught up late";
    return device::toUtf8(text);
}

// Reads the name from the mode's file in the copy; a file that cannot be loaded gives an empty
// name, and the switch is still listed.
std::string modeName(device::Device& copy, const std::wstring& program, int mode) {
    TagFile file(copy.platform().files);
    if (!file.load(modeFilePath(installFolder(program), mode)))
        return "";
    return device::toUtf8(file.get(L"Mode Name"));
}

int runPlan(CommandContext& context, const Arguments& arguments) {
    int days = kDefaultDays;
    if (const auto* text = arguments.value("--days")) {
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), days);
        if (error != std::errc() || end != text->data() + text->size() || days < 1 || days > kMostDays)
            return context.usageError("--days takes a number from 1 to " + std::to_string(kMostDays));
    }
    if (!arguments.words.empty())
        return context.usageError("plan takes only --days N and --json");
    const bool json = arguments.has("--json");
    auto switches = nlohmann::json::array();
    auto* real = context.device();
    if (!real)
        return exitFailure;
    // Declared before the copy, so it is destroyed after it: the copied device is closed before
    // its files are removed.
    TemporaryFolder folder;
    if (folder.path().empty())
        return context.failure("cannot make a temporary folder");
    std::wstring program;
    std::string problem;
    auto copy = copyForScheduling(*real, folder.path() / "device", program, problem);
    if (!copy)
        return context.failure(problem);

    PlatformDeviceSettings settings(copy->platform());
    SwitchScheduler scheduler(copy->platform(), settings, ModeChanges::Record);
    // Registered before any wake-up is armed or handled, or the first switches would go
    // unreported. Text lines are printed as the switches happen, JSON entries are collected until
    // the loop is done.
    scheduler.onSwitch([&](const SwitchCause& cause) {
        std::string name = device::toUtf8(causeName(cause.kind));
        if (json) {
            switches.push_back({{"time", device::toUtf8(minuteText(cause.due))},
                                {"mode", cause.mode},
                                {"name", modeName(*copy, program, cause.mode)},
                                {"cause", name},
                                {"kept", cause.keptForLater},
                                {"detail", detailOf(cause)}});
            return;
        }
        context.out() << device::toUtf8(minuteText(cause.due)) << '\t' << cause.mode << '\t'
                      << modeName(*copy, program, cause.mode) << '\t' << (cause.keptForLater ? "kept " : "")
                      << name << '\t' << detailOf(cause) << '\n';
    });
    auto& clock = copy->clock();
    // Taken before the clock moves. With --days 7 it lies 168 hours ahead, and a wake-up exactly
    // then still counts.
    const auto end = clock.nowPoint() + std::chrono::hours(24) * days;
    // The wake-up the device has armed comes first; without one, the program would arm it now.
    auto armed = [&]() -> std::optional<device::RunAtTimeRegistration> {
        for (const auto& registration : copy->runAtTime().registrations())
            if (device::asciiLower(registration.program) == device::asciiLower(program))
                return registration;
        return std::nullopt;
    };
    if (!armed())
        scheduler.armNextWakeUp();
    // The bound only guards against wake-ups that never move on: 1441 a day, so 10087 for 7 days.
    for (int wakeUp = 0; wakeUp < kWakeUpsPerDay * days; ++wakeUp) {
        auto next = armed();
        if (!next)
            break;
        if (next->at > end)
            break;
        // Removes the wake-up being handled, so the next armed() finds only what handleWakeUp has
        // armed since. Left in place, the same one would come up again.
        copy->runAtTime().clear(program);
        // An overdue wake-up is handled at the current time, so the clock never runs backwards.
        if (next->at > clock.nowPoint())
            clock.moveTo(next->at, device::DeviceClock::Move::Passing);
        scheduler.handleWakeUp();
    }
    // Printed also when nothing switches, as [], so a reader of the JSON gets a valid array either
    // way.
    if (json)
        context.out() << switches.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return exitOk;
}

}  // namespace

// runPlan alone checks the range of --days; the table just says that the option takes a value.
Command planCommand() {
    return {"plan", "what will switch modes in the coming days, and why",
            "usage: cwxdevice plan [--days N] [--json]\n"
            "  Works out the automatic switches of the next N days (default 7, at most 366) with\n"
            "  the system's own scheduling, on a copy of the device's settings files, calendar,\n"
            "  clock and armed wake-up, so the device itself does not change. One line per switch,\n"
            "  in time order:\n"
            "    TIME<TAB>MODE<TAB>NAME<TAB>CAUSE<TAB>DETAIL\n"
            "  TIME the minute (YYYY-MM-DD HH:MM), MODE and NAME the mode switched to, CAUSE one of\n"
            "  \"time rule\", \"appointment start\", \"appointment end\", \"appointment gone\", or\n"
            "  \"kept time rule\" (a rule that falls while an appointment's mode is in force: its mode\n"
            "  follows at the appointment's end), DETAIL the rule or the appointment.\n"
            "  --json prints one JSON array of objects {time, mode, name, cause, kept, detail}, with\n"
            "  cause without the \"kept \" and kept true for a kept time rule.\n",
            runPlan,
            {{"--days", true}, {"--json"}}};
}

}  // namespace cwx::tool
