#include "ui/editor/RuleListPage.h"

namespace cwx {

namespace {
// A report list with a border and tab stop, labels editable, headers that do not sort.
constexpr std::uint32_t kRuleListStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP
        | platform::LVS_NOSORTHEADER | platform::LVS_EDITLABELS | platform::LVS_REPORT;
}  // namespace

void RuleListPage::enable(int flag) {
    EditorPage::enable(flag);
    if (flag != 1)
        ui().listDeleteAll(rules_);
}

void RuleListPage::addRuleList(int width) {
    rules_ = add(platform::ControlKind::ListView, L"", kRuleListStyle, 15, 105, width, 90);
}

void RuleListPage::removeRule() {
    host_.markChanged();
    const int marked = ui().listSelectionMark(rules_);
    if (marked >= 0)
        ui().listDeleteRow(rules_, marked);
    rebuild();
}

}  // namespace cwx
