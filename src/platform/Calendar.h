#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Windows.h"

namespace cwx::platform {

// One appointment of the device calendar, or one occurrence of a recurring one.
struct Appointment {
    LocalTime start;
    LocalTime end;
    int busyStatus = 2;       // 0 free, 1 tentative, 2 busy, 3 out of office
    std::wstring categories;  // separated by ", "; empty when none
    std::wstring summary;     // the appointment's subject; empty when none
};

// Posted to the window registered with requestChangeNotifications when appointments change.
inline constexpr std::uint32_t WM_DBNOTIFICATION = 0x03FD;

// The phone's appointment store.
class Calendar {
public:
    virtual ~Calendar() = default;
    // The appointments that satisfy a restriction text of the phone's calendar, recurring
    // occurrences included when asked, by ascending start. Restrictions understood:
    //   [Start] >= "<DAY.00" AND [End] >= "<DAY.00"   (DAY: days since 30 December 1899)
    //   [Start] >="SHORTDATE"                          (SHORTDATE as shortDate writes it)
    // Each is handed to `visit` in turn, until it returns false (a caller looking for the first
    // one that qualifies reads no further). false when the calendar cannot be read or the
    // restriction is not understood; nothing is visited then.
    using AppointmentVisitor = std::function<bool(const Appointment&)>;
    virtual bool findAppointments(std::wstring_view restriction, bool includeRecurrences,
                                  const AppointmentVisitor& visit) = 0;
    // All of them, collected; nullopt when the calendar cannot be read or the restriction is
    // not understood.
    [[nodiscard]] std::optional<std::vector<Appointment>> findAppointments(std::wstring_view restriction,
                                                                           bool includeRecurrences) {
        std::vector<Appointment> found;
        if (!findAppointments(restriction, includeRecurrences, [&found](const Appointment& appointment) {
                found.push_back(appointment);
                return true;
            }))
            return std::nullopt;
        return found;
    }
    // The user's short date format of a day (the date part of the time).
    [[nodiscard]] virtual std::wstring shortDate(const LocalTime& day) = 0;
    // After this, WM_DBNOTIFICATION is posted to the window whenever an appointment is added,
    // changed or deleted. false when the store cannot be watched.
    virtual bool requestChangeNotifications(Hwnd window) = 0;
};

}  // namespace cwx::platform
