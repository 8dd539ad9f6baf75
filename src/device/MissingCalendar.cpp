/*
 * Formats a day as month/day/year without zero padding: 5 March 2024 gives 3/5/2024.
 */
#include "device/MissingCalendar.h"

#include <string>

namespace cwx::device {

std::wstring MissingCalendar::shortDate(const platform::LocalTime& day) {
    return std::to_wstring(day.month) + L"/" + std::to_wstring(day.day) + L"/" + std::to_wstring(day.year);
}

}  // namespace cwx::device
