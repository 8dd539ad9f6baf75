#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "schedule/CategoryList.h"

namespace cwx {

enum class StartsOnly { No, Yes };
// What the time found by findNextEvent is.
enum class EventKind { Start = 1, End = 2 };

// An appointment start or end that a search found, with the appointment it belongs to.
struct FoundCalendarEvent {
    platform::LocalTime time;
    platform::Instant at{};  // the instant of time
    EventKind kind = EventKind::Start;
    platform::Appointment appointment;
};

// The device calendar as the scheduler and the mode editor read it. Every operation opens
// the connection, works and closes it again; nothing is held between operations.
//
// Appointment times are compared as instants (the clock reads each local time with its fold),
// so an appointment across the hour repeated when the clocks go back has its true length: one
// from 02:50 summer time to 02:10 winter time lasts 20 minutes, one from 02:30 to 02:30 an hour.
class CalendarAccess {
public:
    CalendarAccess(platform::Calendar& calendar, platform::Clock& clock);

    // The calendar port keeps no connection: each of its calls stands alone, so open always
    // succeeds and close has nothing to release. A calendar that cannot be read shows in the
    // answers of the operations below.
    bool open() { return true; }
    void close() {}

    // Adds the empty entry (any category), then every category of the appointments starting
    // this year or later that no entry begins with yet (letter case ignored). Pieces of a
    // categories text are separated by ", ". Only what a rule can match is offered: a wake-up
    // compares the first 59 characters of an appointment's categories, so a piece is cut where
    // those end (marked as cut short), and one that begins beyond them is left out.
    void fillCategoryList(CategoryList& list);

    // The characters of an appointment's categories text that a wake-up compares.
    static constexpr std::size_t kCategoriesLength = 59;

    // The first appointment, by ascending start, whose start (or, unless startsOnly, end) has
    // not passed: its start (kind Start) or end (kind End). Appointments whose start is not
    // before their end are passed over. With any output asked for (the wake-up), a time in the
    // current minute has not passed; with none (arming), only a time after now has not passed.
    // The outputs receive the busy status and the categories text (cut to 59 characters) of
    // each appointment looked at. None when no appointment qualifies or the calendar cannot
    // be read.
    [[nodiscard]] std::optional<platform::LocalTime> findNextEvent(int* busyStatusOut, std::wstring* categoriesOut,
                                                                   EventKind* kindOut, StartsOnly startsOnly);

    // The wake-up's search as of a minute (its first instant): the first appointment, by
    // ascending start, whose start (or, unless startsOnly, end) falls in that minute or later, as
    // findNextEvent finds it with outputs when the clock reads that minute.
    [[nodiscard]] std::optional<FoundCalendarEvent> findEventFrom(platform::Instant minute, StartsOnly startsOnly);
    // What the wake-up of a minute acts on: when the search of findEventFrom finds a time in that
    // minute, that event and every later one the same examination meets in the minute, in the
    // order examined (appointments starting, or ending, in the same minute); empty otherwise (an
    // appointment in progress yields its end even when another starts before that end). At most
    // kMostEventsInAMinute.
    [[nodiscard]] std::vector<FoundCalendarEvent> eventsInMinute(platform::Instant minute, StartsOnly startsOnly);
    // The arming search as of an instant: as findNextEvent without outputs when the clock
    // reads that instant (a time strictly after it).
    [[nodiscard]] std::optional<platform::Instant> findNextEventAfter(platform::Instant instant);

    // Whether an appointment is under way in a minute: begun in or before it, ending after it.
    // None when the calendar cannot be read.
    [[nodiscard]] std::optional<bool> appointmentUnderWay(platform::Instant minute);
    // The starts of the appointments under way in the minute, in the order examined (at most
    // kMostEventsInAMinute); none when the calendar cannot be read.
    [[nodiscard]] std::optional<std::vector<platform::Instant>> startsUnderWay(platform::Instant minute);

    // A calendar from outside may hold any number of appointments in one minute; a wake-up
    // consults this many at most.
    static constexpr std::size_t kMostEventsInAMinute = 20000;

private:
    enum class Passed { BeforeTheMinute, AtOrBeforeTheInstant };
    // The appointments of the search as of `now`, by ascending start, with the event each
    // yields (its start or end not passed), handed to `take` until it returns false; those
    // whose start is not before their end, or whose times are no times, are passed over. The
    // outputs receive what findNextEvent's do. false when the calendar cannot be read.
    bool examine(platform::Instant now, Passed passed, StartsOnly startsOnly, int* busyStatusOut,
                 std::wstring* categoriesOut, const std::function<bool(FoundCalendarEvent&&)>& take);
    [[nodiscard]] std::optional<FoundCalendarEvent> search(platform::Instant now, Passed passed, StartsOnly startsOnly,
                                                          int* busyStatusOut, std::wstring* categoriesOut);

    platform::Calendar& calendar_;
    platform::Clock& clock_;
};

}  // namespace cwx
