#include "device/calendar/CalendarAppointmentReader.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <type_traits>
#include <unordered_set>

#include "device/calendar/CalendarCacheFile.h"
#include "device/calendar/CalendarKeptChecks.h"
#include "device/calendar/CalendarOutline.h"
#include "device/calendar/CalendarPrecheck.h"
#include "device/calendar/CalendarZones.h"
#include "device/core/CivilTime.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "cwx calendar appointments 3\n";
// A kept file larger than this is neither read nor written.
constexpr std::uintmax_t kMaxBytes = 256u * 1024 * 1024;
// Appointments are read this much beyond the searched span, so that the searches of the
// following days find them read.
constexpr std::int64_t kReadFurther = 31LL * 86400;
// Writing what is kept costs about as much as reading it: after an edit of a few appointments it
// is left as it was (those few are parsed again by the next reading that needs the file), and
// written again once more than this many had to be parsed, or when most of it is no longer used.
constexpr std::size_t kParsedBeforeKeeping = 16;

// Kept readings are named by their appointment's text and their calendar's context (see
// CalendarParts), both kept with them, so that only the same text finds a reading.
struct Name {
    std::uint32_t context = 0;  // place in the kept contexts
    std::string_view event;
    std::size_t hash = 0;       // of both, see named()
    bool operator==(const Name& other) const { return context == other.context && event == other.event; }
};
Name named(std::uint32_t context, std::string_view event) {
    return {context, event, std::hash<std::string_view>()(event) ^ (std::size_t(context) * 0x9E3779B97F4A7C15ull)};
}
struct NameHash {
    std::size_t operator()(const Name& name) const noexcept { return name.hash; }
};
struct Kept {
    CacheBytes bytes;  // what the views point into
    std::vector<std::string_view> contexts;
    struct Entry {
        std::string_view body;  // the reading, read when it is used
        bool taken = false;     // read for the appointment that has its text
    };
    std::unordered_map<Name, Entry, NameHash> readings;
};

// Device local times depend on the device's zone and the zone database: a kept reading is of one
// zone and one version of the database.
std::string deviceZone() {
    const char* zone = std::getenv("TZ");
    return (zone ? std::string("TZ=") + zone : std::string("system zone")) + " tzdata " + zoneDatabaseVersion();
}

// The fixed part of a kept appointment; its texts (UTF-8), occurrence records and notes follow.
struct BodyHead {
    std::int64_t steps, countedSteps, from, to;
    OccurrenceMark replaced;
    std::int32_t stamp[8];  // year, month, day, hour, minute, second, is_date, in UTC
    std::int32_t sequence, busyStatus, flags;
    std::uint32_t keyBytes, uidBytes, categoriesBytes, summaryBytes;
    std::uint32_t occurrences, replacedNotes, notes;
};
static_assert(std::has_unique_object_representations_v<BodyHead>, "written as raw bytes");
static_assert(std::has_unique_object_representations_v<AppointmentReading::Occurrence>, "written as raw bytes");

bool isReadableMark(const OccurrenceMark& mark) {
    return (mark.isDate == 0 || mark.isDate == 1) && isCivilDate(mark.year, mark.month, mark.day) &&
           isCivilSecond(mark.seconds);
}

// Whether a kept appointment's fixed part holds values a reading gives.
bool isReadableHead(const BodyHead& head) {
    constexpr std::int32_t kFlags = 31;  // the five flags writeBody sets
    const auto [year, month, day, hour, minute, second, isDate, inUtc] = head.stamp;
    const bool stamp = (year == 0 && month == 0 && day == 0) || isCivilDate(year, month, day);
    return (head.flags & ~kFlags) == 0 && isReadableBusyStatus(head.busyStatus) && head.steps >= 0 &&
           head.countedSteps >= 0 && head.from <= head.to && stamp && hour >= 0 && hour <= 23 && minute >= 0 &&
           minute <= 59 && second >= 0 && second <= 60 && (isDate == 0 || isDate == 1) && (inUtc == 0 || inUtc == 1) &&
           (!(head.flags & 4) || isReadableMark(head.replaced));
}

void writeNotes(CacheWriter& writer, const CalendarNotes& notes) {
    for (const auto& note : notes)
        writer.text(note);
}

bool readNotes(CacheReader& reader, std::uint32_t count, CalendarNotes& notes) {
    if (count > 1024)
        return false;
    notes.resize(count);
    for (auto& note : notes)
        if (!reader.text(note))
            return false;
    return true;
}

void writeBody(CacheWriter& writer, const AppointmentReading& reading) {
    const icaltimetype& stamp = reading.stamp;
    const BodyHead head{reading.steps,
                        reading.countedSteps,
                        reading.from,
                        reading.to,
                        reading.replaced,
                        {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, stamp.is_date,
                         stamp.zone ? 1 : 0},
                        reading.sequence,
                        reading.busyStatus,
                        int(reading.cancelled) | int(reading.isOverride) << 1 | int(reading.replaces) << 2 |
                            int(reading.read) << 3 | int(reading.bounded) << 4,
                        std::uint32_t(reading.key.size()),
                        std::uint32_t(reading.uid.size()),
                        std::uint32_t(reading.categories.size()),
                        std::uint32_t(reading.summary.size()),
                        std::uint32_t(reading.occurrences.size()),
                        std::uint32_t(reading.replacedNotes.size()),
                        std::uint32_t(reading.notes.size())};
    writer.raw(&head, 1);
    for (const std::string* text : {&reading.key, &reading.uid, &reading.categories, &reading.summary})
        writer.raw(text->data(), text->size());
    writer.raw(reading.occurrences.data(), reading.occurrences.size());
    writeNotes(writer, reading.replacedNotes);
    writeNotes(writer, reading.notes);
}

bool readBody(std::string_view body, AppointmentReading& reading) {
    CacheReader reader(body);
    BodyHead head{};
    if (!reader.raw(&head, 1) || !isReadableHead(head))
        return false;
    const std::pair<std::string*, std::uint32_t> texts[] = {{&reading.key, head.keyBytes},
                                                           {&reading.uid, head.uidBytes},
                                                           {&reading.categories, head.categoriesBytes},
                                                           {&reading.summary, head.summaryBytes}};
    for (const auto& [text, size] : texts) {
        if (size > body.size())
            return false;
        text->resize(size);
        if (!reader.raw(text->data(), size))
            return false;
    }
    if (head.occurrences > (body.size() / sizeof(AppointmentReading::Occurrence)))
        return false;
    reading.occurrences.resize(head.occurrences);
    if (!reader.raw(reading.occurrences.data(), reading.occurrences.size()) ||
        !readNotes(reader, head.replacedNotes, reading.replacedNotes) || !readNotes(reader, head.notes, reading.notes) ||
        !reader.atEnd())
        return false;
    for (const auto& occurrence : reading.occurrences)
        if ((occurrence.folds & ~std::int32_t(kFoldBegin | kFoldEnd)) != 0 || occurrence.unused != 0 ||
            !isReadableOccurrence(occurrence.begin, occurrence.end, occurrence.folds & kFoldBegin,
                                  occurrence.folds & kFoldEnd) ||
            !isReadableMark(occurrence.start))
            return false;
    reading.steps = head.steps;
    reading.countedSteps = head.countedSteps;
    reading.from = head.from;
    reading.to = head.to;
    reading.replaced = head.replaced;
    icaltimetype& time = reading.stamp;
    time = icaltime_null_time();
    time.year = head.stamp[0];
    time.month = head.stamp[1];
    time.day = head.stamp[2];
    time.hour = head.stamp[3];
    time.minute = head.stamp[4];
    time.second = head.stamp[5];
    time.is_date = head.stamp[6];
    time.zone = head.stamp[7] ? icaltimezone_get_utc_timezone() : nullptr;
    reading.sequence = head.sequence;
    reading.busyStatus = head.busyStatus;
    reading.cancelled = head.flags & 1;
    reading.isOverride = head.flags & 2;
    reading.replaces = head.flags & 4;
    reading.read = head.flags & 8;
    reading.bounded = head.flags & 16;
    return true;
}

Kept loadKept(const fs::path& path) {
    Kept kept;
    // Mapped, not copied: the kept file is megabytes, read for this one reading, and only ever
    // replaced by renaming.
    auto bytes = mapCacheFile(path, kMagic, kMaxBytes);
    if (!bytes)
        return kept;
    CacheReader reader(bytes->content);
    std::string zone;
    std::int64_t count = 0;
    if (!reader.text(zone) || zone != deviceZone() || !reader.count(count, sizeof(std::int64_t)))
        return kept;
    kept.contexts.resize(std::size_t(count));
    for (auto& context : kept.contexts)
        if (!reader.view(context))
            return {};
    if (!reader.count(count, sizeof(std::int64_t)))
        return {};
    kept.readings.reserve(std::size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t context = 0;
        std::string_view event, body;
        if (!reader.number(context) || context < 0 || std::uint64_t(context) >= kept.contexts.size() ||
            !reader.view(event) || !reader.view(body))
            return {};
        kept.readings.insert_or_assign(named(std::uint32_t(context), event), Kept::Entry{body});
    }
    if (!reader.atEnd())
        return {};
    kept.bytes = std::move(*bytes);
    return kept;
}

// A reading to keep: its body as read from the kept file, or the reading to write.
struct ToKeep {
    Name name;
    std::string_view keptBody;
    const AppointmentReading* reading;
};

void keep(const fs::path& path, const std::vector<std::string_view>& contexts, const std::vector<ToKeep>& readings) {
    keepCacheFile(path, kMagic, kMaxBytes, [&](CacheWriter& writer) {
        writer.text(deviceZone());
        writer.number(std::int64_t(contexts.size()));
        for (auto context : contexts)
            writer.text(context);
        writer.number(std::int64_t(readings.size()));
        CacheWriter body;
        for (const auto& [name, keptBody, reading] : readings) {
            writer.number(name.context);
            writer.text(name.event);
            if (!keptBody.empty()) {
                writer.text(keptBody);
                continue;
            }
            body.clear();
            writeBody(body, *reading);
            writer.text(body.bytes());
        }
    });
}

// Whether a reading made over a wider span stands for one of a narrower span: no bound of its
// series was met, and none of its rules is counted so far that, followed from its start, it
// could meet one.
bool standsForNarrowerSpans(const AppointmentReading& reading) {
    return !reading.bounded && reading.countedSteps <= largestReusableCount();
}

bool serves(const AppointmentReading& reading, Recurrences recurrences, std::int64_t from, std::int64_t to) {
    if (!takesOccurrences(reading, recurrences))
        return true;
    if (reading.from > from || reading.to < to)
        return false;
    return (reading.from == from && reading.to == to) || standsForNarrowerSpans(reading);
}

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

Component parseComponent(std::string_view text, icalcomponent_kind kind) {
    std::string copy(text);
    Component component(icalparser_parse_string(copy.c_str()));
    if (component && icalcomponent_isa(component.get()) != kind)
        component.reset();
    return component;
}

// Reads one appointment over [from, to) with the calendar's whole budget of steps.
AppointmentReading readOne(icalcomponent* event, icalcomponent* calendar, std::int64_t from, std::int64_t to,
                           Recurrences recurrences) {
    AppointmentReading reading = readAppointment(event);
    CalendarZones zones(nullptr);
    if (reading.isOverride)
        readReplacedOccurrence(reading, event, calendar, zones, &reading.replacedNotes);
    if (takesOccurrences(reading, recurrences))
        readOccurrences(reading, event, calendar, from, to, recurrences, calendarStepBudget(), zones, &reading.notes);
    return reading;
}

// Notes gathered in the order they are told, each once.
class NotesOnce {
public:
    void tell(const CalendarNotes& some) {
        for (const auto& note : some)
            if (told_.insert(note).second)
                notes_.push_back(note);
    }
    CalendarNotes take() { return std::move(notes_); }

private:
    CalendarNotes notes_;
    std::unordered_set<std::string> told_;
};

// The reading of an appointment whose lines a look reads in full (see plainAppointment), made
// without the library's parser; nullopt for any other.
std::optional<AppointmentReading> readPlain(std::string_view event, icalcomponent* calendar, bool floatingNoted,
                                            KnownZoneNames& zoneNames, CalendarZones& zones, std::int64_t from,
                                            std::int64_t to, Recurrences recurrences) {
    auto plain = plainAppointment(event, floatingNoted, zoneNames);
    if (!plain)
        return std::nullopt;
    return readPlainAppointment(*plain, calendar, zones, from, to, recurrences);
}

bool readWhole(std::string_view text, std::int64_t from, std::int64_t to, Recurrences recurrences, Span span,
               CalendarReading& out, std::string& why) {
    auto calendar = CalendarFile::parse(text, &why);
    if (!calendar)
        return false;
    CalendarNotes notes;
    auto occurrences =
        calendar->occurrences(fromCivilSeconds(from), fromCivilSeconds(to), recurrences, span, &notes);
    // Each note once, as a reading one appointment at a time tells them: the calendars of one
    // file may each make the same note (a zone none of them knows).
    NotesOnce once;
    once.tell(notes);
    out = makeCalendarReading({}, recurrences, from, to, once.take(), occurrences);
    return true;
}

// The reading of the combined occurrences, in start order, texts each once.
CalendarReading readingOf(const std::vector<const AppointmentReading*>& readings,
                          std::vector<CombinedOccurrence> occurrences, Recurrences recurrences, std::int64_t from,
                          std::int64_t to, CalendarNotes notes) {
    sortByStart(occurrences);
    CalendarReading reading{{}, recurrences, from, to, std::move(notes), {}, {}, nullptr, 0};
    std::unordered_map<std::string_view, std::uint32_t> places;  // by the UTF-8 text
    auto place = [&](const std::string& text) {
        auto [at, fresh] = places.try_emplace(text, std::uint32_t(reading.texts.size()));
        if (fresh)
            reading.texts.push_back(text);
        return at->second;
    };
    // The places of each appointment's texts, found once per appointment.
    constexpr std::uint32_t kUnplaced = UINT32_MAX;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> textsOf(readings.size(), {kUnplaced, kUnplaced});
    reading.texts.reserve(64);
    using Record = CalendarReading::Occurrence;
    reading.storage = blockOfBytes(occurrences.size() * sizeof(Record));
    reading.records = reading.storage.get();
    reading.count = occurrences.size();
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        const auto& occurrence = occurrences[i];
        auto& texts = textsOf[occurrence.appointment];
        const AppointmentReading& appointment = *readings[occurrence.appointment];
        if (texts.first == kUnplaced)
            texts = {place(appointment.categories), place(appointment.summary)};
        const Record record{occurrence.begin, occurrence.end, appointment.busyStatus, texts.first, texts.second,
                            occurrence.folds};
        std::memcpy(reading.storage.get() + i * sizeof record, static_cast<const void*>(&record), sizeof record);
    }
    return reading;
}

}  // namespace

fs::path keptAppointmentsPath(const fs::path& file, Recurrences recurrences) {
    fs::path path = file;
    path += recurrences == Recurrences::Expand ? ".appointments" : ".appointments-first";
    return path;
}

bool readCalendarByAppointments(const fs::path& file, const fs::path& keptPath, std::int64_t fromSeconds,
                                std::int64_t toSeconds, Recurrences recurrences, Span span, CalendarReading& out,
                                std::string& why) {
    out = CalendarReading{{}, recurrences, fromSeconds, toSeconds, {}, {}, {}, nullptr, 0};
    // The file is taken as CalendarFile::load takes it.
    std::error_code error;
    const auto status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (status.type() != fs::file_type::regular) {
        why = "it is not a file";
        return false;
    }
    if (fs::file_size(file, error) > CalendarLimits::maxBytes) {
        why = "the file is larger than " + std::to_string(CalendarLimits::maxBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "it cannot be opened";
        return false;
    }
    // Read into memory mapped at once: a busy calendar is megabytes.
    const std::size_t size = std::size_t(fs::file_size(file, error));
    if (error) {
        why = "it cannot be read";
        return false;
    }
    std::vector<char, MappedAllocator<char>> bytes(size + 1);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad()) {
        why = "it cannot be read";
        return false;
    }
    std::string_view text(bytes.data(), std::size_t(in.gcount()));
    std::string grown;  // a file written to since its size was taken is read to its end
    if (text.size() > size) {
        grown.assign(text);
        char chunk[64 * 1024];
        while (grown.size() <= CalendarLimits::maxBytes && (in.read(chunk, sizeof chunk) || in.gcount() > 0))
            grown.append(chunk, std::size_t(in.gcount()));
        text = grown;
    }
    return readCalendarTextByAppointments(text, keptPath, fromSeconds, toSeconds, recurrences, span, out, why);
}

bool readCalendarTextByAppointments(std::string_view text, const fs::path& keptPath, std::int64_t fromSeconds,
                                    std::int64_t toSeconds, Recurrences recurrences, Span span, CalendarReading& out,
                                    std::string& why, AppointmentReaderCounts* counts) {
    out = CalendarReading{{}, recurrences, fromSeconds, toSeconds, {}, {}, {}, nullptr, 0};
    AppointmentReaderCounts ignored;
    if (!counts)
        counts = &ignored;
    *counts = {};
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
        return true;
    if (auto refused = precheckCalendar(text)) {
        why = *refused;
        return false;
    }
    auto calendars = splitCalendars(text);
    if (!calendars || calendars->empty()) {
        counts->whole = true;
        return readWhole(text, fromSeconds, toSeconds, recurrences, span, out, why);
    }

    Kept kept = loadKept(keptPath);
    // The contexts of this text, each once, and where each is among the kept ones.
    std::vector<std::string_view> contextTexts;
    std::vector<std::uint32_t> contextOf(calendars->size());
    std::vector<std::optional<std::uint32_t>> keptContext;
    for (std::size_t c = 0; c < calendars->size(); ++c) {
        const std::string_view context = (*calendars)[c].context;
        auto at = std::find(contextTexts.begin(), contextTexts.end(), context);
        contextOf[c] = std::uint32_t(at - contextTexts.begin());
        if (at == contextTexts.end()) {
            contextTexts.push_back(context);
            auto found = std::find(kept.contexts.begin(), kept.contexts.end(), context);
            keptContext.push_back(found == kept.contexts.end()
                                      ? std::nullopt
                                      : std::optional<std::uint32_t>(std::uint32_t(found - kept.contexts.begin())));
        }
    }
    struct Item {
        Name name;
        AppointmentReading reading;
        std::string_view keptBody;  // what the reading was read from
    };
    std::vector<Item, MappedAllocator<Item>> items;
    std::size_t eventCount = 0;
    for (const auto& parts : *calendars)
        eventCount += parts.events.size();
    items.reserve(eventCount);
    std::vector<Component> contexts(calendars->size());
    AppointmentsLeftUnparsed unparsed(*calendars, fromSeconds, toSeconds + kReadFurther);
    bool changed = false;
    bool damagedKept = false;  // a kept appointment's values were none a reading gives
    KnownZoneNames zoneNames;
    CalendarZones plainZones(nullptr);
    for (std::size_t c = 0; c < calendars->size(); ++c) {
        const auto& parts = (*calendars)[c];
        const auto keptAt = keptContext[contextOf[c]];
        const bool floating = namesFloatingZone(parts.context);
        for (std::size_t e = 0; e < parts.events.size(); ++e) {
            const std::string_view event = parts.events[e];
            Item item{named(contextOf[c], event), {}, {}};
            auto found = keptAt ? kept.readings.find(named(*keptAt, event)) : kept.readings.end();
            bool read = false;
            if (found != kept.readings.end() && !found->second.taken) {
                const bool sound = readBody(found->second.body, item.reading);
                damagedKept = damagedKept || !sound;
                read = sound && serves(item.reading, recurrences, fromSeconds, toSeconds);
                found->second.taken = read;
                counts->kept += read ? 1 : 0;
                if (read)
                    item.keptBody = found->second.body;
                else
                    item.reading = {};
            }
            if (!read && unparsed.leaveUnparsed(c, e)) {
                ++counts->skipped;
                continue;
            }
            if (!read) {
                if (!contexts[c])
                    contexts[c] = parseComponent(parts.context, ICAL_VCALENDAR_COMPONENT);
                if (!contexts[c]) {
                    counts->whole = true;
                    return readWhole(text, fromSeconds, toSeconds, recurrences, span, out, why);
                }
                ++counts->parsed;
                changed = true;
                if (auto reading = readPlain(event, contexts[c].get(), floating, zoneNames, plainZones, fromSeconds,
                                             toSeconds + kReadFurther, recurrences)) {
                    ++counts->plain;
                    item.reading = std::move(*reading);
                    items.push_back(std::move(item));
                    continue;
                }
                Component parsed = parseComponent(event, ICAL_VEVENT_COMPONENT);
                if (!parsed) {
                    counts->whole = true;
                    return readWhole(text, fromSeconds, toSeconds, recurrences, span, out, why);
                }
                item.reading = readOne(parsed.get(), contexts[c].get(), fromSeconds, toSeconds + kReadFurther,
                                       recurrences);
                if (!standsForNarrowerSpans(item.reading))
                    item.reading = readOne(parsed.get(), contexts[c].get(), fromSeconds, toSeconds, recurrences);
            }
            items.push_back(std::move(item));
        }
    }
    contexts.clear();
    const std::size_t keptCount = kept.readings.size();

    std::vector<const AppointmentReading*> readings;
    readings.reserve(items.size());
    for (const auto& item : items)
        readings.push_back(&item.reading);
    const std::vector<bool> outdated = outdatedCopies(readings);
    // The series share the calendar's budget of steps in file order: only a calendar whose
    // series stay well within it can be read one appointment at a time.
    std::int64_t steps = 0;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (!outdated[i] && takesOccurrences(*readings[i], recurrences))
            steps += readings[i]->steps + readings[i]->countedSteps;
    if (steps >= calendarStepBudget()) {
        counts->whole = true;
        return readWhole(text, fromSeconds, toSeconds, recurrences, span, out, why);
    }

    // Kept for the next reading: the appointments of this version of the file, each once.
    {
        std::unordered_set<Name, NameHash> written;
        std::vector<ToKeep> keptNow;
        keptNow.reserve(items.size());
        for (const auto& item : items)
            if (written.insert(item.name).second)
                keptNow.push_back({item.name, item.keptBody, &item.reading});
        const bool fresh = keptCount == 0 && !keptNow.empty();
        const bool manyParsed = changed && counts->parsed > kParsedBeforeKeeping;
        const bool mostlyUnused = keptCount > 2 * keptNow.size() + kParsedBeforeKeeping;
        // A kept appointment that did not check out is not kept again in its damaged form.
        if (fresh || manyParsed || mostlyUnused || damagedKept)
            keep(keptPath, contextTexts, keptNow);
    }
    kept = Kept{};

    // The notes in the order a whole reading tells them, each once.
    NotesOnce notes;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (readings[i]->isOverride && !outdated[i])
            notes.tell(readings[i]->replacedNotes);
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (!outdated[i] && takesOccurrences(*readings[i], recurrences))
            notes.tell(readings[i]->notes);
    out = readingOf(readings, combineAppointments(readings, outdated, fromSeconds, toSeconds, recurrences, span),
                    recurrences, fromSeconds, toSeconds, notes.take());
    return true;
}

}  // namespace cwx::device
