/*
 * Reads restriction texts and short dates by taking pieces off the front of a view. Each helper
 * shortens the view only when it succeeds, so a parser is a chain of takes that must end with
 * nothing left over.
 */
#include "device/calendar/CalendarRestriction.h"

#include <cstdint>
#include <cwchar>

#include "device/core/CivilTime.h"

namespace cwx::device {

using platform::LocalTime;

namespace {

// Reads a literal at the front of text.
bool take(std::wstring_view& text, std::wstring_view literal) {
    if (text.substr(0, literal.size()) != literal)
        return false;
    text.remove_prefix(literal.size());
    return true;
}

// Reads 1 to maxDigits decimal digits at the front of text.
std::optional<std::int64_t> takeNumber(std::wstring_view& text, std::size_t maxDigits) {
    std::size_t digits = 0;
    std::int64_t value = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') {
        // Too many digits fail instead of stopping the read: with maxDigits 2, "123" gives
        // nullopt, not 12 with "3" left. The limit also keeps the value from overflowing.
        if (++digits > maxDigits)
            return std::nullopt;
        value = value * 10 + (text[digits - 1] - L'0');
    }
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

std::optional<LocalTime> takeOleDay(std::wstring_view& text) {
    auto day = takeNumber(text, 7);
    if (!day || !take(text, L".00"))
        return std::nullopt;
    return oleDayStart(*day);
}

}  // namespace

std::optional<CalendarRestriction> parseCalendarRestriction(std::wstring_view text) {
    std::wstring_view rest = text;
    // Once this prefix matches, any later mismatch is final; the second form is not tried.
    if (take(rest, L"[Start] >= \"<")) {
        auto start = takeOleDay(rest);
        if (!start || !take(rest, L"\" AND [End] >= \"<"))
            return std::nullopt;
        auto end = takeOleDay(rest);
        if (!end || !take(rest, L"\"") || !rest.empty())
            return std::nullopt;
        return CalendarRestriction{*start, *end};
    }
    rest = text;
    // The prefix may be the whole text, so emptiness is tested before back().
    if (take(rest, L"[Start] >=\"") && !rest.empty() && rest.back() == L'"') {
        rest.remove_suffix(1);
        if (auto date = parseShortDate(rest))
            return CalendarRestriction{*date, std::nullopt};
    }
    return std::nullopt;
}

std::wstring formatShortDate(const LocalTime& day) {
    wchar_t year[8];
    // Padded because parseShortDate takes only four-digit years: 987 becomes "0987".
    std::swprintf(year, 8, L"%04d", day.year);
    return std::to_wstring(day.month) + L"/" + std::to_wstring(day.day) + L"/" + year;
}

std::optional<LocalTime> parseShortDate(std::wstring_view text) {
    auto month = takeNumber(text, 2);
    if (!month || !take(text, L"/"))
        return std::nullopt;
    auto day = takeNumber(text, 2);
    if (!day || !take(text, L"/"))
        return std::nullopt;
    // Measured before the digits are taken: "3/7/31" leaves 2 characters here and is refused.
    const std::size_t yearDigits = text.size();
    auto year = takeNumber(text, 4);
    if (!year || yearDigits != 4 || !text.empty())
        return std::nullopt;
    int y = static_cast<int>(*year), m = static_cast<int>(*month), d = static_cast<int>(*day);
    if (!isCivilDate(y, m, d))
        return std::nullopt;
    // Going through seconds also fills in dayOfWeek.
    return fromCivilSeconds(civilSeconds(LocalTime{y, m, d, 0, 0, 0, 0}));
}

}  // namespace cwx::device
