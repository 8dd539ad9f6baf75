// Reading a calendar one appointment at a time, with what each appointment gave kept beside the
// file: every answer is the answer of the whole file parsed at once (CalendarFile), whatever was
// kept before, and after a change only the changed appointments are parsed again.
#include <gtest/gtest.h>

#include <cstring>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "device/calendar/CalendarAppointmentReader.h"
#include "device/calendar/CalendarCacheFile.h"
#include "device/calendar/CalendarFile.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

namespace cwx::test {
namespace {

namespace fs = std::filesystem;
using device::Recurrences;
using device::Span;
using platform::LocalTime;

const fs::path kCorpus = fs::path(__FILE__).parent_path() / "corpus";

std::string show(const platform::Appointment& a) {
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d-%04d-%02d-%02d %02d:%02d %d ", a.start.year,
                  a.start.month, a.start.day, a.start.hour, a.start.minute, a.end.year, a.end.month, a.end.day,
                  a.end.hour, a.end.minute, a.busyStatus);
    return text + device::toUtf8(a.categories) + " / " + device::toUtf8(a.summary);
}

// The notes of a reading, each once, in order.
device::CalendarNotes once(const device::CalendarNotes& notes) {
    device::CalendarNotes out;
    for (const auto& note : notes)
        if (std::find(out.begin(), out.end(), note) == out.end())
            out.push_back(note);
    return out;
}

struct Answer {
    std::vector<std::string> appointments;
    device::CalendarNotes notes;
    bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    for (const auto& a : answer.appointments)
        out << "\n  " << a;
    for (const auto& n : answer.notes)
        out << "\n  note: " << n;
    return out;
}

struct Search {
    std::int64_t from, to;
    Recurrences recurrences;
    Span span;
};

Search search(LocalTime from, int days, Recurrences recurrences = Recurrences::Expand, Span span = Span::Overlapping) {
    const std::int64_t start = device::civilSeconds(from);
    return {start, start + std::int64_t{days} * 86400, recurrences, span};
}

// Device local time is Europe/Berlin unless a test says otherwise.
class CalendarAppointmentReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = ::getenv("TZ"))
            savedZone = zone;
        setZone("Europe/Berlin");
    }
    void TearDown() override {
        if (savedZone)
            ::setenv("TZ", savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    static void setZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

    // The answer of the whole text parsed at once.
    static Answer whole(const std::string& text, const Search& s) {
        std::string why;
        auto calendar = device::CalendarFile::parse(text, &why);
        EXPECT_TRUE(calendar) << why;
        if (!calendar)
            return {};
        Answer answer;
        device::CalendarNotes notes;
        for (const auto& o : calendar->occurrences(device::fromCivilSeconds(s.from), device::fromCivilSeconds(s.to),
                                                   s.recurrences, s.span, &notes)) {
            auto a = o.appointment;
            a.summary = o.summary;
            answer.appointments.push_back(show(a));
        }
        answer.notes = once(notes);
        return answer;
    }
    // The answer read one appointment at a time, with what is kept at kept().
    Answer byAppointments(const std::string& text, const Search& s, device::AppointmentReaderCounts* counts = nullptr) {
        device::CalendarReading reading;
        std::string why;
        EXPECT_TRUE(device::readCalendarTextByAppointments(text, kept(s.recurrences), s.from, s.to, s.recurrences,
                                                           s.span, reading, why, counts))
            << why;
        Answer answer;
        for (const auto& a : reading.appointments(s.from, s.to, s.span))
            answer.appointments.push_back(show(a));
        answer.notes = reading.notes;
        return answer;
    }
    fs::path kept(Recurrences recurrences = Recurrences::Expand) const {
        return device::keptAppointmentsPath(dir.path() / "calendar.ics", recurrences);
    }

    device::test::TempFolder dir;
    std::optional<std::string> savedZone;
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string calendarText(const std::string& body, const std::string& header = "") {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n" + header + body + "END:VCALENDAR\r\n";
}

std::string event(const std::string& properties) { return "BEGIN:VEVENT\r\n" + properties + "END:VEVENT\r\n"; }

const std::string kBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:Custom Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\nEND:VTIMEZONE\r\n";

// A calendar that uses most of what the reader reads: a zone of its own, a weekly series with an
// excluded date and a moved occurrence, an outdated copy, a cancelled appointment, an all-day
// one, one under way at the start of the searches, one with seconds, a counted series and an
// unknown zone.
std::string mixedCalendar() {
    return calendarText(
        kBerlinZone +
        event("UID:weekly\r\nDTSTART;TZID=Custom Berlin:20310303T090000\r\nDTEND;TZID=Custom Berlin:20310303T100000\r\n"
              "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\nEXDATE;TZID=Custom Berlin:20310310T090000\r\nCATEGORIES:Work\r\n"
              "CATEGORIES:Team\r\nSUMMARY:Stand-up\r\n") +
        event("UID:weekly\r\nRECURRENCE-ID;TZID=Custom Berlin:20310317T090000\r\n"
              "DTSTART;TZID=Custom Berlin:20310317T140000\r\nDTEND;TZID=Custom Berlin:20310317T150000\r\nSUMMARY:Moved\r\n") +
        event("UID:copy\r\nSEQUENCE:2\r\nDTSTAMP:20310101T000000Z\r\nDTSTART:20310305T120000Z\r\nDURATION:PT30M\r\n"
              "SUMMARY:Copy two\r\nX-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n") +
        event("UID:copy\r\nSEQUENCE:1\r\nDTSTAMP:20310102T000000Z\r\nDTSTART:20310305T080000Z\r\nDURATION:PT30M\r\n"
              "SUMMARY:Copy one\r\n") +
        event("UID:gone\r\nSTATUS:CANCELLED\r\nDTSTART:20310306T080000\r\nDTEND:20310306T090000\r\n") +
        event("UID:day\r\nDTSTART;VALUE=DATE:20310307\r\nSUMMARY:All day\r\nTRANSP:TRANSPARENT\r\n") +
        event("UID:night\r\nDTSTART:20310302T230000\r\nDTEND:20310303T010000\r\nSTATUS:TENTATIVE\r\n") +
        event("UID:seconds\r\nDTSTART:20310304T090040\r\nDTEND:20310304T093059\r\n") +
        event("UID:counted\r\nDTSTART:20310301T070000\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY;COUNT=12\r\n") +
        event("UID:elsewhere\r\nDTSTART;TZID=Nowhere/Special:20310308T100000\r\nDURATION:PT1H\r\n"));
}

const std::vector<Search>& searches() {
    static const std::vector<Search> all = {
        search({2031, 3, 3, 0, 0, 0, 1}, 401),
        search({2031, 3, 4, 0, 0, 0, 2}, 401),  // a day later, within what a reading keeps
        search({2031, 3, 3, 0, 0, 0, 1}, 401, Recurrences::Expand, Span::Starting),
        search({2031, 3, 3, 0, 0, 0, 1}, 401, Recurrences::FirstOnly),
        search({2031, 7, 1, 0, 0, 0, 2}, 30),
        search({2018, 1, 1, 0, 0, 0, 1}, 60),
        search({1987, 1, 1, 0, 0, 0, 4}, 366),
    };
    return all;
}

TEST_F(CalendarAppointmentReaderTest, EveryAnswerIsTheWholeFilesFirstAndFromWhatWasKept) {
    std::vector<std::pair<std::string, std::string>> calendars{{"mixed", mixedCalendar()}};
    for (const auto& entry : fs::directory_iterator(kCorpus))
        if (entry.path().extension() == ".ics")
            calendars.emplace_back(entry.path().filename().string(), readFile(entry.path()));
    for (const auto& [name, text] : calendars) {
        for (const auto& s : searches()) {
            SCOPED_TRACE(name + " from " + std::to_string(s.from));
            fs::remove(kept(Recurrences::Expand));
            fs::remove(kept(Recurrences::FirstOnly));
            const Answer expected = whole(text, s);
            EXPECT_EQ(byAppointments(text, s), expected);
            device::AppointmentReaderCounts counts;
            EXPECT_EQ(byAppointments(text, s, &counts), expected) << "from what was kept";
            EXPECT_EQ(counts.parsed, 0u);
            EXPECT_FALSE(counts.whole);
        }
    }
}

TEST_F(CalendarAppointmentReaderTest, AfterAChangeOnlyTheChangedAppointmentsAreParsed) {
    const std::string before = mixedCalendar();
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = before;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string added = event("UID:new\r\nDTSTART:20310312T150000\r\nDURATION:PT1H\r\nSUMMARY:New\r\n");
    struct Change {
        const char* what;
        std::string text;
        std::size_t parsed;
    };
    const std::vector<Change> changes = {
        {"one appointment's time", edited("DTSTART:20310304T090040", "DTSTART:20310304T110000"), 1},
        {"one appointment more", edited("END:VCALENDAR", added + "END:VCALENDAR"), 1},
        {"the moved occurrence taken away",
         edited("RECURRENCE-ID;TZID=Custom Berlin:20310317T090000", "RECURRENCE-ID;TZID=Custom Berlin:20310320T090000"), 1},
        {"a newer copy", edited("SEQUENCE:1\r\n", "SEQUENCE:3\r\n"), 1},
        {"the calendar's zone for floating times", edited("PRODID:-//Test//EN\r\n", "PRODID:-//Test//EN\r\nX-WR-TIMEZONE:America/New_York\r\n"), 10},
        {"the zone of its own", edited("TZOFFSETTO:+0200", "TZOFFSETTO:+0300"), 10},
    };
    const Search s = searches().front();
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove(kept());
        ASSERT_EQ(byAppointments(before, s), whole(before, s));
        device::AppointmentReaderCounts counts;
        const Answer expected = whole(change.text, s);
        EXPECT_NE(expected, whole(before, s)) << "the change shows";
        EXPECT_EQ(byAppointments(change.text, s, &counts), expected);
        EXPECT_EQ(counts.parsed, change.parsed);
        EXPECT_EQ(counts.kept + counts.parsed, change.parsed == 1 && change.text.find("UID:new") != std::string::npos ? 11u : 10u);
    }
}

// What is kept is written again only when enough had to be parsed: an edit of a few appointments
// leaves it as it was, and the next readings parse those few again.
TEST_F(CalendarAppointmentReaderTest, WhatIsKeptIsWrittenAgainOnceManyAppointmentsWereParsed) {
    auto calendarWith = [](int changed) {
        std::string body;
        for (int i = 0; i < 40; ++i)
            body += event("UID:e" + std::to_string(i) + "\r\nDTSTART:20310305T" + (i < changed ? "14" : "09") +
                          "0000\r\nDURATION:PT30M\r\nSUMMARY:E" + std::to_string(i) + "\r\n");
        return calendarText(body);
    };
    const Search s = searches().front();
    byAppointments(calendarWith(0), s);
    const std::string first = readFile(kept());
    ASSERT_FALSE(first.empty());

    device::AppointmentReaderCounts counts;
    EXPECT_EQ(byAppointments(calendarWith(2), s, &counts), whole(calendarWith(2), s));
    EXPECT_EQ(counts.parsed, 2u);
    EXPECT_EQ(readFile(kept()), first) << "two parsed: what is kept stays";
    EXPECT_EQ(byAppointments(calendarWith(2), s, &counts), whole(calendarWith(2), s));
    EXPECT_EQ(counts.parsed, 2u) << "and the next reading parses them again";

    EXPECT_EQ(byAppointments(calendarWith(20), s, &counts), whole(calendarWith(20), s));
    EXPECT_EQ(counts.parsed, 20u);
    EXPECT_NE(readFile(kept()), first) << "twenty parsed: what is kept is written again";
    EXPECT_EQ(byAppointments(calendarWith(20), s, &counts), whole(calendarWith(20), s));
    EXPECT_EQ(counts.parsed, 0u);
}

TEST_F(CalendarAppointmentReaderTest, WhatWasKeptIsNotUsedWhenDamagedOrOfAnotherZone) {
    const std::string text = mixedCalendar();
    const Search s = searches().front();
    const Answer expected = whole(text, s);
    byAppointments(text, s);
    ASSERT_TRUE(fs::exists(kept()));
    EXPECT_EQ(fs::status(kept()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the appointments are readable by the device's user only";
    const std::string keptBytes = readFile(kept());
    for (std::size_t cut : {std::size_t(0), std::size_t(5), keptBytes.size() / 3, keptBytes.size() / 2, keptBytes.size() - 1}) {
        std::ofstream(kept(), std::ios::binary | std::ios::trunc) << keptBytes.substr(0, cut);
        EXPECT_EQ(byAppointments(text, s), expected) << "cut at " << cut;
    }
    std::string garbled = keptBytes;
    for (std::size_t i = 40; i < garbled.size(); i += 13)
        garbled[i] = char(garbled[i] ^ 0x5A);
    std::ofstream(kept(), std::ios::binary | std::ios::trunc) << garbled;
    EXPECT_EQ(byAppointments(text, s), expected) << "garbled";

    std::ofstream(kept(), std::ios::binary | std::ios::trunc) << keptBytes;
    setZone("America/New_York");
    device::AppointmentReaderCounts counts;
    EXPECT_EQ(byAppointments(text, s, &counts), whole(text, s)) << "another device zone";
    EXPECT_EQ(counts.kept, 0u);
}

// Where each kept appointment's fixed part begins in a kept file (see keep and writeBody).
std::vector<std::size_t> keptBodies(const std::string& bytes) {
    std::vector<std::size_t> bodies;
    const std::size_t magic = bytes.find('\n') + 1;
    device::CacheReader reader(std::string_view(bytes).substr(magic));
    std::string text;
    std::int64_t count = 0;
    if (!reader.text(text) || !reader.number(count))
        return {};
    for (std::int64_t i = 0; i < count; ++i)
        if (!reader.text(text))
            return {};
    if (!reader.number(count))
        return {};
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t context = 0;
        std::string_view event, body;
        if (!reader.number(context) || !reader.view(event) || !reader.view(body))
            return {};
        bodies.push_back(std::size_t(body.data() - bytes.data()));
    }
    return bodies;
}

// A kept appointment whose bytes are well formed but whose values no reading gives is not used:
// the appointment is parsed again.
TEST_F(CalendarAppointmentReaderTest, WhatWasKeptIsNotUsedWhenItsValuesAreNoReadingsValues) {
    const std::string text = mixedCalendar();
    const Search s = searches().front();
    const Answer expected = whole(text, s);
    byAppointments(text, s);
    const std::string keptBytes = readFile(kept());
    const auto bodies = keptBodies(keptBytes);
    ASSERT_FALSE(bodies.empty());
    // Places in the fixed part: four counts of 8 bytes, the replaced occurrence (24), the stamp
    // (8 words), the sequence, then the busy status and the flags.
    constexpr std::size_t kBusyStatus = 32 + 24 + 32 + 4, kFlags = kBusyStatus + 4, kSteps = 0;
    struct Damage {
        const char* what;
        std::size_t at;
        std::int64_t value;
        std::size_t size;
    };
    const Damage damages[] = {
        {"flags of -1", kFlags, -1, 4},
        {"a busy status of -1", kBusyStatus, -1, 4},
        {"a busy status of 7", kBusyStatus, 7, 4},
        {"steps of -5", kSteps, -5, 8},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::string damaged = keptBytes;
        for (std::size_t body : bodies)
            std::memcpy(damaged.data() + body + damage.at, &damage.value, damage.size);
        std::ofstream(kept(), std::ios::binary | std::ios::trunc) << damaged;
        device::AppointmentReaderCounts counts;
        EXPECT_EQ(byAppointments(text, s, &counts), expected);
        EXPECT_EQ(counts.kept, 0u) << "no damaged appointment is taken";
        EXPECT_NE(readFile(kept()), damaged) << "what was kept is written again";
        counts = {};
        EXPECT_EQ(byAppointments(text, s, &counts), expected);
        EXPECT_EQ(counts.parsed, 0u) << "and serves the next reading";
    }
}

TEST_F(CalendarAppointmentReaderTest, AnUnwritablePlaceForWhatIsKeptChangesNothingButSpeed) {
    const std::string text = mixedCalendar();
    const Search s = searches().front();
    device::CalendarReading reading;
    std::string why;
    const fs::path nowhere = dir.path() / "missing" / "calendar.ics.appointments";
    ASSERT_TRUE(device::readCalendarTextByAppointments(text, nowhere, s.from, s.to, s.recurrences, s.span, reading, why));
    std::vector<std::string> shown;
    for (const auto& a : reading.appointments(s.from, s.to, s.span))
        shown.push_back(show(a));
    EXPECT_EQ(shown, whole(text, s).appointments);
    EXPECT_FALSE(fs::exists(nowhere));
}

// Texts the split does not take apart, and calendars whose series come near the calendar's
// budget of rule steps, are read whole: with the same answer.
TEST_F(CalendarAppointmentReaderTest, UnusualFormsAndLargeSeriesAreReadWhole) {
    std::string manyCounted;
    for (int i = 0; i < 101; ++i)
        manyCounted += event("UID:c" + std::to_string(i) + "\r\nDTSTART:20310303T0800" + (i % 2 ? "00" : "30") +
                             "\r\nDURATION:PT5M\r\nRRULE:FREQ=YEARLY;COUNT=20000\r\n");
    const std::string ordinary = event("UID:a\r\nDTSTART:20310304T100000\r\nDURATION:PT1H\r\n");
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"small letters", calendarText("begin:vevent\r\nUID:a\r\nDTSTART:20310304T100000\r\nDURATION:PT1H\r\nend:vevent\r\n")},
        {"a parameter on BEGIN", calendarText("BEGIN;X-A=1:VEVENT\r\nUID:a\r\nDTSTART:20310304T100000\r\nEND:VEVENT\r\n")},
        {"a calendar within a calendar", calendarText("BEGIN:VCALENDAR\r\n" + ordinary + "END:VCALENDAR\r\n" + ordinary)},
        // The library ends the appointment at a line named END without a value (found by fuzzing:
        // the appointment after it was read by the split alone).
        {"END with parameters and no value",
         calendarText(event("UID:b\r\nDTSTART:20310304T080000\r\nEND;X-A=1\r\nDURATION:PT1H\r\n") + ordinary)},
        {"END alone", calendarText(event("UID:b\r\nDTSTART:20310304T080000\r\nEND\r\nDURATION:PT1H\r\n") + ordinary)},
        // Its only colon inside a quote that is never closed (found by fuzzing).
        {"END with an open quote",
         calendarText(event("UID:b\r\nDTSTART:20310304T080000\r\nEND;X-A=\"a:0\r\nDURATION:PT1H\r\n") + ordinary +
                      event("UID:c\r\nDTSTART;TZID=Nowhere/Special:20310305T100000\r\n"))},
        {"series counted beyond the budget", calendarText(manyCounted + ordinary)},
        // Two calendars with the same unknown zone: its note is told once (found by fuzzing).
        {"a zone unknown to two calendars",
         calendarText(event("UID:d\r\nDTSTART;TZID=Nowhere/Special:20310305T100000\r\nEND\r\n")) +
             calendarText(event("UID:e\r\nDTSTART;TZID=Nowhere/Special:20310306T100000\r\n"))},
    };
    const Search s = searches().front();
    for (const auto& [what, text] : texts) {
        SCOPED_TRACE(what);
        device::AppointmentReaderCounts counts;
        EXPECT_EQ(byAppointments(text, s, &counts), whole(text, s));
        EXPECT_TRUE(counts.whole);
    }
}

TEST_F(CalendarAppointmentReaderTest, SeveralCalendarsKeepTheirOwnZonesAndCopiesAcrossThem) {
    const std::string first = calendarText(
        kBerlinZone + event("UID:x\r\nSEQUENCE:1\r\nDTSTART;TZID=Custom Berlin:20310305T100000\r\nDURATION:PT1H\r\n"),
        "X-WR-TIMEZONE:Europe/London\r\n");
    const std::string second = calendarText(
        event("UID:x\r\nSEQUENCE:2\r\nDTSTART:20310305T110000\r\nDURATION:PT1H\r\n") +
        event("UID:y\r\nDTSTART:20310306T110000\r\nDURATION:PT1H\r\n") +
        event("UID:z\r\nDTSTART;TZID=Custom Berlin:20310306T120000\r\nDURATION:PT1H\r\n"));
    const std::string both = first + "\r\n" + second;
    for (const auto& s : searches()) {
        fs::remove(kept(s.recurrences));
        device::AppointmentReaderCounts counts;
        EXPECT_EQ(byAppointments(both, s), whole(both, s));
        EXPECT_EQ(byAppointments(both, s, &counts), whole(both, s));
        EXPECT_EQ(counts.kept + counts.skipped, 4u);
        EXPECT_EQ(counts.parsed, 0u);
    }
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// Appointments far outside what is read are left unparsed, unless a cheap look cannot rule out
// that they change the answer or the notes: each neighbour below is one such case, and every
// answer is still the whole file's.
TEST_F(CalendarAppointmentReaderTest, AppointmentsFarOutsideAreLeftUnparsedWhenNothingCanDependOnThem) {
    std::string body = kBerlinZone;
    // Plain ones, far before and far after every search below: left unparsed.
    const std::vector<std::string> plain = {
        "UID:p1\r\nDTSTART:20290101T090000Z\r\nDURATION:PT1H\r\n",
        "UID:p2\r\nDTSTART;TZID=Europe/Berlin:20290102T090000\r\nDTEND;TZID=Europe/Berlin:20290102T100000\r\n",
        "UID:p3\r\nDTSTART;VALUE=DATE:20290103\r\nSUMMARY:All day\r\n",
        "UID:p4\r\nDTSTART:20350101T090000\r\nDURATION:P1DT2H\r\n",
        "UID:p5\r\nDTSTART;TZID=\"W. Europe Standard Time\":20350102T090000\r\nDURATION:PT30M\r\n",
    };
    for (const auto& properties : plain)
        body += event(properties);
    // Neighbours that must be parsed.
    const std::vector<std::string> parsed = {
        // A copy far away with a later SEQUENCE outdates the copy inside the searches.
        "UID:copy\r\nSEQUENCE:2\r\nDTSTART:20290105T090000Z\r\nDURATION:PT1H\r\n",
        "UID:copy\r\nSEQUENCE:1\r\nDTSTART:20310305T090000Z\r\nDURATION:PT1H\r\nSUMMARY:Outdated\r\n",
        // An override far away moves an occurrence of a series out of the searches.
        "UID:series\r\nDTSTART:20310303T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=5\r\n",
        "UID:series\r\nRECURRENCE-ID:20310304T100000\r\nDTSTART:20290106T100000\r\nDURATION:PT1H\r\n",
        // A zone nobody knows makes a note, wherever the time lies.
        "UID:nowhere\r\nDTSTART;TZID=Nowhere/Special:20290107T100000\r\nDURATION:PT1H\r\n",
        // Long enough to reach into the searches.
        "UID:long\r\nDTSTART:20290108T100000\r\nDURATION:P200W\r\n",
        "UID:longend\r\nDTSTART:20290109T100000\r\nDTEND:20310304T110000\r\n",
        // A rule the look must not miss, written in small letters.
        "UID:lower\r\nDTSTART:20290110T100000\r\nDURATION:PT1H\r\nrrule:FREQ=WEEKLY\r\n",
        // A folded line.
        "UID:folded\r\nDTSTART:20290111T100000\r\nDURATION:PT1H\r\nSUMMARY:Fol\r\n ded\r\n",
        // Just outside what is read, by less than two days.
        "UID:near\r\nDTSTART:20310302T120000Z\r\nDURATION:PT30M\r\n",
    };
    for (const auto& properties : parsed)
        body += event(properties);
    const std::string text = calendarText(body);
    const std::vector<Search> all = {search({2031, 3, 3, 0, 0, 0, 1}, 3), search({2031, 3, 4, 0, 0, 0, 2}, 1),
                                     search({2031, 3, 3, 0, 0, 0, 1}, 3, Recurrences::FirstOnly),
                                     search({2031, 3, 3, 0, 0, 0, 1}, 3, Recurrences::Expand, Span::Starting)};
    for (const auto& s : all) {
        fs::remove(kept(s.recurrences));
        device::AppointmentReaderCounts counts;
        const Answer expected = whole(text, s);
        EXPECT_EQ(byAppointments(text, s, &counts), expected);
        EXPECT_EQ(counts.skipped, plain.size());
        EXPECT_EQ(counts.parsed, parsed.size());
        // Again, from what was kept: the plain ones are left unparsed again, never kept.
        EXPECT_EQ(byAppointments(text, s, &counts), expected);
        EXPECT_EQ(counts.skipped, plain.size());
        EXPECT_EQ(counts.kept, parsed.size());
        EXPECT_EQ(counts.parsed, 0u);
    }
    // The answer shows what the neighbours did: the outdated copy and the moved occurrence are gone,
    // the long ones are under way, the unknown zone is told of.
    const Answer answer = whole(text, all[0]);
    const auto has = [&](const std::string& what) {
        return std::any_of(answer.appointments.begin(), answer.appointments.end(),
                           [&](const std::string& a) { return a.find(what) != std::string::npos; });
    };
    EXPECT_FALSE(has("Outdated")) << answer;
    EXPECT_TRUE(has("2029-01-08 10:00")) << answer;
    EXPECT_EQ(answer.notes.size(), 1u) << answer;
}

// One non-plain appointment whose UID the look cannot read for sure keeps every appointment of the
// file parsed: a copy or an override might share it.
TEST_F(CalendarAppointmentReaderTest, AUidTheLookCannotReadKeepsEveryAppointmentParsed) {
    for (const std::string& unsure : {std::string("UID;X-KIND=A:far\r\n"), std::string("uid:far\r\n"),
                                      std::string("UID:fa\r\n r\r\n"), std::string("UID:f\\,ar\r\n")}) {
        SCOPED_TRACE(unsure);
        const std::string text = calendarText(
            event("UID:far\r\nDTSTART:20290101T090000Z\r\nDURATION:PT1H\r\n") +
            event(unsure + "SEQUENCE:3\r\nDTSTART:20310303T090000Z\r\nDURATION:PT1H\r\n"));
        const Search s = search({2031, 3, 3, 0, 0, 0, 1}, 3);
        fs::remove(kept(s.recurrences));
        device::AppointmentReaderCounts counts;
        EXPECT_EQ(byAppointments(text, s, &counts), whole(text, s));
        EXPECT_EQ(counts.skipped, 0u);
        EXPECT_EQ(counts.parsed, 2u);
    }
}

// Appointments whose every line a look reads in full are read without the library's parser, and
// give what the parser gives; a line the look is not sure of leaves the appointment to the parser.
TEST_F(CalendarAppointmentReaderTest, PlainAppointmentsGiveWhatTheParserGives) {
    struct Case {
        const char* name;
        std::string events;
        std::size_t plain;  // how many are read without the parser
    };
    const std::string at9 = "DTSTART:20310304T090000\r\n";
    const std::vector<Case> cases = {
        {"floating, end", event("UID:a\r\n" + at9 + "DTEND:20310304T100000\r\nSUMMARY:Plain\r\n"), 1},
        {"UTC, weeks", event("UID:a\r\nDTSTART:20310303T120000Z\r\nDURATION:P1W\r\nSUMMARY:Week\r\n"), 1},
        {"all day", event("UID:a\r\nDTSTART;VALUE=DATE:20310305\r\nDTEND;VALUE=DATE:20310307\r\n"), 1},
        {"all day, no end", event("UID:a\r\nDTSTART;VALUE=DATE:20310305\r\nSUMMARY:Day\r\n"), 1},
        {"zone, busy, categories",
         event("UID:a\r\nDTSTART;TZID=Europe/Berlin:20310304T090000\r\nDURATION:PT45M\r\n"
               "CATEGORIES:Work,Team\r\nX-MICROSOFT-CDO-BUSYSTATUS:FREE\r\nSUMMARY:Zoned\r\n"),
         1},
        {"zone by Windows name", event("UID:a\r\nDTSTART;TZID=W. Europe Standard Time:20310304T090000\r\n"
                                       "DURATION:P1DT2H30M\r\n"),
         1},
        {"cancelled", event("UID:a\r\nSTATUS:CANCELLED\r\n" + at9 + "DURATION:PT1H\r\n"), 1},
        {"tentative", event("UID:a\r\nSTATUS:TENTATIVE\r\n" + at9 + "DURATION:PT1H\r\n"), 1},
        {"transparent", event("UID:a\r\nTRANSP:TRANSPARENT\r\n" + at9 + "DURATION:PT1H\r\n"), 1},
        {"out of office wins", event("UID:a\r\nTRANSP:TRANSPARENT\r\nX-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n" + at9), 1},
        {"seconds cut", event("UID:a\r\nDTSTART:20310304T090040\r\nDTEND:20310304T093059\r\n"), 1},
        {"end before start", event("UID:a\r\n" + at9 + "DTEND:20310304T080000\r\n"), 1},
        {"date end of a timed start", event("UID:a\r\n" + at9 + "DTEND;VALUE=DATE:20310306\r\n"), 1},
        {"under way at the start", event("UID:a\r\nDTSTART:20310302T230000\r\nDTEND:20310303T010000\r\n"), 1},
        {"unread lines", event("UID:a\r\n" + at9 + "DESCRIPTION:Any\\, text\r\nLOCATION;LANGUAGE=de:Raum\r\n"
                               "CLASS:PUBLIC\r\nPRIORITY:5\r\nCREATED:20300101T000000Z\r\n"),
         1},
        {"no UID", event(at9 + "SUMMARY:Nameless\r\n"), 1},
        {"copies by sequence",
         event("UID:c\r\nSEQUENCE:2\r\nDTSTAMP:20310101T000000Z\r\n" + at9 + "SUMMARY:Two\r\n") +
             event("UID:c\r\nSEQUENCE:1\r\nDTSTAMP:20310102T000000Z\r\n" + at9 + "SUMMARY:One\r\n"),
         2},
        {"copies by stamp",
         event("UID:c\r\nDTSTAMP:20310102T000000Z\r\n" + at9 + "SUMMARY:Later\r\n") +
             event("UID:c\r\nDTSTAMP:20310101T000000Z\r\n" + at9 + "SUMMARY:Earlier\r\n"),
         2},
        {"non-ASCII text", event("UID:a\r\n" + at9 + "SUMMARY:B\xc3\xbcro\r\nCATEGORIES:K\xc3\xbc\r\n"), 1},
        // Left to the parser.
        {"escape", event("UID:a\r\n" + at9 + "SUMMARY:One\\, two\r\n"), 0},
        {"comma in a summary", event("UID:a\r\n" + at9 + "SUMMARY:One, two\r\n"), 0},
        {"parameter on a text", event("UID:a\r\n" + at9 + "SUMMARY;LANGUAGE=en:Hello\r\n"), 0},
        {"empty category", event("UID:a\r\n" + at9 + "CATEGORIES:Work,\r\n"), 0},
        {"time unit missing", event("UID:a\r\n" + at9 + "DURATION:P1DT\r\n"), 0},
        {"weeks and days", event("UID:a\r\n" + at9 + "DURATION:P1W2D\r\n"), 0},
        {"negative length", event("UID:a\r\n" + at9 + "DURATION:-PT5M\r\n"), 0},
        {"floating stamp", event("UID:a\r\nDTSTAMP:20310101T000000\r\n" + at9), 0},
        {"quoted zone", event("UID:a\r\nDTSTART;TZID=\"Europe/Berlin\":20310304T090000\r\n"), 0},
        {"unknown zone", event("UID:a\r\nDTSTART;TZID=Nowhere/Special:20310304T090000\r\n"), 0},
        {"small letters", event("UID:a\r\n" + at9 + "summary:Small\r\n"), 0},
        {"folded", event("UID:a\r\n" + at9 + "SUMMARY:Fol\r\n ded\r\n"), 0},
        {"unknown property", event("UID:a\r\n" + at9 + "X-OTHER:1\r\n"), 0},
        {"a lone CR in an unread line", event("UID:a\r\n" + at9 + "DESCRIPTION:x\rSUMMARY:Hidden\r\n"), 0},
        {"busy word in small letters", event("UID:a\r\n" + at9 + "X-MICROSOFT-CDO-BUSYSTATUS:oof\r\n"), 0},
        {"two summaries", event("UID:a\r\n" + at9 + "SUMMARY:One\r\nSUMMARY:Two\r\n"), 0},
        {"end and length", event("UID:a\r\n" + at9 + "DTEND:20310304T100000\r\nDURATION:PT1H\r\n"), 0},
        {"year 3001", event("UID:a\r\nDTSTART:30010304T090000\r\n"), 0},
        {"a date without its type", event("UID:a\r\nDTSTART:20310304\r\n"), 0},
        {"an alarm", event("UID:a\r\n" + at9 + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"), 0},
        {"a rule", event("UID:a\r\n" + at9 + "RRULE:FREQ=DAILY;COUNT=3\r\n"), 0},
    };
    const std::vector<Search> all = {search({2031, 3, 3, 0, 0, 0, 1}, 30),
                                     search({2031, 3, 3, 0, 0, 0, 1}, 30, Recurrences::FirstOnly),
                                     search({2031, 3, 3, 0, 0, 0, 1}, 30, Recurrences::Expand, Span::Starting)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = calendarText(c.events);
        for (const auto& s : all) {
            fs::remove(kept(s.recurrences));
            device::AppointmentReaderCounts counts;
            const Answer expected = whole(text, s);
            EXPECT_EQ(byAppointments(text, s, &counts), expected);
            EXPECT_EQ(counts.plain, c.plain);
            EXPECT_FALSE(counts.whole);
            EXPECT_EQ(byAppointments(text, s), expected) << "from what was kept";
        }
    }
    // The cases show what they are about: the plain readings carry their texts and times.
    const Answer zoned = whole(calendarText(cases[4].events), all[0]);
    EXPECT_EQ(zoned.appointments, std::vector<std::string>{"2031-03-04 09:00-2031-03-04 09:45 0 Work, Team / Zoned"});
    const Answer copies = whole(calendarText(cases[16].events), all[0]);
    EXPECT_EQ(copies.appointments, std::vector<std::string>{"2031-03-04 09:00-2031-03-04 09:00 2  / Two"});
}

// UTC and zoned times of years the device clock does not reach are still converted, with the
// zone's offset at the nearest year it reaches.
TEST_F(CalendarAppointmentReaderTest, TimesFarBeyondTheClocksYearsAreConverted) {
    setZone("UTC");
    const std::string text = calendarText(event("UID:a\r\nDTSTART:00300105T080000Z\r\nDURATION:PT1H\r\n") +
                                          event("UID:b\r\nDTSTART:25000105T080000Z\r\nDURATION:PT1H\r\n"));
    const Search early = search({30, 1, 1, 0, 0, 0, 0}, 30), late = search({2500, 1, 1, 0, 0, 0, 0}, 30);
    EXPECT_EQ(whole(text, early).appointments, std::vector<std::string>{"0030-01-05 08:00-0030-01-05 09:00 2  / "});
    EXPECT_EQ(whole(text, late).appointments, std::vector<std::string>{"2500-01-05 08:00-2500-01-05 09:00 2  / "});
    EXPECT_EQ(byAppointments(text, early), whole(text, early));
    EXPECT_EQ(byAppointments(text, late), whole(text, late));
}

}  // namespace
}  // namespace cwx::test
