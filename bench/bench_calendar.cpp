// The calendar at the size of a busy user's: 10,000 appointments, a tenth of them weekly series,
// half in a zone of their own. Measured as a user meets it, each in a process of its own: the
// wake-up (`CWXTools AppRunAtTime`) and re-arming (`CWXTools ReSchedule`) on that calendar as
// another process read it before, the wake-up and re-arming right after one appointment was added
// to the calendar, re-arming on a calendar never read before (nothing kept beside it, also with the
// appointments spread over five years before and one after), and
// `cwxdevice calendar import --replace` of 5,000 and 10,000 appointments (linear: the second about
// twice the first). The counter peak_MB is the largest resident size of the
// measured process. BM_WatcherAtRestAfterReArming follows the resident watcher instead: its private
// memory at rest before it first reads the calendar and again after each re-arming that a change
// of the calendar makes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An iCalendar file of `count` appointments from 2031-03-03 on, every tenth a weekly series.
std::string calendarOf(int count) {
    std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\n"
        "TZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n";
    static const char* days[] = {"MO", "TU", "WE", "TH", "FR"};
    for (int i = 0; i < count; ++i) {
        const int day = i % 360, hour = 8 + i % 10;
        char start[32];
        // Day `day` after 2031-03-03, as YYYYMMDD, by whole days on a 30-day grid of months.
        std::snprintf(start, sizeof start, "2031%02d%02dT%02d%02d00", 3 + day / 30 > 12 ? 12 : 3 + day / 30,
                      1 + day % 28, hour, (i * 5) % 60);
        const std::string zone = i % 2 ? ";TZID=Europe/Berlin" : "";
        text += "BEGIN:VEVENT\r\nUID:bench-" + std::to_string(i) + "@calmwise\r\nDTSTAMP:20310101T000000Z\r\n";
        text += "DTSTART" + zone + ":" + start + "\r\nDURATION:PT45M\r\nSUMMARY:Appointment " + std::to_string(i) +
                "\r\nCATEGORIES:" + (i % 3 ? "Work" : "Personal") + "\r\n";
        if (i % 10 == 0)
            text += std::string("RRULE:FREQ=WEEKLY;BYDAY=") + days[i % 5] + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// The same number of appointments spread over five years before 2031-03-03 and one after, as a
// calendar in use for years holds them; the weekly series are those of the last year before and
// the year after.
std::string calendarWithHistoryOf(int count) {
    std::string text = calendarOf(0);
    text.resize(text.rfind("END:VCALENDAR"));
    static const char* days[] = {"MO", "TU", "WE", "TH", "FR"};
    for (int i = 0; i < count; ++i) {
        // Day `i * 6 years / count` from 2026-03-01 on a grid of 30-day months and 360-day years.
        const int day = static_cast<int>(static_cast<long long>(i) * 6 * 360 / count);
        const int monthsAfterJanuary = 2 + (day % 360) / 30;  // from March of the grid year
        const int year = 2026 + day / 360 + monthsAfterJanuary / 12, month = 1 + monthsAfterJanuary % 12;
        const int hour = 8 + i % 10;
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d00", year, month, 1 + day % 28, hour, (i * 5) % 60);
        const std::string zone = i % 2 ? ";TZID=Europe/Berlin" : "";
        text += "BEGIN:VEVENT\r\nUID:history-" + std::to_string(i) + "@calmwise\r\nDTSTAMP:20310101T000000Z\r\n";
        text += "DTSTART" + zone + ":" + start + "\r\nDURATION:PT45M\r\nSUMMARY:Appointment " + std::to_string(i) +
                "\r\nCATEGORIES:" + (i % 3 ? "Work" : "Personal") + "\r\n";
        if (i % 10 == 0 && day >= 4 * 360)
            text += std::string("RRULE:FREQ=WEEKLY;BYDAY=") + days[i % 5] + "\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

class CalendarDevice {
public:
    CalendarDevice() {
        char pattern[] = "/tmp/cwx-bench-calendar-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "CWX_DEVICE=", 11) != 0)
                environment_.emplace_back(*entry);
        environment_.push_back("CWX_DEVICE=" + (folder_ / "device").string());
        for (int count : {5000, 10000})
            std::ofstream(file(count), std::ios::binary) << calendarOf(count);
        ok_ = run("cwxdevice", {"init"}) == 0 && run("cwxdevice", {"time", "set", "2031-03-03 08:00"}) == 0 &&
              run("CWXTools", {"SetMode", "3"}) == 0 && quietWatcher() && closeWatcher() &&
              run("cwxdevice", {"calendar", "import", "--replace", file(10000).string()}) == 0;
    }
    ~CalendarDevice() {
        closeWatcher();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    CalendarDevice(const CalendarDevice&) = delete;
    CalendarDevice& operator=(const CalendarDevice&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] fs::path file(int count) const { return folder_ / ("calendar-" + std::to_string(count) + ".ics"); }

    // Runs a program of the build to its end; its exit status (-1 when it could not start) and
    // its peak resident size in kilobytes.
    int run(const std::string& program, const std::vector<std::string>& args, long* peakKb = nullptr) {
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
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execve(path.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(devNull);
        int status = 0;
        rusage usage{};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
            return -1;
        if (peakKb)
            *peakKb = usage.ru_maxrss;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A new version of the calendar file with one appointment more, written beside it and renamed
    // into place as the device's store does.
    bool addAppointment() {
        const auto file = state() / "calendar.ics";
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto end = text.rfind("END:VCALENDAR");
        if (end == std::string::npos)
            return false;
        ++added_;
        char start[32];
        std::snprintf(start, sizeof start, "203103%02dT%02d%02d00", 3 + added_ % 20, 8 + added_ % 9, added_ % 60);
        text.insert(end, "BEGIN:VEVENT\r\nUID:added-" + std::to_string(added_) +
                             "@calmwise\r\nDTSTAMP:20310101T000000Z\r\nDTSTART:" + start +
                             "\r\nDURATION:PT30M\r\nSUMMARY:Added\r\nEND:VEVENT\r\n");
        const auto partial = state() / "calendar.ics.bench";
        std::ofstream(partial, std::ios::binary | std::ios::trunc) << text;
        std::error_code error;
        fs::rename(partial, file, error);
        return !error;
    }

    // Removes what earlier reads kept beside the calendar: the next read is a first one.
    // Lets the processes watch the calendar again and starts one that stays as the watcher; its
    // pid, 0 when none could be found within ten seconds.
    pid_t startWatcher() {
        if (!setWatches("1", "0") || run("CWXTools", {"SetMode", "3"}) != 0)
            return 0;
        const std::string device = "CWX_DEVICE=" + (folder_ / "device").string();
        const std::string program = std::string(CWX_BIN_DIR) + "/CWXTools";
        for (int attempt = 0; attempt < 100; ++attempt) {
            for (const auto& entry : fs::directory_iterator("/proc")) {
                const std::string name = entry.path().filename().string();
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
                std::string first;
                std::getline(cmdline, first, '\0');
                if (first != program)
                    continue;
                std::ifstream environment(entry.path() / "environ", std::ios::binary);
                for (std::string variable; std::getline(environment, variable, '\0');)
                    if (variable == device)
                        return static_cast<pid_t>(std::stol(name));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // How many lines of the device log name the event.
    [[nodiscard]] std::size_t logged(const std::string& event) const {
        std::ifstream log(state() / "log.jsonl", std::ios::binary);
        const std::string field = "\"event\":\"" + event + "\"";
        std::size_t count = 0;
        for (std::string line; std::getline(log, line);)
            count += line.find(field) != std::string::npos;
        return count;
    }

    void forgetReadings() {
        for (const auto& entry : fs::directory_iterator(state()))
            if (entry.path().filename().string().starts_with("calendar.ics."))
                if (entry.path().filename() != "calendar.ics.lock") {
                    std::error_code ignored;
                    fs::remove(entry.path(), ignored);
                }
    }

private:
    // The first start became the watcher before the settings were quietened: it is closed, so that
    // it does not read a changed calendar beside the measured process. True once no window of it
    // is left (within ten seconds).
    bool closeWatcher() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (run("cwxdevice", {"send", "CWXWnd", "16"}) != 0)
                return true;
            ::usleep(100 * 1000);
        }
        return false;
    }

    [[nodiscard]] fs::path state() const { return folder_ / "device" / "state"; }

    // The measured processes end when their role is done instead of staying as the watcher.
    bool quietWatcher() { return setWatches("0", "0"); }

    // Sets WatchCalendar and WatchPhone of the global settings file.
    bool setWatches(const char* calendar, const char* phone) {
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "device" / "fs")) {
            if (entry.path().filename() != "CWXPhone.txt")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto [key, value] : {std::pair{"WatchCalendar", calendar}, std::pair{"WatchPhone", phone}}) {
                const std::string opening = std::string("<") + key + " : ";
                auto at = text.find(opening);
                if (at == std::string::npos)
                    return false;
                at += opening.size();
                text.replace(at, text.find('>', at) - at, value);
            }
            std::ofstream(entry.path(), std::ios::binary) << text;
            return true;
        }
        return false;
    }

    fs::path folder_;
    std::vector<std::string> environment_;
    bool ok_ = false;
    int added_ = 0;
};

// How the calendar stands when the measured process starts: read before by another process of
// the same version of the file (the usual case: the watcher reads it when it changes), changed
// just before (one appointment added since the last read), or never read (nothing kept beside
// it: every appointment is parsed).
enum class Calendar { ReadBefore, JustChanged, NeverRead };

void measure(benchmark::State& state, CalendarDevice& device, const std::string& program,
             const std::vector<std::string>& args, Calendar calendar = Calendar::ReadBefore) {
    long peak = 0;
    if (calendar != Calendar::NeverRead && device.run("CWXTools", {"ReSchedule"}) != 0) {
        state.SkipWithError("the calendar could not be read");
        return;
    }
    for (auto _ : state) {
        if (calendar == Calendar::JustChanged) {
            state.PauseTiming();
            const bool added = device.addAppointment();
            state.ResumeTiming();
            if (!added) {
                state.SkipWithError("the calendar could not be changed");
                return;
            }
        } else if (calendar == Calendar::NeverRead) {
            state.PauseTiming();
            device.forgetReadings();
            state.ResumeTiming();
        }
        long kb = 0;
        if (device.run(program, args, &kb) != 0) {
            state.SkipWithError((program + " failed").c_str());
            return;
        }
        peak = std::max(peak, kb);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

void BM_WakeUpWithTenThousandAppointments(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"AppRunAtTime"});
}

void BM_ReScheduleWithTenThousandAppointments(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"ReSchedule"});
}

void BM_ReScheduleRightAfterACalendarChange(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"ReSchedule"}, Calendar::JustChanged);
}

void BM_WakeUpRightAfterACalendarChange(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"AppRunAtTime"}, Calendar::JustChanged);
}

void BM_ReScheduleOfACalendarNeverRead(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"ReSchedule"}, Calendar::NeverRead);
}

// The same with five years of appointments before the device's day: those far in the past are
// looked at but not parsed.
void BM_ReScheduleOfACalendarWithYearsOfHistoryNeverRead(benchmark::State& state) {
    CalendarDevice device;
    const fs::path history = device.file(10000).parent_path() / "history-10000.ics";
    std::ofstream(history, std::ios::binary) << calendarWithHistoryOf(10000);
    if (!device.ok() || device.run("cwxdevice", {"calendar", "import", "--replace", history.string()}) != 0) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "CWXTools", {"ReSchedule"}, Calendar::NeverRead);
}

// A line of /proc/PID/status in kilobytes ("RssAnon:", "VmHWM:"), 0 when unreadable.
long statusKb(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(name))
            return std::atol(line.c_str() + name.size());
    return 0;
}

// Each iteration adds an appointment and times the watcher's re-arming (until the wake-up armed is
// logged); then, the timing paused, the watcher rests three seconds before its private memory
// (RssAnon) is read. resting_MB is that memory before the first read, after_MB the largest after a
// re-arming, peak_MB the watcher's peak resident size (libraries included).
void BM_WatcherAtRestAfterReArming(benchmark::State& state) {
    CalendarDevice device;
    const pid_t watcher = device.ok() ? device.startWatcher() : 0;
    if (watcher == 0) {
        state.SkipWithError("the device or its watcher could not be prepared");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long resting = statusKb(watcher, "RssAnon:");
    long after = 0;
    for (auto _ : state) {
        const std::size_t armed = device.logged("runattime.armed");
        if (!device.addAppointment()) {
            state.SkipWithError("the calendar could not be changed");
            return;
        }
        bool rearmed = false;
        for (int wait = 0; wait < 3000 && !rearmed; ++wait) {
            rearmed = device.logged("runattime.armed") > armed;
            if (!rearmed)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!rearmed) {
            state.SkipWithError("the watcher did not re-arm within 30 seconds");
            return;
        }
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        after = std::max(after, statusKb(watcher, "RssAnon:"));
        state.ResumeTiming();
    }
    state.counters["resting_MB"] = static_cast<double>(resting) / 1024.0;
    state.counters["after_MB"] = static_cast<double>(after) / 1024.0;
    state.counters["peak_MB"] = static_cast<double>(statusKb(watcher, "VmHWM:")) / 1024.0;
}

void BM_CalendarImport(benchmark::State& state) {
    CalendarDevice device;
    if (!device.ok()) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    measure(state, device, "cwxdevice", {"calendar", "import", "--replace", device.file(static_cast<int>(state.range(0))).string()});
}

}  // namespace

// Wall time: the work happens in the child process, not on this thread.
BENCHMARK(BM_WakeUpWithTenThousandAppointments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReScheduleWithTenThousandAppointments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReScheduleRightAfterACalendarChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WakeUpRightAfterACalendarChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReScheduleOfACalendarNeverRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReScheduleOfACalendarWithYearsOfHistoryNeverRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WatcherAtRestAfterReArming)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalendarImport)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
