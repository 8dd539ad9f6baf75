/*
 * Formats a time of day, parses typed text into one and steps it by hour or minute. Typed
 * characters collect in typed_ until they spell a time or cannot become one; stepping discards
 * them.
 */
#include "device/screen/TimePickerModel.h"

namespace cwx::device {

namespace {
std::wstring twoDigits(int value) {
    std::wstring text = std::to_wstring(value);
    return text.size() < 2 ? L"0" + text : text;
}
}  // namespace

std::wstring TimePickerModel::shown() const {
    std::wstring out;
    for (std::size_t i = 0; i < format.size();) {
        wchar_t c = format[i];
        if (c == L'\'') {
            // Quoted text is copied literally; without a closing quote, the rest of the format is
            // taken.
            std::size_t end = format.find(L'\'', i + 1);
            out += format.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
            i = end == std::wstring::npos ? format.size() : end + 1;
            continue;
        }
        // The length of a run of equal letters picks the form: at 9:05, "H" gives "9" and "HH"
        // gives "09".
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        // Hours 0 and 12 both show as 12, and 13 as 1.
        int twelve = time.hour % 12 == 0 ? 12 : time.hour % 12;
        switch (c) {
        case L'H': out += run >= 2 ? twoDigits(time.hour) : std::to_wstring(time.hour); break;
        case L'h': out += run >= 2 ? twoDigits(twelve) : std::to_wstring(twelve); break;
        case L'm': out += run >= 2 ? twoDigits(time.minute) : std::to_wstring(time.minute); break;
        case L's': out += run >= 2 ? twoDigits(time.second) : std::to_wstring(time.second); break;
        case L't': out += time.hour < 12 ? (run >= 2 ? L"AM" : L"A") : (run >= 2 ? L"PM" : L"P"); break;
        default: out += std::wstring(run, c);
        }
        i += run;
    }
    return out;
}

std::optional<platform::TimeOfDay> parseTimeOfDay(std::wstring_view text) {
    auto colon = text.find(L':');
    std::size_t hourDigits = colon;
    if (colon == std::wstring_view::npos) {
        // Digits only: the last two are the minutes.
        if (text.size() < 3 || text.size() > 4)
            return std::nullopt;
        // "930" has one hour digit and reads as 9:30, "1030" has two.
        hourDigits = text.size() - 2;
    } else if (colon < 1 || colon > 2 || text.size() != colon + 3) {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == colon)
            continue;
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        int& part = i < hourDigits ? hour : minute;
        part = part * 10 + (text[i] - L'0');
    }
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return platform::TimeOfDay{hour, minute, 0};
}

// Returns true only when the time was set. Typing "1030" sets it twice: "103" already reads as
// 1:03 but stays in typed_, then the last digit makes it 10:30 and clears the text. "960" is no
// time but is kept, as a fourth digit may follow; "9605" is dropped.
bool TimePickerModel::type(wchar_t character) {
    if (character == L'\b') {
        if (!typed_.empty())
            typed_.pop_back();
        return false;
    }
    if ((character < L'0' || character > L'9') && character != L':') {
        typed_.clear();
        return false;
    }
    typed_ += character;
    bool colon = typed_.find(L':') != std::wstring::npos;
    // The longest text that can still become a time: "HH:mm", or "HHmm".
    if (typed_.size() > (colon ? 5u : 4u)) {
        typed_.clear();
        return false;
    }
    auto parsed = parseTimeOfDay(typed_);
    if (!parsed) {
        if (typed_.size() == (colon ? 5u : 4u))
            typed_.clear();
        return false;
    }
    time = *parsed;
    // Complete: nothing more can follow.
    if (typed_.size() == (colon ? typed_.find(L':') + 3 : 4u))
        typed_.clear();
    return true;
}

void TimePickerModel::step(int steps) {
    typed_.clear();
    if (field == 0)
        time.hour = ((time.hour + steps) % 24 + 24) % 24;
    else
        time.minute = ((time.minute + steps) % 60 + 60) % 60;
}

}  // namespace cwx::device
