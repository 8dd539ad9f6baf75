/*
 * Writes small iCalendar files, searches them through device::DeviceCalendar and compares the
 * answers with exact expected texts. The base fixture sets the time zone to Berlin before it
 * builds the calendar, so every expected time is Berlin local time unless a test changes the zone.
 * A test usually writes calendar.ics, searches with a restriction string and compares the list in
 * order. The second fixture adds the reading kept beside the calendar file: its tests remove,
 * replace or damage that reading, then ask a newly built DeviceCalendar, which has nothing in
 * memory and so plays the part of another process. Tests that search twice with one calendar
 * object also check that it notices a changed file.
 */
#include "device/calendar/DeviceCalendar.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>

#include "StationTestSupport.h"
#include "device/calendar/CalendarCacheFile.h"
#include "device/calendar/CalendarFile.h"
#include "device/calendar/CalendarKeptChecks.h"
#include "device/calendar/CalendarPath.h"
#include "device/calendar/CalendarSearchCache.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceLog.h"

namespace cwx::test {
namespace {

using platform::Appointment;
using platform::LocalTime;

// A short text for comparing an appointment: "YYYY-MM-DD HH:MM-YYYY-MM-DD HH:MM busy [categories]".
std::string show(const Appointment& a) {
    // With four-digit years the text is 35 characters, as in "2031-03-07 09:00-2031-03-07 10:00
    // 2". snprintf would cut anything beyond 79 and still end the text.
    char text[80];
    // Seconds, the day of the week and the fold are left out, so tests that depend on them read
    // those fields from the appointment itself.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d-%04d-%02d-%02d %02d:%02d %d", a.start.year, a.start.month,
                  a.start.day, a.start.hour, a.start.minute, a.end.year, a.end.month, a.end.day, a.end.hour,
                  a.end.minute, a.busyStatus);
    std::string out = text;
    // The wide characters are narrowed one by one, which is right only for the ASCII categories
    // used here. An appointment without categories gets no brackets, so plain expected texts end
    // with the busy number.
    if (!a.categories.empty())
        out += " [" + std::string(a.categories.begin(), a.categories.end()) + "]";
    return out;
}

// The order of the appointments is kept, so comparing two such lists checks the sorting as well as
// the contents.
std::vector<std::string> shown(const std::vector<Appointment>& appointments) {
    std::vector<std::string> out;
    for (const auto& a : appointments)
        out.push_back(show(a));
    return out;
}

// One VCALENDAR around the given lines (VEVENTs, VTIMEZONEs).
std::string calendarText(const std::string& body) {
    // The closing line is joined straight to the body, so every line of the body, the last
    // included, has to bring its own CRLF.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The properties need their own CRLF at the end here too. Nothing is added to them: a test that
// leaves out the end, the status or the categories is testing exactly that absence.
std::string event(const std::string& properties) {
    return "BEGIN:VEVENT\r\n" + properties + "END:VEVENT\r\n";
}

// Days since 30 December 1899: 1 January 2000 is day 36526.
constexpr int kJanuary1st2000 = 36526;
// 2031-03-07 (a Friday).
constexpr int kMarch7th2031 = 47914;

// Both bounds name the same day: 47914 gives [Start] >= "<47914.00" AND [End] >= "<47914.00". The
// search is not limited to that day. It gives what is under way at its start and what follows for
// about a year, which is why many tests below expect later appointments too.
std::wstring dayRestriction(int day) {
    return L"[Start] >= \"<" + std::to_wstring(day) + L".00\" AND [End] >= \"<" + std::to_wstring(day) + L".00\"";
}

// The device's local time zone is Central European for every test here, whatever the host's.
class DeviceCalendarTest : public StationTest {
protected:
    // The base fixture comes first because the calendar is built on its loop, station and state
    // folder. The zone is set before the calendar exists, so nothing the calendar does can see the
    // host's zone.
    void SetUp() override {
        StationTest::SetUp();
        // The value is copied into a string because setenv may change or release the text that
        // getenv points to.
        if (const char* zone = ::getenv("TZ"))
            savedZone = zone;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
        // No calendar file exists yet at this point. Each test writes its own, so the calendar has
        // to cope with a file that appears after it was built.
        calendar = std::make_unique<device::DeviceCalendar>(file(), *loop, *station);
    }
    // Undoes SetUp in reverse. The calendar goes while the loop and station it was given still
    // exist, and the zone is put back before the base fixture finishes. A TZ that was not set is
    // removed again rather than set to an empty text, which the C library would read as a zone of
    // its own.
    void TearDown() override {
        calendar.reset();
        if (savedZone)
            ::setenv("TZ", savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        StationTest::TearDown();
    }
    std::filesystem::path file() const { return state.root / "calendar.ics"; }
    // Binary mode keeps the CRLF line ends as written. The file is replaced whole, and the
    // temporary stream closes it at the end of the statement, so a search on the next line sees
    // all of the text.
    void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    // Searches and turns the answer into texts. An answer without a value is recorded as a failure
    // but does not stop the test; the "(unreadable)" entry then keeps it from passing for an empty
    // calendar. Tests that expect a failed search call findAppointments directly.
    std::vector<std::string> find(const std::wstring& restriction, bool recurrences = true) {
        auto found = calendar->findAppointments(restriction, recurrences);
        EXPECT_TRUE(found.has_value()) << std::string(restriction.begin(), restriction.end());
        return found ? shown(*found) : std::vector<std::string>{"(unreadable)"};
    }

    // Without a value when TZ was not set before the test, which differs from TZ set to an empty
    // text.
    std::optional<std::string> savedZone;
    // Held by pointer so that a test can put a new calendar in its place, either to drop what the
    // old one remembers or to give it a log.
    std::unique_ptr<device::DeviceCalendar> calendar;
};

// The appointment ends at 10:00 on day 47914, so a search from day 47915 no longer reaches it and
// gives an empty list, not a failure.
TEST_F(DeviceCalendarTest, OneAppointmentIsFoundFromItsDayOnly) {
    write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\n")));
    auto found = calendar->findAppointments(dayRestriction(kMarch7th2031), true);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(show(found->front()), "2031-03-07 09:00-2031-03-07 10:00 2");
    // The weekday counts from Sunday as 0, so Friday is 5. show() leaves it out, hence the
    // separate check.
    EXPECT_EQ(found->front().start.dayOfWeek, 5) << "a Friday";
    EXPECT_EQ(find(dayRestriction(kMarch7th2031 + 1)), std::vector<std::string>{});
}

// A caller looking for the first appointment that qualifies is handed them one at a time, in the
// order of the whole answer, and reads no further than it wants; it may search again meanwhile.
TEST_F(DeviceCalendarTest, AppointmentsAreHandedOverOneAtATimeUntilTheCallerStops) {
    // The weekly series begins on Monday 3 March and never ends. From Friday 7 March the search
    // gives the noon appointment first and then the Mondays from 10 March 2031 to 1 March 2032: 1
    // + 52 = 53 entries.
    write(calendarText(event("UID:w\r\nDTSTART:20310303T090000\r\nDTEND:20310303T100000\r\nRRULE:FREQ=WEEKLY\r\n") +
                       event("UID:n\r\nDTSTART:20310307T120000\r\nDTEND:20310307T130000\r\nSUMMARY:Noon\r\n")));
    const auto all = find(dayRestriction(kMarch7th2031));
    ASSERT_GE(all.size(), 10u);
    // Stops after the first entry, after the third and exactly at the last one, where the
    // visitor's refusal coincides with the end of the answer.
    for (std::size_t wanted : {std::size_t(1), std::size_t(3), all.size()}) {
        std::vector<std::string> visited;
        // The result is true even when the visitor stops early: it says that the search could be
        // made, not that everything was visited. With three wanted, the visitor returns true, true
        // and false, and must not be called a fourth time.
        EXPECT_TRUE(calendar->findAppointments(dayRestriction(kMarch7th2031), true, [&](const Appointment& a) {
            visited.push_back(show(a));
            return visited.size() < wanted;
        }));
        EXPECT_EQ(visited, std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(wanted)));
    }
    // A search of another span while visiting: the visit goes on over the reading it began with.
    std::vector<std::string> visited;
    // The visitor searches again with the same calendar object while it is being called, so the
    // inner search must not pull away the appointments that the outer one is still walking over.
    EXPECT_TRUE(calendar->findAppointments(dayRestriction(kMarch7th2031), true, [&](const Appointment& a) {
        visited.push_back(show(a));
        if (visited.size() == 1) {
            // 400 days on lies beyond the year that the outer search covers, so its appointments
            // cannot answer this one. The weekly series has no end, so the inner answer cannot be
            // empty.
            EXPECT_FALSE(find(dayRestriction(kMarch7th2031 + 400)).empty());
        }
        return true;
    }));
    EXPECT_EQ(visited, all);

    // A folder in place of the file exists but cannot be read as a calendar, unlike a missing
    // file, which counts as an empty one. The visitor must not be called at all, so a caller never
    // acts on part of an answer.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    bool called = false;
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true, [&](const Appointment&) {
        called = true;
        return true;
    })) << "a calendar that cannot be read";
    EXPECT_FALSE(called);
    EXPECT_FALSE(calendar->findAppointments(L"[Start] > 3", true, [&](const Appointment&) {
        called = true;
        return true;
    })) << "a restriction not understood";
    EXPECT_FALSE(called);
}

TEST_F(DeviceCalendarTest, DayNumbersCountFromTheLastDaysOf1899) {
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. A hundred years with 24 leap days
    // (1900 was not one) add 36524, which gives 36526.
    write(calendarText(event("UID:1\r\nDTSTART:20000101T120000\r\nDTEND:20000101T130000\r\n")));
    EXPECT_EQ(find(dayRestriction(kJanuary1st2000)), std::vector<std::string>{"2000-01-01 12:00-2000-01-01 13:00 2"});
}

TEST_F(DeviceCalendarTest, BusyStatusComesFromTheBusyPropertyThenStatusThenTransparency) {
    struct Case {
        std::string properties;
        int busy;
    };
    // The rows with two properties settle the precedence. OOF with TRANSPARENT stays 3 and BUSY
    // with a tentative status stays 2, because the busy property is asked first; a tentative
    // status with TRANSPARENT stays 1, because the status comes before the transparency. With none
    // of them the time counts as busy, 2.
    const Case cases[] = {
        {"X-MICROSOFT-CDO-BUSYSTATUS:FREE\r\n", 0},
        {"X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\r\n", 1},
        {"X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n", 2},
        {"X-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n", 3},
        {"X-MICROSOFT-CDO-BUSYSTATUS:OOF\r\nTRANSP:TRANSPARENT\r\n", 3},
        {"X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\nSTATUS:TENTATIVE\r\n", 2},
        {"STATUS:TENTATIVE\r\n", 1},
        {"STATUS:TENTATIVE\r\nTRANSP:TRANSPARENT\r\n", 1},
        {"TRANSP:TRANSPARENT\r\n", 0},
        {"STATUS:CONFIRMED\r\nTRANSP:OPAQUE\r\n", 2},
        {"", 2},
    };
    for (const auto& c : cases) {
        // Each round replaces the file under the same calendar object, so an answer remembered
        // from the round before would show up as a wrong busy status.
        write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\n" + c.properties)));
        auto found = calendar->findAppointments(dayRestriction(kMarch7th2031), true);
        // Stops the test here if the answer is missing or has another size, because the next line
        // reads the first entry.
        ASSERT_TRUE(found && found->size() == 1) << c.properties;
        EXPECT_EQ(found->front().busyStatus, c.busy) << c.properties;
    }
}

TEST_F(DeviceCalendarTest, CategoriesOfEveryPropertyAreJoinedWithCommaAndBlank) {
    // The first event spreads its categories over two properties, and the first property holds two
    // values with no blank between them. The joined text still has a comma and a blank between all
    // three.
    write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\n"
                             "CATEGORIES:Business,Personal\r\nCATEGORIES:Work\r\n") +
                       event("UID:2\r\nDTSTART:20310307T110000\r\nDTEND:20310307T120000\r\n")));
    auto found = calendar->findAppointments(dayRestriction(kMarch7th2031), true);
    ASSERT_TRUE(found && found->size() == 2);
    EXPECT_EQ((*found)[0].categories, L"Business, Personal, Work");
    // Without a CATEGORIES line the text is empty.
    EXPECT_EQ((*found)[1].categories, L"");
}

TEST_F(DeviceCalendarTest, WeeklyRuleLessItsExcludedDateAndItsReplacedOccurrence) {
    // COUNT=5 gives the Mondays 3, 10, 17, 24 and 31 March. The excluded 10 March still uses up
    // one of the five, so no 7 April takes its place. The second event has the same UID, and its
    // RECURRENCE-ID names the start it replaces, so 24 March appears once, at its new time and
    // with its own status.
    write(calendarText(
        event("UID:w\r\nDTSTART:20310303T090000\r\nDTEND:20310303T093000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=5\r\n"
              "EXDATE:20310310T090000\r\n") +
        // The occurrence of 24 March moved to the afternoon, and tentative.
        event("UID:w\r\nRECURRENCE-ID:20310324T090000\r\nDTSTART:20310324T140000\r\nDTEND:20310324T150000\r\n"
              "STATUS:TENTATIVE\r\n")));
    EXPECT_EQ(find(L"[Start] >=\"3/1/2031\""), (std::vector<std::string>{
                                                   "2031-03-03 09:00-2031-03-03 09:30 2",
                                                   "2031-03-17 09:00-2031-03-17 09:30 2",
                                                   "2031-03-24 14:00-2031-03-24 15:00 1",
                                                   "2031-03-31 09:00-2031-03-31 09:30 2",
                                               }));
    // Neither the later Mondays nor the moved occurrence appear when recurrences are off.
    EXPECT_EQ(find(L"[Start] >=\"3/1/2031\"", false), std::vector<std::string>{"2031-03-03 09:00-2031-03-03 09:30 2"})
        << "without recurrences an appointment shows once, at its own start";
}

TEST_F(DeviceCalendarTest, ExtraDatesAddOccurrencesInStartOrder) {
    // The plain extra date takes the length of the series, so 07:00 ends at 07:45, while the one
    // given as a period brings its own two hours. The second event starts at 07:30 on 5 March,
    // between two occurrences of the first, so the list is right only if all events are sorted
    // together.
    write(calendarText(
        event("UID:r\r\nDTSTART:20310305T080000\r\nDURATION:PT45M\r\n"
              "RDATE:20310304T070000\r\nRDATE;VALUE=PERIOD:20310306T120000/PT2H\r\n") +
        event("UID:s\r\nDTSTART:20310305T073000\r\nDTEND:20310305T074500\r\n")));
    EXPECT_EQ(find(L"[Start] >=\"3/1/2031\""), (std::vector<std::string>{
                                                   "2031-03-04 07:00-2031-03-04 07:45 2",
                                                   "2031-03-05 07:30-2031-03-05 07:45 2",
                                                   "2031-03-05 08:00-2031-03-05 08:45 2",
                                                   "2031-03-06 12:00-2031-03-06 14:00 2",
                                               }));
}

TEST_F(DeviceCalendarTest, ZonedAndUtcTimesAreConvertedToDeviceLocalTime) {
    // The zone is fixed at five hours behind UTC with no summer time. Its name is not one of the
    // zone database, so its times can be converted only from this definition.
    const std::string testZone =
        "BEGIN:VTIMEZONE\r\nTZID:Test Zone\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0500\r\nTZNAME:TST\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // New York is also at -05:00 in January, so 03:00 there becomes 09:00 in Berlin, and thirty
    // minutes later is 09:30.
    write(calendarText(testZone +
                       // 07:00 UTC in summer is 09:00 in Berlin.
                       event("UID:u\r\nDTSTART:20310707T070000Z\r\nDTEND:20310707T080000Z\r\n") +
                       // 03:00 at -05:00 is 08:00 UTC, 09:00 in Berlin in winter.
                       event("UID:t\r\nDTSTART;TZID=Test Zone:20310108T030000\r\nDTEND;TZID=Test Zone:20310108T040000\r\n") +
                       // A zone of the zone database, not described in the file.
                       event("UID:n\r\nDTSTART;TZID=America/New_York:20310109T030000\r\nDURATION:PT30M\r\n") +
                       // Floating: device local time whatever the zone.
                       event("UID:f\r\nDTSTART:20310110T030000\r\nDTEND:20310110T040000\r\n")));
    // The UTC event is written first in the file but comes last here, because the answer is
    // ordered by local start.
    EXPECT_EQ(find(L"[Start] >=\"1/1/2031\""), (std::vector<std::string>{
                                                   "2031-01-08 09:00-2031-01-08 10:00 2",
                                                   "2031-01-09 09:00-2031-01-09 09:30 2",
                                                   "2031-01-10 03:00-2031-01-10 04:00 2",
                                                   "2031-07-07 09:00-2031-07-07 10:00 2",
                                               }));
}

TEST_F(DeviceCalendarTest, AllDayAppointmentsRunFromMidnightToMidnight) {
    // A date without an end lasts one day, so 7 March runs to 00:00 on 8 March. An end date is not
    // included: 8 to 10 March covers two days. The daily series has two occurrences and loses its
    // first to the excluded date, which leaves only 12 March.
    write(calendarText(event("UID:a\r\nDTSTART;VALUE=DATE:20310307\r\n") +
                       event("UID:b\r\nDTSTART;VALUE=DATE:20310308\r\nDTEND;VALUE=DATE:20310310\r\n") +
                       event("UID:c\r\nDTSTART;VALUE=DATE:20310311\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
                             "EXDATE;VALUE=DATE:20310311\r\n")));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), (std::vector<std::string>{
                                                       "2031-03-07 00:00-2031-03-08 00:00 2",
                                                       "2031-03-08 00:00-2031-03-10 00:00 2",
                                                       "2031-03-12 00:00-2031-03-13 00:00 2",
                                                   }));
}

TEST_F(DeviceCalendarTest, DaySearchesGiveWhatOverlapsTheDaysAndDateSearchesWhatStartsFromTheDate) {
    write(calendarText(
        event("UID:1\r\nDTSTART:20310306T230000\r\nDTEND:20310307T010000\r\n") +   // begun the day before
        event("UID:2\r\nDTSTART:20310307T000000\r\nDTEND:20310307T003000\r\n") +   // at the first second
        event("UID:3\r\nDTSTART:20310307T235900\r\nDTEND:20310308T003000\r\n") +   // at the last minute
        event("UID:4\r\nDTSTART:20310308T100000\r\nDTEND:20310308T110000\r\n") +   // the next day
        event("UID:5\r\nDTSTART:20320310T100000\r\nDTEND:20320310T110000\r\n")));  // more than a year later
    // The appointment begun at 23:00 the day before is found because it ends after the day begins.
    // The one on 10 March 2032 is left out because it lies past the year that a search covers.
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), (std::vector<std::string>{
                                                       "2031-03-06 23:00-2031-03-07 01:00 2",
                                                       "2031-03-07 00:00-2031-03-07 00:30 2",
                                                       "2031-03-07 23:59-2031-03-08 00:30 2",
                                                       "2031-03-08 10:00-2031-03-08 11:00 2",
                                                   }));
    // The date form looks at the start alone, so the appointment begun on 6 March is gone although
    // it is still under way on 7 March.
    EXPECT_EQ(find(L"[Start] >=\"3/7/2031\""), (std::vector<std::string>{
                                                   "2031-03-07 00:00-2031-03-07 00:30 2",
                                                   "2031-03-07 23:59-2031-03-08 00:30 2",
                                                   "2031-03-08 10:00-2031-03-08 11:00 2",
                                               }));
    // Day 47915 begins at 00:00 on 8 March. The appointments ending at 01:00 and 00:30 on 7 March
    // fall short of it, while the one from 23:59 to 00:30 the next night passes both bounds.
    EXPECT_EQ(find(L"[Start] >= \"<47914.00\" AND [End] >= \"<47915.00\""),
              (std::vector<std::string>{"2031-03-07 23:59-2031-03-08 00:30 2", "2031-03-08 10:00-2031-03-08 11:00 2"}))
        << "the end bound is its own day";
    // Moving the date back by one day brings in the appointment begun at 23:00 on 6 March, and it
    // comes first.
    EXPECT_EQ(find(L"[Start] >=\"3/6/2031\"").front(), "2031-03-06 23:00-2031-03-07 01:00 2");
}

// The wake-up searches from today's 00:00 and must see the end of whatever is under way then.
TEST_F(DeviceCalendarTest, DaySearchesSeeAppointmentsUnderWayAtMidnight) {
    // The bound on the end includes 00:00 itself: the events ending exactly then are found, while
    // the one ending at 23:59, a minute earlier, is not. The weekly series starts on Thursday 27
    // February, so its occurrence of 6 March, 22:00 to 02:00, is the one under way.
    write(calendarText(
        event("UID:night\r\nDTSTART:20310306T230000\r\nDTEND:20310307T010000\r\n") +
        event("UID:midnight\r\nDTSTART:20310306T220000\r\nDTEND:20310307T000000\r\n") +
        event("UID:allday\r\nDTSTART;VALUE=DATE:20310306\r\nDTEND;VALUE=DATE:20310307\r\n") +
        event("UID:days\r\nDTSTART:20310304T120000\r\nDTEND:20310309T120000\r\n") +
        event("UID:over\r\nDTSTART:20310306T100000\r\nDTEND:20310306T235900\r\n") +
        // A weekly series whose Thursday occurrence runs into Friday.
        event("UID:weekly\r\nDTSTART:20310227T220000\r\nDTEND:20310228T020000\r\nRRULE:FREQ=WEEKLY\r\n")));
    const auto found = find(dayRestriction(kMarch7th2031));
    // Two entries start at 22:00 on 6 March, and the one that ends first, at 00:00, stands before
    // the one that ends at 02:00.
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + 5), (std::vector<std::string>{
                                                                              "2031-03-04 12:00-2031-03-09 12:00 2",
                                                                              "2031-03-06 00:00-2031-03-07 00:00 2",
                                                                              "2031-03-06 22:00-2031-03-07 00:00 2",
                                                                              "2031-03-06 22:00-2031-03-07 02:00 2",
                                                                              "2031-03-06 23:00-2031-03-07 01:00 2",
                                                                          }))
        << "several days long, all-day ending at 00:00, ending exactly at 00:00, a series' occurrence, begun at 23:00";
    // The later Thursdays run from 13 March 2031 to 4 March 2032, which is 52 occurrences on top
    // of the five.
    EXPECT_EQ(found.size(), 5u + 52u) << "the later weekly occurrences follow; one that ended before 00:00 does not";
}

// Times are whole minutes to the phone: an appointment at 09:00:40 starts at 09:00.
TEST_F(DeviceCalendarTest, SecondsAreCutFromStartsAndEnds) {
    // Seconds are cut from the result and not from the sums behind it. 11:00 plus 30 minutes 45
    // seconds is cut to 11:30. The last series steps 90 seconds from 08:00:30 to 08:02:00 and each
    // occurrence lasts a minute, so its second entry runs from 08:02 to 08:03; starting from a cut
    // 08:00 would have given 08:01.
    write(calendarText(
        event("UID:s\r\nDTSTART:20310307T090040\r\nDTEND:20310307T100059\r\n") +
        event("UID:d\r\nDTSTART:20310307T110000\r\nDURATION:PT30M45S\r\n") +
        event("UID:z\r\nDTSTART:20310307T120015Z\r\nDTEND:20310307T130030Z\r\n") +
        event("UID:r\r\nDTSTART:20310308T080030\r\nDTEND:20310308T080130\r\nRRULE:FREQ=SECONDLY;INTERVAL=90;COUNT=2\r\n")));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), (std::vector<std::string>{
                                                       "2031-03-07 09:00-2031-03-07 10:00 2",
                                                       "2031-03-07 11:00-2031-03-07 11:30 2",
                                                       "2031-03-07 13:00-2031-03-07 14:00 2",
                                                       "2031-03-08 08:00-2031-03-08 08:01 2",
                                                       "2031-03-08 08:02-2031-03-08 08:03 2",
                                                   }));
}

TEST_F(DeviceCalendarTest, OtherRestrictionTextsAreNotUnderstood) {
    // The file itself is readable and holds an appointment, so a search without a value can only
    // come from its restriction text.
    write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\n")));
    // Two forms are understood, and each text here misses one of them by a detail: no bound on the
    // end, a trailing blank, a day without ".00", a day that is not a number, a blank after ">="
    // in the date form, a two-digit year, a month 13, 29 February in a year that is not a leap
    // year, another order of the date, or the end in place of the start.
    for (const wchar_t* text : {
             L"",
             L"[Start] >= \"<47914.00\"",
             L"[Start] >= \"<47914.00\" AND [End] >= \"<47914.00\" ",
             L"[Start] >= \"<47914\" AND [End] >= \"<47914\"",
             L"[Start] >= \"<x.00\" AND [End] >= \"<47914.00\"",
             L"[Start] >= \"3/7/2031\"",
             L"[Start] >=\"3/7/31\"",
             L"[Start] >=\"13/1/2031\"",
             L"[Start] >=\"2/29/2031\"",
             L"[Start] >=\"2031-03-07\"",
             L"[End] >=\"3/7/2031\"",
         }) {
        EXPECT_FALSE(calendar->findAppointments(text, true).has_value()) << std::wstring(text).size();
    }
}

TEST_F(DeviceCalendarTest, ShortDateIsMonthDayYearAndSearchesFromThatDay) {
    // Month and day carry no leading zeros, and the time of day does not matter.
    EXPECT_EQ(calendar->shortDate(LocalTime{2031, 3, 7, 15, 20, 0, 5}), L"3/7/2031");
    EXPECT_EQ(calendar->shortDate(LocalTime{2031, 12, 25, 0, 0, 0, 4}), L"12/25/2031");
    write(calendarText(event("UID:1\r\nDTSTART:20311225T090000\r\nDTEND:20311225T100000\r\n")));
    // The text made by shortDate must be one that the search understands. It names the whole day,
    // so an appointment begun at 09:00 is found although the time passed in is 15:00.
    EXPECT_EQ(find(L"[Start] >=\"" + calendar->shortDate(LocalTime{2031, 12, 25, 15, 0, 0, 4}) + L"\"").size(), 1u);
}

TEST_F(DeviceCalendarTest, CancelledAppointmentsTakeNoTime) {
    // A cancelled appointment is left out of the answer altogether; it is not given with a busy
    // status of free.
    write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\nSTATUS:CANCELLED\r\n")));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), std::vector<std::string>{});
}

TEST_F(DeviceCalendarTest, MissingOrEmptyStoreIsAnEmptyCalendarAndAnUnreadableOneGivesNothing) {
    // Two outcomes are told apart: an empty list when there is no file or nothing in it, and no
    // value when there is something that is not a calendar. A caller can so tell a free day from a
    // failed reading.
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), std::vector<std::string>{}) << "no file";
    write("");
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), std::vector<std::string>{}) << "empty file";
    write("this is not a calendar\n");
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true));
    write("BEGIN:VEVENT\r\nDTSTART:20310307T090000\r\nEND:VEVENT\r\n");
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true)) << "an event without a calendar";
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true)) << "a folder";
}

TEST_F(DeviceCalendarTest, ChangesToTheStorePostOneNotificationToEachAskingWindow) {
    std::vector<std::pair<platform::Hwnd, std::uint32_t>> received;
    // Keeps each message in the order of delivery, so the comparison below checks both the number
    // of messages and the order of the windows.
    auto recorder = [&](platform::Hwnd window, std::uint32_t message, platform::WParam, platform::LParam) {
        received.emplace_back(window, message);
        return platform::LResult{0};
    };
    auto first = station->createWindow(L"Watch", L"First", 0, recorder);
    auto second = station->createWindow(L"Watch", L"Second", 0, recorder);
    // Zero is no window, so the request is refused.
    EXPECT_FALSE(calendar->requestChangeNotifications(0));
    ASSERT_TRUE(calendar->requestChangeNotifications(first));
    ASSERT_TRUE(calendar->requestChangeNotifications(second));
    ASSERT_TRUE(calendar->requestChangeNotifications(second)) << "asking again changes nothing";

    // The store is changed through CalendarFile here, whose save has to be noticed as a change,
    // just as the plain removal of the file is further down.
    device::CalendarFile appointments;
    ASSERT_TRUE(appointments.add({LocalTime{2031, 3, 7, 9, 0, 0, 5}, LocalTime{2031, 3, 7, 10, 0, 0, 5}}));
    ASSERT_TRUE(appointments.save(file()));
    ASSERT_TRUE(runUntil([&] { return received.size() >= 2; }));
    // The condition never becomes true, so the loop simply runs on for 200 milliseconds. A surplus
    // message, from the repeated request or from a save seen as several changes, would arrive in
    // that time and fail the comparison.
    runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(received, (std::vector<std::pair<platform::Hwnd, std::uint32_t>>{{first, platform::WM_DBNOTIFICATION},
                                                                                {second, platform::WM_DBNOTIFICATION}}));
    // The number is checked as well as the name, because the receiver gets only the number.
    EXPECT_EQ(platform::WM_DBNOTIFICATION, 0x3FDu);

    // Emptied so that the count below is reached only by messages about the removal.
    received.clear();
    std::filesystem::remove(file());
    ASSERT_TRUE(runUntil([&] { return received.size() >= 2; })) << "a removed store is a change too";
}

// A file from outside must not hold the reader: a rule finer than a day that no day matches makes
// a single step of the library walk for centuries, and many never-ending rules would give millions
// of occurrences. The first is shown at its own start only; each of the others stays in its bound.
TEST_F(DeviceCalendarTest, RecurrenceBombsAreBounded) {
    // No February has a 30th day, so the first rule never yields a date, and only the event's own
    // start is shown. The hourly series beside it must still be complete, with its starts at
    // 10:00, 11:00 and 12:00.
    write(calendarText(event("UID:x\r\nDTSTART:20310301T090000\r\nDTEND:20310301T093000\r\n"
                             "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n") +
                       event("UID:h\r\nDTSTART:20310301T100000\r\nDTEND:20310301T103000\r\n"
                             "RRULE:FREQ=HOURLY;COUNT=3\r\n")));
    EXPECT_EQ(find(L"[Start] >=\"3/1/2031\""), (std::vector<std::string>{
                                                   "2031-03-01 09:00-2031-03-01 09:30 2",
                                                   "2031-03-01 10:00-2031-03-01 10:30 2",
                                                   "2031-03-01 11:00-2031-03-01 11:30 2",
                                                   "2031-03-01 12:00-2031-03-01 12:30 2",
                                               }));

    std::string body;
    // Every event has its own UID, so these are twenty separate series and not replacements of one
    // another. All start at the same minute.
    for (int i = 0; i < 20; ++i)
        body += event("UID:m" + std::to_string(i) + "\r\nDTSTART:20310301T090000\r\nDTEND:20310301T090100\r\n"
                      "RRULE:FREQ=MINUTELY\r\n");
    write(calendarText(body));
    auto found = calendar->findAppointments(L"[Start] >=\"3/1/2031\"", true);
    ASSERT_TRUE(found);
    // Each series gives at most ten thousand occurrences to a search: twenty rules of a year of
    // minutes each ask for ten million.
    EXPECT_EQ(found->size(), 20u * 10000u);
}

// One series must not hide the others: a fine-grained series from January, or forty daily
// series from 1990, leave a later weekly meeting in place.
TEST_F(DeviceCalendarTest, EachSeriesHasItsOwnBound) {
    // From 1 January to 7 March are 65 days, so this series has 93,600 occurrences before the
    // searched day. That is far more than the ten thousand one series may give, so a bound shared
    // by all series would be used up before the meeting is reached.
    std::string body = event("UID:minutely\r\nDTSTART:20310101T000000\r\nDTEND:20310101T000000\r\nRRULE:FREQ=MINUTELY\r\n");
    // Each daily series has 15,040 occurrences before the searched day, also more than ten
    // thousand. They are found to the end of the year only if the ones before the searched days do
    // not count against the bound.
    for (int i = 0; i < 40; ++i)
        body += event("UID:daily" + std::to_string(i) + "\r\nDTSTART:19900101T070000\r\nDTEND:19900101T071500\r\n"
                      "RRULE:FREQ=DAILY\r\n");
    body += event("UID:monday\r\nDTSTART:20310303T100000\r\nDTEND:20310303T110000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n");
    write(calendarText(body));
    const auto found = find(dayRestriction(kMarch7th2031));
    // Counts one exact text, because the answer holds thousands of entries from the other series.
    // It also shows an occurrence that was given twice.
    auto count = [&](const std::string& shownTimes) { return std::count(found.begin(), found.end(), shownTimes); };
    EXPECT_EQ(count("2031-03-10 10:00-2031-03-10 11:00 2"), 1) << "the first Monday after the searched day";
    EXPECT_EQ(count("2032-03-01 10:00-2032-03-01 11:00 2"), 1) << "the last Monday of the searched year";
    EXPECT_EQ(count("2032-03-06 07:00-2032-03-06 07:15 2"), 40) << "every daily series to the end of the year";
}

// Series begun long ago jump to the searched days by whole periods and give exactly their own
// occurrences there.
TEST_F(DeviceCalendarTest, OldSeriesGiveExactlyTheirOccurrencesInTheSearchedDays) {
    struct Case {
        std::string rule;
        std::string start;
        std::size_t count;
        std::string first, last;
    };
    // The first row: 7 March 2031 is 15,040 days after the start, one more than a multiple of
    // three, so the next occurrence is on 9 March. The second row: 15,040 of its 15,054
    // occurrences lie earlier, which leaves 14, from 7 to 20 March. The fourth row: a month
    // without a 31st gives nothing, so September and November drop out and March, May, July and
    // January remain.
    const Case cases[] = {
        {"FREQ=DAILY;INTERVAL=3", "19900101T090000", 122, "2031-03-09 09:00", "2032-03-06 09:00"},
        {"FREQ=DAILY;COUNT=15054", "19900101T090000", 14, "2031-03-07 09:00", "2031-03-20 09:00"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "19950102T090000", 52, "2031-03-10 09:00", "2032-02-25 09:00"},
        {"FREQ=MONTHLY;INTERVAL=2", "20000131T090000", 4, "2031-03-31 09:00", "2032-01-31 09:00"},
        {"FREQ=MONTHLY;BYDAY=-1FR", "19800125T090000", 12, "2031-03-28 09:00", "2032-02-27 09:00"},
        {"FREQ=HOURLY;INTERVAL=5", "20000101T000000", 1757, "2031-03-07 03:00", "2032-03-06 23:00"},
    };
    for (const auto& c : cases) {
        write(calendarText(event("UID:s\r\nDTSTART:" + c.start + "\r\nDURATION:PT30M\r\nRRULE:" + c.rule + "\r\n")));
        const auto found = find(dayRestriction(kMarch7th2031));
        // An empty or short answer stops the test here, before its first and last entries are
        // read.
        ASSERT_EQ(found.size(), c.count) << c.rule;
        // The first 16 characters of the text are the start, as in "2031-03-09 09:00".
        EXPECT_EQ(found.front().substr(0, 16), c.first) << c.rule;
        EXPECT_EQ(found.back().substr(0, 16), c.last) << c.rule;
    }
}

// A zone definition whose changes repeat every minute would hold every search for minutes; it
// is not followed (its times read as floating), the log says so, and the rest of the calendar works.
TEST_F(DeviceCalendarTest, AZoneChangingMoreOftenThanYearlyIsNotFollowedAndIsReported) {
    // The log gets a fixed clock, so its entries do not depend on when the test runs.
    device::DeviceLog log(state.root / "log.jsonl", "test", [] { return std::string("2031-03-07 00:00:00"); });
    calendar = std::make_unique<device::DeviceCalendar>(file(), *loop, *station, &log);
    // Both halves of this zone change every minute, one by a minutely rule and the other by a step
    // of 60 seconds. A rule counts by how often it repeats, not by the name of its frequency.
    write(calendarText(
        "BEGIN:VTIMEZONE\r\nTZID:Storm\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n"
        "TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700101T000030\r\n"
        "RRULE:FREQ=SECONDLY;INTERVAL=60\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0000\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n" +
        event("UID:storm\r\nDTSTART;TZID=Storm:20310307T090000\r\nDTEND;TZID=Storm:20310307T100000\r\n") +
        event("UID:plain\r\nDTSTART:20310307T110000\r\nDTEND:20310307T120000\r\n")));
    // 09:00 in the zone that is not followed stays 09:00 local time, and the event without a zone
    // is unaffected.
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)),
              (std::vector<std::string>{"2031-03-07 09:00-2031-03-07 10:00 2", "2031-03-07 11:00-2031-03-07 12:00 2"}));
    const auto entries = log.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "calendar.partly_read");
    // The entry names the zone, so that a reader of the log can find it in the calendar.
    EXPECT_NE(entries[0].field("reason").find("Storm"), std::string::npos) << entries[0].line;
    // The same search over an unchanged file still answers in full, and must not add a second
    // entry.
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)).size(), 2u);
    EXPECT_EQ(log.read().size(), 1u) << "told once for one version of the file";
}

TEST_F(DeviceCalendarTest, AnUnreadableStoreIsReportedOnce) {
    device::DeviceLog log(state.root / "log.jsonl", "test", [] { return std::string("2031-03-07 00:00:00"); });
    calendar = std::make_unique<device::DeviceCalendar>(file(), *loop, *station, &log);
    write("BEGIN:VEVENT\r\nEND:VEVENT\r\n");
    // Both searches fail, yet the log below holds a single entry: the report belongs to the
    // version of the file and not to the search.
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true));
    EXPECT_FALSE(calendar->findAppointments(dayRestriction(kMarch7th2031), true));
    const auto entries = log.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "calendar.unreadable");
    EXPECT_NE(entries[0].field("reason").find("BEGIN:VCALENDAR"), std::string::npos) << entries[0].line;
}

// The searches of one role cost one parse: the answer is kept while the file stays the same.
TEST_F(DeviceCalendarTest, AnAnswerIsKeptWhileTheFileStaysTheSame) {
    // The first search leaves an answer in memory. The save then replaces the file, and the same
    // search on the same object must give the new time, 11:00, and nothing of the old one.
    write(calendarText(event("UID:1\r\nDTSTART:20310307T090000\r\nDTEND:20310307T100000\r\n")));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)).size(), 1u);
    device::CalendarFile changed;
    ASSERT_TRUE(changed.add({LocalTime{2031, 3, 7, 11, 0, 0, 5}, LocalTime{2031, 3, 7, 12, 0, 0, 5}}));
    ASSERT_TRUE(changed.save(file()));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), std::vector<std::string>{"2031-03-07 11:00-2031-03-07 12:00 2"})
        << "a new file is read afresh";
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// What one process read is kept beside the calendar for the next: searches of the weeks after it
// are answered from that reading exactly as a parse of the file would answer them.
class CalendarReadingTest : public DeviceCalendarTest {
protected:
    // The three events differ in what a kept reading has to carry: categories and a repeating
    // rule, a start on the day before the searched one, and a busy status other than the usual 2.
    void SetUp() override {
        DeviceCalendarTest::SetUp();
        write(calendarText(
            event("UID:w\r\nDTSTART:20310303T090000\r\nDTEND:20310303T100000\r\nRRULE:FREQ=WEEKLY\r\n"
                  "CATEGORIES:Work\r\nSUMMARY:Weekly\r\n") +
            event("UID:n\r\nDTSTART:20310306T230000\r\nDTEND:20310307T010000\r\nSUMMARY:Night\r\n") +
            event("UID:l\r\nDTSTART:20310401T080000\r\nDTEND:20310401T090000\r\nX-MICROSOFT-CDO-BUSYSTATUS:FREE\r\n")));
    }
    // The name is that of the calendar file with ".reading" added, in the same folder.
    std::filesystem::path reading() const { return state.root / "calendar.ics.reading"; }
    // The answers of a fresh process that has to parse the file.
    std::vector<std::string> parsed(const std::wstring& restriction) {
        // With the kept reading removed and a new object that remembers nothing, the answer has to
        // come from the file itself. The tests use it as the yardstick for the faster ways.
        std::filesystem::remove(reading());
        device::DeviceCalendar fresh(file(), *loop, *station);
        auto found = fresh.findAppointments(restriction, true);
        return found ? shown(*found) : std::vector<std::string>{"(unreadable)"};
    }
    // Does the same as parsed() but leaves the kept reading in place, so that the new object can
    // answer from it.
    std::vector<std::string> fromAnotherProcess(const std::wstring& restriction) {
        device::DeviceCalendar other(file(), *loop, *station);
        auto found = other.findAppointments(restriction, true);
        return found ? shown(*found) : std::vector<std::string>{"(unreadable)"};
    }
};

TEST_F(CalendarReadingTest, SearchesOfTheFollowingWeeksAreAnsweredFromTheKeptReadingAsFromTheFile) {
    // The reading is made by a search from 7 March. The others start later, up to 30 days on, and
    // one uses the date form, so a single reading has to serve several starts and both kinds of
    // bound.
    const std::vector<std::wstring> searches = {dayRestriction(kMarch7th2031), dayRestriction(kMarch7th2031 + 1),
                                                dayRestriction(kMarch7th2031 + 30), L"[Start] >=\"3/20/2031\""};
    for (const auto& search : searches) {
        // This comes before the reading is made, because parsed() removes whatever reading is
        // there.
        const auto expected = parsed(search);
        find(dayRestriction(kMarch7th2031));  // this process reads and keeps a reading
        ASSERT_TRUE(std::filesystem::exists(reading()));
        EXPECT_EQ(std::filesystem::status(reading()).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << "the appointments are readable by the device's user only";
        EXPECT_EQ(fromAnotherProcess(search), expected) << std::string(search.begin(), search.end());
        // A new object forgets the answer held in memory, so the next round's search has to read
        // again and leave a reading for the comparison.
        calendar = std::make_unique<device::DeviceCalendar>(file(), *loop, *station);
    }
}

TEST_F(CalendarReadingTest, AKeptReadingIsWhatTheNextProcessAnswersFrom) {
    // Makes the kept reading that is loaded and replaced below.
    find(dayRestriction(kMarch7th2031));
    const std::int64_t march7th = device::civilSeconds(LocalTime{2031, 3, 7, 0, 0, 0, 5});
    // Put a reading of one made-up appointment in its place, for the same version of the file.
    auto kept = device::loadCalendarReading(file(), device::calendarVersion(file()).value_or(""),
                                             device::Recurrences::Expand, march7th, march7th);
    // The version, the kind of search and the span are taken over from this reading, so the
    // replacement fits the same file and the same search.
    ASSERT_TRUE(kept.has_value());
    device::CalendarOccurrence madeUp{{LocalTime{2031, 3, 8, 12, 0, 0, 6}, LocalTime{2031, 3, 8, 13, 0, 0, 6}, 3, L"Odd"},
                                      L"Made up"};
    // Only the made-up appointment goes in. The calendar file knows nothing of it, so finding it
    // below proves that the kept reading was used and the file was not parsed.
    device::keepCalendarReading(file(), device::makeCalendarReading(kept->version, kept->recurrences, kept->from,
                                                                      kept->to, {}, {madeUp}));
    EXPECT_EQ(fromAnotherProcess(dayRestriction(kMarch7th2031)),
              (std::vector<std::string>{"2031-03-08 12:00-2031-03-08 13:00 3 [Odd]"}));
}

TEST_F(CalendarReadingTest, AReadingMadeInAnotherDeviceZoneIsNotUsed) {
    // 12:00 UTC is 13:00 in Berlin and 07:00 in New York, whose summer time has not yet begun on 7
    // March. The calendar file does not change, so only the zone can make the kept reading unfit.
    write(calendarText(event("UID:u\r\nDTSTART:20310307T120000Z\r\nDTEND:20310307T130000Z\r\n")));
    EXPECT_EQ(find(dayRestriction(kMarch7th2031)), (std::vector<std::string>{"2031-03-07 13:00-2031-03-07 14:00 2"}));
    // Without a reading in place, the check after the change of zone would show nothing.
    ASSERT_TRUE(std::filesystem::exists(reading()));
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    EXPECT_EQ(fromAnotherProcess(dayRestriction(kMarch7th2031)),
              (std::vector<std::string>{"2031-03-07 07:00-2031-03-07 08:00 2"}));
}

// Berlin's clocks go back on 2031-10-26 (day 48147): 02:00 to 03:00 comes twice. Times given in
// UTC or in a zone name their pass (fold 1 for the second); floating times the first.
TEST_F(CalendarReadingTest, TimesOfTheRepeatedHourKeepTheirPassInTheFileAndInTheKeptReading) {
    write(calendarText(
        // 02:50 summer time to 02:10 winter time: 20 minutes.
        event("UID:a\r\nDTSTART:20311026T005000Z\r\nDTEND:20311026T011000Z\r\n") +
        // 02:30 to 02:30 an hour later, written in New York's zone (20:30 to 21:30 the day before).
        event("UID:b\r\nDTSTART;TZID=America/New_York:20311025T203000\r\n"
              "DTEND;TZID=America/New_York:20311025T213000\r\n") +
        event("UID:c\r\nDTSTART:20311026T023000\r\nDTEND:20311026T024000\r\n")));
    // Adds the folds of the start and the end as two digits, so "01" means a start in the first
    // pass and an end in the second. A failed search becomes an empty list, which does not match
    // the expected one.
    auto folds = [](const std::optional<std::vector<Appointment>>& found) {
        std::vector<std::string> out;
        for (const auto& a : found.value_or(std::vector<Appointment>{}))
            out.push_back(show(a) + " " + std::to_string(a.start.fold) + std::to_string(a.end.fold));
        return out;
    };
    // The first entry ends at 01:30 UTC, an hour after its start, although the clock shows 02:30
    // for both. The last ends at an earlier clock time than it starts. Only the folds tell these
    // apart from an empty or a backward appointment.
    const std::vector<std::string> expected{
        "2031-10-26 02:30-2031-10-26 02:30 2 01",
        "2031-10-26 02:30-2031-10-26 02:40 2 00",
        "2031-10-26 02:50-2031-10-26 02:10 2 01",
    };
    // Removed so that the first answer comes from the file. That search then leaves the reading
    // from which the second object answers.
    std::filesystem::remove(reading());
    EXPECT_EQ(folds(calendar->findAppointments(dayRestriction(48147), true)), expected);
    ASSERT_TRUE(std::filesystem::exists(reading()));
    device::DeviceCalendar other(file(), *loop, *station);
    EXPECT_EQ(folds(other.findAppointments(dayRestriction(48147), true)), expected) << "from the kept reading";
}

// A kept reading whose bytes are well formed but whose values no reading gives is not trusted:
// the file is read again and the reading kept afresh.
TEST_F(CalendarReadingTest, AKeptReadingWithValuesNoReadingGivesIsIgnoredAndRebuilt) {
    using Occurrence = device::CalendarReading::Occurrence;
    const auto search = dayRestriction(kMarch7th2031);
    const auto expected = parsed(search);
    // Noon on 8 March lies inside the searched span, so each record below is wrong only in the way
    // its text says.
    const std::int64_t noon = device::civilSeconds(LocalTime{2031, 3, 8, 12, 0, 0, 6});
    struct Damage {
        const char* what;
        Occurrence record;
    };
    // A record counts only if its times are whole minutes and within bounds, its start is inside
    // the span read and its busy status is 0 to 3. The two extreme times would overflow if they
    // were used in sums before being checked. The last record ends half an hour before it starts,
    // which is possible only when the clocks go back, and they do not in March.
    const Damage damages[] = {
        {"an end a day before its start", {noon, noon - 86400, 2, 0, 0, 0}},
        {"a start of INT64_MIN", {std::numeric_limits<std::int64_t>::min(), noon, 2, 0, 0, 0}},
        {"an end of INT64_MAX", {noon, std::numeric_limits<std::int64_t>::max(), 2, 0, 0, 0}},
        {"a busy status of -1", {noon, noon + 3600, -1, 0, 0, 0}},
        {"a busy status of 4", {noon, noon + 3600, 4, 0, 0, 0}},
        {"a start within a minute", {noon + 7, noon + 3600, 2, 0, 0, 0}},
        {"a start after the span read", {noon + 400LL * 86400, noon + 401LL * 86400, 2, 0, 0, 0}},
        {"folds of no known kind", {noon, noon + 3600, 2, 0, 0, 4}},
        {"an end earlier on the clock where it is not set back", {noon, noon - 1800, 2, 0, 0, 2}},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        find(search);  // this process reads and keeps a good reading
        const auto version = device::calendarVersion(file()).value_or("");
        // Loads the good reading just kept; it serves as the base for the damaged one and as the
        // measure for the rebuilt one.
        auto kept = device::loadCalendarReading(file(), version, device::Recurrences::Expand, noon, noon);
        ASSERT_TRUE(kept.has_value());
        // The same reading, its texts kept, with the damaged record in place of its records.
        device::CalendarReading damaged = *kept;
        // Room for exactly one record. The copy would otherwise still point at the records of the
        // good reading, which is needed unchanged for the comparison below.
        damaged.storage = device::blockOfBytes(sizeof(Occurrence));
        std::memcpy(damaged.storage.get(), static_cast<const void*>(&damage.record), sizeof(Occurrence));
        // The pointer and the count must both describe the new block: it holds one record, and a
        // count left over from the good reading would reach past its end.
        damaged.records = damaged.storage.get();
        damaged.count = 1;
        device::keepCalendarReading(file(), damaged);

        EXPECT_EQ(fromAnotherProcess(search), expected);
        // Loading succeeds again only if the search above replaced the damaged reading with a good
        // one.
        auto rebuilt = device::loadCalendarReading(file(), version, device::Recurrences::Expand, noon, noon);
        ASSERT_TRUE(rebuilt.has_value()) << "kept afresh";
        // Compares the whole span of the reading, not just the searched day, so that records
        // missing or changed further on would show.
        EXPECT_EQ(shown(rebuilt->appointments(kept->from, kept->to, device::Span::Overlapping)),
                  shown(kept->appointments(kept->from, kept->to, device::Span::Overlapping)));
        // The next round starts with an object that has no answer in memory.
        calendar = std::make_unique<device::DeviceCalendar>(file(), *loop, *station);
    }
}

// An appointment across the autumn change ends earlier on the clock than it began: its reading is
// kept and used like any other.
TEST_F(CalendarReadingTest, AnAppointmentEndingEarlierOnTheClockAcrossTheAutumnChangeIsKept) {
    write(calendarText(event("UID:a\r\nDTSTART:20311026T005000Z\r\nDTEND:20311026T011000Z\r\n")));
    // Day 47914 + 233 = 48147.
    const int october26th2031 = kMarch7th2031 + 233;
    const auto search = dayRestriction(october26th2031);
    const auto expected = parsed(search);
    // 02:50 is in summer time and 02:10 in winter time, so the appointment lasts 20 minutes
    // although its end shows the earlier clock time.
    ASSERT_EQ(expected, (std::vector<std::string>{"2031-10-26 02:50-2031-10-26 02:10 2"}));
    find(search);
    const auto version = device::calendarVersion(file()).value_or("");
    const std::int64_t day = device::civilSeconds(LocalTime{2031, 10, 26, 0, 0, 0, 0});
    // A check that simply refused an end before its start would reject this reading, and the file
    // would be parsed anew by each process.
    EXPECT_TRUE(device::loadCalendarReading(file(), version, device::Recurrences::Expand, day, day).has_value());
    EXPECT_EQ(fromAnotherProcess(search), expected);
}

// A reading is of one version of the zone database: its version is part of the reading's.
TEST_F(CalendarReadingTest, TheZoneDatabasesVersionIsPartOfTheReadingsVersion) {
    // Times given in a zone are stored in a reading after conversion. Another zone database may
    // convert them differently, so its version has to make the reading's version differ even when
    // the calendar file is the same.
    const auto version = device::calendarVersion(file());
    ASSERT_TRUE(version.has_value());
    EXPECT_NE(version->find(" tzdata " + device::zoneDatabaseVersion()), std::string::npos) << *version;
    // An empty version would make the search above match the bare label and prove nothing.
    EXPECT_NE(device::zoneDatabaseVersion(), "");
}

// On the plain path every search parses the file with libical: the same answers, nothing kept.
TEST_F(CalendarReadingTest, ThePlainPathAnswersTheSameAndKeepsNothing) {
    const std::vector<std::wstring> searches = {dayRestriction(kMarch7th2031), dayRestriction(kMarch7th2031 + 30),
                                                L"[Start] >=\"3/20/2031\""};
    std::vector<std::vector<std::string>> fast;
    // Gathered first, while the usual path is in use.
    for (const auto& search : searches)
        fast.push_back(parsed(search));
    // Clears what the faster path left, so that anything found at the end was written by the plain
    // path. The dot at the end of the prefix spares calendar.ics itself.
    for (const auto& kept : std::filesystem::directory_iterator(state.root))
        if (kept.path().filename().string().starts_with("calendar.ics."))
            std::filesystem::remove(kept.path());
    // The path is chosen by a free function and not for one calendar object, so it is set back to
    // Fast before the results are compared.
    device::useCalendarPath(device::CalendarPath::Plain);
    std::vector<std::vector<std::string>> plain;
    for (const auto& search : searches)
        plain.push_back(fromAnotherProcess(search));
    device::useCalendarPath(device::CalendarPath::Fast);
    EXPECT_EQ(plain, fast);
    for (const auto& entry : std::filesystem::directory_iterator(state.root))
        EXPECT_FALSE(entry.path().filename().string().starts_with("calendar.ics.")) << entry.path();
}

TEST_F(CalendarReadingTest, ADamagedOrOutdatedReadingIsNotUsed) {
    const auto expected = parsed(dayRestriction(kMarch7th2031));
    find(dayRestriction(kMarch7th2031));
    // Keeps the bytes of a good reading in memory, because every search below may write a new one
    // over the file.
    const std::string whole = [&] {
        std::ifstream in(reading(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // Cuts to nothing, to a few bytes, to half and to one byte short. The last is the hardest to
    // notice, as everything but the end is in place.
    for (std::size_t cut : {std::size_t(0), std::size_t(10), whole.size() / 2, whole.size() - 1}) {
        // Every round starts from the good bytes again, so that it tests its own cut and not what
        // the search before it left behind.
        std::ofstream(reading(), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        EXPECT_EQ(fromAnotherProcess(dayRestriction(kMarch7th2031)), expected) << "cut at " << cut;
    }
    std::string garbled = whole;
    // From byte 30 on, every seventh byte is overwritten: 30, 37, 44 and so on. The length stays
    // the same, so a check of the size alone would not notice.
    for (std::size_t i = 30; i < garbled.size(); i += 7)
        garbled[i] = char(0xFF);
    std::ofstream(reading(), std::ios::binary | std::ios::trunc) << garbled;
    EXPECT_EQ(fromAnotherProcess(dayRestriction(kMarch7th2031)), expected) << "garbled";

    // The reading is whole again, so what follows is about its age only: it belongs to the earlier
    // calendar text, and the changed file must be read instead.
    std::ofstream(reading(), std::ios::binary | std::ios::trunc) << whole;
    write(calendarText(event("UID:x\r\nDTSTART:20310307T120000\r\nDTEND:20310307T130000\r\n")));
    EXPECT_EQ(fromAnotherProcess(dayRestriction(kMarch7th2031)),
              (std::vector<std::string>{"2031-03-07 12:00-2031-03-07 13:00 2"}))
        << "the file changed: its old reading is not used";
}

}  // namespace
}  // namespace cwx::test
