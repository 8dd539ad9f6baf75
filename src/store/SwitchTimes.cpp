// The time-rule table that a TagFile carries for the "Switch Time" value of a mode.
#include "store/TagFile.h"

#include <algorithm>

namespace cwx {

namespace {

constexpr auto npos = std::wstring_view::npos;
constexpr std::size_t kDaysLength = 7;
constexpr std::size_t kHourLength = 2;
constexpr std::size_t kMinuteLength = 2;

// The part before the first separator and the part after it; the whole text and nothing when
// the separator is missing.
std::pair<std::wstring_view, std::wstring_view> cutAt(std::wstring_view text, wchar_t separator) {
    auto at = text.find(separator);
    if (at == npos)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

std::wstring limited(std::wstring_view text, std::size_t length) { return std::wstring(text.substr(0, length)); }

}  // namespace

void TagFile::parseSwitchTimes(std::wstring_view text) {
    switchTimeCount_ = 0;
    for (auto* texts : {&switchTimeDays_, &switchTimeHours_, &switchTimeMinutes_})
        texts->fill(std::wstring());

    // The value starts past ": " and ends at the tag's ">".
    auto colon = text.find(L':');
    if (colon == npos)
        return;
    auto closer = text.find(L'>', colon);
    if (closer == npos)
        return;
    auto start = std::min(colon + 2, closer);
    std::wstring_view rest = text.substr(start, closer - start);

    while (switchTimeCount_ < maxSwitchTimes) {
        auto slash = rest.find(L'/');
        if (slash == npos)
            return;
        auto [days, time] = cutAt(rest.substr(0, slash), L':');
        auto [hour, minute] = cutAt(time, L':');
        rest.remove_prefix(slash + 1);

        int slot = ++switchTimeCount_;
        switchTimeDays_[slot] = limited(days, kDaysLength);
        switchTimeHours_[slot] = limited(hour, kHourLength);
        switchTimeMinutes_[slot] = limited(minute, kMinuteLength);
    }
}

}  // namespace cwx
