/*
 * Gives the editor's pages their shared helpers for making, reading and switching controls.
 */
#include "ui/editor/EditorPage.h"

namespace cwx {

// Treats the page's controls alike, so a control that a page disabled by itself is enabled again
// by a nonzero flag.
void EditorPage::enable(int flag) {
    enableControls(ui(), controls_, flag != 0 ? platform::EnableState::Enabled : platform::EnableState::Disabled);
}

platform::Hwnd EditorPage::add(platform::ControlKind kind, std::wstring_view text, std::uint32_t style, int x, int y,
                               int width, int height) {
    platform::Hwnd control =
        ui().createControl(host_.dialog(), kind, text, style, scaledRect(host_.displayScale(), x, y, width, height));
    // enable works on this list, so a control created without add would be missed.
    controls_.push_back(control);
    return control;
}

std::wstring EditorPage::comboText(platform::Hwnd combo, int position) {
    return ui().comboEntry(combo, position).value_or(std::wstring());
}

// Without a selection the position is negative and the text comes back empty.
std::wstring EditorPage::selectedText(platform::Hwnd combo) { return comboText(combo, ui().comboSelection(combo)); }

bool EditorPage::checked(platform::Hwnd box) { return ui().checkState(box) == platform::BST_CHECKED; }

void EditorPage::setChecked(platform::Hwnd box, bool on) {
    ui().setCheck(box, on ? platform::BST_CHECKED : platform::BST_UNCHECKED);
}

void EditorPage::setEnabled(platform::Hwnd control, bool on) {
    ui().enableWindow(control, on ? platform::EnableState::Enabled : platform::EnableState::Disabled);
}

}  // namespace cwx
