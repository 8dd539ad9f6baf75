/*
 * Checks how CalendarAccess turns the appointments of a fake calendar into the next start or end,
 * and into a list of categories. findNextEvent works from the fixture's clock in two forms: with
 * output pointers for a wake-up, which accepts a start in the current minute, and without them for
 * arming, where the moment must still lie ahead. The search and the list both keep 59 characters
 * of an appointment's categories, so what one offers the other can find. The last test covers the
 * prefix lookup of CategoryList by itself.
 */
#include "schedule/CalendarAccess.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScheduleTimes.h"
#include "support/RecordingPlatform.h"

namespace cwx {
namespace {

using platform::Appointment;
using test::local;
using test::text;

class CalendarAccessTest : public ::testing::Test {
protected:
    // Appointments reach the fake calendar in the order of these calls, and the tests add them by
    // start time.
    void add(platform::LocalTime start, platform::LocalTime end, int busy = 2, std::wstring categories = L"") {
        test.calendar.appointments.push_back({start, end, busy, std::move(categories)});
    }
    // The wake-up's form of the search: every output asked for.
    std::optional<platform::LocalTime> wakeUpSearch(StartsOnly startsOnly = StartsOnly::No) {
        return access.findNextEvent(&busy, &categories, &kind, startsOnly);
    }
    // The arming form: no outputs.
    std::optional<platform::LocalTime> armingSearch() {
        return access.findNextEvent(nullptr, nullptr, nullptr, StartsOnly::No);
    }

    test::TestPlatform test;
    CalendarAccess access{test.calendar, test.clock};
    // No appointment in these tests has status -5 or the category "unset", so an output that was
    // not written shows up in the comparison.
    int busy = -5;
    std::wstring categories = L"unset";
    EventKind kind = EventKind::Start;
};

TEST_F(CalendarAccessTest, AsksForAppointmentsFromTodayWithRecurrences) {
    // Half a minute before midnight the filter still names 45306.00, the start of 2024-01-15, so
    // appointments from earlier the same day are part of the answer and must be sorted out by the
    // search itself.
    test.clock.time = local(2024, 1, 15, 23, 59, 30);
    EXPECT_FALSE(armingSearch());
    EXPECT_EQ(test.log.calls,
              std::vector<std::string>{"findAppointments '[Start] >= \"<45306.00\" AND [End] >= \"<45306.00\"' 1"});
}

TEST_F(CalendarAccessTest, AnAppointmentInProgressGivesItsEndUnlessStartsOnly) {
    test.clock.time = local(2024, 1, 15, 9, 30, 5);
    add(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 10, 0), 3, L"Business, Personal");
    auto found = wakeUpSearch();
    ASSERT_TRUE(found);
    EXPECT_EQ(text(*found), text(local(2024, 1, 15, 10, 0)));
    EXPECT_EQ(kind, EventKind::End);
    EXPECT_EQ(busy, 3);
    EXPECT_EQ(categories, L"Business, Personal");
    // The sole start, 09:00, lies before 09:30, and with the end ruled out nothing is left.
    EXPECT_FALSE(wakeUpSearch(StartsOnly::Yes));
}

TEST_F(CalendarAccessTest, AStartInTheCurrentMinuteCountsForTheWakeUpButNotForArming) {
    test.clock.time = local(2024, 1, 15, 9, 0, 5);
    add(local(2024, 1, 15, 9, 0), local(2024, 1, 15, 9, 45));
    add(local(2024, 1, 15, 9, 30), local(2024, 1, 15, 10, 0));

    auto wake = wakeUpSearch();
    ASSERT_TRUE(wake);
    EXPECT_EQ(text(*wake), text(local(2024, 1, 15, 9, 0)));
    EXPECT_EQ(kind, EventKind::Start);

    // Five seconds past the start, arming takes the end of the first appointment, 09:45. The
    // second one starts sooner, at 09:30, but is not reached because the first still has an event
    // to give.
    auto arm = armingSearch();
    ASSERT_TRUE(arm);
    EXPECT_EQ(text(*arm), text(local(2024, 1, 15, 9, 45)));

    // At second 0 of the start's own minute the start has already come for arming too.
    test.clock.time = local(2024, 1, 15, 9, 0, 0);
    EXPECT_EQ(text(armingSearch().value()), text(local(2024, 1, 15, 9, 45)));
    // One second before the start, 09:00 is still ahead and arming gets the start instead of the
    // end.
    test.clock.time = local(2024, 1, 15, 8, 59, 59);
    EXPECT_EQ(text(armingSearch().value()), text(local(2024, 1, 15, 9, 0)));
}

TEST_F(CalendarAccessTest, TheFirstAppointmentByStartDecidesEvenWhenAnotherStartsBeforeItsEnd) {
    test.clock.time = local(2024, 1, 15, 10, 0, 5);
    // At 10:00:05 this appointment is in progress and first by start, so its end at 12:00 is the
    // answer although the other one starts in this very minute and ends at 11:00.
    add(local(2024, 1, 15, 8, 0), local(2024, 1, 15, 12, 0));
    add(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0));
    EXPECT_EQ(text(wakeUpSearch().value()), text(local(2024, 1, 15, 12, 0)));
    EXPECT_EQ(kind, EventKind::End);
    // Starts only: the appointment in progress is passed over.
    EXPECT_EQ(text(wakeUpSearch(StartsOnly::Yes).value()), text(local(2024, 1, 15, 10, 0)));
    EXPECT_EQ(kind, EventKind::Start);
}

TEST_F(CalendarAccessTest, PassesOverAppointmentsWithoutLengthAndThosePast) {
    test.clock.time = local(2024, 1, 15, 9, 30, 5);
    add(local(2024, 1, 15, 7, 0), local(2024, 1, 15, 8, 0));
    // Both times of the next two appointments lie ahead of 09:30, so they are passed over for
    // their length alone: 09:40 to 09:40 lasts nothing, and 09:50 to 09:45 ends before it starts.
    add(local(2024, 1, 15, 9, 40), local(2024, 1, 15, 9, 40));
    add(local(2024, 1, 15, 9, 50), local(2024, 1, 15, 9, 45));
    add(local(2024, 1, 16, 7, 0), local(2024, 1, 16, 8, 0), 1, L"Later");
    EXPECT_EQ(text(wakeUpSearch().value()), text(local(2024, 1, 16, 7, 0)));
    EXPECT_EQ(busy, 1);
    EXPECT_EQ(categories, L"Later");
}

TEST_F(CalendarAccessTest, NoTimeWhenEmptyOrUnreadable) {
    EXPECT_FALSE(wakeUpSearch());
    EXPECT_FALSE(armingSearch());
    add(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0));
    // An unreadable calendar gives the same empty result as one without appointments, even with an
    // appointment stored.
    test.calendar.readable = false;
    EXPECT_FALSE(wakeUpSearch());
    EXPECT_FALSE(armingSearch());
}

TEST_F(CalendarAccessTest, CategoriesAreCutAt59Characters) {
    const std::wstring longText(70, L'c');
    add(local(2024, 1, 15, 10, 0), local(2024, 1, 15, 11, 0), 2, longText);
    ASSERT_TRUE(wakeUpSearch());
    EXPECT_EQ(categories, longText.substr(0, 59));
}

TEST_F(CalendarAccessTest, CategoryListStartsEmptyAndAddsEachNewPieceOfThisYearsAppointments) {
    test.clock.time = local(2024, 6, 15, 9, 30);
    add(local(2024, 1, 2, 9, 0), local(2024, 1, 2, 10, 0), 2, L"Business, Personal");
    add(local(2024, 2, 2, 9, 0), local(2024, 2, 2, 10, 0), 2, L"");
    // "Bus" begins the entry "Business" and "personal" differs from "Personal" by case alone, so
    // both count as present and "Holiday" is the one new entry.
    add(local(2024, 3, 2, 9, 0), local(2024, 3, 2, 10, 0), 2, L"Bus, personal, Holiday");
    add(local(2024, 4, 2, 9, 0), local(2024, 4, 2, 10, 0), 2, L"Gym,Work");
    add(local(2024, 5, 2, 9, 0), local(2024, 5, 2, 10, 0), 2, std::wstring(160, L'x'));
    CategoryList list;
    access.fillCategoryList(list);
    EXPECT_EQ(test.log.calls, std::vector<std::string>{"findAppointments '[Start] >=\"1/1/2024\"' 0"});
    // "Gym,Work": the character after the comma goes with it, as the blank of ", " does.
    EXPECT_EQ(list.entries(), (std::vector<std::wstring>{L"", L"Business", L"Personal", L"Holiday", L"Gym", L"ork",
                                                         std::wstring(59, L'x')}));
}

TEST_F(CalendarAccessTest, CategoryListOffersOnlyWhatTheFirst59CharactersOfTheCategoriesHold) {
    test.clock.time = local(2024, 6, 15, 9, 30);
    const std::wstring longCategory(70, L'L');
    // "Short, " is 7 characters: 52 of the long category are compared, "Tail" lies beyond.
    add(local(2024, 1, 2, 9, 0), local(2024, 1, 2, 10, 0), 2, L"Short, " + longCategory + L", Tail");
    // 57 letters and ", " fill the 59 characters exactly, so nothing of "Bcd" is left, not even a
    // shortened piece.
    add(local(2024, 1, 3, 9, 0), local(2024, 1, 3, 10, 0), 2, std::wstring(57, L'a') + L", Bcd");
    CategoryList list;
    access.fillCategoryList(list);
    EXPECT_EQ(list.entries(),
              (std::vector<std::wstring>{L"", L"Short", std::wstring(52, L'L'), std::wstring(57, L'a')}));
    // Just the piece that the limit broke off counts as cut; the 57 letters ended at their comma
    // and are whole.
    EXPECT_EQ(list.cutEntries(), std::vector<std::wstring>{std::wstring(52, L'L')});

    // What is offered matches the appointment it came from at its start.
    test.clock.time = local(2024, 1, 2, 9, 0, 5);
    ASSERT_TRUE(wakeUpSearch());
    // The search also stops at 59 characters, so the 52 letters that the list kept are found in
    // its text, while the full 70 would not be.
    EXPECT_NE(categories.find(list.entries()[2]), std::wstring::npos);
}

TEST_F(CalendarAccessTest, CategoryListOfAnUnreadableCalendarHoldsTheEmptyEntry) {
    add(local(2024, 1, 2, 9, 0), local(2024, 1, 2, 10, 0), 2, L"Business");
    test.calendar.readable = false;
    CategoryList list;
    access.fillCategoryList(list);
    // The empty entry does not depend on reading the calendar, so the list has it even after a
    // failure.
    EXPECT_EQ(list.entries(), std::vector<std::wstring>{L""});
}

TEST(CategoryListTest, FindsTheFirstEntryBeginningWithAPrefixInAnyLetterCase) {
    CategoryList list;
    // An empty prefix needs an entry to match: it finds nothing in an empty list, but the empty
    // entry at index 0 further down.
    EXPECT_FALSE(list.findPrefix(L""));
    list.add(L"");
    list.add(L"Business");
    list.add(L"Bus");
    // "Bus" at index 2 fits exactly, yet "Business" at index 1 is returned: position decides, not
    // the closeness of the match.
    EXPECT_EQ(list.findPrefix(L"bus"), 1u);
    EXPECT_EQ(list.findPrefix(L"BUSINESS"), 1u);
    EXPECT_EQ(list.findPrefix(L""), 0u);
    // The entry must be at least as long as the prefix, so "Business" does not answer for
    // "Businesses".
    EXPECT_FALSE(list.findPrefix(L"Businesses"));
    EXPECT_FALSE(list.findPrefix(L"usiness"));
}

}  // namespace
}  // namespace cwx
