/*
 * Reads the raw text of appointments line by line, without building a component tree, so that a
 * reading can skip or shorten the full parse. Two readers share the helpers that split lines and
 * check times, and both give up on what they do not recognise, which sends the appointment to the
 * full parse. The loose one notes the UID and the span of a one-time appointment; its outlines are
 * collected over the calendars at the first question and then compared with the wanted span. The
 * strict one takes an appointment only when each line has a known form. Answers about zone names
 * are shared through the KnownZoneNames passed along.
 */
#include "device/calendar/CalendarOutline.h"

#include <strings.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "device/calendar/CalendarZones.h"
#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr std::int64_t kDay = 86400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that these positions exist and hold digits, as nothing is checked
// here. For "20240105", at 4 with count 2 gives 1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// The line of `text` that begins at `at`, without its line break (LF or CR LF); `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    std::size_t next = text.find('\n', at);
    if (next == std::string_view::npos)
        next = text.size();
    std::string_view line = text.substr(at, next - at);
    // Without a line break this ends one past the text, which still ends the callers' loops, as
    // they run while `at` is less than the size.
    at = next + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// One content line taken apart: its name, its parameters as written, its value.
struct Line {
    // The views point into the text given to takeApart, so a Line may be used only as long as that
    // text lives.
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> parameters;  // quotes removed
    std::string_view value;
};

// nullopt for a line the look does not read: no colon, a name or parameter name not in capitals
// (names are case-insensitive; only capitals are looked at), a quoted value left open.
std::optional<Line> takeApart(std::string_view text) {
    Line line;
    std::size_t at = 0;
    auto nameEnd = [&] {
        while (at < text.size() && text[at] != ';' && text[at] != ':')
            ++at;
    };
    auto capitals = [](std::string_view name) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '-';
        });
    };
    nameEnd();
    line.name = text.substr(0, at);
    if (!capitals(line.name))
        return std::nullopt;
    while (at < text.size() && text[at] == ';') {
        // `at` steps over the semicolon here and stops again at a semicolon or the colon after the
        // value, so each round reads one parameter.
        const std::size_t start = ++at;
        while (at < text.size() && text[at] != '=' && text[at] != ';' && text[at] != ':')
            ++at;
        if (at >= text.size() || text[at] != '=')
            return std::nullopt;
        std::string_view parameter = text.substr(start, at - start);
        if (!capitals(parameter))
            return std::nullopt;
        ++at;
        std::string_view value;
        if (at < text.size() && text[at] == '"') {
            // Inside quotes a semicolon, colon or comma belongs to the value, so the search goes
            // straight to the closing quote. Whatever follows the quote must be a semicolon or the
            // colon, else the check after the loop refuses the line.
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            value = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t valueStart = at;
            while (at < text.size() && text[at] != ';' && text[at] != ':' && text[at] != ',')
                ++at;
            if (at < text.size() && text[at] == ',')
                return std::nullopt;  // several values
            value = text.substr(valueStart, at - valueStart);
        }
        line.parameters.emplace_back(parameter, value);
    }
    if (at >= text.size() || text[at] != ':')
        return std::nullopt;
    // The first colon outside the parameters ends them, and later ones stay in the value:
    // "SUMMARY:Lunch: room 2" gives "Lunch: room 2".
    line.value = text.substr(at + 1);
    return line;
}

enum class TimeKind { Date, Floating, Utc, Zoned };
struct TimeValue {
    // The clock time as written, with no zone applied: 09:00 in UTC and 09:00 in a named zone give
    // the same number. Comparisons with device local time must therefore leave a margin.
    std::int64_t seconds = 0;
    TimeKind kind = TimeKind::Floating;
};

// A DTSTART or DTEND the look reads: YYYYMMDD, YYYYMMDDTHHMMSS or YYYYMMDDTHHMMSSZ, with VALUE
// and TZID parameters only; nullopt otherwise, or when its zone may make a note.
std::optional<TimeValue> timeOf(const Line& line, bool floatingNoted, KnownZoneNames& zones) {
    std::optional<std::string_view> tzid;
    std::optional<std::string_view> valueType;
    for (const auto& [name, value] : line.parameters) {
        if (name == "TZID" && !tzid)
            tzid = value;
        else if (name == "VALUE" && !valueType)
            valueType = value;
        else
            return std::nullopt;
    }
    const std::string_view v = line.value;
    const bool date = v.size() == 8;
    const bool dateTime = v.size() == 15 || (v.size() == 16 && v[15] == 'Z');
    if (!date && !dateTime)
        return std::nullopt;
    // Positions 8 and 15 are the T and the Z. The Z was checked with the length above, the T is
    // checked below.
    for (std::size_t i = 0; i < v.size(); ++i)
        if (i != 8 && i != 15 && !isDigit(v[i]))
            return std::nullopt;
    if (dateTime && v[8] != 'T')
        return std::nullopt;
    if (valueType && *valueType != (date ? "DATE" : "DATE-TIME"))
        return std::nullopt;
    if (date && !valueType)
        return std::nullopt;  // a date without VALUE=DATE is read by the library's own rules
    platform::LocalTime time;
    time.year = digits(v, 0, 4);
    time.month = digits(v, 4, 2);
    time.day = digits(v, 6, 2);
    if (!isCivilDate(time.year, time.month, time.day))
        return std::nullopt;
    TimeValue out;
    if (dateTime) {
        time.hour = digits(v, 9, 2);
        time.minute = digits(v, 11, 2);
        time.second = digits(v, 13, 2);
        // Second 60 is let through because iCalendar allows it for a leap second; plainStamp is
        // stricter and stops at 59.
        if (time.hour > 23 || time.minute > 59 || time.second > 60)
            return std::nullopt;
    }
    out.seconds = civilSeconds(time);
    const bool utc = v.size() == 16;
    if (tzid) {
        // A TZID belongs to a local date-time, so one on a date or a UTC time is refused, as is a
        // zone name that KnownZoneNames does not find.
        if (date || utc || !zones.known(*tzid))
            return std::nullopt;
        out.kind = TimeKind::Zoned;
    } else {
        out.kind = date ? TimeKind::Date : utc ? TimeKind::Utc : TimeKind::Floating;
        // With a floating zone named by the calendar, both floating times and dates are refused
        // here; UTC and zoned times do not depend on it.
        if (out.kind != TimeKind::Utc && floatingNoted)
            return std::nullopt;
    }
    return out;
}

// A DURATION the look reads, in seconds: [+]P followed by nW, or by nD and/or T with nH, nM, nS.
std::optional<std::int64_t> durationOf(const Line& line) {
    if (!line.parameters.empty())
        return std::nullopt;
    std::string_view v = line.value;
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.size() < 3 || v.front() != 'P')
        return std::nullopt;
    v.remove_prefix(1);
    std::int64_t seconds = 0;
    bool inTime = false;
    bool any = false;
    // Holds the units still allowed. Each unit read is cut off together with those before it, so
    // after the H of PT1H30M "MS" is left, and a second H would be refused. That example gives
    // 3600 + 1800 = 5400 seconds.
    std::string units = "WD";
    while (!v.empty()) {
        if (v.front() == 'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            units = "HMS";
            v.remove_prefix(1);
            continue;
        }
        std::size_t n = 0;
        std::int64_t number = 0;
        // At most seven digits are taken and an eighth refuses the value. As each unit counts
        // once, the sum stays far within 64 bits: 9999999 weeks are about 6 * 10^12 seconds.
        while (n < v.size() && isDigit(v[n]) && n < 7)
            number = number * 10 + (v[n++] - '0');
        if (n == 0 || n >= v.size() || isDigit(v[n]))
            return std::nullopt;
        const std::size_t unit = units.find(v[n]);
        if (unit == std::string::npos)
            return std::nullopt;
        units.erase(0, unit + 1);  // units come in order, each once
        const char u = v[n];
        seconds += number * (u == 'W' ? 7 * kDay : u == 'D' ? kDay : u == 'H' ? 3600 : u == 'M' ? 60 : 1);
        any = true;
        v.remove_prefix(n + 1);
    }
    if (!any)
        return std::nullopt;
    return seconds;
}

// A text value read as written: not empty, no escape, no control character, no space at an end,
// no semicolon, and no comma unless commas part its pieces.
bool plainText(std::string_view value, bool commasPart) {
    if (value.empty() || value.front() == ' ' || value.back() == ' ')
        return false;
    return std::none_of(value.begin(), value.end(), [commasPart](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\' || c == ';' || (c == ',' && !commasPart);
    });
}

bool oneOf(std::string_view value, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

// A time of a plain appointment: the look reads it (timeOf), its TZID is unquoted, and its year
// lies where every reader of times agrees.
std::optional<PlainAppointment::Time> plainTime(std::string_view text, const Line& line, bool floatingNoted,
                                                KnownZoneNames& zones) {
    // takeApart has already removed the quotes from the parameters, so they must be looked for in
    // the raw line, in the part before the value.
    if (text.substr(0, text.size() - line.value.size()).find('"') != std::string_view::npos)
        return std::nullopt;
    if (!timeOf(line, floatingNoted, zones))
        return std::nullopt;
    const int year = digits(line.value, 0, 4);
    if (year < 1902 || year > 2999)
        return std::nullopt;
    PlainAppointment::Time time{line.value, {}};
    for (const auto& [name, value] : line.parameters)
        if (name == "TZID")
            time.tzid = value;
    return time;
}

// A DURATION of a plain appointment: the look reads it, weeks stand alone, a T is followed by a
// unit, and it is shorter than ten years.
bool plainDuration(const Line& line) {
    auto seconds = durationOf(line);
    const std::string_view v = line.value;
    // durationOf accepts a trailing T, as in P1DT, so it is refused here. The value is known not
    // to be empty once durationOf has read it.
    if (!seconds || *seconds >= 10 * 366 * kDay || v.back() == 'T')
        return false;
    // durationOf lets days follow weeks and reads P1W2D as 9 days; here the W must be the last
    // character.
    const std::size_t week = v.find('W');
    return week == std::string_view::npos || week + 1 == v.size();
}

// Takes exactly YYYYMMDDTHHMMSSZ. The length is tested first, because the fixed positions read
// after it depend on it.
bool plainStamp(std::string_view v) {
    if (v.size() != 16 || v[8] != 'T' || v[15] != 'Z')
        return false;
    for (std::size_t i = 0; i < 15; ++i)
        if (i != 8 && !isDigit(v[i]))
            return false;
    const int year = digits(v, 0, 4);
    return year >= 1902 && year <= 2999 && isCivilDate(year, digits(v, 4, 2), digits(v, 6, 2)) &&
           digits(v, 9, 2) <= 23 && digits(v, 11, 2) <= 59 && digits(v, 13, 2) <= 59;
}

}  // namespace

// Remembers names that were not found as well as those that were, so a name repeated over many
// appointments costs one database lookup per object.
bool KnownZoneNames::known(std::string_view name) {
    auto found = answers_.find(name);
    if (found == answers_.end())
        found = answers_.emplace(std::string(name), databaseZone(name) != nullptr).first;
    return found->second;
}

// Finds the name in any letter case and at any place, even inside some other value. Such a false
// find only makes timeOf refuse floating times and dates, so more is parsed and nothing is lost.
bool namesFloatingZone(std::string_view context) {
    static constexpr std::string_view kName = "X-WR-TIMEZONE";
    for (std::size_t at = 0; at + kName.size() <= context.size(); ++at)
        if (::strncasecmp(context.data() + at, kName.data(), kName.size()) == 0)
            return true;
    return false;
}

// The UID is noted even when the appointment turns out not to be single, since it still counts as
// a copy of its UID. Early returns therefore hand back the outline with what was learned about the
// UID so far.
AppointmentOutline outlineAppointment(std::string_view event, bool floatingNoted, KnownZoneNames& zones) {
    AppointmentOutline outline;
    bool single = true;
    int uids = 0;
    std::optional<Line> start, end, duration;
    int starts = 0, ends = 0, durations = 0, components = 0;
    bool previousWasUid = false;
    for (std::size_t at = 0; at < event.size();) {
        const std::string_view text = nextLine(event, at);
        if (text.empty())
            continue;
        if (text.front() == ' ' || text.front() == '\t') {  // the line before goes on here
            single = false;
            if (previousWasUid)
                outline.uidRead = false;
            continue;
        }
        previousWasUid = false;
        auto line = takeApart(text);
        if (!line) {
            single = false;
            // A UID line written otherwise than the look reads it: its UID is not known.
            if (text.size() >= 3 && ::strncasecmp(text.data(), "UID", 3) == 0)
                outline.uidRead = false;
            continue;
        }
        const std::string_view name = line->name;
        if (name == "UID") {
            ++uids;
            previousWasUid = true;
            const std::string_view value = line->value;
            // UIDs are compared as written. An escape, a parameter or a blank at an end could make
            // two spellings of one UID look different, so such a UID counts as not read.
            if (!line->parameters.empty() || value.find('\\') != std::string_view::npos ||
                (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.back() == '\t')))
                outline.uidRead = false;
            outline.uid = line->value;
        } else if (name == "BEGIN" || name == "END") {
            ++components;
        } else if (name == "DTSTART") {
            ++starts;
            start = std::move(line);
        } else if (name == "DTEND") {
            ++ends;
            end = std::move(line);
        } else if (name == "DURATION") {
            ++durations;
            duration = std::move(line);
        } else if (name == "RRULE" || name == "RDATE" || name == "EXRULE" || name == "EXDATE" ||
                   name == "RECURRENCE-ID") {
            single = false;
        }
    }
    if (uids > 1)
        outline.uidRead = false;
    // The two component lines are the appointment's own BEGIN and END. One with an alarm inside
    // has four and is not single, so the alarm's DURATION cannot be taken for the appointment's.
    if (!single || components != 2 || starts != 1 || ends + durations > 1)
        return outline;
    auto begin = timeOf(*start, floatingNoted, zones);
    if (!begin)
        return outline;
    // Without DTEND or DURATION a date lasts one day and a time has no length: a DTSTART of the
    // date 20240105 ends at midnight beginning 6 January.
    std::int64_t last = begin->seconds + (begin->kind == TimeKind::Date ? kDay : 0);
    if (end) {
        auto endTime = timeOf(*end, floatingNoted, zones);
        // Start and end are compared as written, even when their zones differ. An appointment that
        // ends earlier on the clock for that reason is simply left to the full parse.
        if (!endTime || (endTime->kind == TimeKind::Date) != (begin->kind == TimeKind::Date) ||
            endTime->seconds < begin->seconds)
            return outline;
        last = endTime->seconds;
    } else if (duration) {
        auto length = durationOf(*duration);
        if (!length)
            return outline;
        last = begin->seconds + *length;
    }
    outline.single = true;
    outline.begin = begin->seconds;
    outline.end = last;
    return outline;
}

void AppointmentsLeftUnparsed::lookAtAll() {
    looked_ = true;
    std::size_t count = 0;
    for (const auto& parts : calendars_)
        count += parts.events.size();
    uids_.reserve(count);
    outlines_.resize(calendars_.size());
    // One UID that could not be read stops the look after its calendar, as that appointment might
    // be a copy of any other. The outlines of later calendars then stay empty, so they must not be
    // indexed unless uidsKnown_ holds.
    for (std::size_t c = 0; c < calendars_.size() && uidsKnown_; ++c) {
        const bool floatingNoted = namesFloatingZone(calendars_[c].context);
        outlines_[c].reserve(calendars_[c].events.size());
        for (std::string_view event : calendars_[c].events) {
            const AppointmentOutline& outline =
                outlines_[c].emplace_back(outlineAppointment(event, floatingNoted, zoneNames_));
            uidsKnown_ = uidsKnown_ && outline.uidRead;
            if (!outline.uid.empty())
                uids_.push_back(outline.uid);
        }
    }
    std::sort(uids_.begin(), uids_.end());
}

// The indexes follow the order of calendars_ and their events. The first call outlines everything;
// later ones only compare.
bool AppointmentsLeftUnparsed::leaveUnparsed(std::size_t calendar, std::size_t event) {
    if (!looked_)
        lookAtAll();
    if (!uidsKnown_)
        return false;
    const AppointmentOutline& outline = outlines_[calendar][event];
    if (!outline.single || outline.uid.empty())
        return false;
    // The UID must occur exactly once over all calendars. A second VEVENT with it may be a newer
    // version or a replaced occurrence, and which one counts is settled only when both are parsed.
    const auto [first, last] = std::equal_range(uids_.begin(), uids_.end(), outline.uid);
    // The outline's times have no zone applied, so the span is widened by kMovedBy on both sides.
    // The end is compared strictly, because an occurrence ending exactly at the beginning still
    // counts as under way.
    return last - first == 1 && (outline.end < before_ - kMovedBy || outline.begin >= after_ + kMovedBy);
}

}  // namespace cwx::device

namespace cwx::device {

// A line of unknown form refuses the whole appointment rather than being skipped. A folded line is
// refused too: a leading tab is a control character, and a leading space makes a name that
// takeApart rejects.
std::optional<PlainAppointment> plainAppointment(std::string_view event, bool floatingNoted, KnownZoneNames& zones) {
    PlainAppointment plain;
    bool begun = false, ended = false, started = false;
    std::vector<std::string_view> seen;  // the names read, to refuse a second line of one
    seen.reserve(12);
    for (std::size_t at = 0; at < event.size();) {
        const std::string_view text = nextLine(event, at);
        if (ended || text.empty())
            return std::nullopt;
        // A line with a control character (a lone CR may end a line for the parser) is not read.
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return std::nullopt;
        if (!begun) {
            if (text != "BEGIN:VEVENT")
                return std::nullopt;
            begun = true;
            continue;
        }
        if (text == "END:VEVENT") {
            ended = true;
            continue;
        }
        auto line = takeApart(text);
        if (!line)
            return std::nullopt;
        const std::string_view name = line->name;
        // These lines give nothing to the result, so their values are not checked and they may
        // repeat, but takeApart must still be able to read them.
        if (oneOf(name, {"DESCRIPTION", "LOCATION", "CLASS", "PRIORITY", "CREATED", "LAST-MODIFIED", "URL"}))
            continue;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return std::nullopt;
        seen.push_back(name);
        const std::string_view value = line->value;
        if (name == "DTSTART" || name == "DTEND") {
            auto time = plainTime(text, *line, floatingNoted, zones);
            if (!time)
                return std::nullopt;
            if (name == "DTSTART") {
                started = true;
                plain.start = *time;
            } else {
                plain.end = *time;
            }
            continue;
        }
        // Any parameter refuses the line, as in SUMMARY;LANGUAGE=en:Lunch. The value is not empty
        // from here on, which the looks at its first and last character below rely on.
        if (!line->parameters.empty() || !plainText(value, name == "CATEGORIES"))
            return std::nullopt;
        bool fits = true;
        if (name == "DURATION") {
            fits = plainDuration(*line);
            plain.duration = value;
        } else if (name == "UID") {
            plain.uid = value;
        } else if (name == "DTSTAMP") {
            fits = plainStamp(value);
            plain.stamp = value;
        } else if (name == "SEQUENCE") {
            // Nine digits give at most 999999999, which fits a 32-bit int.
            fits = value.size() <= 9 && std::all_of(value.begin(), value.end(), isDigit);
            plain.sequence = value;
        } else if (name == "STATUS") {
            fits = oneOf(value, {"TENTATIVE", "CONFIRMED", "CANCELLED"});
            plain.status = value;
        } else if (name == "TRANSP") {
            fits = oneOf(value, {"OPAQUE", "TRANSPARENT"});
            plain.transp = value;
        } else if (name == "X-MICROSOFT-CDO-BUSYSTATUS") {
            fits = oneOf(value, {"FREE", "TENTATIVE", "BUSY", "OOF"});
            plain.busyStatus = value;
        } else if (name == "SUMMARY") {
            plain.summary = value;
        } else if (name == "CATEGORIES") {
            // A comma at an end or two in a row would make an empty category, so "Work,,Home" is
            // refused.
            fits = value.front() != ',' && value.back() != ',' && value.find(",,") == std::string_view::npos;
            plain.categories = value;
        } else {
            // Recurrence lines such as RRULE and the BEGIN of a nested component have no branch
            // above and are refused here at the latest.
            return std::nullopt;
        }
        if (!fits)
            return std::nullopt;
    }
    // A text cut off before END:VEVENT is refused. DTSTART is the one required property: without a
    // UID or DTSTAMP the appointment still passes, with those fields left unset.
    if (!ended || !started || (plain.end && !plain.duration.empty()))
        return std::nullopt;
    return plain;
}

}  // namespace cwx::device
