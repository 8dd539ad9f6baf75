#pragma once
#include "platform/Calendar.h"

namespace cwx::device {

// A device without an appointment store: nothing can be read or watched.
class MissingCalendar final : public platform::Calendar {
public:
    std::optional<std::vector<platform::Appointment>> findAppointments(std::wstring_view, bool) override {
        return std::nullopt;
    }
    std::wstring shortDate(const platform::LocalTime& day) override;
    bool requestChangeNotifications(platform::Hwnd) override { return false; }
};

}  // namespace cwx::device
