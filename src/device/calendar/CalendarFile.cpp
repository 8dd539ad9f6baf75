/*
 * Holds a calendar as a libical component tree and reads, changes and writes it. Text reaches the
 * tree through load and parse, which check it before and after the library parses it; a missing
 * file or blank text gives an empty calendar. The root is either a VCALENDAR or an XROOT with
 * VCALENDARs directly under it, and the helpers calendarsOf and mainCalendar hide that difference.
 * Adding and merging change only the tree in memory, so nothing reaches the disk until save.
 * Occurrences are worked out from the tree on every call.
 */
#include "device/calendar/CalendarFile.h"

#include <fcntl.h>
#include <libical/ical.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "device/calendar/CalendarExpansion.h"
#include "device/calendar/CalendarPrecheck.h"
#include "device/calendar/CalendarVersions.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace fs = std::filesystem;

// Owns the whole tree: freeing the top component frees everything below it. A component added to
// the tree must therefore not be freed separately, unless it is detached first.
struct CalendarFile::Root {
    icalcomponent* component = nullptr;
    explicit Root(icalcomponent* c) : component(c) {}
    ~Root() {
        if (component)
            icalcomponent_free(component);
    }
    // A copy would hold the same pointer and free the tree a second time.
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
};

namespace {

icalcomponent* newCalendar() {
    icalcomponent* calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Calmwise//Device calendar//EN"));
    return calendar;
}

// The parser wraps text with several top-level components in an XROOT, so that is accepted if at
// least one VCALENDAR is directly under it. A lone VEVENT is refused. mainCalendar relies on this
// check to find a calendar.
bool holdsCalendar(icalcomponent* component) {
    if (icalcomponent_isa(component) == ICAL_VCALENDAR_COMPONENT)
        return true;
    return icalcomponent_isa(component) == ICAL_XROOT_COMPONENT &&
           icalcomponent_get_first_component(component, ICAL_VCALENDAR_COMPONENT) != nullptr;
}

// The calendar that takes new appointments: the root, or the first of several.
icalcomponent* mainCalendar(icalcomponent* root) {
    return icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT
               ? root
               : icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
}

icaltimetype floatingTime(const platform::LocalTime& time) {
    // The null time has no zone and is not all-day, so the value is written without a Z or TZID
    // and means local time wherever it is read.
    icaltimetype out = icaltime_null_time();
    out.year = time.year;
    out.month = time.month;
    out.day = time.day;
    out.hour = time.hour;
    out.minute = time.minute;
    out.second = time.second;
    return out;
}

std::string newUid() {
    std::random_device entropy;
    std::ostringstream text;
    text << std::hex << entropy() << entropy() << entropy() << entropy() << "@calmwise-device";
    return text.str();
}

// The prefix is optional and matched in upper case only: "RRULE:FREQ=DAILY" and "FREQ=DAILY" both
// give "FREQ=DAILY".
std::string_view ruleBody(std::string_view text) {
    constexpr std::string_view prefix = "RRULE:";
    return text.substr(0, prefix.size()) == prefix ? text.substr(prefix.size()) : text;
}

std::optional<icalrecurrencetype> readRule(std::string_view text) {
    std::string body(ruleBody(text));
    if (body.empty())
        return std::nullopt;
    // The library's error number keeps its value until cleared, so a failure from an earlier call
    // would otherwise make a good rule look bad. It is cleared again after a refusal, so that
    // later code does not meet this one.
    icalerror_clear_errno();
    icalrecurrencetype rule = icalrecurrencetype_from_string(body.c_str());
    if (rule.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return std::nullopt;
    }
    return rule;
}

// Whether a calendar holds anything but time zones.
bool holdsAppointments(icalcomponent* calendar) {
    // Any other kind counts, a VTODO for instance, so merge does not drop a calendar that holds
    // only tasks.
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        if (icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT)
            return true;
    return false;
}

// Returns a list made beforehand because libical keeps the position of a walk inside the parent.
// Callers can then remove children, or walk the same parent again, while going through the result.
std::vector<icalcomponent*> childrenOf(icalcomponent* parent, icalcomponent_kind kind) {
    std::vector<icalcomponent*> out;
    for (icalcomponent* c = icalcomponent_get_first_component(parent, kind); c;
         c = icalcomponent_get_next_component(parent, kind))
        out.push_back(c);
    return out;
}

// The calendars at or under a root.
std::vector<icalcomponent*> calendarsOf(icalcomponent* root) {
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    return childrenOf(root, ICAL_VCALENDAR_COMPONENT);
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // A write may take only part of the text: if 4 of 10 bytes go out, the next round offers
        // the remaining 6. An interrupted call is repeated, while a result of 0 counts as failure
        // so that the loop cannot spin forever.
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

CalendarFile::CalendarFile() : root_(std::make_unique<Root>(newCalendar())) {}
CalendarFile::CalendarFile(std::unique_ptr<Root> root) : root_(std::move(root)) {}
// Defaulted here and not in the class because destroying the unique_ptr needs the full definition
// of Root.
CalendarFile::~CalendarFile() = default;
CalendarFile::CalendarFile(CalendarFile&&) noexcept = default;
CalendarFile& CalendarFile::operator=(CalendarFile&&) noexcept = default;

std::optional<CalendarFile> CalendarFile::load(const fs::path& file, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<CalendarFile> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    std::error_code error;
    auto status = fs::status(file, error);
    // A store that does not exist yet is no error; save creates the file.
    if (status.type() == fs::file_type::not_found)
        return CalendarFile();
    if (status.type() != fs::file_type::regular)
        return fail("it is not a file");
    // When the size cannot be read, file_size returns the largest possible value, so that case is
    // refused here too. The shift turns bytes into units of 1048576 for the message.
    if (fs::file_size(file, error) > CalendarLimits::maxBytes)
        return fail("the file is larger than " + std::to_string(CalendarLimits::maxBytes >> 20) + " MB");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("it cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return fail("it cannot be read");
    return parse(text.str(), why);
}

std::optional<CalendarFile> CalendarFile::parse(std::string_view text, std::string* why) {
    auto fail = [&](std::string reason) -> std::optional<CalendarFile> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
        return CalendarFile();
    // Runs before the library sees the text; a refusal carries its own reason to the caller.
    if (auto refused = precheckCalendar(text))
        return fail(*refused);
    // The parser needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    icalcomponent* component = icalparser_parse_string(copy.c_str());
    if (!component)
        return fail("it holds no iCalendar calendar");
    // Takes ownership before the next check, so the early return frees the parsed tree.
    auto root = std::make_unique<Root>(component);
    if (!holdsCalendar(component))
        return fail("it holds no iCalendar calendar");
    return CalendarFile(std::move(root));
}

std::string CalendarFile::text() const {
    std::string out;
    // Writes the calendars one after another without the XROOT around them, which is only a
    // container in memory. Parsing the result builds such a container again when there are
    // several.
    for (icalcomponent* calendar : calendarsOf(root_->component)) {
        // The _r variant hands over a buffer that the caller must free.
        char* text = icalcomponent_as_ical_string_r(calendar);
        if (!text)
            continue;
        out += text;
        icalmemory_free_buffer(text);
    }
    return out;
}

bool CalendarFile::save(const fs::path& file) const {
    std::string content = text();
    fs::path temporary = file;
    // The temporary file lies beside the target because rename replaces a file in one step only
    // within a file system. Readers see the old content or the new, never a half-written file.
    temporary += ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The data is flushed before the rename, so that the new name does not come to stand for
    // content still waiting to be written.
    bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    // close comes first in the condition so that it runs even after a failed write; its own
    // failure also counts.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<CalendarOccurrence> CalendarFile::occurrences(const platform::LocalTime& from, const platform::LocalTime& to,
                                                          Recurrences recurrences, Span span, CalendarNotes* notes) const {
    return inStartOrder(
        expandAppointments(root_->component, civilSeconds(from), civilSeconds(to), recurrences, span, notes));
}

bool CalendarFile::add(const NewAppointment& appointment) {
    std::optional<icalrecurrencetype> rule;
    // Checked before any component is created, so a refusal leaves the calendar unchanged and
    // nothing to free. An empty text means no recurrence, but "RRULE:" alone has no body and is
    // refused.
    if (!appointment.rrule.empty() && !(rule = readRule(appointment.rrule)))
        return false;
    static constexpr const char* busyWords[] = {"FREE", "TENTATIVE", "BUSY", "OOF"};
    // The status is an index into the words above, so their order matters. Values outside are
    // pulled to the nearest end: -1 gives FREE and 7 gives OOF.
    int busy = std::clamp(appointment.busyStatus, 0, 3);

    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(newUid().c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    icalcomponent_add_property(event, icalproperty_new_dtstart(floatingTime(appointment.start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(floatingTime(appointment.end)));
    if (!appointment.summary.empty())
        icalcomponent_add_property(event, icalproperty_new_summary(toUtf8(appointment.summary).c_str()));
    for (const auto& category : appointment.categories)
        icalcomponent_add_property(event, icalproperty_new_categories(toUtf8(category).c_str()));
    icalproperty* status = icalproperty_new_x(busyWords[busy]);
    icalproperty_set_x_name(status, "X-MICROSOFT-CDO-BUSYSTATUS");
    icalcomponent_add_property(event, status);
    if (rule)
        icalcomponent_add_property(event, icalproperty_new_rrule(*rule));
    // From here the tree owns the event.
    icalcomponent_add_component(mainCalendar(root_->component), event);
    return true;
}

// Takes from the other calendar each appointment that is unknown here or newer than the copy here,
// and counts the rest as older. If A is here and the other holds an outdated A, a newer A and an
// unknown B, the result is older 1 and taken 2, and the A here is freed. The other calendar keeps
// its content, since only clones are taken.
CalendarFile::Merged CalendarFile::merge(const CalendarFile& other) {
    Merged merged;
    // The appointments here, by identity.
    std::unordered_map<std::string, std::pair<icalcomponent*, icalcomponent*>> mine;
    for (icalcomponent* calendar : calendarsOf(root_->component))
        for (icalcomponent* event : childrenOf(calendar, ICAL_VEVENT_COMPONENT))
            if (auto key = appointmentKey(event); !key.empty())
                mine[key] = {calendar, event};

    // The latest version of each appointment there.
    std::unordered_map<std::string, icalcomponent*> latest;
    for (icalcomponent* calendar : calendarsOf(other.root_->component))
        for (icalcomponent* event : childrenOf(calendar, ICAL_VEVENT_COMPONENT))
            if (auto key = appointmentKey(event); !key.empty()) {
                auto [at, fresh] = latest.try_emplace(key, event);
                // The second argument is the candidate: true means it replaces the first.
                if (!fresh && isNewerVersion(at->second, event))
                    at->second = event;
            }

    // A VCALENDAR root is moved under a new XROOT so that the other's calendars can stand beside
    // it. The component is moved, not copied, so the pointers in mine stay valid.
    if (icalcomponent_isa(root_->component) == ICAL_VCALENDAR_COMPONENT) {
        icalcomponent* all = icalcomponent_new(ICAL_XROOT_COMPONENT);
        icalcomponent_add_component(all, root_->component);
        root_->component = all;
    }
    for (icalcomponent* calendar : calendarsOf(other.root_->component)) {
        // Each calendar of the other gets a counterpart of its own, with its properties and time
        // zones, so that the events taken stay next to the zones they came with.
        icalcomponent* copy = icalcomponent_new_vcalendar();
        for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(calendar, ICAL_ANY_PROPERTY))
            icalcomponent_add_property(copy, icalproperty_new_clone(p));
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(c) != ICAL_VEVENT_COMPONENT) {
                icalcomponent_add_component(copy, icalcomponent_new_clone(c));
                continue;
            }
            const std::string key = appointmentKey(c);
            // An appointment without a key cannot be compared, so it is always taken; merging the
            // same calendar twice adds it twice.
            if (!key.empty()) {
                // Every keyed event of the other was entered above, so at() finds an entry.
                // Comparing pointers lets just one copy per key through.
                if (latest.at(key) != c) {
                    ++merged.older;
                    continue;
                }
                if (auto here = mine.find(key); here != mine.end()) {
                    auto [home, existing] = here->second;
                    if (!isNewerVersion(existing, c)) {
                        ++merged.older;
                        continue;
                    }
                    // Detached before it is freed, so that its calendar keeps no pointer to it;
                    // erasing the entry does the same for mine.
                    icalcomponent_remove_component(home, existing);
                    icalcomponent_free(existing);
                    mine.erase(here);
                }
            }
            icalcomponent_add_component(copy, icalcomponent_new_clone(c));
            ++merged.taken;
        }
        icalcomponent_add_component(root_->component, copy);
    }
    // Calendars left without appointments go, except the store's own first one.
    auto calendars = calendarsOf(root_->component);
    // The first calendar stays even when empty because add puts new appointments there. Others may
    // be empty because all their events were older, or because their last event here was replaced.
    for (std::size_t i = 1; i < calendars.size(); ++i)
        if (!holdsAppointments(calendars[i])) {
            icalcomponent_remove_component(root_->component, calendars[i]);
            icalcomponent_free(calendars[i]);
        }
    return merged;
}

// Uses the same reading as add, so a text accepted here is not refused there. Empty text is no
// rule here, though add takes it as no recurrence.
bool isRecurrenceRule(std::string_view text) { return readRule(text).has_value(); }

}  // namespace cwx::device
