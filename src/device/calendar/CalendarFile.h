#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Calendar.h"

namespace cwx::device {

// One appointment occurrence as the device shows it.
struct CalendarOccurrence {
    platform::Appointment appointment;
    std::wstring summary;
};

// Whether a recurring appointment gives all its occurrences or only its first.
enum class Recurrences { Expand, FirstOnly };

// Which occurrences a span of time takes: those starting in it, or also those under way at its
// beginning (an occurrence ending exactly at the beginning counts as under way, so its end is seen).
enum class Span { Starting, Overlapping };

// What a reading could not take in full, one sentence each, for the device log.
using CalendarNotes = std::vector<std::string>;

// An appointment to add, in device local time (written as floating times).
struct NewAppointment {
    platform::LocalTime start;
    platform::LocalTime end;
    int busyStatus = 2;
    std::vector<std::wstring> categories;
    std::wstring summary;
    std::string rrule;  // empty: not recurring
};

// The device's appointment store: an iCalendar text (one VCALENDAR, or several in a row: the
// store's own and one per import), held parsed in memory.
//
// Reading an appointment (VEVENT):
// - times: DTSTART with TZID (the zone database for a name it knows, also behind a vendor
//   prefix or as a Windows zone name, else a VTIMEZONE of the appointment's own calendar; see
//   CalendarZones) and UTC times are converted to device local time; floating times take the
//   calendar's X-WR-TIMEZONE, else they are device local time, as all-day times are; a TZID
//   that cannot be found reads as floating.
// - end: DTEND, else start + DURATION, else one day for an all-day start and the start itself otherwise.
// - start and end are whole minutes: seconds are cut (09:00:40 reads as 09:00).
// - recurrences: DTSTART, RRULE and RDATE occurrences, less EXDATE ones and those replaced by a
//   VEVENT with the same UID and a RECURRENCE-ID (matched by the day when either is a date).
// - of several copies of one appointment (UID and RECURRENCE-ID) the latest version counts: the
//   highest SEQUENCE, then the latest DTSTAMP, then the last in the file.
// - busy status: X-MICROSOFT-CDO-BUSYSTATUS (FREE 0, TENTATIVE 1, BUSY 2, OOF 3), else STATUS
//   TENTATIVE 1, else TRANSP TRANSPARENT 0, else 2.
// - categories: the values of every CATEGORIES property, in order, joined with ", ".
// - an appointment with STATUS CANCELLED takes no time and is left out.
class CalendarFile {
public:
    // An empty calendar.
    CalendarFile();
    ~CalendarFile();
    CalendarFile(CalendarFile&&) noexcept;
    CalendarFile& operator=(CalendarFile&&) noexcept;

    // A missing file is an empty calendar; nullopt when the file cannot be read or holds no
    // calendar, with the reason in `why` when given.
    [[nodiscard]] static std::optional<CalendarFile> load(const std::filesystem::path& file, std::string* why = nullptr);
    // Text of blanks only is an empty calendar; nullopt when the text holds no calendar or fails
    // the cheap look before parsing (precheckCalendar), with the reason in `why` when given.
    [[nodiscard]] static std::optional<CalendarFile> parse(std::string_view text, std::string* why = nullptr);

    // Writes the calendar to a temporary file beside the target and renames it into place, so
    // a reader sees the old or the new calendar whole. false on failure (the old file stays).
    [[nodiscard]] bool save(const std::filesystem::path& file) const;
    [[nodiscard]] std::string text() const;

    // Occurrences in [from, to) as `span` says, by ascending start, then end, then file order.
    // Times are whole minutes: seconds are cut. At most a bounded number of steps per
    // recurrence rule is taken.
    [[nodiscard]] std::vector<CalendarOccurrence> occurrences(const platform::LocalTime& from,
                                                              const platform::LocalTime& to,
                                                              Recurrences recurrences,
                                                              Span span = Span::Starting,
                                                              CalendarNotes* notes = nullptr) const;

    // Adds an appointment with a new UID; false (nothing added) when rrule is given and is not
    // a recurrence rule.
    bool add(const NewAppointment& appointment);
    // What a merge did.
    struct Merged {
        int taken = 0;  // appointments taken
        int older = 0;  // copies left out: a later version of the same appointment is kept
    };
    // Takes the appointments of the other calendar. Each of its VCALENDARs comes along as a
    // calendar of its own, with its time zones and X-WR-TIMEZONE, so every appointment keeps the
    // zones it came with. Of several versions of one appointment (UID and RECURRENCE-ID), here
    // or there, the latest is kept: the highest SEQUENCE, then the latest DTSTAMP, then the one
    // taken last.
    Merged merge(const CalendarFile& other);

private:
    struct Root;
    explicit CalendarFile(std::unique_ptr<Root> root);
    std::unique_ptr<Root> root_;
};

// Whether the text (with or without "RRULE:") is a recurrence rule the store can keep.
[[nodiscard]] bool isRecurrenceRule(std::string_view text);

}  // namespace cwx::device
