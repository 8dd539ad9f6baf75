// cwxdevice calendar on a fresh device: adding, listing, importing and clearing appointments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/E2eDevice.h"

namespace {

using cwx::e2e::E2eDevice;
using cwx::e2e::lines;

// The body is pasted straight in front of END:VCALENDAR, so its last line must end with \r\n, or
// the two lines would run together. An empty body gives a calendar with no components.
std::string calendarText(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// GoogleTest builds a new fixture object for each test, so appointments added in one test never
// reach another.
class CalendarE2e : public ::testing::Test {
protected:
    // The device must be set up before its clock can be set. The date then decides what a plain
    // list shows: its window starts at 2031-03-03, and the expected rows below rest on that.
    void SetUp() override {
        device.tool({"init"});
        device.tool({"time", "set", "2031-03-03 08:00"});
    }
    // The file goes beside the device's root, not into it. Binary mode keeps the \r\n endings as
    // written, and the unnamed stream closes at the end of its statement, so the text is on disk
    // before the path is handed to an import. Using a name again overwrites the earlier file.
    std::string writeFile(const std::string& name, const std::string& text) const {
        auto path = device.root().parent_path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The verb goes in front of the given options, so callers pass only what follows "calendar
    // list", and no arguments means the default window.
    std::vector<std::string> list(std::vector<std::string> args = {}) const {
        args.insert(args.begin(), {"calendar", "list"});
        return lines(device.tool(args));
    }
    E2eDevice device;
};

TEST_F(CalendarE2e, AddedAppointmentsAreListedOnePerOccurrenceByStart) {
    // COUNT=3 from 3 March gives occurrences on 3, 4 and 5 March, each listed as a row of its own
    // with the same times, categories and summary.
    device.tool({"calendar", "add", "--start", "2031-03-03 09:00", "--end", "2031-03-03 10:00", "--busy", "oof",
                 "--category", "Work", "--category", "Travel", "--summary", "Stand-up", "--rrule", "FREQ=DAILY;COUNT=3"});
    // Without --busy the appointment is listed as busy. Its missing categories and summary stay as
    // empty fields, so the row still has four tabs.
    device.tool({"calendar", "add", "--start", "2031-03-04 07:00", "--end", "2031-03-04 07:30"});
    // 20 March lies outside the default window of 3 to 9 March, so this one shows only in the
    // second listing.
    device.tool({"calendar", "add", "--start", "2031-03-20 07:00", "--end", "2031-03-20 08:00", "--busy", "free"});
    // Rows are ordered by occurrence, not by appointment: the 07:00 entry of 4 March falls between
    // the first and second stand-up.
    EXPECT_EQ(list(), (std::vector<std::string>{
                          "2031-03-03 09:00\t2031-03-03 10:00\toof\tWork, Travel\tStand-up",
                          "2031-03-04 07:00\t2031-03-04 07:30\tbusy\t\t",
                          "2031-03-04 09:00\t2031-03-04 10:00\toof\tWork, Travel\tStand-up",
                          "2031-03-05 09:00\t2031-03-05 10:00\toof\tWork, Travel\tStand-up",
                      }))
        << "the device's today and six more days";
    // Twenty days from 5 March reach to 24 March. The stand-ups of 3 and 4 March drop out, though
    // their series began before the window and its last occurrence still counts.
    EXPECT_EQ(list({"--from", "2031-03-05", "--days", "20"}),
              (std::vector<std::string>{"2031-03-05 09:00\t2031-03-05 10:00\toof\tWork, Travel\tStand-up",
                                        "2031-03-20 07:00\t2031-03-20 08:00\tfree\t\t"}));
    for (const auto& entry : std::filesystem::directory_iterator(device.root() / "state"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "a temporary file is left";
}

TEST_F(CalendarE2e, ImportMergesByUidReplaceDropsTheRestAndClearEmpties) {
    // The zone block is a component beside the event, and the import below still reports 1
    // appointment, so only events are counted.
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:Fixed\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0000\r\n"
        "TZOFFSETTO:+0000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    auto first = writeFile("first.ics", calendarText(zone +
                                                     "BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:20310304T090000\r\n"
                                                     "DTEND:20310304T100000\r\nSUMMARY:Planning\r\nEND:VEVENT\r\n"));
    // This has the UID of the first file but other times, and neither has a SEQUENCE or DTSTAMP.
    // With nothing to rank them by, the later import wins.
    auto moved = writeFile("moved.ics", calendarText("BEGIN:VEVENT\r\nUID:meeting\r\nDTSTART:20310304T110000\r\n"
                                                     "DTEND:20310304T120000\r\nSUMMARY:Planning moved\r\n"
                                                     "STATUS:TENTATIVE\r\nEND:VEVENT\r\n"));
    auto other = writeFile("other.ics", calendarText("BEGIN:VEVENT\r\nUID:other\r\nDTSTART:20310305T090000\r\n"
                                                     "DTEND:20310305T093000\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"));
    // Lunch comes from the add verb and is in neither file, so it shows what happens to unrelated
    // entries: a plain import keeps it, --replace drops it.
    device.tool({"calendar", "add", "--start", "2031-03-03 12:00", "--end", "2031-03-03 13:00", "--summary", "Lunch"});

    EXPECT_EQ(device.tool({"calendar", "import", first}), "imported 1 appointment\n");
    EXPECT_EQ(device.tool({"calendar", "import", moved}), "imported 1 appointment\n");
    // The 09:00 row is gone because the UID matched, and STATUS:TENTATIVE comes out in the busy
    // column.
    EXPECT_EQ(list(), (std::vector<std::string>{"2031-03-03 12:00\t2031-03-03 13:00\tbusy\t\tLunch",
                                                "2031-03-04 11:00\t2031-03-04 12:00\ttentative\t\tPlanning moved"}));

    EXPECT_EQ(device.tool({"calendar", "import", "--replace", other}), "imported 1 appointment\n");
    // Only the imported event is left, and TRANSP:TRANSPARENT is listed as free.
    EXPECT_EQ(list(), std::vector<std::string>{"2031-03-05 09:00\t2031-03-05 09:30\tfree\t\t"});

    auto notCalendar = writeFile("notes.txt", "shopping list\n");
    // A file that can't be imported ends with exit code 1, whether its content is wrong or it
    // doesn't exist. Code 2 is for bad arguments, as BadArgumentsAreRefused checks.
    EXPECT_EQ(device.run("cwxdevice", {"calendar", "import", notCalendar}).exitCode, 1);
    EXPECT_EQ(device.run("cwxdevice", {"calendar", "import", notCalendar + ".missing"}).exitCode, 1);
    EXPECT_EQ(list().size(), 1u) << "a failed import leaves the store";

    device.tool({"calendar", "clear"});
    EXPECT_EQ(list(), std::vector<std::string>{});
}

TEST_F(CalendarE2e, AnUnreadableStoreIsReportedAndNotOverwritten) {
    // The state folder exists already because SetUp ran init. Opening the stream truncates
    // whatever store was there.
    std::ofstream(device.root() / "state" / "calendar.ics") << "not a calendar";
    EXPECT_EQ(device.run("cwxdevice", {"calendar", "list"}).exitCode, 1);
    // These arguments are valid, so the exit code 1 comes from the store. An add that took an
    // unreadable store for an empty one would succeed here and wipe the file.
    EXPECT_EQ(device.run("cwxdevice", {"calendar", "add", "--start", "2031-03-03 12:00", "--end", "2031-03-03 13:00"})
                  .exitCode,
              1);
    std::ifstream in(device.root() / "state" / "calendar.ics");
    std::string text;
    // The damaged text has no line break, so one getline reads it whole.
    std::getline(in, text);
    EXPECT_EQ(text, "not a calendar");
}

TEST_F(CalendarE2e, BadArgumentsAreRefused) {
    // Each row breaks one rule: a missing or earlier end, an unreadable date, an unknown busy word
    // or rule, an option without its value, a zero day count, a missing or surplus argument, an
    // unknown verb.
    const std::vector<std::vector<std::string>> cases = {
        {"calendar", "add", "--start", "2031-03-03 09:00"},
        {"calendar", "add", "--start", "2031-03-03 09:00", "--end", "2031-03-03 08:00"},
        {"calendar", "add", "--start", "tomorrow", "--end", "2031-03-03 10:00"},
        {"calendar", "add", "--start", "2031-03-03 09:00", "--end", "2031-03-03 10:00", "--busy", "away"},
        {"calendar", "add", "--start", "2031-03-03 09:00", "--end", "2031-03-03 10:00", "--rrule", "EVERY=DAY"},
        {"calendar", "add", "--start", "2031-03-03 09:00", "--end", "2031-03-03 10:00", "--summary"},
        {"calendar", "list", "--days", "0"},
        {"calendar", "list", "--from", "03/03/2031"},
        {"calendar", "import"},
        {"calendar", "clear", "now"},
        {"calendar", "remove"},
    };
    for (const auto& args : cases) {
        auto result = device.run("cwxdevice", args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_NE(result.err.find("usage: cwxdevice calendar"), std::string::npos) << args.back();
    }
    // One listing after the loop is enough, since a wrongly accepted add would leave an entry on 3
    // March, inside the default window.
    EXPECT_EQ(list(), std::vector<std::string>{}) << "nothing was added";
}

// Scripts read one line per occurrence: line breaks and tabs inside a field are escaped.
TEST_F(CalendarE2e, ListEscapesLineBreaksAndTabsInsideFields) {
    // After C++ unescaping the file holds \n as two characters, a real tab and a doubled
    // backslash. iCalendar reads these as a line break, a tab and one backslash. The tab in
    // CATEGORIES separates nothing, so Work and Home form one category.
    auto file = writeFile("escapes.ics", calendarText("BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20310304T090000\r\n"
                                                      "DTEND:20310304T100000\r\nSUMMARY:Two\\nlines\tand a tab\\\\\r\n"
                                                      "CATEGORIES:Work\tHome\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(device.tool({"calendar", "import", file}), "imported 1 appointment\n");
    // A backslash is doubled in the output, so a script can tell a literal one from the start of
    // \n or \t.
    EXPECT_EQ(list(), std::vector<std::string>{"2031-03-04 09:00\t2031-03-04 10:00\tbusy\tWork\\tHome\tTwo\\nlines\\tand a tab\\\\"});
}

// A refused file shows the tool's one message, with the reason, and nothing of the parser's own.
TEST_F(CalendarE2e, ARefusedFileShowsOnlyTheToolsMessage) {
    std::string junk;
    // The junk grows to at least 200000 bytes of lines shaped like properties, none of them a
    // BEGIN line, so it must be refused for its start.
    while (junk.size() < 200000)
        junk += "X;A=\"::;;\";B=1:zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\r\n";
    const std::pair<std::string, std::string> cases[] = {
        {junk, "does not begin with BEGIN:VCALENDAR"},
        // The parser would print its own complaint about this one.
        {"BEGIN:VCALENDAR\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", "does not close"},
    };
    for (const auto& [text, reason] : cases) {
        auto file = writeFile("refused.ics", text);
        auto result = device.run("cwxdevice", {"calendar", "import", file});
        EXPECT_EQ(result.exitCode, 1);
        // One line on stderr covers both cases: anything printed by the parser would add a line
        // and break the count.
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// Of several versions of one appointment in a file the latest is kept, and the count says so.
TEST_F(CalendarE2e, ImportKeepsTheLatestVersionAndSaysWhatItLeftOut) {
    // The versions share one UID and differ in sequence, stamp and start. The start tells in the
    // listing which version was kept, and PT1H puts the end an hour later.
    auto version = [](int sequence, const std::string& stamp, const std::string& start) {
        return "BEGIN:VEVENT\r\nUID:review\r\nSEQUENCE:" + std::to_string(sequence) + "\r\nDTSTAMP:" + stamp +
               "\r\nDTSTART:" + start + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
    };
    // SEQUENCE decides first, so version 1 loses despite its later stamp. Between the two with
    // sequence 3 the newer DTSTAMP wins, 1 January 2031 over 1 December 2030, which keeps the
    // 15:00 start. It stands first in the file, so position doesn't decide.
    auto file = writeFile("versions.ics", calendarText(version(3, "20310101T000000Z", "20310304T150000") +
                                                       version(1, "20310201T000000Z", "20310304T090000") +
                                                       version(3, "20301201T000000Z", "20310304T100000") +
                                                       "BEGIN:VEVENT\r\nUID:other\r\nDTSTART:20310305T090000\r\n"
                                                       "DURATION:PT1H\r\nEND:VEVENT\r\n"));
    EXPECT_EQ(device.tool({"calendar", "import", file}),
              "imported 2 appointments (2 older copies of the same appointments left out)\n");
    EXPECT_EQ(list(), (std::vector<std::string>{"2031-03-04 15:00\t2031-03-04 16:00\tbusy\t\t",
                                                "2031-03-05 09:00\t2031-03-05 10:00\tbusy\t\t"}));
    // Sequence 2 is below the stored 3, so this copy is left out although its stamp is the newest
    // of all. The same ranking holds against the store as within a file.
    auto older = writeFile("older.ics", calendarText(version(2, "20310301T000000Z", "20310304T080000")));
    EXPECT_EQ(device.tool({"calendar", "import", older}),
              "imported 0 appointments (1 older copy of the same appointments left out)\n")
        << "an older version does not replace the stored one";
}

}  // namespace
