/*
 * Checks the date helpers on plain local times: the next day, the day number used in calendar
 * filters, comparison by minute and by second, and New Year's Day. Expected values come from the
 * test's own local(), which derives the weekday by a separate route, so a wrong weekday fails as
 * well as a wrong date.
 */
#include "schedule/LocalTimeArithmetic.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScheduleTimes.h"

namespace cwx {
namespace {

using test::local;
using test::text;

TEST(NextDay, CrossesMonthAndYearEndsAndLeapDays) {
    struct Case {
        platform::LocalTime from;
        platform::LocalTime expected;
    };
    // The year 2100 divides by 4 but is not a leap year, so February 28 leads to March 1 there.
    const std::vector<Case> cases{
        {local(2024, 1, 15, 9, 30), local(2024, 1, 16, 9, 30)},
        {local(2023, 12, 31, 23, 30), local(2024, 1, 1, 23, 30)},
        {local(2024, 1, 31, 7, 0), local(2024, 2, 1, 7, 0)},
        {local(2023, 2, 28, 7, 0), local(2023, 3, 1, 7, 0)},
        {local(2024, 2, 28, 7, 0), local(2024, 2, 29, 7, 0)},
        {local(2024, 2, 29, 7, 0), local(2024, 3, 1, 7, 0)},
        {local(2100, 2, 28, 7, 0), local(2100, 3, 1, 7, 0)},
        {local(2024, 4, 30, 0, 0), local(2024, 5, 1, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(nextDay(c.from)), text(c.expected)) << text(c.from);
}

TEST(OleAutomationDay, CountsDaysSinceTheLastDaysOf1899) {
    EXPECT_EQ(oleAutomationDay(local(1899, 12, 30, 12, 0)), 0);
    EXPECT_EQ(oleAutomationDay(local(1900, 1, 1, 0, 0)), 2);
    // The hour does not matter: 23:59 still gives the whole day 45306. March 1 lies 46 days later,
    // leap day included, hence 45352.
    EXPECT_EQ(oleAutomationDay(local(2024, 1, 15, 23, 59)), 45306);
    EXPECT_EQ(oleAutomationDay(local(2024, 3, 1, 0, 0)), 45352);
}

TEST(CompareMinutes, IgnoresSecondsOnly) {
    EXPECT_TRUE(sameMinute(local(2024, 1, 15, 9, 30, 0), local(2024, 1, 15, 9, 30, 59)));
    EXPECT_FALSE(sameMinute(local(2024, 1, 15, 9, 30), local(2024, 1, 16, 9, 30)));
    // One second lies between these times, but they fall in different minutes, so the earlier one
    // compares lower.
    EXPECT_LT(compareMinutes(local(2024, 1, 15, 9, 29, 59), local(2024, 1, 15, 9, 30, 0)), 0);
    EXPECT_GT(compareMinutes(local(2024, 1, 1, 0, 0), local(2023, 12, 31, 23, 59)), 0);
    EXPECT_TRUE(isEarlier(local(2024, 1, 15, 9, 30, 4), local(2024, 1, 15, 9, 30, 5)));
    // Unlike the minute comparison, isEarlier looks at seconds, and equal times are not earlier.
    EXPECT_FALSE(isEarlier(local(2024, 1, 15, 9, 30, 5), local(2024, 1, 15, 9, 30, 5)));
}

TEST(NewYearsDay, IsMidnightOfJanuaryFirstWithItsWeekday) {
    EXPECT_EQ(text(newYearsDay(2024)), text(local(2024, 1, 1, 0, 0)));
    EXPECT_EQ(text(newYearsDay(2023)), "2023-01-01 Sun 00:00:00");
}

}  // namespace
}  // namespace cwx
