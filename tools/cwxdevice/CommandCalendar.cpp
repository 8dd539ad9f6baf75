/*
 * Lists and edits the device's appointment store from the command line. runCalendar picks the
 * action by the first word, and each action checks its options and words before it opens the
 * device, so a usage error leaves the store alone. Listing loads the calendar without the lock and
 * prints the occurrences in a window of days. Adding, importing and clearing hand changeCalendar a
 * callback that edits the loaded calendar in memory. changeCalendar holds the lock from before the
 * load until after the save, and saves only when the callback returns exitOk.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "device/calendar/CalendarFile.h"
#include "device/core/CivilTime.h"
#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"

namespace cwx::tool {

namespace {

namespace fs = std::filesystem;
using device::CalendarFile;
using platform::LocalTime;

// The index is the stored busy status, so the order matters: 0 is free, 3 is oof. busyStatusNamed
// turns a word into its index and listCalendar turns the index back.
constexpr const char* kBusyWords[] = {"free", "tentative", "busy", "oof"};

std::optional<int> busyStatusNamed(std::string_view word) {
    for (int status = 0; status < 4; ++status)
        if (word == kBusyWords[status])
            return status;
    return std::nullopt;
}

// The second pass of a time the clock shows twice is marked as such.
std::string minuteText(const LocalTime& time) {
    // The first 16 characters are "YYYY-MM-DD HH:MM" (4+1+2+1+2, a space, 2+1+2), which drops the
    // seconds. Without the suffix, 02:30 before and after the clock goes back would print alike.
    return device::formatLocalTime(time).substr(0, 16) + (time.fold == 1 ? " (second pass)" : "");
}

// A field of a list line: backslash, line breaks, tabs and other control characters escaped as
// `reg` escapes text (\\ \n \r \t \xNN), so each occurrence stays one line of tab-separated fields.
std::string listField(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        // The escape character is escaped as well, so a summary that holds a backslash and an n
        // stays distinct from one with a real line break.
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: the bytes of a UTF-8 sequence, 0x80 and up,
            // would be negative there and count as below 0x20, so an accented letter would come
            // out as escapes.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

// Holds the device's calendar lock: one change at a time, so no write is lost.
class CalendarLock {
public:
    // Locks a companion file, the calendar's path plus ".lock". A save renames a new file into
    // place, so a lock on the calendar itself would stay with the replaced file and no longer keep
    // others out.
    explicit CalendarLock(const fs::path& calendar) {
        fs::path lock = calendar;
        lock += ".lock";
        // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would
        // hold the lock on after this object is gone.
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // flock waits for another holder to let go, so a concurrent change is delayed and not
        // refused. It can still fail, for instance when a signal interrupts the wait; held() then
        // returns false.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~CalendarLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time and drop the lock while the first
    // object still relies on it.
    CalendarLock(const CalendarLock&) = delete;
    CalendarLock& operator=(const CalendarLock&) = delete;
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads the device's calendar, lets `change` edit it and writes it back whole.
int changeCalendar(CommandContext& context, const std::function<int(CalendarFile&)>& change) {
    auto* device = context.device();
    if (!device)
        return exitFailure;
    const fs::path file = device->layout().calendar();
    // Taken before the load: two commands that load the same calendar first would each save their
    // own edit, and the later save would drop the appointment the earlier one added.
    CalendarLock lock(file);
    if (!lock.held())
        return context.failure("the calendar cannot be locked");
    std::string why;
    auto calendar = CalendarFile::load(file, &why);
    if (!calendar)
        return context.failure("the calendar at " + file.string() + " cannot be read: " + why);
    // Any code but exitOk leaves the file as it was, since the edits so far exist only in memory.
    // The callback reports its own error.
    if (int code = change(*calendar); code != exitOk)
        return code;
    if (!calendar->save(file))
        return context.failure("the calendar cannot be written");
    return exitOk;
}

// The options an action takes; a usage error names the first other one given.
bool onlyOptions(CommandContext& context, const Arguments& arguments, std::string_view action,
                 std::initializer_list<std::string_view> allowed) {
    // All actions share the option table in calendarCommand, so an option known there can still be
    // foreign to the action given, such as --start with list.
    if (const auto* other = arguments.firstOptionNotIn(allowed)) {
        context.usageError("calendar " + std::string(action) + " does not take " + *other);
        return false;
    }
    return true;
}

int listCalendar(CommandContext& context, const Arguments& arguments) {
    if (!onlyOptions(context, arguments, "list", {"--from", "--days", "--json"}))
        return exitUsage;
    if (arguments.words.size() > 1)
        return context.usageError("calendar list takes only options");
    std::optional<LocalTime> from;
    if (const auto* text = arguments.value("--from")) {
        from = device::parseLocalTime(*text + " 00:00");
        if (!from)
            return context.usageError("\"" + *text + "\" is not a date of the form \"YYYY-MM-DD\"");
    }
    int days = 7;
    if (const auto* text = arguments.value("--days")) {
        // from_chars stops at the first character that is not a digit, so the end is checked too:
        // "7d" would otherwise pass as 7. An empty text or a number too large for int sets the
        // error.
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), days);
        if (error != std::errc() || end != text->data() + text->size() || days < 1 || days > 3660)
            return context.usageError("--days expects a number of days from 1 to 3660");
    }
    auto* device = context.device();
    if (!device)
        return exitFailure;
    if (!from) {
        // Without --from the window opens at the device's own midnight and not at the current
        // minute, so what started earlier today is listed too.
        LocalTime now = device->clock().now();
        from = LocalTime{now.year, now.month, now.day, 0, 0, 0, now.dayOfWeek};
    }
    std::string why;
    auto calendar = CalendarFile::load(device->layout().calendar(), &why);
    if (!calendar)
        return context.failure("the calendar at " + device->layout().calendar().string() + " cannot be read: " + why);
    // A day counts as 86400 civil seconds: --days 2 from a Monday 00:00 adds 172800 and ends the
    // window at Wednesday 00:00.
    LocalTime to = device::fromCivilSeconds(device::civilSeconds(*from) + std::int64_t{days} * 86400);
    const bool json = arguments.has("--json");
    auto listed = nlohmann::json::array();
    for (const auto& occurrence : calendar->occurrences(*from, to, device::Recurrences::Expand)) {
        const auto& a = occurrence.appointment;
        if (json) {
            // clamp keeps the index inside kBusyWords for a status outside 0 to 3: 7 prints as
            // oof, -1 as free. The texts skip listField here, because dump does JSON's own
            // escaping.
            listed.push_back({{"start", minuteText(a.start)},
                              {"end", minuteText(a.end)},
                              {"busy", kBusyWords[std::clamp(a.busyStatus, 0, 3)]},
                              {"categories", device::toUtf8(a.categories)},
                              {"summary", device::toUtf8(occurrence.summary)}});
            continue;
        }
        context.out() << minuteText(a.start) << '\t' << minuteText(a.end) << '\t'
                      << kBusyWords[std::clamp(a.busyStatus, 0, 3)] << '\t' << listField(device::toUtf8(a.categories))
                      << '\t' << listField(device::toUtf8(occurrence.summary)) << '\n';
    }
    // By default dump throws on invalid UTF-8; the replace handler writes the replacement
    // character instead. Indent -1 keeps the array on one line, and a window without occurrences
    // prints [].
    if (json)
        context.out() << listed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return exitOk;
}

int addAppointment(CommandContext& context, const Arguments& arguments) {
    if (!onlyOptions(context, arguments, "add", {"--start", "--end", "--busy", "--category", "--summary", "--rrule"}))
        return exitUsage;
    if (arguments.words.size() > 1)
        return context.usageError("calendar add takes only options");
    device::NewAppointment appointment;
    const auto* start = arguments.value("--start");
    const auto* end = arguments.value("--end");
    if (!start || !end)
        return context.usageError("calendar add needs --start and --end");
    auto startTime = device::parseLocalTime(*start), endTime = device::parseLocalTime(*end);
    if (!startTime || !endTime)
        return context.usageError("times take the form \"YYYY-MM-DD HH:MM\"");
    // Equal times pass, so an appointment may have no length.
    if (device::civilSeconds(*endTime) < device::civilSeconds(*startTime))
        return context.usageError("the end lies before the start");
    appointment.start = *startTime;
    appointment.end = *endTime;
    if (const auto* busy = arguments.value("--busy")) {
        auto status = busyStatusNamed(*busy);
        if (!status)
            return context.usageError("--busy takes free, tentative, busy or oof");
        appointment.busyStatus = *status;
    }
    for (const auto& category : arguments.values("--category"))
        appointment.categories.push_back(device::fromUtf8(category));
    if (const auto* summary = arguments.value("--summary"))
        appointment.summary = device::fromUtf8(*summary);
    if (const auto* rule = arguments.value("--rrule")) {
        if (!device::isRecurrenceRule(*rule))
            return context.usageError("\"" + *rule + "\" is not a recurrence rule (e.g. FREQ=WEEKLY;BYDAY=MO)");
        appointment.rrule = *rule;
    }
    // A refused add returns the code of failure(), which makes changeCalendar skip the save.
    return changeCalendar(context, [&](CalendarFile& calendar) {
        return calendar.add(appointment) ? exitOk : context.failure("the appointment cannot be added");
    });
}

int importCalendar(CommandContext& context, const Arguments& arguments) {
    if (!onlyOptions(context, arguments, "import", {"--replace"}))
        return exitUsage;
    const bool replace = arguments.has("--replace");
    if (arguments.words.size() != 2)
        return context.usageError("calendar import expects [--replace] FILE.ics");
    const fs::path source = arguments.words.back();
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        return context.failure("there is no file " + source.string());
    std::string why;
    // Loaded before the lock is taken, so a refused file leaves the store alone and keeps no other
    // command waiting.
    auto imported = CalendarFile::load(source, &why);
    if (!imported)
        return context.failure(source.string() + " is refused: " + why);
    // Lives outside the callback so that the counts outlast it; they are printed only after the
    // save has succeeded.
    CalendarFile::Merged merged;
    int result = changeCalendar(context, [&](CalendarFile& calendar) {
        // The store is emptied in memory only, so the old and the new content change over in a
        // single save.
        if (replace)
            calendar = CalendarFile();
        merged = calendar.merge(*imported);
        return exitOk;
    });
    if (result != exitOk)
        return result;
    context.out() << "imported " << merged.taken << (merged.taken == 1 ? " appointment" : " appointments");
    if (merged.older > 0)
        context.out() << " (" << merged.older << (merged.older == 1 ? " older copy" : " older copies")
                      << " of the same appointments left out)";
    context.out() << '\n';
    return result;
}

int runCalendar(CommandContext& context, const Arguments& arguments) {
    const auto& args = arguments.words;
    // No word means list, so options alone work: calendar --days 3 lists three days.
    const std::string action = args.empty() ? std::string("list") : args[0];
    if (action == "list")
        return listCalendar(context, arguments);
    if (action == "add")
        return addAppointment(context, arguments);
    if (action == "import")
        return importCalendar(context, arguments);
    if (action == "clear") {
        if (!onlyOptions(context, arguments, "clear", {}))
            return exitUsage;
        if (args.size() != 1)
            return context.usageError("calendar clear takes no arguments");
        return changeCalendar(context, [](CalendarFile& calendar) {
            calendar = CalendarFile();
            return exitOk;
        });
    }
    return context.usageError("unknown action \"" + action + "\"");
}

}  // namespace

// The first flag after an option's name marks one that takes a value. The second, set only for
// --category, goes with its repeated use, which addAppointment reads through values().
Command calendarCommand() {
    return {"calendar", "list, add, import or clear appointments",
            "usage: cwxdevice calendar [list] [--from YYYY-MM-DD] [--days N] [--json]\n"
            "       cwxdevice calendar add --start \"YYYY-MM-DD HH:MM\" --end \"YYYY-MM-DD HH:MM\"\n"
            "                              [--busy free|tentative|busy|oof] [--category C]...\n"
            "                              [--summary S] [--rrule RULE]\n"
            "       cwxdevice calendar import [--replace] FILE.ics\n"
            "       cwxdevice calendar clear\n"
            "  The appointment store is the iCalendar file state/calendar.ics.\n"
            "  list: one line per occurrence starting in the N days (default 7) from the date (default\n"
            "    the device's today), by start: start, end, busy status, categories, summary,\n"
            "    separated by tabs (\\\\ \\n \\r \\t \\xNN escaped in them); times as YYYY-MM-DD HH:MM\n"
            "    in device local time. --json prints one JSON array of {start, end, busy, categories,\n"
            "    summary} instead.\n"
            "  add: a new appointment in device local time (busy by default); --rrule takes an\n"
            "    iCalendar recurrence rule such as FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10.\n"
            "  import: merges the file's appointments into the store, each with the time zones it came\n"
            "    with; of the copies of one appointment (UID and RECURRENCE-ID) the latest version is\n"
            "    kept (highest SEQUENCE, then latest DTSTAMP). --replace drops the store first.\n"
            "  clear: leaves an empty calendar.\n"
            "  Every change writes a new file and renames it into place.\n",
            runCalendar,
            {{"--from", true},
             {"--days", true},
             {"--json"},
             {"--start", true},
             {"--end", true},
             {"--busy", true},
             {"--category", true, true},
             {"--summary", true},
             {"--rrule", true},
             {"--replace"}}};
}

}  // namespace cwx::tool
