#pragma once
#include <string>
#include <vector>

#include "ui/editor/RuleListPage.h"

namespace cwx {

// "Calendar": the mode's calendar rules ("Calendar Rule"), one row per rule with the mode to
// switch to, the busy status and the category of the appointments it answers. A rule is
// composed with the three lists above the rows (the category may be typed) and added with
// "+"; "-" removes the marked row. Every addition or removal writes the whole value again.
class CalendarPage : public RuleListPage {
public:
    using RuleListPage::RuleListPage;
    // The page's mode list comes before every other control of the editor.
    void createFirst(const LanguageFile& language) override;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

    // The longest category typed into the field.
    static constexpr int maxCategory = 48;
    static constexpr std::wstring_view badCategoryMessage = L"A category cannot hold the characters / and >";
    // Told when a rule is added with a category of the list that was cut short.
    static constexpr std::wstring_view cutCategoryMessage =
        L"This category is longer than a rule can compare: only its beginning is kept";

private:
    void addRule();
    void rebuildCalendarRule();
    void rebuild() override { rebuildCalendarRule(); }
    // The status list's text for a stored busy status; the stored text itself for none.
    [[nodiscard]] std::wstring statusLabel(std::wstring_view stored);
    // The busy status stored for a status text; -1 (any) for the empty text and unknown ones.
    [[nodiscard]] int busyStatusOf(std::wstring_view label);
    // The mode number stored for a mode text; 0 when it names no listed mode.
    [[nodiscard]] int modeNumberOf(std::wstring_view label);

    // The categories of the list that were cut short (CategoryList::cutEntries).
    std::vector<std::wstring> cutCategories_;
    platform::Hwnd modeList_ = 0;
    platform::Hwnd statusList_ = 0;
    platform::Hwnd categoryList_ = 0;
    platform::Hwnd addButton_ = 0;
    platform::Hwnd removeButton_ = 0;
    platform::Hwnd keyboardButton_ = 0;
};

}  // namespace cwx
