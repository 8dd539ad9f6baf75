#include "device/calendar/DeviceCalendar.h"

#include <algorithm>

#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarRestriction.h"
#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr std::int64_t kSearchSpan = 366LL * 86400;

bool earlier(const platform::LocalTime& a, const platform::LocalTime& b) { return civilSeconds(a) < civilSeconds(b); }

}  // namespace

DeviceCalendar::DeviceCalendar(std::filesystem::path file, DeviceMessageLoop& loop, platform::WindowStation& station)
    : file_(std::move(file)), loop_(loop), station_(station) {}

DeviceCalendar::~DeviceCalendar() {
    if (watch_)
        loop_.unwatchFile(watch_);
}

std::optional<std::vector<platform::Appointment>> DeviceCalendar::findAppointments(std::wstring_view restriction,
                                                                                   bool includeRecurrences) {
    auto parsed = parseCalendarRestriction(restriction);
    if (!parsed)
        return std::nullopt;
    auto calendar = CalendarFile::load(file_);
    if (!calendar)
        return std::nullopt;
    // The day form searches for what is left of appointments: every one under way on or after
    // its days, also one begun before (its end is still to come). The date form lists the
    // appointments starting from its date.
    const bool upcoming = parsed->endFrom.has_value();
    auto from = parsed->startFrom;
    if (upcoming && earlier(from, *parsed->endFrom))
        from = *parsed->endFrom;
    const auto to = fromCivilSeconds(civilSeconds(parsed->startFrom) + kSearchSpan);
    std::vector<platform::Appointment> out;
    for (auto& occurrence : calendar->occurrences(from, to, includeRecurrences ? Recurrences::Expand : Recurrences::FirstOnly,
                                                  upcoming ? Span::Overlapping : Span::Starting))
        out.push_back(std::move(occurrence.appointment));
    return out;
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
