/*
 * Checks how parseSwitchTimes cuts a "<Switch Time : days:hour:minute/...>" tag into three
 * parallel tables for days, hours and minutes. One slot index joins the three texts of an entry;
 * slots start at 1 and switchTimeCount() is the last one in use. The tests gather the slots into
 * Entry values and compare whole lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/TagFile.h"
#include "support/MemoryFileSystem.h"

namespace cwx {
namespace {

struct Entry {
    std::wstring days;
    std::wstring hour;
    std::wstring minute;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Returns the entries in tag order. Slot 0 is left out because no entry is held there.
std::vector<Entry> parsed(const TagFile& file) {
    std::vector<Entry> entries;
    for (int slot = 1; slot <= file.switchTimeCount(); ++slot) {
        auto i = static_cast<std::size_t>(slot);
        entries.push_back({file.switchTimeDays()[i], file.switchTimeHours()[i], file.switchTimeMinutes()[i]});
    }
    return entries;
}

// GoogleTest prints entries with this when a comparison fails. It has to stay in the namespace of
// Entry to be found. The narrowing suits the ASCII texts used here.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    auto narrow = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
    return out << narrow(entry.days) << ":" << narrow(entry.hour) << ":" << narrow(entry.minute);
}

struct ParseCase {
    const char* what;
    std::wstring tag;
    std::vector<Entry> expected;
};

TEST(ParseSwitchTimes, HoldsEachEntryEndedBySlashInItsOwnSlot) {
    // The closer decides first: without ">" even the finished entry "1:08:00/" gives nothing. With
    // it, each part ended by a slash is an entry and an unfinished tail is dropped.
    const std::vector<ParseCase> cases{
        {"two entries", L"<Switch Time : 12345:08:00/67:10:30/>", {{L"12345", L"08", L"00"}, {L"67", L"10", L"30"}}},
        {"one-digit fields", L"<Switch Time : 1:8:5/>", {{L"1", L"8", L"5"}}},
        {"empty value", L"<Switch Time : >", {}},
        {"no slash", L"<Switch Time : 1:08:00>", {}},
        {"no closer", L"<Switch Time : 1:08:00/", {}},
        {"text after the last slash ignored", L"<Switch Time : 1:08:00/2:09:", {}},
        {"unfinished tail ignored", L"<Switch Time : 1:08:00/2:09:00>", {{L"1", L"08", L"00"}}},
        {"fields cut to 7, 2 and 2", L"<Switch Time : 123456789:123:456/>", {{L"1234567", L"12", L"45"}}},
        {"empty day field", L"<Switch Time : :12:00/>", {{L"", L"12", L"00"}}},
        {"fields end at the entry's slash", L"<Switch Time : 12/3:04:05/>", {{L"12", L"", L""}, {L"3", L"04", L"05"}}},
        {"texts verbatim", L"<Switch Time : %s:%d:x/>", {{L"%s", L"%d", L"x"}}},
    };
    for (const auto& c : cases) {
        test::MemoryFileSystem files;
        TagFile file(files);
        file.parseSwitchTimes(c.tag);
        EXPECT_EQ(parsed(file), c.expected) << c.what;
        // parsed() skips slot 0, so it is checked on its own.
        EXPECT_TRUE(file.switchTimeDays()[0].empty()) << c.what;
    }
}

TEST(ParseSwitchTimes, HoldsSevenWholeEntriesAtMost) {
    std::wstring value;
    // Builds 1:11:00 up to 7:17:00, then 0:18:00 and 1:19:00. The seventh is the last one that
    // fits, so the list has to end with 7:17:00.
    for (int i = 1; i <= 9; ++i)
        value += std::to_wstring(i % 8) + L":1" + std::to_wstring(i) + L":00/";
    test::MemoryFileSystem files;
    TagFile file(files);
    file.parseSwitchTimes(L"<Switch Time : " + value + L">");
    ASSERT_EQ(file.switchTimeCount(), 7);
    EXPECT_EQ(parsed(file).back(), (Entry{L"7", L"17", L"00"}));
}

TEST(ParseSwitchTimes, ANewParseReplacesTheTable) {
    test::MemoryFileSystem files;
    TagFile file(files);
    file.parseSwitchTimes(L"<Switch Time : 1:01:00/2:02:00/3:03:00/>");
    file.parseSwitchTimes(L"<Switch Time : 7:23:59/>");
    EXPECT_EQ(parsed(file), (std::vector<Entry>{{L"7", L"23", L"59"}}));
    // A lower count is not enough: slots filled by the longer first tag have to be emptied too.
    EXPECT_TRUE(file.switchTimeDays()[2].empty());
    file.parseSwitchTimes(L"<Switch Time : >");
    EXPECT_EQ(file.switchTimeCount(), 0);
    EXPECT_TRUE(file.switchTimeDays()[1].empty());
}

}  // namespace
}  // namespace cwx
