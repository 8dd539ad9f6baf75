/*
 * Checks the text form of calendar rules and their matching. parseCalendarRules splits a setting
 * into target mode, busy status and category for each entry closed by a slash; matches then tests
 * one parsed rule against an appointment's status and categories.
 */
#include "schedule/CalendarRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace cwx {
namespace {

TEST(ParseCalendarRules, SplitsEachEntryAtItsFirstTwoColons) {
    auto rules = parseCalendarRules(L"3:2:Work/5:-1:/6/7:1:a:b/2::x/4:9:y");
    // "4:9:y" has no slash after it and is dropped, which leaves five rules.
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(rules[0].targetMode, 3);
    EXPECT_EQ(rules[0].busyStatus, 2);
    EXPECT_EQ(rules[0].category, L"Work");
    EXPECT_EQ(rules[1].targetMode, 5);
    EXPECT_EQ(rules[1].busyStatus, std::nullopt);
    EXPECT_EQ(rules[1].category, L"");
    EXPECT_EQ(rules[2].targetMode, 6);
    // A missing status field, as in "6", means any status just as -1 does; an empty one, as in
    // "2::x", is the number 0.
    EXPECT_EQ(rules[2].busyStatus, std::nullopt);
    EXPECT_EQ(rules[3].category, L"a:b");
    EXPECT_EQ(rules[4].busyStatus, 0);  // an empty status field reads as 0 (free)
    EXPECT_TRUE(parseCalendarRules(L"").empty());
    EXPECT_TRUE(parseCalendarRules(L"3:2:Work").empty());
}

TEST(CalendarRuleMatches, BusyStatusEqualOrAnyAndCategoryAsSubstring) {
    struct Case {
        std::wstring entry;
        int busy;
        std::wstring categories;
        bool matches;
    };
    // "3/" accepts status 0 as any status, while "3::/" accepts it as equal to 0 and so refuses 2.
    // The category is a case-sensitive substring: "HomeWork" contains "Work", "Homework" does not.
    const std::vector<Case> cases{
        {L"3:2:/", 2, L"", true},
        {L"3:2:/", 1, L"", false},
        {L"3:-1:/", 3, L"Anything", true},
        {L"3/", 0, L"Anything", true},
        {L"3::/", 0, L"", true},
        {L"3::/", 2, L"", false},
        {L"3:2:Work/", 2, L"Business, Work", true},
        {L"3:2:Work/", 2, L"HomeWork", true},
        {L"3:2:Work/", 2, L"Homework", false},
        {L"3:2:Work/", 2, L"work", false},
        {L"3:2:Work/", 2, L"", false},
        {L"3:-1:Work/", 0, L"Wor", false},
    };
    for (const auto& c : cases) {
        auto rules = parseCalendarRules(c.entry);
        ASSERT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules[0].matches(c.busy, c.categories), c.matches)
            << std::string(c.entry.begin(), c.entry.end()) << " busy " << c.busy;
    }
}

}  // namespace
}  // namespace cwx
