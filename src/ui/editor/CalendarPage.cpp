/*
 * Shows a mode's calendar rules as rows and keeps them in one text value, a rule being written as
 * mode:status:category/. load splits that text into rows, addRule composes a new row from the
 * lists, and rebuildCalendarRule joins the rows into text again. The rows hold the shown labels,
 * not numbers, so statusLabel, busyStatusOf and modeNumberOf convert between the two by list
 * position. The mode and status lists must therefore be filled before rules are loaded or rebuilt.
 */
#include "ui/editor/CalendarPage.h"

#include <algorithm>

#include "schedule/CalendarAccess.h"
#include "store/WideText.h"
#include "ui/QuestionDialog.h"

namespace cwx {

namespace {

// CBS_DROPDOWN in place of the CBS_DROPDOWNLIST of pageListStyle gives the list a field to type
// in.
constexpr std::uint32_t kEditableListStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_VSCROLL | platform::WS_TABSTOP | platform::CBS_DROPDOWN;
constexpr std::wstring_view kKey = L"Calendar Rule";
constexpr auto npos = std::wstring_view::npos;

// The status list in order: its label (the first is not translated) and the busy status stored.
struct Status {
    std::wstring_view label;
    int busyStatus;
};
// fill adds the labels in this order, so a position here is also the position in the status list;
// statusLabel and busyStatusOf depend on it. Position and stored number differ: "Free" is at
// position 2 and stored as 0.
constexpr Status kStatuses[] = {{L"", -1}, {L"Busy", 2}, {L"Free", 0}, {L"Tentative", 1}, {L"Out of office", 3}};

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b) { return lowerCase(a) == lowerCase(b); }

// The test for empty text is needed because all_of is true for an empty range.
bool allDigits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

}  // namespace

void CalendarPage::createFirst(const LanguageFile&) {
    modeList_ = add(platform::ControlKind::ComboBox, L"", pageListStyle, 15, 80, 65, 120);
    // Added in the host's order, so a position in this list can be passed to modeNumberAt and
    // compared with positionOfMode.
    for (const auto& name : host_.modeNames())
        ui().comboAddString(modeList_, name);
    ui().comboSetSelection(modeList_, 0);
}

void CalendarPage::create(const LanguageFile&) {
    using platform::ControlKind;
    statusList_ = add(ControlKind::ComboBox, L"", pageListStyle, 85, 80, 70, 120);
    categoryList_ = add(ControlKind::ComboBox, L"", kEditableListStyle, 160, 80, 65, 120);
    // What is typed stays whole in the rule instead of being cut when the rule is written.
    ui().comboSetLimit(categoryList_, maxCategory);
    addRuleList(190);
    addButton_ = add(ControlKind::PushButton, L"+", pageButtonStyle, 207, 140, 22, 20);
    removeButton_ = add(ControlKind::PushButton, L"-", pageButtonStyle, 207, 170, 22, 20);
    keyboardButton_ = add(ControlKind::PushButton, L"abc", pageButtonStyle, 206, 105, 24, 20);
}

void CalendarPage::fill(const LanguageFile& language) {
    // Column widths do not pass through add, which scales the controls, so they are scaled here.
    const int scale = host_.displayScale();
    ui().listInsertColumn(rules_, 0, {language.translate(L"Mode"), 60 * scale});
    ui().listInsertColumn(rules_, 1, {language.translate(L"Status"), 58 * scale});
    ui().listInsertColumn(rules_, 2, {language.translate(L"Category"), 70 * scale});
    for (const Status& status : kStatuses)
        ui().comboAddString(statusList_, status.label.empty() ? std::wstring() : language.translate(status.label));
    ui().comboSetSelection(statusList_, 0);

    platform::Platform& platform = host_.context().platform;
    CategoryList categories;
    CalendarAccess(platform.calendar, platform.clock).fillCategoryList(categories);
    for (const auto& category : categories.entries())
        ui().comboAddString(categoryList_, category);
    // Kept for addRule, since the entries in the list are plain text that does not show whether
    // they were cut.
    cutCategories_ = categories.cutEntries();
}

void CalendarPage::load(int) {
    ui().listDeleteAll(rules_);
    // Owns the text that value and the pieces taken from it point into, so it must live as long as
    // the loop.
    const std::wstring stored = host_.editedMode().get(kKey);
    std::wstring_view value = stored;
    // A rule counts only up to its "/"; text after the last one is ignored. An entry without ":"
    // still gets a row, with empty cells.
    for (auto slash = value.find(L'/'); slash != npos; slash = value.find(L'/')) {
        const std::wstring_view entry = value.substr(0, slash);
        value.remove_prefix(slash + 1);
        std::wstring mode, status, category;
        const auto first = entry.find(L':');
        if (first != npos) {
            const std::wstring_view number = entry.substr(0, first);
            const int position = host_.positionOfMode(wtoi(number));
            // A mode that is not listed is shown by its number, which modeNumberOf can turn back
            // into the same mode.
            mode = position >= 0 ? comboText(modeList_, position) : std::wstring(number);
            // Only the first two colons separate, so a category may contain more. In "2:3:Work"
            // they are at 1 and 3, giving status "3" and category "Work". With a single colon, as
            // in "2:Work", the rest is the category and the status stays empty.
            const auto second = entry.find(L':', first + 1);
            if (second == npos) {
                category = entry.substr(first + 1);
            } else {
                status = statusLabel(entry.substr(first + 1, second - first - 1));
                category = entry.substr(second + 1);
            }
        }
        // Inserting at row 0 pushes earlier rows down, so the last rule of the text ends up on
        // top.
        ui().listInsertRow(rules_, 0, mode);
        ui().listSetCell(rules_, 0, 1, status);
        ui().listSetCell(rules_, 0, 2, category);
    }
}

bool CalendarPage::command(platform::Hwnd sender, std::uint32_t) {
    if (sender == addButton_) {
        addRule();
        return true;
    }
    if (sender == removeButton_) {
        removeRule();
        return true;
    }
    if (sender == keyboardButton_) {
        host_.toggleInputPanel(categoryList_);
        return true;
    }
    // The page's other controls are claimed without any action: their contents are read when "+"
    // is pressed.
    return std::find(controls().begin(), controls().end(), sender) != controls().end();
}

void CalendarPage::addRule() {
    const std::wstring mode = selectedText(modeList_);
    const std::wstring status = selectedText(statusList_);
    // A negative position means no entry is selected, and the field's own text is taken. Both
    // kinds of category go through the character check below.
    const bool listed = ui().comboSelection(categoryList_) >= 0;
    const std::wstring category = listed ? selectedText(categoryList_) : ui().text(categoryList_);
    // "/" would end the rule inside its category and ">" the whole value in the mode file.
    if (category.find_first_of(L"/>") != std::wstring::npos) {
        // Leaves before markChanged, so a refused rule changes neither the rows nor the mode.
        QuestionDialog(host_.context()).ask(badCategoryMessage, L"Yes", L"");
        return;
    }
    // This only informs; the rule is added all the same. Typed text is not compared with the cut
    // entries.
    if (listed && std::find(cutCategories_.begin(), cutCategories_.end(), category) != cutCategories_.end())
        QuestionDialog(host_.context()).ask(cutCategoryMessage, L"Yes", L"");
    host_.markChanged();
    ui().listInsertRow(rules_, 0, mode);
    ui().listSetCell(rules_, 0, 1, status);
    ui().listSetCell(rules_, 0, 2, category);
    rebuildCalendarRule();
}

// Writes the rows from the top down. A row for mode 2 with "Free" and "Work" becomes "2:0:Work/",
// and an empty status is written as -1. The closing "/" is required, because load finds a rule by
// it. Without rows the stored value is empty.
void CalendarPage::rebuildCalendarRule() {
    std::wstring value;
    const int rows = ui().listRowCount(rules_);
    for (int row = 0; row < rows; ++row) {
        auto cell = [&](int column) { return ui().listCell(rules_, row, column).value_or(std::wstring()); };
        value += decimalText(modeNumberOf(cell(0))) + L":" + decimalText(busyStatusOf(cell(1))) + L":" + cell(2) + L"/";
    }
    host_.store(kKey, value);
}

// The table is searched before the number is tried as a position, so 2 gives "Busy" and not the
// entry at position 2. A stored 4 shows "Out of office", which busyStatusOf turns into 3 at the
// next rebuild.
std::wstring CalendarPage::statusLabel(std::wstring_view stored) {
    const int busyStatus = wtoi(stored);
    for (std::size_t position = 0; position < std::size(kStatuses); ++position)
        if (kStatuses[position].busyStatus == busyStatus)
            return comboText(statusList_, int(position));
    // Any other number is taken as a position of the list (4 is "Out of office" too).
    if (busyStatus >= 0 && busyStatus < ui().comboCount(statusList_))
        return comboText(statusList_, busyStatus);
    return std::wstring(stored);
}

int CalendarPage::busyStatusOf(std::wstring_view label) {
    if (label.empty())
        return -1;
    // The smaller count keeps the index inside kStatuses even if the list has more entries. The
    // comparison uses the list's own texts, so translated labels are matched too.
    const int count = std::min(ui().comboCount(statusList_), int(std::size(kStatuses)));
    for (int position = 0; position < count; ++position)
        if (equalIgnoringCase(comboText(statusList_, position), label))
            return kStatuses[std::size_t(position)].busyStatus;
    return -1;
}

// The first match wins: of two names that differ only in case, the number of the upper one is
// used.
int CalendarPage::modeNumberOf(std::wstring_view label) {
    const int count = ui().comboCount(modeList_);
    for (int position = 0; position < count; ++position)
        if (equalIgnoringCase(comboText(modeList_, position), label))
            return host_.modeNumberAt(position);
    // A rule for a mode the list does not show (a mode without a name) shows its number; it
    // keeps that number rather than losing its mode.
    return allDigits(label) ? wtoi(label) : 0;
}

}  // namespace cwx
