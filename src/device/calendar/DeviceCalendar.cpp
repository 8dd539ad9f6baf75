#include "device/calendar/DeviceCalendar.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>

#include "device/calendar/CalendarPath.h"
#include "device/calendar/CalendarReader.h"
#include "device/calendar/CalendarRestriction.h"
#include "device/calendar/CalendarSearchCache.h"
#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr std::int64_t kSearchSpan = 366LL * 86400;
// A reading covers this much more than one search, so that the searches of the following
// weeks are answered from it.
constexpr std::int64_t kReadAhead = 35LL * 86400;

bool earlier(const platform::LocalTime& a, const platform::LocalTime& b) { return civilSeconds(a) < civilSeconds(b); }

}  // namespace

bool DeviceCalendar::FileVersion::operator==(const FileVersion& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

DeviceCalendar::DeviceCalendar(std::filesystem::path file, DeviceMessageLoop& loop, platform::WindowStation& station,
                               DeviceLog* log)
    : file_(std::move(file)), loop_(loop), station_(station), log_(log) {}

namespace {
// The loop timer that lets go of the last reading: a long-running process (the watcher) keeps
// the reading only for the searches of one re-arming, then returns to its resting size.
constexpr std::uintptr_t kReleaseTimer = 0xCA1E;
constexpr std::uint32_t kReleaseAfterMs = 2000;
}  // namespace

DeviceCalendar::~DeviceCalendar() {
    if (watch_)
        loop_.unwatchFile(watch_);
    if (releaseArmed_)
        loop_.killTimer(0, kReleaseTimer);
}

void DeviceCalendar::releaseReadingWhenIdle() {
    releaseArmed_ = loop_.setTimer(0, kReleaseTimer, kReleaseAfterMs,
                                   [this](platform::Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) {
                                       loop_.killTimer(0, kReleaseTimer);
                                       releaseArmed_ = false;
                                       lastReading_.reset();
                                       ::malloc_trim(0);
                                   }) != 0;
}

std::optional<DeviceCalendar::FileVersion> DeviceCalendar::fileVersion() const {
    struct stat status {};
    if (::stat(file_.c_str(), &status) != 0)
        return std::nullopt;
    return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

void DeviceCalendar::report(const std::string& problem, const std::string& text) {
    const std::string key = problem + '\n' + text;
    if (!log_ || std::find(reported_.begin(), reported_.end(), key) != reported_.end())
        return;
    reported_.push_back(key);
    log_->append(problem, {{"file", file_.string()}, {"reason", text}});
}

bool DeviceCalendar::findAppointments(std::wstring_view restriction, bool includeRecurrences,
                                      const AppointmentVisitor& visit) {
    auto parsed = parseCalendarRestriction(restriction);
    if (!parsed)
        return false;
    const auto version = fileVersion();
    if (version != reportedVersion_) {
        reported_.clear();
        reportedVersion_ = version;
    }
    // The day form searches for what is left of appointments: every one under way on or after
    // its days, also one begun before (its end is still to come). The date form lists the
    // appointments starting from its date.
    const bool upcoming = parsed->endFrom.has_value();
    auto from = parsed->startFrom;
    if (upcoming && earlier(from, *parsed->endFrom))
        from = *parsed->endFrom;
    const std::int64_t searchFrom = civilSeconds(from);
    const std::int64_t searchTo = civilSeconds(parsed->startFrom) + kSearchSpan;
    const auto recurrences = includeRecurrences ? Recurrences::Expand : Recurrences::FirstOnly;
    const Span span = upcoming ? Span::Overlapping : Span::Starting;

    if (calendarPath() == CalendarPath::Plain)
        return findPlainly(searchFrom, searchTo, recurrences, span, visit);

    // The reading of an earlier search of this process, or one kept on disk by another
    // process, answers without a parse when it is of this version and covers the search.
    const std::string versionText = version ? calendarVersion(file_).value_or(std::string()) : std::string();
    if (lastReading_ && !(version && lastReading_->covers(versionText, recurrences, searchFrom, searchTo)))
        lastReading_.reset();
    if (!lastReading_ && version) {
        if (auto kept = loadCalendarReading(file_, versionText, recurrences, searchFrom, searchTo))
            lastReading_ = std::make_shared<const CalendarReading>(std::move(*kept));
    }
    if (!lastReading_) {
        // The reader parses only what changed since the last reading; only the answer comes back.
        std::string why;
        auto reading = readCalendar(file_, recurrences, searchFrom, searchTo + kReadAhead, why);
        if (!reading) {
            report("calendar.unreadable", why);
            return false;
        }
        reading->version = versionText;
        if (version)
            keepCalendarReading(file_, *reading);
        lastReading_ = std::make_shared<const CalendarReading>(std::move(*reading));
    }
    for (const auto& note : lastReading_->notes)
        report("calendar.partly_read", note);
    // Held here too: the reading stays whole while the visitor runs, even if it searches again.
    const std::shared_ptr<const CalendarReading> reading = lastReading_;
    reading->visit(searchFrom, searchTo, span, visit);
    releaseReadingWhenIdle();
    return true;
}

bool DeviceCalendar::findPlainly(std::int64_t searchFrom, std::int64_t searchTo, Recurrences recurrences, Span span,
                                 const AppointmentVisitor& visit) {
    std::string why;
    auto calendar = CalendarFile::load(file_, &why);
    if (!calendar) {
        report("calendar.unreadable", why);
        return false;
    }
    CalendarNotes notes;
    const auto found =
        calendar->occurrences(fromCivilSeconds(searchFrom), fromCivilSeconds(searchTo), recurrences, span, &notes);
    calendar.reset();
    for (const auto& note : notes)
        report("calendar.partly_read", note);
    for (const auto& occurrence : found) {
        platform::Appointment appointment = occurrence.appointment;
        appointment.summary = occurrence.summary;
        if (!visit(appointment))
            break;
    }
    return true;
}

std::wstring DeviceCalendar::shortDate(const platform::LocalTime& day) { return formatShortDate(day); }

bool DeviceCalendar::requestChangeNotifications(platform::Hwnd window) {
    if (window == 0)
        return false;
    if (!watch_) {
        watch_ = loop_.watchFile(file_, [this] {
            for (platform::Hwnd target : windows_)
                station_.postMessage(target, platform::WM_DBNOTIFICATION, 0, 0);
        });
        if (!watch_)
            return false;
    }
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end())
        windows_.push_back(window);
    return true;
}

}  // namespace cwx::device
