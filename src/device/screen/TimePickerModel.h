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

    // The part the arrows change: 0 the hour, 1 the minute.
    int field = 0;

    [[nodiscard]] std::wstring shown() const;
    // Typed characters gather, and are shown as typed, until they spell a valid time: "H:mm" or
    // "HH:mm", or digits only, "Hmm" or "HHmm" ("1030" is 10:30); then the time changes and true
    // is returned. Digits only keep gathering up to four, so "103" sets 1:03 and a further "0"
    // 10:30. A backspace takes the last typed character back; anything else, or text that can
    // no longer become a time, clears what was gathered.
    bool type(wchar_t character);
    [[nodiscard]] const std::wstring& typed() const { return typed_; }
    // Ends typing: what was gathered is forgotten.
    void endTyping() { typed_.clear(); }
    // Moves the field (hour or minute) by steps, round the clock: 23 and one hour is 0, 59 and
    // one minute 0 of the same hour.
    void step(int steps);

private:
    std::wstring typed_;
};

// A valid time in "H:mm", "HH:mm", "Hmm" or "HHmm"; nullopt for anything else.
[[nodiscard]] std::optional<platform::TimeOfDay> parseTimeOfDay(std::wstring_view text);

}  // namespace cwx::device
