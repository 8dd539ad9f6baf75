#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One calendar of a text, split so that its appointments can be parsed one at a time.
struct CalendarParts {
    // The calendar without its components other than time zones: its own properties and its
    // VTIMEZONEs between its BEGIN and END lines.
    std::string context;
    // Each VEVENT directly in the calendar, from its BEGIN line to its END line, in file order.
    std::vector<std::string_view> events;
};

// The calendars of a text that precheckCalendar accepts, in order; the views point into `text`.
// nullopt when a component line is written in a form the split does not take apart (not
// "BEGIN:NAME" or "END:NAME" on one line in capitals, or a calendar within a calendar): such a
// text is parsed whole.
[[nodiscard]] std::optional<std::vector<CalendarParts>> splitCalendars(std::string_view text);

}  // namespace cwx::device
