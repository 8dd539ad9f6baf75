#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/calendar/CalendarFile.h"

namespace cwx::device {

// What one reading of the calendar file found over a span of time, kept on disk beside the
// file so that the next process asking about the same version of the file reads the answer
// instead of parsing and expanding the whole calendar again. A reading covers more days than one
// search needs, so searches of the following weeks are answered from it too.
//
// The occurrences kept are those overlapping [from, to): an occurrence under way at `from`
// counts (it ends at or after it), which also holds every occurrence starting in the span.
// Texts are kept once each, in UTF-8, and named by their place in `texts`; only the appointments
// a search visits are made wide.
struct CalendarReading {
    struct Occurrence {
        std::int64_t startSeconds = 0;  // civil seconds of start and end
        std::int64_t endSeconds = 0;
        std::int32_t busyStatus = 0;
        std::uint32_t categories = 0;  // places in texts
        std::uint32_t summary = 0;
        std::uint32_t folds = 0;  // kFoldBegin, kFoldEnd (CalendarExpansion.h)
    };
    std::string version;  // which file version it was read from (device, inode, size, time)
    Recurrences recurrences = Recurrences::Expand;
    std::int64_t from = 0;  // civil seconds
    std::int64_t to = 0;
    CalendarNotes notes;
    std::vector<std::string> texts;  // UTF-8
    // The occurrences, by start then end, as raw records (read from disk without a copy).
    std::shared_ptr<char[]> storage;
    const char* records = nullptr;
    std::size_t count = 0;

    [[nodiscard]] Occurrence occurrence(std::size_t index) const {
        Occurrence out;
        std::memcpy(static_cast<void*>(&out), records + index * sizeof(Occurrence), sizeof(Occurrence));
        return out;
    }

    [[nodiscard]] bool covers(const std::string& fileVersion, Recurrences mode, std::int64_t searchFrom,
                              std::int64_t searchTo) const {
        return version == fileVersion && recurrences == mode && from <= searchFrom && to >= searchTo;
    }
    // Hands the appointments a search over [searchFrom, searchTo) takes to `visit`, in order,
    // until it returns false. Only those visited are made.
    void visit(std::int64_t searchFrom, std::int64_t searchTo, Span span,
               const std::function<bool(const platform::Appointment&)>& visit) const;
    // All the appointments a search over [searchFrom, searchTo) takes, in order.
    [[nodiscard]] std::vector<platform::Appointment> appointments(std::int64_t searchFrom, std::int64_t searchTo,
                                                                  Span span) const;
};

// Which version of the calendar file is there (device, inode, size, modification time), as read
// in the device's zone (TZ); nullopt when there is none.
[[nodiscard]] std::optional<std::string> calendarVersion(const std::filesystem::path& file);

// A reading made from the occurrences a parse found.
[[nodiscard]] CalendarReading makeCalendarReading(std::string version, Recurrences recurrences, std::int64_t from,
                                                  std::int64_t to, CalendarNotes notes,
                                                  const std::vector<CalendarOccurrence>& occurrences);

// The kept reading of this version and recurrence mode, when there is one that covers
// [from, to); nullopt otherwise, and for a kept file that is damaged, too large or from
// another version (it is only a copy: the calendar file is read instead).
[[nodiscard]] std::optional<CalendarReading> loadCalendarReading(const std::filesystem::path& file,
                                                                 const std::string& version, Recurrences recurrences,
                                                                 std::int64_t from, std::int64_t to);

// Keeps the reading (written beside its final name, then renamed into place). Failing to keep
// it changes nothing but the next search's speed.
void keepCalendarReading(const std::filesystem::path& file, const CalendarReading& reading);

}  // namespace cwx::device
