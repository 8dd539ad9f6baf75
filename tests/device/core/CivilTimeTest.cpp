// Wall-clock arithmetic of the device: days, weekdays and the phone's day numbers.
#include <gtest/gtest.h>

#include "device/core/CivilTime.h"

namespace cwx::device {
namespace {

using platform::LocalTime;

// One moment in three forms. civil counts wall-clock seconds from 1970-01-01 00:00 with no zone
// applied; ole counts whole days from 1899-12-30, which makes 1970-01-01 day 25569. Weekdays start
// with 0 for Sunday.
struct DateCase {
    LocalTime time;  // dayOfWeek as expected
    std::int64_t civil;
    std::int64_t ole;
};

TEST(CivilTime, DatesMapToSecondsWeekdaysAndDayNumbers) {
    // Times before 1970 have to round down, not toward zero: the second before the epoch is -1 and
    // belongs to day 25568, not 25569.
    const DateCase cases[] = {
        {{1970, 1, 1, 0, 0, 0, 4}, 0, 25569},
        {{1899, 12, 30, 0, 0, 0, 6}, -2209161600, 0},
        {{2000, 2, 29, 13, 45, 30, 2}, 951831930, 36585},
        {{1969, 12, 31, 23, 59, 59, 3}, -1, 25568},
        {{2026, 10, 25, 2, 30, 0, 0}, 1792895400, 46320},
        {{1, 1, 1, 0, 0, 0, 1}, -62135596800, -693593},
        {{9999, 12, 31, 23, 59, 59, 5}, 253402300799, 2958465},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(civilSeconds(c.time), c.civil) << c.time.year << "-" << c.time.month << "-" << c.time.day;
        EXPECT_EQ(oleDay(c.time), c.ole) << c.time.year;
        LocalTime back = fromCivilSeconds(c.civil);
        EXPECT_EQ(back.year, c.time.year);
        EXPECT_EQ(back.month, c.time.month);
        EXPECT_EQ(back.day, c.time.day);
        EXPECT_EQ(back.hour, c.time.hour);
        EXPECT_EQ(back.minute, c.time.minute);
        EXPECT_EQ(back.second, c.time.second);
        EXPECT_EQ(back.dayOfWeek, c.time.dayOfWeek) << c.time.year;
        auto start = oleDayStart(c.ole);
        ASSERT_TRUE(start);
        // Taking off the time of day leaves midnight: 2000-02-29 13:45:30 gives 951831930 - 49530
        // = 951782400.
        EXPECT_EQ(civilSeconds(*start), c.civil - (c.time.hour * 3600 + c.time.minute * 60 + c.time.second));
    }
    // The table's last two rows, days -693593 and 2958465, are the outermost valid ones; one day
    // further on either side has no date.
    EXPECT_FALSE(oleDayStart(-693594)) << "before the year 1";
    EXPECT_FALSE(oleDayStart(2958466)) << "after the year 9999";
}

TEST(CivilTime, ADayPastTheMonthsEndCountsOn) {
    // civilSeconds does not refuse such a date; isCivilDate, tested below, is what tells it from a
    // real one.
    EXPECT_EQ(civilSeconds({2026, 2, 29, 0, 0, 0, 0}), civilSeconds({2026, 3, 1, 0, 0, 0, 0}));
    EXPECT_EQ(civilSeconds({2026, 12, 32, 0, 0, 0, 0}), civilSeconds({2027, 1, 1, 0, 0, 0, 0}));
}

TEST(CivilTime, RealDatesFollowTheLeapYearRules) {
    struct Case {
        int year, month, day;
        bool real;
    };
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has
    // one.
    const Case cases[] = {{2024, 2, 29, true}, {2026, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
                          {2026, 4, 31, false}, {2026, 12, 31, true}, {0, 1, 1, false},     {10000, 1, 1, false},
                          {2026, 13, 1, false}, {2026, 0, 1, false},  {2026, 1, 0, false},  {2026, 1, 32, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isCivilDate(c.year, c.month, c.day), c.real) << c.year << "-" << c.month << "-" << c.day;
}

}  // namespace
}  // namespace cwx::device
