/*
 * Cuts a rule text at its slashes, turns each piece into a rule whose missing parts stay at their
 * defaults, and tests appointments against such a rule.
 */
#include "schedule/CalendarRule.h"

#include "store/WideText.h"

namespace cwx {

namespace {

constexpr auto npos = std::wstring_view::npos;
constexpr int kAnyBusyStatus = -1;

CalendarRule parseEntry(std::wstring_view entry) {
    CalendarRule rule;
    auto first = entry.find(L':');
    rule.targetMode = wtoi(entry.substr(0, first));
    // With no colon the substr above took the whole entry, so "3" gives target 3, any status and
    // any category.
    if (first == npos)
        return rule;
    auto second = entry.find(L':', first + 1);
    if (second == npos)
        return rule;
    int busyStatus = wtoi(entry.substr(first + 1, second - first - 1));
    if (busyStatus != kAnyBusyStatus)
        rule.busyStatus = busyStatus;
    // Later colons stay in the category: "3:2:a:b" gives status 2 and category "a:b".
    rule.category = entry.substr(second + 1);
    return rule;
}

}  // namespace

bool CalendarRule::matches(int appointmentBusyStatus, std::wstring_view appointmentCategories) const {
    if (busyStatus && *busyStatus != appointmentBusyStatus)
        return false;
    return category.empty() || appointmentCategories.find(category) != npos;
}

std::vector<CalendarRule> parseCalendarRules(std::wstring_view value) {
    std::vector<CalendarRule> rules;
    for (auto slash = value.find(L'/'); slash != npos; slash = value.find(L'/')) {
        rules.push_back(parseEntry(value.substr(0, slash)));
        value.remove_prefix(slash + 1);
    }
    return rules;
}

}  // namespace cwx
