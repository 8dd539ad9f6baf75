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
constexpr std::size_t kCategoriesLength = CalendarAccess::kCategoriesLength;
constexpr std::size_t kCategoryPieceLength = 149;

std::wstring upcomingRestriction(long day) {
    const std::wstring dayText = decimalText(day);
    return L"[Start] >= \"<" + dayText + L".00\" AND [End] >= \"<" + dayText + L".00\"";
}

std::wstring startingFromRestriction(std::wstring_view shortDate) {
    return L"[Start] >=\"" + std::wstring(shortDate) + L"\"";
}

// One piece of a categories text, cut to what a rule can match.
struct CategoryPiece {
    std::wstring text;
    CutShort cut = CutShort::No;
};

// The pieces of a categories text: split at each "," with the one character after the comma
// (the blank of ", ") dropped, each cut where the characters a wake-up compares end; a piece
// that begins beyond them is no piece.
std::vector<CategoryPiece> categoryPieces(std::wstring_view categories) {
    std::vector<CategoryPiece> pieces;
    std::size_t offset = 0;
    while (offset < kCategoriesLength) {
        const std::wstring_view rest = categories.substr(std::min(offset, categories.size()));
        const auto comma = rest.find(L',');
        const std::wstring_view piece = rest.substr(0, std::min(comma, kCategoryPieceLength));
        const std::size_t compared = std::min(piece.size(), kCategoriesLength - offset);
        pieces.push_back({std::wstring(piece.substr(0, compared)), compared < piece.size() ? CutShort::Yes : CutShort::No});
        if (comma == std::wstring_view::npos)
            break;
        offset += std::min(comma + 2, rest.size());
    }
    return pieces;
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
            if (!list.findPrefix(piece.text))
                list.add(std::move(piece.text), piece.cut);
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
    const platform::Instant now = clock_.currentInstant();
    auto found = search(wakeUp ? std::chrono::floor<std::chrono::minutes>(now) : now,
                        wakeUp ? Passed::BeforeTheMinute : Passed::AtOrBeforeTheInstant, startsOnly, busyStatusOut,
                        categoriesOut);
    if (!found)
        return std::nullopt;
    if (kindOut)
        *kindOut = found->kind;
    return found->time;
}

std::optional<FoundCalendarEvent> CalendarAccess::findEventFrom(platform::Instant minute, StartsOnly startsOnly) {
    return search(minute, Passed::BeforeTheMinute, startsOnly, nullptr, nullptr);
}

std::vector<FoundCalendarEvent> CalendarAccess::eventsInMinute(platform::Instant minute, StartsOnly startsOnly) {
    const platform::Instant next = minute + std::chrono::minutes(1);
    std::vector<FoundCalendarEvent> events;
    bool first = true;
    examine(minute, Passed::BeforeTheMinute, startsOnly, nullptr, nullptr, [&](FoundCalendarEvent&& event) {
        const bool inMinute = event.at < next;
        // The first event found decides whether the minute has any.
        if (first && !inMinute)
            return false;
        first = false;
        // Past an appointment starting after the minute, every later one starts later still.
        if (!inMinute)
            return event.kind == EventKind::End;
        events.push_back(std::move(event));
        return events.size() < kMostEventsInAMinute;
    });
    return events;
}

std::optional<platform::Instant> CalendarAccess::findNextEventAfter(platform::Instant instant) {
    auto found = search(instant, Passed::AtOrBeforeTheInstant, StartsOnly::No, nullptr, nullptr);
    return found ? std::optional<platform::Instant>(found->at) : std::nullopt;
}

std::optional<bool> CalendarAccess::appointmentUnderWay(platform::Instant minute) {
    auto starts = startsUnderWay(minute);
    if (!starts)
        return std::nullopt;
    return !starts->empty();
}

std::optional<std::vector<platform::Instant>> CalendarAccess::startsUnderWay(platform::Instant minute) {
    if (!open())
        return std::nullopt;
    const platform::Instant next = minute + std::chrono::minutes(1);
    std::vector<platform::Instant> starts;
    const bool read = calendar_.findAppointments(
        upcomingRestriction(oleAutomationDay(clock_.localTimeAt(minute))), true,
        [&](const platform::Appointment& appointment) {
            auto start = clock_.instantOf(appointment.start);
            auto end = clock_.instantOf(appointment.end);
            // By ascending start: past one that starts after the minute, none is under way.
            if (start && *start >= next)
                return false;
            if (start && end && *start < *end && *end >= next)
                starts.push_back(*start);
            return starts.size() < kMostEventsInAMinute;
        });
    close();
    if (!read)
        return std::nullopt;
    return starts;
}

bool CalendarAccess::examine(platform::Instant now, Passed passed, StartsOnly startsOnly, int* busyStatusOut,
                             std::wstring* categoriesOut, const std::function<bool(FoundCalendarEvent&&)>& take) {
    if (!open())
        return false;
    auto hasNotPassed = [&](platform::Instant time) {
        return passed == Passed::BeforeTheMinute ? time >= now : time > now;
    };
    auto found = [](const LocalTime& time, platform::Instant at, EventKind kind, platform::Appointment appointment) {
        appointment.categories.resize(std::min(appointment.categories.size(), kCategoriesLength));
        return FoundCalendarEvent{time, at, kind, std::move(appointment)};
    };
    // The appointments come by ascending start.
    const bool read = calendar_.findAppointments(
        upcomingRestriction(oleAutomationDay(clock_.localTimeAt(now))), true,
        [&](const platform::Appointment& appointment) {
            if (busyStatusOut)
                *busyStatusOut = appointment.busyStatus;
            if (categoriesOut)
                *categoriesOut = appointment.categories.substr(0, kCategoriesLength);
            auto start = clock_.instantOf(appointment.start);
            auto end = clock_.instantOf(appointment.end);
            if (!start || !end || *start >= *end)
                return true;
            if (hasNotPassed(*start))
                return take(found(appointment.start, *start, EventKind::Start, appointment));
            if (startsOnly == StartsOnly::No && hasNotPassed(*end))
                return take(found(appointment.end, *end, EventKind::End, appointment));
            return true;
        });
    close();
    return read;
}

std::optional<FoundCalendarEvent> CalendarAccess::search(platform::Instant now, Passed passed, StartsOnly startsOnly,
                                                        int* busyStatusOut, std::wstring* categoriesOut) {
    // The first appointment with a time not passed is the answer.
    std::optional<FoundCalendarEvent> answer;
    if (!examine(now, passed, startsOnly, busyStatusOut, categoriesOut, [&](FoundCalendarEvent&& event) {
            answer = std::move(event);
            return false;
        }))
        return std::nullopt;
    return answer;
}

}  // namespace cwx
