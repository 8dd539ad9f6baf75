#include "schedule/CalendarAccess.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "schedule/LocalTimeArithmetic.h"
#include "store/WideText.h"

namespace cwx {

namespace {

using platform::LocalTime;

// The buffers of the categories text and of one category piece hold no more.
constexpr std::size_t kCategoriesLength = 59;
constexpr std::size_t kCategoryPieceLength = 149;

std::wstring upcomingRestriction(long day) {
    const std::wstring dayText = decimalText(day);
    return L"[Start] >= \"<" + dayText + L".00\" AND [End] >= \"<" + dayText + L".00\"";
}

std::wstring startingFromRestriction(std::wstring_view shortDate) {
    return L"[Start] >=\"" + std::wstring(shortDate) + L"\"";
}

// The pieces of a categories text: split at each "," with the one character after the comma
// (the blank of ", ") dropped.
std::vector<std::wstring> categoryPieces(std::wstring_view categories) {
    std::vector<std::wstring> pieces;
    while (true) {
        auto comma = categories.find(L',');
        pieces.emplace_back(categories.substr(0, std::min(comma, kCategoryPieceLength)));
        if (comma == std::wstring_view::npos)
            return pieces;
        categories.remove_prefix(std::min(comma + 2, categories.size()));
    }
}

}  // namespace

CalendarAccess::CalendarAccess(platform::Calendar& calendar, platform::Clock& clock)
    : calendar_(calendar), clock_(clock) {}

void CalendarAccess::fillCategoryList(CategoryList& list) {
    list.add(L"");
    if (!open())
        return;
    const std::wstring restriction = startingFromRestriction(calendar_.shortDate(newYearsDay(clock_.now().year)));
    // A calendar that cannot be read adds nothing.
    calendar_.findAppointments(restriction, false, [&list](const platform::Appointment& appointment) {
        if (appointment.categories.empty())
            return true;
        for (auto& piece : categoryPieces(appointment.categories)) {
            if (!list.findPrefix(piece))
                list.add(std::move(piece));
        }
        return true;
    });
    close();
}

std::optional<LocalTime> CalendarAccess::findNextEvent(int* busyStatusOut, std::wstring* categoriesOut,
                                                       EventKind* kindOut, StartsOnly startsOnly) {
    // The wake-up asks with outputs and acts on the current minute; arming asks without and
    // must not arm for a moment that is already here.
    const bool wakeUp = busyStatusOut || categoriesOut || kindOut;
    auto found = search(clock_.now(), wakeUp ? Passed::BeforeTheMinute : Passed::AtOrBeforeTheInstant, startsOnly,
                        busyStatusOut, categoriesOut);
    if (!found)
        return std::nullopt;
    if (kindOut)
        *kindOut = found->kind;
    return found->time;
}

std::optional<FoundCalendarEvent> CalendarAccess::findEventFrom(const LocalTime& minute, StartsOnly startsOnly) {
    return search(minute, Passed::BeforeTheMinute, startsOnly, nullptr, nullptr);
}

std::optional<LocalTime> CalendarAccess::findNextEventAfter(const LocalTime& instant) {
    auto found = search(instant, Passed::AtOrBeforeTheInstant, StartsOnly::No, nullptr, nullptr);
    return found ? std::optional<LocalTime>(found->time) : std::nullopt;
}

std::optional<bool> CalendarAccess::appointmentUnderWay(const LocalTime& minute) {
    if (!open())
        return std::nullopt;
    bool underWay = false;
    const bool read = calendar_.findAppointments(
        upcomingRestriction(oleAutomationDay(minute)), true, [&](const platform::Appointment& appointment) {
            underWay = isEarlier(appointment.start, appointment.end) &&
                       compareMinutes(appointment.start, minute) <= 0 && compareMinutes(appointment.end, minute) > 0;
            return !underWay;
        });
    close();
    if (!read)
        return std::nullopt;
    return underWay;
}

std::optional<FoundCalendarEvent> CalendarAccess::search(const LocalTime& now, Passed passed, StartsOnly startsOnly,
                                                        int* busyStatusOut, std::wstring* categoriesOut) {
    if (!open())
        return std::nullopt;
    auto hasNotPassed = [&](const LocalTime& time) {
        return passed == Passed::BeforeTheMinute ? compareMinutes(time, now) >= 0 : isEarlier(now, time);
    };
    auto found = [](const LocalTime& time, EventKind kind, platform::Appointment appointment) {
        appointment.categories.resize(std::min(appointment.categories.size(), kCategoriesLength));
        return FoundCalendarEvent{time, kind, std::move(appointment)};
    };
    // The appointments come by ascending start; the first one with a time not passed is the answer.
    std::optional<FoundCalendarEvent> answer;
    const bool read = calendar_.findAppointments(
        upcomingRestriction(oleAutomationDay(now)), true, [&](const platform::Appointment& appointment) {
            if (busyStatusOut)
                *busyStatusOut = appointment.busyStatus;
            if (categoriesOut)
                *categoriesOut = appointment.categories.substr(0, kCategoriesLength);
            if (!isEarlier(appointment.start, appointment.end))
                return true;
            if (hasNotPassed(appointment.start))
                answer = found(appointment.start, EventKind::Start, appointment);
            else if (startsOnly == StartsOnly::No && hasNotPassed(appointment.end))
                answer = found(appointment.end, EventKind::End, appointment);
            return !answer;
        });
    close();
    if (!read)
        return std::nullopt;
    return answer;
}

}  // namespace cwx
