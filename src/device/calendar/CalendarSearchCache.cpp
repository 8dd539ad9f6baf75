/*
 * Packs the outcome of a calendar parse into fixed-size records beside a table of shared texts,
 * and answers searches from them. makeCalendarReading builds the records, keepCalendarReading
 * writes them out, and loadCalendarReading takes them back when the version text, the mode and the
 * span still fit. The loader has to read the fields in the order the writer puts them, and both
 * rely on the in-memory layout of the records. A search then walks the records in their stored
 * order and converts texts for its matches.
 */
#include "device/calendar/CalendarSearchCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "device/calendar/CalendarCacheFile.h"
#include "device/calendar/CalendarExpansion.h"
#include "device/calendar/CalendarKeptChecks.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace {

// Loader and writer pass this same text. Change it together with the field order or the layout of
// Occurrence, so that files of two layouts are told apart.
constexpr char kMagic[] = "cwx calendar reading 5\n";
// A kept reading larger than this is not read (a year of a very busy calendar is a few MB).
constexpr std::uintmax_t kMaxBytes = 256u * 1024 * 1024;
// Records go to and from raw bytes by memcpy, which is defined for trivially copyable types only.
static_assert(std::is_trivially_copyable_v<CalendarReading::Occurrence>);
static_assert(sizeof(CalendarReading::Occurrence) % alignof(std::int64_t) == 0);

// The suffix joins the full name, so home.ics gives home.ics.reading. With a file for each mode,
// keeping one does not replace the other.
std::filesystem::path readingPath(const std::filesystem::path& file, Recurrences recurrences) {
    std::filesystem::path path = file;
    path += recurrences == Recurrences::Expand ? ".reading" : ".reading-first";
    return path;
}

}  // namespace

void CalendarReading::visit(std::int64_t searchFrom, std::int64_t searchTo, Span span,
                            const std::function<bool(const platform::Appointment&)>& visit) const {
    for (std::size_t i = 0; i < count; ++i) {
        const Occurrence occurrence = this->occurrence(i);
        // Both comparisons take equality: for a searchFrom of 1000, an occurrence from 900 to 1000
        // counts as overlapping but not as starting.
        const bool inSpan =
            span == Span::Starting ? occurrence.startSeconds >= searchFrom : occurrence.endSeconds >= searchFrom;
        if (!inSpan || occurrence.startSeconds >= searchTo)
            continue;
        platform::LocalTime start = fromCivilSeconds(occurrence.startSeconds);
        platform::LocalTime end = fromCivilSeconds(occurrence.endSeconds);
        // Civil seconds are the same for both passes of an hour repeated when clocks go back, so
        // the pass is restored from the record's bits.
        start.fold = (occurrence.folds & kFoldBegin) != 0 ? 1 : 0;
        end.fold = (occurrence.folds & kFoldEnd) != 0 ? 1 : 0;
        if (!visit({start, end, occurrence.busyStatus, fromUtf8(texts[occurrence.categories]),
                    fromUtf8(texts[occurrence.summary])}))
            return;
    }
}

std::vector<platform::Appointment> CalendarReading::appointments(std::int64_t searchFrom, std::int64_t searchTo,
                                                                 Span span) const {
    std::vector<platform::Appointment> out;
    visit(searchFrom, searchTo, span, [&out](const platform::Appointment& appointment) {
        out.push_back(appointment);
        return true;
    });
    return out;
}

std::optional<std::string> calendarVersion(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    // Occurrences are in device local time: a reading made in another zone, or with another
    // version of the zone database, is of another version.
    const char* zone = std::getenv("TZ");
    // The text is compared for equality and never taken apart here, so the nanoseconds need no
    // padding. An unset TZ gives the same text as an empty one.
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + (zone ? zone : "") + " tzdata " + zoneDatabaseVersion();
}

// Records keep the order of the occurrences given, so these must come sorted by start: the loader
// refuses a file whose starts go backwards.
CalendarReading makeCalendarReading(std::string version, Recurrences recurrences, std::int64_t from, std::int64_t to,
                                    CalendarNotes notes, const std::vector<CalendarOccurrence>& occurrences) {
    CalendarReading reading{std::move(version), recurrences, from, to, std::move(notes), {}, {}, nullptr, 0};
    std::unordered_map<std::wstring, std::uint32_t> places;
    auto place = [&](const std::wstring& text) {
        // The size is taken before the push, so it is the place a new text gets. Categories and
        // summaries share the table: Work, Lunch, Work gives places 0, 1, 0.
        auto [at, fresh] = places.try_emplace(text, std::uint32_t(reading.texts.size()));
        if (fresh)
            reading.texts.push_back(toUtf8(text));
        return at->second;
    };
    reading.storage = blockOfBytes(occurrences.size() * sizeof(CalendarReading::Occurrence));
    reading.records = reading.storage.get();
    reading.count = occurrences.size();
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        const auto& appointment = occurrences[i].appointment;
        const std::uint32_t folds =
            (appointment.start.fold == 1 ? kFoldBegin : 0) | (appointment.end.fold == 1 ? kFoldEnd : 0);
        const CalendarReading::Occurrence record{civilSeconds(appointment.start), civilSeconds(appointment.end),
                                                 appointment.busyStatus, place(appointment.categories),
                                                 place(occurrences[i].summary), folds};
        std::memcpy(reading.storage.get() + i * sizeof record, static_cast<const void*>(&record), sizeof record);
    }
    return reading;
}

std::optional<CalendarReading> loadCalendarReading(const std::filesystem::path& file, const std::string& version,
                                                   Recurrences recurrences, std::int64_t from, std::int64_t to) {
    auto bytes = loadCacheFile(readingPath(file, recurrences), kMagic, kMaxBytes);
    if (!bytes)
        return std::nullopt;
    CacheReader reader(bytes->content);
    CalendarReading reading;
    // The mode is not stored in the file. The path chosen by readingPath stands for it, so it has
    // to be set here before covers() compares it.
    reading.recurrences = recurrences;
    std::int64_t count = 0;
    // Version and span are checked straight after the header, so a stale file is dropped before
    // its notes and texts are unpacked.
    if (!reader.text(reading.version) || !reader.number(reading.from) || !reader.number(reading.to) ||
        !reading.covers(version, recurrences, from, to) || !reader.count(count, sizeof(std::int64_t)))
        return std::nullopt;
    reading.notes.resize(std::size_t(count));
    for (auto& note : reading.notes)
        if (!reader.text(note))
            return std::nullopt;
    if (!reader.count(count, sizeof(std::int64_t)))
        return std::nullopt;
    reading.texts.resize(std::size_t(count));
    for (auto& text : reading.texts)
        if (!reader.text(text))
            return std::nullopt;
    if (!reader.count(count, sizeof(CalendarReading::Occurrence)))
        return std::nullopt;
    reading.records = reader.here();
    reading.count = std::size_t(count);
    // The records must end exactly where the content ends; bytes left over refuse the file just as
    // missing ones do.
    if (!reader.skip(reading.count * sizeof(CalendarReading::Occurrence)) || !reader.atEnd())
        return std::nullopt;
    // Every record must be one a reading gives: in order, overlapping the span read, with real
    // times and a busy status; otherwise the file is read again.
    std::int64_t previousStart = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < reading.count; ++i) {
        const auto occurrence = reading.occurrence(i);
        // visit() indexes texts without a check, so both places must lie below the table's size.
        // Equal starts pass. A start before the span needs an end at or after it: with from at
        // 1000, a record from 900 to 1000 passes and one from 900 to 999 refuses the whole file.
        if (occurrence.categories >= reading.texts.size() || occurrence.summary >= reading.texts.size() ||
            (occurrence.folds & ~(kFoldBegin | kFoldEnd)) != 0 || !isReadableBusyStatus(occurrence.busyStatus) ||
            !isReadableOccurrence(occurrence.startSeconds, occurrence.endSeconds, occurrence.folds & kFoldBegin,
                                  occurrence.folds & kFoldEnd) ||
            occurrence.startSeconds < previousStart || occurrence.startSeconds >= reading.to ||
            (occurrence.startSeconds < reading.from && occurrence.endSeconds < reading.from))
            return std::nullopt;
        previousStart = occurrence.startSeconds;
    }
    // The records point into this block, so the reading has to take ownership before bytes goes
    // out of scope.
    reading.storage = std::move(bytes->storage);
    return reading;
}

void keepCalendarReading(const std::filesystem::path& file, const CalendarReading& reading) {
    keepCacheFile(readingPath(file, reading.recurrences), kMagic, kMaxBytes, [&](CacheWriter& writer) {
        writer.text(reading.version);
        writer.number(reading.from);
        writer.number(reading.to);
        writer.number(std::int64_t(reading.notes.size()));
        for (const auto& note : reading.notes)
            writer.text(note);
        writer.number(std::int64_t(reading.texts.size()));
        for (const auto& text : reading.texts)
            writer.text(text);
        writer.number(std::int64_t(reading.count));
        writer.raw(reading.records, reading.count * sizeof(CalendarReading::Occurrence));
    });
}

}  // namespace cwx::device
