/*
 * Edits a mode's switch times as rows of days and time. load parses the stored value into rows,
 * addRule builds a row from the toggles and the picker, and rebuildSwitchTime turns the rows back
 * into the stored text. The rows are the working copy between these steps, and the position of a
 * character in the days text identifies its day. For that reason create fixes the one-character
 * captions before anything else uses them.
 */
#include "ui/editor/TimePage.h"

#include "store/TagFile.h"
#include "store/WideText.h"
#include "ui/QuestionDialog.h"

namespace cwx {

namespace {

constexpr std::uint32_t kTimePickerStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP | platform::DTS_TIMEFORMAT;
constexpr std::uint32_t kDayToggleStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHLIKE
        | platform::BS_AUTOCHECKBOX;
constexpr std::wstring_view kKey = L"Switch Time";

// These names are also the keys for the translation, so dayCaption can tell a missing entry by
// getting the same name back.
constexpr std::wstring_view kDayNames[7] = {L"Monday", L"Tuesday",  L"Wednesday", L"Thursday",
                                            L"Friday", L"Saturday", L"Sunday"};
constexpr wchar_t kDayInitials[] = L"MTWTFSS";

// An hour or minute text of two characters at least ("7" shows as "07").
std::wstring twoDigits(const std::wstring& text) { return text.size() < 2 ? L"0" + text : text; }

}  // namespace

std::wstring dayCaption(const LanguageFile& language, int day) {
    // The day must lie in 1 to 7, as neither table lookup checks the index.
    const auto index = std::size_t(day - 1);
    std::wstring translated = language.translate(kDayNames[index]);
    // A caption of several characters would shift every later day of a days text, and a "-"
    // would read as a day left out: both fall back to the initial, as a missing entry does.
    if (translated == kDayNames[index] || translated.empty() || translated.front() == L'-')
        return std::wstring(1, kDayInitials[index]);
    return translated.substr(0, 1);
}

void TimePage::create(const LanguageFile& language) {
    using platform::ControlKind;
    // The captions are kept because load and addRule write the same characters into the rows that
    // the toggles show.
    for (int day = 1; day <= 7; ++day)
        captions_[std::size_t(day - 1)] = dayCaption(language, day);
    picker_ = add(ControlKind::TimePicker, L"", kTimePickerStyle, 165, 80, 50, 20);
    for (std::size_t day = 0; day < dayToggles_.size(); ++day)
        dayToggles_[day] = add(ControlKind::CheckBox, captions_[day], kDayToggleStyle, 15 + 20 * int(day), 80, 17, 20);
    addButton_ = add(ControlKind::PushButton, L"+", pageButtonStyle, 193, 130, 30, 20);
    removeButton_ = add(ControlKind::PushButton, L"-", pageButtonStyle, 193, 160, 30, 20);
    addRuleList(170);
}

void TimePage::fill(const LanguageFile& language) {
    const int scale = host_.displayScale();
    ui().listInsertColumn(rules_, 0, {language.translate(L"Days"), 110 * scale});
    ui().listInsertColumn(rules_, 1, {language.translate(L"Time"), 58 * scale});
    ui().timeSetFormat(picker_, L"H:mm");
    const platform::LocalTime now = host_.context().platform.clock.now();
    // The picker starts at the present time, and addRule takes whatever it shows when "+" is
    // pressed.
    ui().timeSet(picker_, {now.hour, now.minute, now.second});
}

void TimePage::load(int) {
    // The old rows go before the empty check, so a mode without rules shows an empty list and not
    // the rules of the mode loaded before.
    ui().listDeleteAll(rules_);
    TagFile& mode = host_.editedMode();
    const std::wstring value = mode.get(kKey);
    if (value.empty())
        return;
    // The parser is given a whole tag, so the bare value is wrapped in its name and brackets
    // again.
    mode.parseSwitchTimes(L"<Switch Time : " + value + L">");
    // Entries are counted from 1, and the same index picks the days, hours and minutes of one
    // rule.
    for (int entry = 1; entry <= mode.switchTimeCount(); ++entry) {
        const auto slot = std::size_t(entry);
        // The digits are read in ascending order only: "71" shows Sunday alone.
        const std::wstring& digits = mode.switchTimeDays()[slot];
        std::wstring days;
        std::size_t next = 0;
        for (int day = 1; day <= 7; ++day) {
            // Each day either uses up the next digit or leaves a dash, so the text always has
            // seven places. With English initials "135" becomes "M-W-F--".
            if (next < digits.size() && digits[next] == wchar_t(L'0' + day)) {
                days += captions_[std::size_t(day - 1)];
                ++next;
            } else {
                days += L'-';
            }
        }
        // Each row goes in at the top, so the last stored rule is shown first.
        ui().listInsertRow(rules_, 0, days);
        ui().listSetCell(rules_, 0, 1,
                         twoDigits(mode.switchTimeHours()[slot]) + L":" + twoDigits(mode.switchTimeMinutes()[slot]));
    }
}

bool TimePage::command(platform::Hwnd sender, std::uint32_t) {
    if (sender == addButton_) {
        addRule();
        return true;
    }
    if (sender == removeButton_) {
        removeRule();
        return true;
    }
    // The toggles, the picker and the list store nothing by themselves, but their messages are
    // still reported as handled.
    for (platform::Hwnd control : controls())
        if (sender == control)
            return true;
    return false;
}

void TimePage::beforeAnyPageShown() {
    for (platform::Hwnd toggle : dayToggles_)
        setChecked(toggle, false);
}

void TimePage::addRule() {
    // A rule past the scheduler's last one would be stored and never switch.
    if (ui().listRowCount(rules_) >= maxRules) {
        QuestionDialog(host_.context()).ask(tooManyRulesMessage, L"Yes", L"");
        return;
    }
    // The mode is marked only after the limit check, so a refused rule leaves it as it was.
    host_.markChanged();
    std::wstring days;
    for (std::size_t day = 0; day < dayToggles_.size(); ++day)
        days += checked(dayToggles_[day]) ? captions_[day] : L"-";
    ui().listInsertRow(rules_, 0, days);
    const platform::TimeOfDay time = ui().timeGet(picker_).value_or(platform::TimeOfDay{});
    ui().listSetCell(rules_, 0, 1, decimalText(time.hour) + L":" + decimalText(time.minute));
    rebuildSwitchTime();
}

void TimePage::rebuildSwitchTime() {
    std::wstring value;
    const int rows = ui().listRowCount(rules_);
    for (int row = 0; row < rows; ++row) {
        const std::wstring days = ui().listCell(rules_, row, 0).value_or(std::wstring());
        // Only the place counts, not the character, so the two days shown as "T" stay apart. A row
        // "M-W-F--" with "7:30" is written as "135:7:30/".
        for (std::size_t position = 0; position < 7; ++position)
            if (position < days.size() && days[position] != L'-')
                value += decimalText(static_cast<long long>(position + 1));
        value += L":" + ui().listCell(rules_, row, 1).value_or(std::wstring()) + L"/";
    }
    // A list without rows stores an empty value, which load reads as no rules.
    host_.store(kKey, value);
}

}  // namespace cwx
