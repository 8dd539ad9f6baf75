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
    auto appointments = calendar_.findAppointments(restriction, false);
    close();
    if (!appointments)
        return;
    for (const auto& appointment : *appointments) {
        if (appointment.categories.empty())
            continue;
        for (auto& piece : categoryPieces(appointment.categories)) {
            if (!list.findPrefix(piece))
                list.add(std::move(piece));
        }
    }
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
    auto appointments = calendar_.findAppointments(upcomingRestriction(oleAutomationDay(minute)), true);
    close();
    if (!appointments)
        return std::nullopt;
    return std::any_of(appointments->begin(), appointments->end(), [&](const platform::Appointment& appointment) {
        return isEarlier(appointment.start, appointment.end) && compareMinutes(appointment.start, minute) <= 0 &&
               compareMinutes(appointment.end, minute) > 0;
    });
}

std::optional<FoundCalendarEvent> CalendarAccess::search(const LocalTime& now, Passed passed, StartsOnly startsOnly,
                                                        int* busyStatusOut, std::wstring* categoriesOut) {
    if (!open())
        return std::nullopt;
    auto appointments = calendar_.findAppointments(upcomingRestriction(oleAutomationDay(now)), true);
    close();
    if (!appointments)
        return std::nullopt;

    auto hasNotPassed = [&](const LocalTime& time) {
        return passed == Passed::BeforeTheMinute ? compareMinutes(time, now) >= 0 : isEarlier(now, time);
    };
    auto found = [](const LocalTime& time, EventKind kind, platform::Appointment appointment) {
        appointment.categories.resize(std::min(appointment.categories.size(), kCategoriesLength));
        return FoundCalendarEvent{time, kind, std::move(appointment)};
    };
    for (auto& appointment : *appointments) {
        if (busyStatusOut)
            *busyStatusOut = appointment.busyStatus;
        if (categoriesOut)
            *categoriesOut = appointment.categories.substr(0, kCategoriesLength);
        if (!isEarlier(appointment.start, appointment.end))
            continue;
        if (hasNotPassed(appointment.start))
            return found(appointment.start, EventKind::Start, std::move(appointment));
        if (startsOnly == StartsOnly::Yes)
            continue;
        if (hasNotPassed(appointment.end))
            return found(appointment.end, EventKind::End, std::move(appointment));
    }
    return std::nullopt;
}

}  // namespace cwx
