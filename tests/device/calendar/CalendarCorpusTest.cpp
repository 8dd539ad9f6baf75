// The reader against files modelled on common producers' exports (tests/device/calendar/corpus),
// with the times worked out by hand from each file. Device local time is Europe/Berlin.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

namespace cwx::test {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

// Taken from the path the compiler was given for this source, so the tests read the corpus from
// the source tree and need it to be there when they run.
const fs::path kCorpus = fs::path(__FILE__).parent_path() / "corpus";

// "YYYY-MM-DD HH:MM-YYYY-MM-DD HH:MM busy summary"
std::string show(const device::CalendarOccurrence& o) {
    const auto& a = o.appointment;
    // The fixed part takes 36 characters for four-digit years and a one-digit busy status. The
    // summary is added outside the buffer, so a long one is not cut off.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d-%04d-%02d-%02d %02d:%02d %d ", a.start.year,
                  a.start.month, a.start.day, a.start.hour, a.start.minute, a.end.year, a.end.month, a.end.day,
                  a.end.hour, a.end.minute, a.busyStatus);
    return text + device::toUtf8(o.summary);
}

// Puts the whole process into Europe/Berlin for one test and restores the previous zone
// afterwards. The expected times below are Berlin times, so a test that reads the corpus without
// this fixture would depend on the machine's zone.
class CalendarCorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied before setenv, because the pointer getenv returns may not outlive a
        // change of the environment.
        if (const char* zone = ::getenv("TZ"))
            savedZone = zone;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    // An unset TZ and an empty one mean different things to the C library, so the variable is
    // removed when there was none before. The tzset makes the C library take up the restored zone
    // for the tests that follow.
    void TearDown() override {
        if (savedZone)
            ::setenv("TZ", savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A file that does not load is reported with its reason and replaced by an empty calendar.
    // ASSERT_TRUE cannot be used here, since it returns without a value, and the caller's
    // comparison still runs without touching an empty optional.
    static device::CalendarFile load(const std::string& name) {
        std::string why;
        auto calendar = device::CalendarFile::load(kCorpus / name, &why);
        EXPECT_TRUE(calendar) << name << ": " << why;
        return calendar ? std::move(*calendar) : device::CalendarFile();
    }
    static std::vector<std::string> listed(const device::CalendarFile& calendar, LocalTime from, int days,
                                           device::CalendarNotes* notes = nullptr) {
        // The end is counted in civil seconds, where a day is 86400 even when the clock changes.
        // From 1 March, 32 days give 2 April 00:00 although 30 March has only 23 hours in Berlin.
        const auto to = device::fromCivilSeconds(device::civilSeconds(from) + std::int64_t{days} * 86400);
        std::vector<std::string> out;
        // The lines keep the order in which the calendar gives the occurrences, so the expected
        // lists check the order as well as the times.
        for (const auto& o : calendar.occurrences(from, to, device::Recurrences::Expand, device::Span::Starting, notes))
            out.push_back(show(o));
        return out;
    }
    std::optional<std::string> savedZone;
};

// The last field is the weekday counted from Sunday as 0; 1 March 2031 is a Saturday, hence 6.
const LocalTime kMarch1st2031{2031, 3, 1, 0, 0, 0, 6};

TEST_F(CalendarCorpusTest, GoogleExportSeriesExceptionsAllDayAndCancelled) {
    // The window runs up to 2 April and so spans the change to summer time on 30 March. The
    // meeting stays at 10:00 on both 24 and 31 March, which shows that the series repeats by local
    // time and not by a fixed number of seconds.
    EXPECT_EQ(listed(load("google-berlin-export.ics"), kMarch1st2031, 32),
              (std::vector<std::string>{
                  "2031-03-03 10:00-2031-03-03 11:00 2 Team meeting",
                  "2031-03-10 14:00-2031-03-10 15:00 2 Team meeting (moved)",
                  "2031-03-12 00:00-2031-03-13 00:00 0 Day off",
                  "2031-03-24 10:00-2031-03-24 11:00 2 Team meeting",
                  "2031-03-25 23:55-2031-03-26 00:05 2 Across midnight and the clock change",
                  "2031-03-26 23:55-2031-03-27 00:05 2 Across midnight and the clock change",
                  "2031-03-27 23:55-2031-03-28 00:05 2 Across midnight and the clock change",
                  "2031-03-31 10:00-2031-03-31 11:00 2 Team meeting",
                  "2031-04-01 12:00-2031-04-01 12:10 2 Across midnight and the clock change",
              }))
        << "the first month; 17 March is excluded and the cancelled call is left out";
    // 7 July is the Monday 18 weeks after 3 March, so the open-ended part of the series is checked
    // well inside summer time too.
    const auto summer = listed(load("google-berlin-export.ics"), LocalTime{2031, 7, 7, 0, 0, 0, 1}, 1);
    EXPECT_EQ(summer, (std::vector<std::string>{"2031-07-07 09:00-2031-07-07 09:30 2 Summer review",
                                                "2031-07-07 10:00-2031-07-07 11:00 2 Team meeting"}));
}

// A zone name the zone database knows is read by the database, whatever the file's definition.
TEST_F(CalendarCorpusTest, KnownZoneNamesFollowTheZoneDatabaseForEveryYear) {
    // With UTC+1 all year, 09:00 would be 08:00 UTC, which is 10:00 on a Berlin clock in July. The
    // expected 09:00 appears only when the summer offset is applied.
    EXPECT_EQ(listed(load("one-rule-berlin.ics"), LocalTime{2031, 7, 8, 0, 0, 0, 2}, 1),
              std::vector<std::string>{"2031-07-08 09:00-2031-07-08 10:00 2 Feed event in summer"})
        << "a one-rule Berlin would put it an hour late";
    // On 20 March and 1 November New York is on summer time and Berlin is not, so they are five
    // hours apart and 14:00 here is 09:00 there. The rules before 2007 changed in April and at the
    // end of October; they would make it six hours and give 15:00 on both days.
    const auto file = load("partial-years-zones.ics");
    EXPECT_EQ(listed(file, kMarch1st2031, 300), (std::vector<std::string>{
                                                    "2031-03-20 14:00-2031-03-20 15:00 2 New York after the March change",
                                                    "2031-07-09 09:00-2031-07-09 10:00 2 Berlin in summer",
                                                    "2031-11-01 14:00-2031-11-01 15:00 2 New York before the November change",
                                                    "2031-12-03 09:00-2031-12-03 10:00 2 Berlin in winter",
                                                }))
        << "New York behind a vendor prefix with the rules before 2007; Berlin with changes for 2018-2020 only";
}

TEST_F(CalendarCorpusTest, WindowsZoneNamesAreMappedAndAnUnknownZoneIsNoted) {
    device::CalendarNotes notes;
    // Sydney is at UTC+11 in early March, so 09:00 there on the 5th is 23:00 here on the 4th. The
    // appointment in the unknown zone is still listed, at 09:00, and the problem is told through
    // the notes.
    EXPECT_EQ(listed(load("outlook-windows-zones.ics"), kMarch1st2031, 183, &notes),
              (std::vector<std::string>{
                  "2031-03-04 23:00-2031-03-05 00:00 2 Sydney meeting",
                  "2031-03-06 16:00-2031-03-06 17:00 3 Call with New York",
                  "2031-03-08 09:00-2031-03-08 10:00 2 Unknown zone",
                  "2031-07-07 09:00-2031-07-07 10:00 1 Berlin by Windows name",
              }));
    // An assertion that ends the test, because front() on an empty list is undefined. Exactly one
    // note also means that the Windows names that could be mapped added none.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes.front().find("Nowhere Standard Time"), std::string::npos) << notes.front();
}

TEST_F(CalendarCorpusTest, FloatingTimesTakeTheCalendarsZone) {
    // On 4 March Chicago is at UTC-6 and Berlin at UTC+1, seven hours apart. The all-day entry is
    // not shifted by them: it runs from midnight to the next midnight, with the end day exclusive.
    EXPECT_EQ(listed(load("apple-floating-feed.ics"), kMarch1st2031, 7),
              (std::vector<std::string>{"2031-03-05 00:00-2031-03-06 00:00 2 Rest day",
                                        "2031-03-05 02:00-2031-03-05 04:00 2 Home game"}))
        << "19:00 in Chicago is 02:00 the next day in Berlin; an all-day date stays the device's day";
}

TEST_F(CalendarCorpusTest, OverridesReplaceTheirOccurrenceWhateverTheValueTypeOrZone) {
    // An override that fails to find its occurrence would leave the original in the list beside
    // it, so the full comparison catches a missed match. Ids have to be compared as instants:
    // 09:00 in Berlin on 18 March is 08:00 in UTC, and on 25 March it is 04:00 in New York.
    EXPECT_EQ(listed(load("caldav-overrides.ics"), kMarch1st2031, 31),
              (std::vector<std::string>{
                  "2031-03-03 00:00-2031-03-04 00:00 2 Weekly all-day",
                  "2031-03-04 09:00-2031-03-04 10:00 2 Weekly timed",
                  "2031-03-11 00:00-2031-03-12 00:00 2 Weekly all-day (moved a day)",
                  "2031-03-11 12:00-2031-03-11 13:00 2 Weekly timed (moved by date)",
                  "2031-03-17 00:00-2031-03-18 00:00 2 Weekly all-day",
                  "2031-03-18 15:00-2031-03-18 16:00 2 Weekly timed (moved, id in UTC)",
                  "2031-03-24 00:00-2031-03-25 00:00 2 Weekly all-day",
              }))
        << "the occurrence of 25 March is cancelled by an id in New York time";
}

TEST_F(CalendarCorpusTest, TheLatestVersionOfARepeatedAppointmentCounts) {
    EXPECT_EQ(listed(load("repeated-versions.ics"), kMarch1st2031, 7),
              (std::vector<std::string>{"2031-03-05 15:00-2031-03-05 16:00 2 Review (sequence 2)",
                                        "2031-03-06 11:00-2031-03-06 11:15 2 Stand-up (latest stamp)"}));
    // Merging into an empty store must choose the same versions as reading the file directly. Two
    // are taken and two are counted as older, and both ways then list the same appointments.
    device::CalendarFile store;
    const auto merged = store.merge(load("repeated-versions.ics"));
    EXPECT_EQ(merged.taken, 2);
    EXPECT_EQ(merged.older, 2);
    EXPECT_EQ(listed(store, kMarch1st2031, 7), listed(load("repeated-versions.ics"), kMarch1st2031, 7));
}

// Importing one file must not change the times of another: each keeps the zones it came with.
TEST_F(CalendarCorpusTest, EachImportKeepsItsOwnZones) {
    // Builds a calendar whose zone has one fixed offset all year. The zone's name is the same in
    // both calls and only the offset differs, so the two definitions clash when they meet in one
    // store. The uid doubles as the summary, which tells the appointments apart in the lists.
    auto calendarWith = [](const std::string& offset, const std::string& uid) {
        auto file = device::CalendarFile::parse(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Office Time\r\n"
            "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:" + offset + "\r\nTZOFFSETTO:" + offset +
            "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\nBEGIN:VEVENT\r\nUID:" + uid +
            "\r\nDTSTART;TZID=Office Time:20310305T090000\r\nDURATION:PT1H\r\nSUMMARY:" + uid +
            "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        EXPECT_TRUE(file);
        return file ? std::move(*file) : device::CalendarFile();
    };
    device::CalendarFile store;
    store.merge(calendarWith("+0500", "east"));
    store.merge(calendarWith("-0300", "west"));
    store.merge(load("one-rule-berlin.ics"));
    store.merge(load("google-berlin-export.ics"));
    // The store is written out and parsed again, so the clashing zones must stay apart in the text
    // too and not just in memory.
    auto reread = device::CalendarFile::parse(store.text());
    ASSERT_TRUE(reread) << "the store reads back";
    // 09:00 at +0500 is 04:00 UTC and 05:00 in Berlin; 09:00 at -0300 is 12:00 UTC and 13:00 in
    // Berlin. If one definition replaced the other, both would show the same hour.
    const auto expected = std::vector<std::string>{"2031-03-05 05:00-2031-03-05 06:00 2 east",
                                                   "2031-03-05 13:00-2031-03-05 14:00 2 west"};
    EXPECT_EQ(listed(*reread, LocalTime{2031, 3, 5, 0, 0, 0, 3}, 1), expected);
    EXPECT_EQ(listed(*reread, LocalTime{2031, 7, 7, 0, 0, 0, 1}, 2),
              (std::vector<std::string>{"2031-07-07 09:00-2031-07-07 09:30 2 Summer review",
                                        "2031-07-07 10:00-2031-07-07 11:00 2 Team meeting",
                                        "2031-07-08 09:00-2031-07-08 10:00 2 Feed event in summer"}));
}

}  // namespace
}  // namespace cwx::test
