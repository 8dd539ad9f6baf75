#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx {

// One entry of a mode's "Calendar Rule" value: target ":" busy status ":" category "/".
// While the mode that holds it is in force, an appointment that matches it switches to the
// target mode at its start; at its end the scheduler comes back.
struct CalendarRule {
    int targetMode = 0;
    std::optional<int> busyStatus;  // none: any status (-1, or no second ":")
    std::wstring category;          // empty: any category

    // Busy status equal (or any) and the category found anywhere in the appointment's
    // categories text, letter case kept (or any).
    [[nodiscard]] bool matches(int appointmentBusyStatus, std::wstring_view appointmentCategories) const;
};

// The entries of a "Calendar Rule" value in order. Each ends with "/"; text after the last "/"
// is not an entry. Fields are split at the first two ":" of the entry and read as the settings
// files read numbers (an empty busy status is 0).
[[nodiscard]] std::vector<CalendarRule> parseCalendarRules(std::wstring_view value);

}  // namespace cwx
