#include "device/calendar/CalendarPrecheck.h"

#include <strings.h>

#include <algorithm>

#include <vector>

namespace cwx::device {

namespace {

using Limits = CalendarLimits;

bool startsWithWord(std::string_view line, std::string_view word) {
    return line.size() >= word.size() && ::strncasecmp(line.data(), word.data(), word.size()) == 0;
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

// The name and parameters of a content line (up to its first ":" outside quotes) and their number.
std::optional<std::string> checkName(std::string_view line) {
    // Most lines have no quotes before their colon and few parameters: counted at once.
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon <= Limits::maxNameBytes) {
        const std::string_view name = line.substr(0, colon);
        if (name.find('"') == std::string_view::npos &&
            std::size_t(std::count(name.begin(), name.end(), ';')) <= Limits::maxParameters)
            return std::nullopt;
    }
    bool quoted = false;
    std::size_t parameters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ';' && ++parameters > Limits::maxParameters)
            return "a line has more than " + std::to_string(Limits::maxParameters) + " parameters";
        else if (!quoted && c == ':')
            return std::nullopt;
        if (i >= Limits::maxNameBytes)
            return "a line's name and parameters are longer than " + std::to_string(Limits::maxNameBytes) + " bytes";
    }
    return std::nullopt;
}

std::string_view trimmedName(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name;
}

// The component a BEGIN or END line names: the value after the first ":" outside quotes, also
// when the line carries parameters ("END;X=1:VEVENT"), as the parser reads it.
std::optional<std::string_view> componentMarker(std::string_view line, std::string_view word) {
    // Most lines are properties: their first letter already tells.
    if (line.empty() || (line.front() | 0x20) != (word.front() | 0x20) || !startsWithWord(line, word) || line.size() == word.size() || (line[word.size()] != ':' && line[word.size()] != ';'))
        return std::nullopt;
    bool quoted = false;
    for (std::size_t i = word.size(); i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return trimmedName(line.substr(i + 1));
    }
    return std::nullopt;
}

// Whether the library reads the line as a BEGIN or END of a component although it holds no
// colon outside quotes: the word alone, or with parameters only ("END;X=1", also
// 'END;X="a:b' whose quote is never closed).
bool markerWithoutValue(std::string_view line, std::string_view word) {
    return startsWithWord(line, word) && (line.size() == word.size() || line[word.size()] == ';') &&
           !componentMarker(line, word);
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The name of a component line written plainly, "BEGIN:VEVENT": the word, a colon and a name of
// capitals, digits and "-"; nullopt otherwise.
std::optional<std::string_view> plainMarker(std::string_view line, std::string_view word) {
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word || line[word.size()] != ':')
        return std::nullopt;
    std::string_view name = line.substr(word.size() + 1);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return std::nullopt;
    return name;
}

}  // namespace

std::optional<std::vector<CalendarParts>> splitCalendars(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<CalendarParts> calendars;
    std::vector<std::string_view> open;  // the components the line is in, innermost last
    std::size_t blockStart = 0;          // where the VEVENT or VTIMEZONE being read began
    bool inEvent = false, inZone = false;
    std::size_t at = 0;
    while (at < text.size()) {
        // One physical line; folded lines (starting with a blank) go with the line before.
        std::size_t newline = text.find('\n', at);
        std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        const std::string_view physical = text.substr(at, next - at);
        const std::string_view line = withoutLineEnd(physical);
        const bool folded = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        const std::size_t lineStart = at;
        at = next;
        const char first = line.empty() ? '\0' : char(line.front() | 0x20);
        // A BEGIN or END line without a value is taken by the library in a way the split does not
        // follow: such a text is parsed whole.
        if (!folded && (first == 'b' || first == 'e') &&
            (markerWithoutValue(line, "BEGIN") || markerWithoutValue(line, "END")))
            return std::nullopt;
        if (!folded && (first == 'b' || first == 'e') &&
            (componentMarker(line, "BEGIN") || componentMarker(line, "END"))) {
            const bool continued = at < text.size() && (text[at] == ' ' || text[at] == '\t');
            auto begun = plainMarker(line, "BEGIN");
            auto ended = plainMarker(line, "END");
            if (continued || (!begun && !ended))
                return std::nullopt;
            if (begun) {
                if (*begun == "VCALENDAR" && !open.empty())
                    return std::nullopt;
                if (*begun == "VCALENDAR")
                    calendars.push_back({});
                open.push_back(*begun);
                if (open.size() == 2) {
                    inEvent = *begun == "VEVENT";
                    inZone = *begun == "VTIMEZONE";
                    blockStart = lineStart;
                }
            } else {
                if (open.empty() || open.back() != *ended)
                    return std::nullopt;
                open.pop_back();
                if (open.size() == 1) {
                    const std::string_view block = text.substr(blockStart, at - blockStart);
                    if (inEvent)
                        calendars.back().events.push_back(block);
                    else if (inZone)
                        calendars.back().context += block;
                    inEvent = inZone = false;
                    continue;
                }
            }
        }
        if (open.empty() && !(componentMarker(line, "END") && !folded)) {
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                return std::nullopt;  // precheckCalendar takes only blank lines between calendars
            continue;
        }
        // The calendar's own lines (with its BEGIN and END) make its context.
        if (open.size() <= 1)
            calendars.back().context += physical;
    }
    if (!open.empty())
        return std::nullopt;
    for (auto& calendar : calendars)
        if (!calendar.context.empty() && calendar.context.back() != '\n')
            calendar.context += "\r\n";
    return calendars;
}

std::optional<std::string> precheckCalendar(std::string_view text) {
    if (text.size() > Limits::maxBytes)
        return "the file is larger than " + std::to_string(Limits::maxBytes >> 20) + " MB";
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    bool begun = false;
    std::size_t components = 0;
    std::vector<std::string_view> open;  // the components the line is in, innermost last
    std::string_view rest = text;
    // One logical line at a time: a physical line and the folded ones (starting with a blank) after it.
    while (!rest.empty()) {
        std::size_t length = 0, end = 0, firstEnd = 0;
        do {
            std::size_t newline = rest.find('\n', end);
            std::size_t next = newline == std::string_view::npos ? rest.size() : newline + 1;
            length += withoutLineEnd(rest.substr(end, next - end)).size();
            if (end == 0)
                firstEnd = next;
            end = next;
            if (length > Limits::maxLineBytes)
                return "a line is longer than " + std::to_string(Limits::maxLineBytes >> 10) + " KB";
        } while (end < rest.size() && (rest[end] == ' ' || rest[end] == '\t'));
        // The first physical line, as the markers and names are read from it.
        const std::string_view line = withoutLineEnd(rest.substr(0, firstEnd));
        rest.remove_prefix(end);

        if (!begun) {
            if (line.find_first_not_of(" \t") == std::string_view::npos)
                continue;
            if (!startsWithWord(line, "BEGIN:VCALENDAR"))
                return std::string("the file does not begin with BEGIN:VCALENDAR");
            begun = true;
        }
        if (auto why = checkName(line))
            return why;
        if (open.empty()) {
            // Between calendars: blank lines and the next calendar only.
            if (line.find_first_not_of(" \t") == std::string_view::npos)
                continue;
            if (!startsWithWord(line, "BEGIN:VCALENDAR"))
                return std::string("a line stands outside every calendar");
        }
        if (auto begun = componentMarker(line, "BEGIN")) {
            if (open.size() >= Limits::maxDepth)
                return "components are nested more than " + std::to_string(Limits::maxDepth) + " deep";
            if (++components > Limits::maxComponents)
                return "the file holds more than " + std::to_string(Limits::maxComponents) + " components";
            open.push_back(*begun);
        } else if (auto ended = componentMarker(line, "END")) {
            if (!sameName(*ended, open.back()))
                return "an END line does not close the component " + std::string(open.back().substr(0, 64));
            open.pop_back();
        }
    }
    if (!begun)
        return std::string("the file does not begin with BEGIN:VCALENDAR");
    if (!open.empty())
        return "the file ends inside the component " + std::string(open.back().substr(0, 64));
    return std::nullopt;
}

}  // namespace cwx::device
