/*
 * Gives copies of an appointment a common key and decides which copy supersedes the other.
 */
#include "device/calendar/CalendarVersions.h"

namespace cwx::device {

std::string appointmentKey(icalcomponent* event) {
    const char* uid = icalcomponent_get_uid(event);
    if (!uid || !*uid)
        return {};
    std::string key = uid;
    if (icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const char* text = icalproperty_get_value_as_string(id);
        // The line break keeps UID and RECURRENCE-ID apart, so a series and its replaced
        // occurrence get different keys.
        key += '\n';
        key += text ? text : "";
    }
    return key;
}

bool isNewerVersion(icalcomponent* current, icalcomponent* candidate) {
    // An event without SEQUENCE counts as 0.
    const int a = icalcomponent_get_sequence(current), b = icalcomponent_get_sequence(candidate);
    if (a != b)
        return b > a;
    return icaltime_compare(icalcomponent_get_dtstamp(candidate), icalcomponent_get_dtstamp(current)) >= 0;
}

}  // namespace cwx::device
