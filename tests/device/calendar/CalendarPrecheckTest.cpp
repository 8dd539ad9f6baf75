/*
 * Checks which texts the precheck lets through to the calendar parser and which it refuses. A
 * passed text gives no value; a refused one gives a reason, which the tests match by a phrase from
 * it. Refused texts also go through CalendarFile::parse, which must fail with the identical
 * reason, so the two may not drift apart. Oversized inputs are built from CalendarLimits and
 * follow those limits when they change.
 */
#include "device/calendar/CalendarPrecheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::test {
namespace {

using device::CalendarLimits;
using device::precheckCalendar;

// The body must end with its own line break, or END:VCALENDAR would run on in its last line.
std::string calendarAround(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\n" + body + "END:VCALENDAR\r\n";
}

TEST(CalendarPrecheck, TextsThatMayBeParsed) {
    // These cover what real files vary in: a byte order mark, blank lines in front, lower case
    // with bare line feeds, separators inside a quoted parameter, a folded line, and two calendars
    // in one text.
    for (const std::string& text : std::vector<std::string>{
             calendarAround(""),
             "\xEF\xBB\xBF" + calendarAround(""),
             "\r\n\r\n  \r\n" + calendarAround(""),
             "begin:vcalendar\nend:vcalendar\n",
             calendarAround("BEGIN:VEVENT\r\nSUMMARY;LANGUAGE=en;X-A=\"a;b:c\":x\r\n folded on\r\nEND:VEVENT\r\n"),
             calendarAround("") + "\r\n" + calendarAround("BEGIN:VTODO\r\nEND:vtodo \r\n"),
         })
        EXPECT_EQ(precheckCalendar(text), std::nullopt) << text;
}

TEST(CalendarPrecheck, TextsThatAreRefusedBeforeParsing) {
    struct Case {
        std::string text;
        std::string reason;
    };
    // The loop includes the limit itself, so the line has one parameter too many.
    const std::string manyParameters = [] {
        std::string line = "SUMMARY";
        for (std::size_t i = 0; i <= CalendarLimits::maxParameters; ++i)
            line += ";X-P" + std::to_string(i) + "=v";
        return line + ":x\r\n";
    }();
    // VCALENDAR is already one level, so this many events inside it go one level too deep. None is
    // closed, so the depth has to be refused before the closing lines are looked at.
    const std::string nested = [] {
        std::string body;
        for (std::size_t i = 0; i < CalendarLimits::maxDepth; ++i)
            body += "BEGIN:VEVENT\r\n";
        return body;
    }();
    // The folded description has two halves that each stay below the limit, so it is refused only
    // if the length is counted over the joined line. In the END line with a quoted "a:b", the
    // value starts after the second colon, outside the quotes.
    const Case cases[] = {
        {"BEGIN:VEVENT\r\nEND:VEVENT\r\n", "BEGIN:VCALENDAR"},
        {"X-JUNK:1\r\n" + calendarAround(""), "BEGIN:VCALENDAR"},
        {std::string(1000, 'A'), "BEGIN:VCALENDAR"},
        {calendarAround("DESCRIPTION:" + std::string(CalendarLimits::maxLineBytes, 'x') + "\r\n"), "longer than"},
        {calendarAround("DESCRIPTION:" + std::string(CalendarLimits::maxLineBytes / 2, 'x') + "\r\n " +
                        std::string(CalendarLimits::maxLineBytes / 2, 'x') + "\r\n"),
         "longer than"},
        {calendarAround(manyParameters), "parameters"},
        {calendarAround("X-A;X-B=" + std::string(CalendarLimits::maxNameBytes, 'p') + ":v\r\n"), "parameters are longer"},
        {calendarAround(nested), "nested"},
        {calendarAround("END:VEVENT\r\n"), "does not close"},
        {calendarAround("BEGIN:VEVENT\r\nEND:VALARM\r\n"), "does not close"},
        {calendarAround("END;X-P=\"a:b\":VEVENT\r\n"), "does not close"},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VEVENT\r\n", "ends inside the component VCALENDAR"},
        {calendarAround("") + "END:VCALENDAR\r\n", "outside every calendar"},
        {calendarAround("") + "BEGIN:VEVENT\r\nEND:VEVENT\r\n", "outside every calendar"},
    };
    for (const auto& c : cases) {
        auto why = precheckCalendar(c.text);
        // Ends the test when there is no reason, since the next line reads through the optional.
        ASSERT_TRUE(why.has_value()) << c.text.substr(0, 80);
        EXPECT_NE(why->find(c.reason), std::string::npos) << *why;
        std::string parseWhy;
        EXPECT_FALSE(device::CalendarFile::parse(c.text, &parseWhy)) << c.text.substr(0, 80);
        EXPECT_EQ(parseWhy, *why) << "the parse gives the same reason";
    }
}

// A large file without a calendar's begin line is refused at once, not after minutes of parsing.
TEST(CalendarPrecheck, AFileWithoutACalendarIsRefusedWithoutParsing) {
    std::string junk;
    // Each round adds a line full of separators and a continuation. The leading space makes
    // BEGIN:VEVENT part of the line before it, so no component ever begins.
    while (junk.size() < (316u << 10))
        junk += "X;A=\"::;;\";B=1;C:" + std::string(40, 'z') + "\r\n BEGIN:VEVENT;;;\r\n";
    auto why = precheckCalendar(junk);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("BEGIN:VCALENDAR"), std::string::npos);
}

}  // namespace
}  // namespace cwx::test
