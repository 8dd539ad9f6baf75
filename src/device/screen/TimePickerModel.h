#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/Ui.h"

namespace cwx::device {

// A time-of-day picker: the time, its display format and what a person types into it. The
// format knows H and HH (24-hour clock), h and hh (12-hour clock), m and mm, s and ss and
// 't'/"tt" (A or AM); other characters stand for themselves and text in single quotes is
// shown as it is.
class TimePickerModel {
public:
    platform::TimeOfDay time;
    std::wstring format = L"H:mm:ss";

    [[nodiscard]] std::wstring shown() const;
    // Typed characters gather until they spell a valid time "H:mm" or "HH:mm"; then the time
    // changes and true is returned. Anything else clears what was gathered.
    bool type(wchar_t character);
    [[nodiscard]] const std::wstring& typed() const { return typed_; }

private:
    std::wstring typed_;
};

// A valid time in "H:mm" or "HH:mm"; nullopt for anything else.
[[nodiscard]] std::optional<platform::TimeOfDay> parseTimeOfDay(std::wstring_view text);

}  // namespace cwx::device
