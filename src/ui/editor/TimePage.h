#pragma once
#include <array>
#include <string>

#include "ui/editor/RuleListPage.h"

namespace cwx {

// "Time": the mode's time rules ("Switch Time"), one row per rule with its days and time. A rule
// is composed with the seven day toggles and the time picker and added with "+"; "-" removes
// the marked row. Every addition or removal writes the whole value again from the rows.
class TimePage : public RuleListPage {
public:
    using RuleListPage::RuleListPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;
    // The day toggles are released.
    void beforeAnyPageShown() override;

    // The scheduler holds this many time rules of a mode and no more, so no more are added.
    static constexpr int maxRules = 7;
    static constexpr std::wstring_view tooManyRulesMessage = L"A mode holds at most 7 time rules";

private:
    void addRule();
    void rebuildSwitchTime();
    void rebuild() override { rebuildSwitchTime(); }

    platform::Hwnd picker_ = 0;
    std::array<platform::Hwnd, 7> dayToggles_{};
    platform::Hwnd addButton_ = 0;
    platform::Hwnd removeButton_ = 0;
    // The one-character caption of each day, Monday first.
    std::array<std::wstring, 7> captions_;
};

// The caption of a weekday (1 Monday to 7 Sunday) in the toggles and the days texts: the
// translation's first character, or the English initial when the day has no translation. One
// character each, so a days text can be read back by position.
[[nodiscard]] std::wstring dayCaption(const LanguageFile& language, int day);

}  // namespace cwx
