// The rules stepped by date arithmetic give exactly the times the library's iterator gives, step
// for step; the other rules are left to the library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "device/calendar/CalendarRuleSteps.h"

namespace cwx::test {
namespace {

// Times are compared through this text, so two are equal when their date, clock time and all-day
// mark agree. The zone is not part of it.
std::string shown(const icaltimetype& time) {
    if (icaltime_is_null_time(time))
        return "(none)";
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%s", time.year, time.month, time.day, time.hour,
                  time.minute, time.second, time.is_date ? " date" : "");
    return text;
}

// The zone is attached without converting the clock time. A null zone leaves the time floating,
// and text without a time part gives an all-day date.
icaltimetype startOf(const std::string& text, const icaltimezone* zone) {
    icaltimetype start = icaltime_from_string(text.c_str());
    start.zone = zone;
    return start;
}

// The first `steps` times of both, compared one by one; true when the arithmetic took the rule.
bool stepsAsTheLibrary(const icalrecurrencetype& rule, const std::string& ruleText, const icaltimetype& start,
                       int steps) {
    // Both are built from the same rule and start, and must also agree on whether the rule can be
    // stepped at all.
    device::RuleSteps ours(rule, start);
    icalrecur_iterator* library = icalrecur_iterator_new(rule, start);
    EXPECT_EQ(ours.valid(), library != nullptr) << ruleText << " from " << shown(start);
    if (library) {
        for (int step = 0; step < steps; ++step) {
            const icaltimetype expected = icalrecur_iterator_next(library);
            const icaltimetype got = ours.next();
            if (shown(got) != shown(expected)) {
                ADD_FAILURE() << ruleText << " from " << shown(start) << ", step " << step << ": " << shown(got)
                              << " instead of " << shown(expected);
                // After one difference the two are out of step, so further rounds would only
                // repeat the failure.
                break;
            }
            // Checked after the comparison, so that ours has to end at the same step as the
            // library.
            if (icaltime_is_null_time(expected))
                break;
        }
        icalrecur_iterator_free(library);
    }
    // Tells which way was taken, not whether the times matched; a mismatch has already been
    // reported as a failure above.
    return ours.byDateArithmetic();
}

bool sameAsTheLibrary(const std::string& ruleText, const icaltimetype& start, int steps = 120) {
    icalrecurrencetype rule = icalrecurrencetype_from_string(ruleText.c_str());
    const bool arithmetic = stepsAsTheLibrary(rule, ruleText, start, steps);
    // Freed only after the stepping, because copies of the rule share this pointer. It may be
    // null, which free accepts.
    std::free(rule.rscale);  // the one part the parse allocates
    return arithmetic;
}

TEST(RuleStepsTest, DailyAndWeeklyRulesStepAsTheLibraryDoes) {
    struct Case {
        const char* rule;
        const char* start;
        bool utc;
    };
    // Each rule must be taken by the arithmetic and still match the library. Every third day from
    // 26 February 2028, for example, gives 29 February and then 3 March. Starts are floating,
    // all-day or in UTC, where no clock change can move a time.
    const Case cases[] = {
        {"FREQ=DAILY", "20310303T090000", false},
        {"FREQ=DAILY;INTERVAL=3", "20280226T233000", false},  // over a leap day
        {"FREQ=DAILY;INTERVAL=400", "20310101T000000", false},
        {"FREQ=WEEKLY", "20281227T080000", false},  // over the year's end
        {"FREQ=WEEKLY;INTERVAL=2", "20240229T120000", true},
        {"FREQ=WEEKLY;BYDAY=MO", "20310303T081500", false},   // a Monday
        {"FREQ=WEEKLY;BYDAY=FR", "20310303T081500", false},   // not on the start's weekday
        {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "20310305T100000", false},
        {"FREQ=WEEKLY;BYDAY=SU,SA", "20310304T100000", true},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU", "20311230T235959", false},
        {"FREQ=WEEKLY;BYDAY=TU;WKST=SU", "20310306T070000", false},
        {"FREQ=DAILY", "16000101T000000", false},
        {"FREQ=WEEKLY;BYDAY=TH", "24991220T060000", false},
        {"FREQ=DAILY", "20310303", false},  // all-day
        {"FREQ=WEEKLY;BYDAY=WE,SU", "20310303", false},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameAsTheLibrary(c.rule, startOf(c.start, c.utc ? icaltimezone_get_utc_timezone() : nullptr)))
            << c.rule << " " << c.start;
}

TEST(RuleStepsTest, OtherRulesAndStartsAreLeftToTheLibrary) {
    // An interval above one is taken with no BYDAY, and a list of days is taken with an interval
    // of one, but the two together are not. The COUNT and UNTIL rules also check the end: weekly
    // from 3 March until 1 April gives five times, the last on 31 March, and then none.
    const char* rules[] = {
        "FREQ=DAILY;COUNT=5",           "FREQ=WEEKLY;UNTIL=20310401T000000Z", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH",
        "FREQ=WEEKLY;BYDAY=1MO",        "FREQ=DAILY;BYDAY=MO",                "FREQ=DAILY;BYHOUR=9,17",
        "FREQ=WEEKLY;BYMONTH=3",        "FREQ=MONTHLY",                       "FREQ=YEARLY",
        "FREQ=HOURLY",                  "FREQ=WEEKLY;BYSETPOS=1;BYDAY=MO",    "RSCALE=GREGORIAN;FREQ=DAILY",
    };
    // The times are compared here as well, so the steps handed to the library must come back
    // unchanged.
    for (const char* rule : rules)
        EXPECT_FALSE(sameAsTheLibrary(rule, startOf("20310303T090000", nullptr))) << rule;
    // A zone whose clock may change, and years the arithmetic does not reach.
    EXPECT_FALSE(sameAsTheLibrary("FREQ=DAILY", startOf("20310303T090000",
                                                        icaltimezone_get_builtin_timezone("Europe/Berlin"))));
    // The year of the start decides: the tests above have starts in 1600 and 2499 accepted, while
    // 1599 and 2500 are left to the library.
    EXPECT_FALSE(sameAsTheLibrary("FREQ=DAILY", startOf("15991231T090000", nullptr)));
    EXPECT_FALSE(sameAsTheLibrary("FREQ=WEEKLY", startOf("25000101T090000", nullptr)));
}

TEST(RuleStepsTest, ManyDrawnRulesStepAsTheLibraryDoes) {
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 draw(20310303);
    const char* days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    int arithmetic = 0;
    for (int round = 0; round < 600; ++round) {
        std::string rule = draw() % 2 ? "FREQ=DAILY" : "FREQ=WEEKLY";
        if (draw() % 2)
            rule += ";INTERVAL=" + std::to_string(1 + draw() % 5);
        // Two in three weekly rules try a list of days, with each day drawn at one in three. The
        // list can stay empty, and then no BYDAY is written. Several days together with an
        // interval above one give a rule the arithmetic leaves alone, so both ways are drawn.
        if (rule.starts_with("FREQ=WEEKLY") && draw() % 3) {
            std::string list;
            for (int day = 0; day < 7; ++day)
                if (draw() % 3 == 0)
                    list += (list.empty() ? "" : ",") + std::string(days[day]);
            if (!list.empty())
                rule += ";BYDAY=" + list;
        }
        if (draw() % 4 == 0)
            rule += std::string(";WKST=") + days[draw() % 7];
        char start[24];
        // Years run from 1600 to 2498, inside the range the arithmetic takes, and days stop at 28
        // so that the date exists in any month.
        const int year = 1600 + int(draw() % 899), month = 1 + int(draw() % 12), day = 1 + int(draw() % 28);
        if (draw() % 5 == 0)
            std::snprintf(start, sizeof start, "%04d%02d%02d", year, month, day);
        else
            std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", year, month, day, int(draw() % 24),
                          int(draw() % 60), int(draw() % 60));
        // Adds one for a rule the arithmetic took and nothing for the others; either way 60 steps
        // are compared.
        arithmetic += sameAsTheLibrary(rule, startOf(start, draw() % 2 ? icaltimezone_get_utc_timezone() : nullptr),
                                       60);
    }
    // Without this the test would still pass if the arithmetic declined every rule, as the library
    // would then be compared with itself.
    EXPECT_GT(arithmetic, 200) << "most drawn rules are ones the arithmetic takes";
}

}  // namespace
}  // namespace cwx::test
