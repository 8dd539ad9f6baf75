#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cwx::device {

// What an iCalendar text may hold before it is given to the parser: a file from outside must
// not hold the parser for minutes nor fill the memory before it is refused.
struct CalendarLimits {
    static constexpr std::size_t maxBytes = 64u << 20;         // the whole text
    static constexpr std::size_t maxLineBytes = 256u << 10;    // one content line, unfolded
    static constexpr std::size_t maxNameBytes = 16u << 10;     // a line's name and parameters
    static constexpr std::size_t maxParameters = 64;           // parameters of one line
    static constexpr std::size_t maxDepth = 8;                 // components within components
    static constexpr std::size_t maxComponents = 500000;       // BEGIN lines of the text
};

// A cheap look at the text in one pass, before parsing: it must begin (after blank lines and a
// byte order mark) with "BEGIN:VCALENDAR", hold only calendars (and blank lines between them),
// close each component with its own END line, and stay within CalendarLimits. nullopt when the text
// may be parsed; otherwise why not, as a sentence for the user.
[[nodiscard]] std::optional<std::string> precheckCalendar(std::string_view text);

}  // namespace cwx::device
