#pragma once
#include <optional>
#include <string>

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
    EventKind kind = EventKind::Start;
    platform::Appointment appointment;
};

// The device calendar as the scheduler and the mode editor read it. Every operation opens
// the connection, works and closes it again; nothing is held between operations.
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
    // categories text are separated by ", " and cut to 149 characters.
    void fillCategoryList(CategoryList& list);

    // The first appointment, by ascending start, whose start (or, unless startsOnly, end) has
    // not passed: its start (kind Start) or end (kind End). Appointments whose start is not
    // before their end are passed over. With any output asked for (the wake-up), a time in the
    // current minute has not passed; with none (arming), only a time after now has not passed.
    // The outputs receive the busy status and the categories text (cut to 59 characters) of
    // each appointment looked at. None when no appointment qualifies or the calendar cannot
    // be read.
    [[nodiscard]] std::optional<platform::LocalTime> findNextEvent(int* busyStatusOut, std::wstring* categoriesOut,
                                                                   EventKind* kindOut, StartsOnly startsOnly);

    // The wake-up's search as of a minute: the first appointment, by ascending start, whose
    // start (or, unless startsOnly, end) falls in that minute or later, as findNextEvent finds
    // it with outputs when the clock reads that minute.
    [[nodiscard]] std::optional<FoundCalendarEvent> findEventFrom(const platform::LocalTime& minute,
                                                                 StartsOnly startsOnly);
    // The arming search as of an instant: as findNextEvent without outputs when the clock
    // reads that instant (a time strictly after it).
    [[nodiscard]] std::optional<platform::LocalTime> findNextEventAfter(const platform::LocalTime& instant);

    // Whether an appointment is under way in a minute: begun in or before it, ending after it.
    // None when the calendar cannot be read.
    [[nodiscard]] std::optional<bool> appointmentUnderWay(const platform::LocalTime& minute);

private:
    enum class Passed { BeforeTheMinute, AtOrBeforeTheInstant };
    // The search of findNextEvent as of `now`; the outputs receive what findNextEvent's do.
    [[nodiscard]] std::optional<FoundCalendarEvent> search(const platform::LocalTime& now, Passed passed,
                                                          StartsOnly startsOnly, int* busyStatusOut,
                                                          std::wstring* categoriesOut);

    platform::Calendar& calendar_;
    platform::Clock& clock_;
};

}  // namespace cwx
