/*
 * Finds the time zone for a name in a calendar, trying the zone database, then the table of
 * Windows names, then the calendar's own definition. databaseZone covers the first two and is also
 * used for the zone of floating times. A calendar's own definition is accepted after its rules and
 * dates pass the limits below. CalendarZones remembers each answer, including a failed one, so a
 * repeated lookup neither searches nor adds a note again.
 */
#include "device/calendar/CalendarZones.h"

#include <libical/ical.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace cwx::device {

namespace {

struct WindowsZone {
    const char* displayName;  // without its "(UTC+hh:mm) " prefix
    const char* windowsId;
    const char* databaseName;
};

constexpr WindowsZone kWindowsZones[] = {
#include "device/calendar/WindowsZones.inc"
};

// The observances of a zone change a few times a year; these bound what a definition may ask.
constexpr int kMaxObservances = 400;
// Together with the limit above, a definition may hold at most 400 times 1000, or 400,000, RDATE
// properties.
constexpr int kMaxRdatesPerObservance = 1000;

// Sizes are compared first because strncasecmp looks at a.size() characters only: without that,
// "Berlin" would match "Berlin2". The views also need no terminating null this way.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A zone database name: components of letters, digits, "_", "+" and "-", joined by "/".
bool isDatabaseName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/')
        return false;
    // True at the start and after a slash, which refuses an empty component as in "a//b". A sign
    // may not open a component but may follow, as in "Etc/GMT+5". Dots are refused everywhere, so
    // ".." cannot occur.
    bool componentStart = true;
    for (char c : name) {
        if (c == '/') {
            if (componentStart)
                return false;
            componentStart = true;
            continue;
        }
        const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-';
        if (!allowed || (componentStart && (c == '-' || c == '+')))
            return false;
        componentStart = false;
    }
    return true;
}

icaltimezone* builtinZone(std::string_view name) {
    if (!isDatabaseName(name))
        return nullptr;
    return icaltimezone_get_builtin_timezone(std::string(name).c_str());
}

// "/vendor/version/Europe/Berlin" and the like: the longest tail that is a database name.
icaltimezone* behindVendorPrefix(std::string_view name) {
    // Tails are tried from the left, longest first. "/vendor/1/Europe/Berlin" gives
    // "vendor/1/Europe/Berlin", then "1/Europe/Berlin", then "Europe/Berlin", which is found.
    for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
        std::string_view tail = name.substr(slash + 1);
        // The first slash is exempt, so "/UTC" still tries "UTC".
        if (tail.find('/') == std::string_view::npos && slash != 0)
            break;  // a single word after a prefix ("/vendor/Berlin") is no database name
        if (icaltimezone* zone = builtinZone(tail))
            return zone;
    }
    return nullptr;
}

icaltimezone* windowsZone(std::string_view name) {
    // Display names come as "(UTC+01:00) Amsterdam, ..." (older ones "(GMT+01:00) ...").
    std::string_view display = name;
    // "(UTC+01:00) Amsterdam" leaves "Amsterdam" to compare with display names, while IDs are
    // compared with the name as given.
    if ((display.substr(0, 4) == "(UTC" || display.substr(0, 4) == "(GMT") && display.find(')') != std::string_view::npos)
        display = trimmed(display.substr(display.find(')') + 1));
    for (const auto& zone : kWindowsZones)
        if (sameText(name, zone.windowsId) || sameText(display, zone.displayName))
            return icaltimezone_get_builtin_timezone(zone.databaseName);
    return nullptr;
}

bool usesPart(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// A full array has no end marker, so the size bounds the walk as well.
std::size_t partCount(const short* parts, std::size_t size) {
    std::size_t n = 0;
    while (n < size && parts[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

// A yearly rule with BYMONTH=3 and BYDAY=-1SU passes, with one month and one day. An absent part
// counts as 0.
bool boundedZoneRule(const icalrecurrencetype& rule) {
    if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    if (usesPart(rule.by_second) || usesPart(rule.by_minute) || usesPart(rule.by_hour) || usesPart(rule.by_year_day) ||
        usesPart(rule.by_week_no) || usesPart(rule.by_set_pos))
        return false;
    // A month or two, a week's days or a month's days: a handful of changes a year.
    return partCount(rule.by_month, ICAL_BY_MONTH_SIZE) <= 2 && partCount(rule.by_day, ICAL_BY_DAY_SIZE) <= 7 &&
           partCount(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) <= 7;
}

}  // namespace

icaltimezone* databaseZone(std::string_view name) {
    name = trimmed(name);
    if (name.empty())
        return nullptr;
    if (icaltimezone* zone = builtinZone(name))
        return zone;
    if (name.front() == '/')
        if (icaltimezone* zone = behindVendorPrefix(name))
            return zone;
    return windowsZone(name);
}

// Every child component counts towards the limit, whatever its kind, and one rule out of bounds
// refuses the whole definition.
bool boundedZoneDefinition(icalcomponent* vtimezone) {
    int observances = 0;
    for (icalcomponent* o = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        if (++observances > kMaxObservances)
            return false;
        for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY))
            if (!boundedZoneRule(icalproperty_get_rrule(p)))
                return false;
        if (icalcomponent_count_properties(o, ICAL_RDATE_PROPERTY) > kMaxRdatesPerObservance)
            return false;
    }
    return true;
}

// The calendar is part of the key because two calendars may define the same TZID differently. It
// is held by address, so the answers hold only while that calendar lives. tzid must not be null.
icaltimezone* CalendarZones::zone(icalcomponent* calendar, const char* tzid) {
    auto key = std::pair{calendar, std::string(tzid)};
    if (auto found = zones_.find(key); found != zones_.end())
        return found->second;
    icaltimezone* zone = databaseZone(tzid);
    // The file's own definition is asked for only when the database has no zone of that name.
    icaltimezone* defined = !zone && calendar ? icalcomponent_get_timezone(calendar, tzid) : nullptr;
    if (defined && boundedZoneDefinition(icaltimezone_get_component(defined)))
        zone = defined;
    else if (defined)
        note("the time zone \"" + key.second + "\" changes more often than yearly and is not followed: its times are read as floating times");
    else if (!zone)
        note("the time zone \"" + key.second + "\" is unknown: its times are read as floating times");
    // Stored even when null, which keeps the note from being repeated. The key is moved from here,
    // so the notes that use it come first.
    zones_.emplace(std::move(key), zone);
    return zone;
}

icaltimezone* CalendarZones::floatingZone(icalcomponent* calendar) {
    if (auto found = floating_.find(calendar); found != floating_.end())
        return found->second;
    icaltimezone* zone = nullptr;
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (!name || !value || ::strcasecmp(name, "X-WR-TIMEZONE") != 0)
            continue;
        zone = databaseZone(value);
        if (!zone)
            note("the calendar's time zone \"" + std::string(value) + "\" is unknown: its floating times are read as device local time");
        // The first X-WR-TIMEZONE with a value decides, even when its zone is unknown; later ones
        // are not looked at.
        break;
    }
    floating_.emplace(calendar, zone);
    return zone;
}

void CalendarZones::note(const std::string& text) {
    if (notes_)
        notes_->push_back(text);
}

}  // namespace cwx::device
