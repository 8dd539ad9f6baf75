#include "device/calendar/CalendarReader.h"

#include <dlfcn.h>
#include <malloc.h>

#include <system_error>

namespace cwx::device {

namespace {

constexpr const char* kModuleName = "cwx_calendar_reader.so";

struct Module {
    ReadCalendarEntry entry = nullptr;
    std::string problem;  // why there is no entry
};

Module openModule() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {nullptr, "the program's own path cannot be read"};
    auto module = self.parent_path() / kModuleName;
    // Kept open for the life of the process: its code is called again at every read.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* problem = ::dlerror();
        return {nullptr, std::string("the calendar reader cannot be opened: ") + (problem ? problem : module.string())};
    }
    auto entry = reinterpret_cast<ReadCalendarEntry>(::dlsym(handle, kReadCalendarEntry));
    if (!entry)
        return {nullptr, "the calendar reader has no entry " + std::string(kReadCalendarEntry)};
    return {entry, {}};
}

}  // namespace

std::optional<CalendarReading> readCalendar(const std::filesystem::path& file, Recurrences recurrences,
                                            std::int64_t from, std::int64_t to, std::string& why) {
    // One process-wide module, as the process has one program image.
    static const Module module = openModule();
    if (!module.entry) {
        why = module.problem;
        return std::nullopt;
    }
    CalendarReading out;
    bool read = module.entry(file, recurrences, from, to, out, why);
    // Reading a large calendar takes megabytes that are free again now; hand them back, so that
    // the resident watcher returns to its resting size after every re-read.
    ::malloc_trim(0);
    if (!read)
        return std::nullopt;
    return out;
}

}  // namespace cwx::device
